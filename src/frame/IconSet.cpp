#include "frame/IconSet.h"

#include "res/CommandIcons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace qx::frame {

namespace {

// Our own theme holds the drawings no standard name covers and inherits breeze for the rest; the
// program names it instead of the desktop's theme, so it looks the same on every desktop.
constexpr char kLightTheme[] = "quorvex";
constexpr char kDarkTheme[] = "quorvex-dark";

bool g_iconsWanted = true;

void EnsureTheme()
{
    static const bool once = [] {
        // Platforms without a desktop theme (offscreen, a bare X server) look only in the
        // resources; the installed themes are where the freedesktop base directories say.
        QStringList paths = QIcon::themeSearchPaths();
        paths.removeAll(QStringLiteral(":/icons"));
        QStringList system;
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dataDirs.isEmpty())
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts))
            system << dir + QStringLiteral("/icons");
        for (const QString& dir : system)
            if (!paths.contains(dir))
                paths << dir;
        paths.prepend(QStringLiteral(":/icons"));
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        if (QIcon::themeName() != QLatin1String(kLightTheme) &&
            QIcon::themeName() != QLatin1String(kDarkTheme))
            QIcon::setThemeName(QString::fromLatin1(kLightTheme));
        return true;
    }();
    (void)once;
}

// The theme's icon of that name, one for every command, strip image and window that shows it.
// The library keeps only a few dozen themed icons, fewer names than the frame uses, so without
// this a start looked most names up through the theme's folders several times, a file test for
// every size of every folder each time. The icons stay the theme's: they follow a change of theme.
QIcon ThemeIcon(const QString& name)
{
    static QHash<QString, QIcon> icons;
    EnsureTheme();
    const auto found = icons.constFind(name);
    if (found != icons.constEnd())
        return *found;
    return *icons.insert(name, QIcon::fromTheme(name));
}

QIcon Named(const char* name)
{
    if (!g_iconsWanted)
        return {};
    return ThemeIcon(QString::fromLatin1(name));
}

// A row image of the line-width gallery: the width drawn across the row, 96 pixels wide as the
// gallery lays the rows out.
QIcon LineWidthRow(double millimetres)
{
    constexpr int kWidth = 96;
    constexpr int kHeight = 16;
    QPixmap row(kWidth, kHeight);
    row.fill(Qt::transparent);
    QPainter painter(&row);
    // Whole pixels, so a thin width stays one sharp row instead of two faint ones; four pixels
    // a millimetre keeps the widths of the gallery apart.
    const int pen = std::max(1, static_cast<int>(std::lround(millimetres * 4.0)));
    const QColor ink =
        QIcon::themeName() == QLatin1String(kDarkTheme) ? QColor(0xef, 0xf0, 0xf1) : QColor(0x23, 0x26, 0x29);
    painter.fillRect(QRect(4, (kHeight - pen) / 2, kWidth - 8, pen), ink);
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
    if (name.isEmpty() || !g_iconsWanted)
        return {};
    return ThemeIcon(name);
}

QIcon StripIcon(int stripId, int index)
{
    if (!g_iconsWanted)
        return {};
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

void SetIconsWanted(bool wanted)
{
    g_iconsWanted = wanted;
}

bool IconsWanted()
{
    return g_iconsWanted;
}

void SetDarkIcons(bool dark)
{
    EnsureTheme();
    // Naming the theme again, as a start does, would send every icon handed out through the
    // theme's folders once more.
    const QString theme = QString::fromLatin1(dark ? kDarkTheme : kLightTheme);
    if (QIcon::themeName() != theme)
        QIcon::setThemeName(theme);
}

} // namespace qx::frame
