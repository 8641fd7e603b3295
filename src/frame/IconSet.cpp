#include "frame/IconSet.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <utility>

namespace qx::frame {

namespace {

// A toolbar image drawn from a short text, for commands without an image of the style's own.
QIcon GlyphIcon(const QString& glyph)
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(70, 90, 120), 2));
    painter.setBrush(QColor(235, 240, 248));
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(glyph.size() > 2 ? 11 : 15);
    painter.setFont(font);
    painter.setPen(QColor(30, 40, 60));
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return QIcon(image);
}

} // namespace

QIcon CommandIcon(unsigned commandId)
{
    static constexpr std::pair<unsigned, QStyle::StandardPixmap> kStandard[] = {
        {57601, QStyle::SP_DialogOpenButton}, {32822, QStyle::SP_DriveNetIcon}, {32780, QStyle::SP_DialogSaveButton},
        {32952, QStyle::SP_ArrowBack},        {32951, QStyle::SP_ArrowForward},
    };
    static constexpr std::pair<unsigned, const char*> kGlyphs[] = {
        {57607, "P"},     {32826, "PD"},     {32774, "+"},      {32773, "\u2212"}, {32785, "All"},   {32777, "W"},
        {33063, "H"},     {32776, "[+]"},    {32828, "<"},      {32781, "\u21BA"}, {32827, "\u21BB"}, {32870, "\u21D4"},
        {32869, "\u21D5"}, {32812, "M"},     {32823, "R"},      {32825, "BW"},     {33032, "G"},     {33033, "C"},
        {33028, "Bg"},    {33003, "1:n"},    {1277, "S"},       {1247, "O"},       {32971, "?"},
    };
    for (const auto& [id, pixmap] : kStandard)
        if (id == commandId && qApp)
            return QApplication::style()->standardIcon(pixmap);
    for (const auto& [id, glyph] : kGlyphs)
        if (id == commandId)
            return GlyphIcon(QString::fromUtf8(glyph));
    return {};
}

QIcon StripIcon(int, int)
{
    return {};
}

} // namespace qx::frame
