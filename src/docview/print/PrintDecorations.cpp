// What every printed page may carry besides the drawing: a watermark text or picture under or over
// it, and a header and footer line made from templates with page, scale, file and date macros.
#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/print/PrintInfo.h"
#include "platform/DeviceContext.h"
#include "platform/Format.h"
#include "util/Geometry.h"
#include "util/PathHelpers.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QImageReader>
#include <QLocale>
#include <QPainter>

#include <cmath>

namespace {

constexpr auto Trunc = &qx::util::TruncToInt;

// A stored font record as a font of `pixels` height. The design's faces resolve through
// fontconfig; Arial is named after the metric-compatible face we ship with.
QFont FontOf(const LOGFONTW& record, int pixels)
{
    QString face = record.FaceName();
    if (face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0 || face.isEmpty())
        face = QStringLiteral("Liberation Sans");
    QFont font(face);
    font.setPixelSize(std::max(1, pixels));
    // Cut down to a multiple of ten and kept within 100 to 900, so 455 becomes 450 and 5 becomes
    // 100. A weight of zero or less keeps the font's default.
    if (record.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(record.lfWeight / 10 * 10, 100, 900)));
    font.setItalic(record.lfItalic != 0);
    font.setUnderline(record.lfUnderline != 0);
    return font;
}

QColor ColorOf(COLORREF c)
{
    // A COLORREF holds red in its low byte and blue in its third, so 0xFF8000 gives red 0, green
    // 128 and blue 255.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// x of a line cx wide: 0 left, 1 centred, 2 right.
int AlignedX(int position, int horzRes, int cx)
{
    switch (position) {
    case 0:
        return 0;
    case 2:
        return horzRes - cx;
    default:
        // Every position but 0 and 2 is centred. In a width of 1000 a line of 300 starts at 350;
        // one of 1200 starts at -100 and overhangs both edges alike.
        return horzRes / 2 - cx / 2;
    }
}

// Three lines at most: up to the first "&n", up to the second, and the rest as it stands.
QStringList HeaderLines(const QString& text)
{
    QStringList lines;
    QString rest = text;
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = rest.indexOf(QLatin1String("&n"));
        if (at < 0)
            break;
        lines << rest.left(at);
        rest = rest.mid(at + 2);
    }
    // The rest is added even when empty, so the list has at least one line. "A&nB&nC&nD" gives
    // "A", "B" and "C&nD".
    lines << rest;
    return lines;
}

} // namespace

void CQuorvexView::ExpandPrintMacros(const PRINTMETRICS& m, QString& out, const QString& text) const
{
    out = text;
    const QDateTime now = QDateTime::currentDateTime();
    QString time = QLocale::system().toString(now.time(), QLocale::ShortFormat);
    out.replace(QLatin1String("&t"), time);
    out.replace(QLatin1String("&d"), QLocale::system().toString(now.date(), QLocale::ShortFormat));
    const QString path = m_pDocument ? m_pDocument->GetPathName() : QString();
    out.replace(QLatin1String("&f"), qx::util::FindFileName(path));
    out.replace(QLatin1String("&F"), path);
    // Fitting to the page rules out poster mode. A poster of 3 columns and 2 rows counts 6 pages,
    // however many the document has.
    const bool poster = !theSettings.FitToPage && theSettings.PosterMode;
    const long long printed =
        poster ? 1LL * m_nPosterColumns * m_nPosterRows : (m_pDocument ? m_pDocument->GetPageCount() : 0);
    out.replace(QLatin1String("&P"), QString::number(printed));
    out.replace(QLatin1String("&p"), QString::number(m_nPrintPage + 1));
    const int res = m_pDocument ? m_pDocument->GetResolution() : 0;
    // A 300 dpi document on a 600 dpi printer at a print zoom of 2 gives 300 / 600 * 2 * 100 = 100
    // percent. An unset printer resolution gives 0 instead of a division by zero.
    const double scale =
        m.logPixelsX > 0 ? res / static_cast<double>(m.logPixelsX) * m_dPrintZoom * 100.0 : 0.0;
    out.replace(QLatin1String("&s"), qx::CFormatQ("%4.2f %%", scale));
    out.replace(QLatin1String("&u"), theSettings.UserName.left(256));
}

