#include "frame/IconSet.h"

#include "res/CommandIcons.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace qx::frame {

namespace {

// Our own theme holds the drawings no standard name covers and inherits breeze for the rest; the
// program names it instead of the desktop's theme, so it looks the same on every desktop.
constexpr char kLightTheme[] = "quorvex";
constexpr char kDarkTheme[] = "quorvex-dark";

void EnsureTheme()
{
    static const bool once = [] {
        QStringList paths = QIcon::themeSearchPaths();
        paths.removeAll(QStringLiteral(":/icons"));
        paths.prepend(QStringLiteral(":/icons"));
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        if (QIcon::themeName() != QLatin1String(kLightTheme) && QIcon::themeName() != QLatin1String(kDarkTheme))
            QIcon::setThemeName(QString::fromLatin1(kLightTheme));
        return true;
    }();
    (void)once;
}

QIcon Named(const char* name)
{
    EnsureTheme();
    return QIcon::fromTheme(QString::fromLatin1(name));
}

// A row image of the line-width gallery: the width drawn to scale across the row, at 96 pixels
// per row as the gallery lays them out.
QIcon LineWidthRow(double millimetres)
{
    constexpr int kWidth = 96;
    constexpr int kHeight = 16;
    QPixmap row(kWidth, kHeight);
    row.fill(Qt::transparent);
    QPainter painter(&row);
    painter.setRenderHint(QPainter::Antialiasing);
    // One millimetre is drawn as three pixels, at least one so the thinnest width still shows.
    const double pen = std::max(1.0, millimetres * 3.0);
    painter.setPen(QPen(QIcon::themeName() == QLatin1String(kDarkTheme) ? QColor(0xef, 0xf0, 0xf1)
                                                                         : QColor(0x23, 0x26, 0x29),
                        pen, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(4, kHeight / 2.0), QPointF(kWidth - 4, kHeight / 2.0));
    painter.end();
    return QIcon(row);
}

} // namespace

QString CommandIconName(unsigned commandId)
{
    for (const qx::res::CommandIconRow& row : qx::res::kCommandIcons)
        if (row.id == commandId)
            return QString::fromLatin1(row.name);
    return {};
}

QIcon CommandIcon(unsigned commandId)
{
    const QString name = CommandIconName(commandId);
    if (name.isEmpty())
        return {};
    EnsureTheme();
    return QIcon::fromTheme(name);
}

QIcon StripIcon(int stripId, int index)
{
    if (stripId == qx::res::kLineWidthStrip) {
        if (index < 0 || index >= static_cast<int>(qx::res::kLineWidthRows.size()))
            return {};
        return LineWidthRow(qx::res::kLineWidthRows[static_cast<size_t>(index)]);
    }
    for (const qx::res::StripRow& strip : qx::res::kStrips) {
        if (strip.id != stripId)
            continue;
        if (index < 0 || index >= static_cast<int>(strip.images.size()))
            return {};
        const qx::res::StripImage& image = strip.images[static_cast<size_t>(index)];
        if (image.command != 0)
            return CommandIcon(image.command);
        return image.name ? Named(image.name) : QIcon();
    }
    return {};
}

QIcon AppIcon()
{
    return Named("quorvex");
}

void SetDarkIcons(bool dark)
{
    EnsureTheme();
    QIcon::setThemeName(QString::fromLatin1(dark ? kDarkTheme : kLightTheme));
}

} // namespace qx::frame