void CQuorvexView::DrawHeaderFooter(qx::CDeviceContext& dc, const PRINTMETRICS& m)
{
    const bool header = theSettings.EnableHeader && !theSettings.HeaderText.isEmpty();
    const bool footer = theSettings.EnableFooter && !theSettings.FooterText.isEmpty();
    if (!header && !footer)
        return;
    QPainter& painter = dc.Painter();
    painter.save();
    const int pixels = qx::util::ScalePointsToDpi(std::abs(theSettings.PrintFont.lfHeight), m.logPixelsX);
    painter.setFont(FontOf(theSettings.PrintFont, pixels));
    painter.setPen(ColorOf(theSettings.ColorHeaderFooter));
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics = painter.fontMetrics();
    QString text;
    if (header) {
        ExpandPrintMacros(m, text, theSettings.HeaderText);
        // The distance is in inches from the paper's top edge, while y counts from the printable
        // area. With 0.5 at 600 dpi and an offset of 100, the first line starts at 300 - 100 =
        // 200.
        int y = Trunc(theSettings.HeaderDistance * m.logPixelsY) - m.physicalOffsetY;
        for (const QString& line : HeaderLines(text)) {
            const int cx = metrics.horizontalAdvance(line);
            const int cy = metrics.height();
            painter.drawText(QRect(AlignedX(theSettings.HeaderPosition, m.horzRes, cx), y, cx, cy),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, line);
            y += cy;
        }
    }
    if (footer) {
        ExpandPrintMacros(m, text, theSettings.FooterText);
        const int cx = metrics.horizontalAdvance(text);
        const int cy = metrics.height();
        // On paper 7000 pixels high, with an offset of 100, a distance of 300 pixels and a line of
        // 50, y is 7000 - 400 - 50 = 6550. With the offset added back the line ends at 6700, 300
        // above the paper's lower edge.
        const int y =
            m.physicalHeight - (m.physicalOffsetY + Trunc(theSettings.FooterDistance * m.logPixelsY)) - cy;
        painter.drawText(QRect(AlignedX(theSettings.FooterPosition, m.horzRes, cx), y, cx, cy),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    }
    painter.restore();
}

void CQuorvexView::DrawWatermark(qx::CDeviceContext& dc, const PRINTMETRICS& m, int w, int h)
{
    const QString& text = theSettings.WatermarkText;
    if (text.isEmpty())
        return;
    QPainter& painter = dc.Painter();
    if (text.startsWith(QLatin1String("&f"))) {
        // "&f" and a path: the watermark is that picture.
        QImageReader reader(text.mid(2));
        // The size is asked for before the picture is decoded, so one above 400 million pixels is
        // refused before memory is taken for it. A format that cannot tell its size draws nothing.
        const QSize size = reader.size();
        if (!size.isValid() || 1LL * size.width() * size.height() > 400LL * 1000 * 1000)
            return;
        const QImage picture = reader.read();
        if (picture.isNull())
            return;
        // Dots per metre become dots per inch, rounded: 11811 gives 300. A picture without a
        // resolution counts as 200 dpi. The factor below then keeps its printed size, so 600
        // pixels at 300 dpi cover 1200 on a 600 dpi printer.
        const int dpi =
            picture.dotsPerMeterY() > 0 ? static_cast<int>(picture.dotsPerMeterY() * 0.0254 + 0.5) : 200;
        const double f = m.logPixelsY / static_cast<double>(dpi);
        const int pw = Trunc(picture.width() * f), ph = Trunc(picture.height() * f);
        const int x = (w - pw) / 2;
        const int y = theSettings.WatermarkVPos == 0   ? 0
                      : theSettings.WatermarkVPos == 2 ? h - ph
                                                       : (h - ph) / 2;
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(x, y, pw, ph), picture);
        painter.restore();
        return;
    }
    painter.save();
    int height = Trunc(theSettings.WatermarkFont.lfHeight * (m.logPixelsY / 72.0));
    if (height == 0) {
        // Automatic: as large as the sheet's diagonal allows for this many characters.
        const double d = std::sqrt(1.0 * w * w + 1.0 * h * h);
        // On a sheet of 3000 by 4000 the diagonal is 5000, so ten characters give 5000 / 10 * 1.5
        // = 750. The sign is dropped again when the font is made.
        height = -Trunc(d / std::max<qsizetype>(1, text.size()) * 1.5);
    }
    painter.setFont(FontOf(theSettings.WatermarkFont, std::abs(height)));
    painter.setPen(ColorOf(theSettings.WatermarkColor));
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics = painter.fontMetrics();
    const double cx = metrics.horizontalAdvance(text);
    const double cy = metrics.height();
    // Brings the angle into 0 up to 360, negative ones included: -45 becomes 315 and 405 becomes
    // 45.
    const double angle = std::fmod(std::fmod(theSettings.WatermarkRotation, 360.0) + 360.0, 360.0);
    double bw = cx, bh = cy;
    qx::util::GetRotatedExtent(angle, bw, bh);
    double left = (w - bw) / 2;
    // This is the lower edge of the turned box. With h 4000 and bh 1000 it is 1000 at the top,
    // 4000 at the bottom and 2500 in the middle.
    double bottom = theSettings.WatermarkVPos == 0 ? bh : theSettings.WatermarkVPos == 2 ? h : (h + bh) / 2;
    if (theSettings.WatermarkFixed) {
        left = Trunc(theSettings.WatermarkLeft * m.logPixelsX - m.physicalOffsetX);
        bottom = Trunc(m.physicalHeight - theSettings.WatermarkBottom * m.logPixelsY);
    }
    // The text turns about the centre of its box.
    painter.translate(left + bw / 2, bottom - bh / 2);
    painter.rotate(-angle);
    // The origin is now the box's centre, and drawText takes the baseline, not the top. With a
    // height of 100 and an ascent of 80 the baseline lies 30 below the centre.
    painter.drawText(QPointF(-cx / 2, -cy / 2 + metrics.ascent()), text);
    painter.restore();
}
