/*
 * Stores and loads the fonts, texts and point lists of element records, and turns text into filled
 * glyph outlines. The record version chooses the layout: from 10 on the wide font with UTF-16,
 * before that the narrow font with bytes converted through a code page. Counted data is checked
 * against the bytes left in the reader before it is taken, and a bad count sets the reader's
 * failure state, which callers test. For drawing, VectorizeText hands each glyph's contours to a
 * callback, and DrawGlyphContours fills the mapped contours on the painter or the dc.
 */
#include "markup/elements/ElementText.h"

#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "util/TextHelpers.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace qx::markup {

void WriteFontW(CMarkupWriter& w, const LOGFONTW& font)
{
    const QByteArray bytes = font.ToBytes();
    w.WriteBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool ReadFontW(CMarkupReader& r, LOGFONTW* font)
{
    const std::span<const BYTE> bytes = r.Take(kFontSizeW);
    if (bytes.empty())
        return false;
    font->OverwriteFromBytes(QByteArray(reinterpret_cast<const char*>(bytes.data()), kFontSizeW));
    return true;
}

void WriteFontA(CMarkupWriter& w, const LOGFONTW& font)
{
    const QByteArray bytes = font.ToBytes();
    // Both layouts begin with the same 28 numeric bytes, so they are cut from the wide form. Only
    // the face name is converted, into the remaining 60 - 28 = 32 bytes.
    w.WriteBytes(bytes.constData(), kFontNumericSize);
    const QByteArray face = qx::UnicodeToAnsi(font.FaceName());
    w.WriteFixedA(std::span<const char>(face.constData(), static_cast<std::size_t>(face.size())),
                  kFontSizeA - kFontNumericSize);
}

bool ReadFontA(CMarkupReader& r, LOGFONTW* font)
{
    const std::span<const BYTE> bytes = r.Take(kFontSizeA);
    if (bytes.empty())
        return false;
    font->OverwriteFromBytes(QByteArray(reinterpret_cast<const char*>(bytes.data()), kFontNumericSize));
    const auto* face = reinterpret_cast<const char*>(bytes.data() + kFontNumericSize);
    qsizetype n = 0;
    // A face name may fill all 32 bytes without a NUL, so the scan is bounded and the length found
    // is passed on instead of relying on a terminator.
    while (n < static_cast<qsizetype>(kFontSizeA - kFontNumericSize) && face[n] != 0)
        ++n;
    font->SetFaceName(qx::AnsiToUnicode(QByteArrayView(face, n)));
    return true;
}

// "AB" is written as count 3 followed by three units, 4 + 6 = 10 bytes in all. The count must
// include the NUL, because the reader skips exactly that many units.
void WriteCountedW(CMarkupWriter& w, std::u16string_view text)
{
    w.WriteI32(static_cast<std::int32_t>(text.size() + 1));
    for (char16_t c : text)
        w.WriteU16(c);
    w.WriteU16(0);
}

void WriteCountedBytes(CMarkupWriter& w, const QByteArray& bytes)
{
    w.WriteI32(static_cast<std::int32_t>(bytes.size() + 1));
    w.WriteBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    w.WriteByte(0);
}

namespace {

// Takes count units of the given size in bytes. A count of 0 gives an empty span without failing,
// so callers must ask Failed() and not test for emptiness.
std::span<const BYTE> TakeCounted(CMarkupReader& r, std::size_t unit)
{
    const std::int32_t count = r.ReadI32();
    if (r.Failed())
        return {};
    // Dividing the bytes left avoids an overflow that count * unit could cause. With 7 bytes left
    // and units of 2, a count of 3 passes and 4 fails.
    if (count < 0 || static_cast<std::size_t>(count) > r.Left() / unit) {
        r.Fail();
        return {};
    }
    return r.Take(static_cast<std::size_t>(count) * unit);
}

} // namespace

// The whole counted block is consumed even when a NUL ends the text early, so the reader stands at
// the next field. On failure the caller's text is left as it was.
bool ReadCountedW(CMarkupReader& r, std::u16string* text)
{
    const std::span<const BYTE> units = TakeCounted(r, 2);
    if (r.Failed())
        return false;
    text->clear();
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        // The unit is put together low byte first, which needs no alignment and does not depend on
        // the machine's byte order.
        const char16_t c = static_cast<char16_t>(units[i] | (units[i + 1] << 8));
        if (c == 0)
            break;
        text->push_back(c);
    }
    return true;
}

bool ReadCountedBytes(CMarkupReader& r, QByteArray* bytes)
{
    const std::span<const BYTE> units = TakeCounted(r, 1);
    if (r.Failed())
        return false;
    qsizetype n = 0;
    while (n < static_cast<qsizetype>(units.size()) && units[static_cast<std::size_t>(n)] != 0)
        ++n;
    *bytes = QByteArray(reinterpret_cast<const char*>(units.data()), n);
    return true;
}

void WriteFontAndText(CMarkupWriter& w, const LOGFONTW& font, std::u16string_view text, int version,
                      bool fontCodePage)
{
    if (version >= 10) {
        WriteFontW(w, font);
        WriteCountedW(w, text);
        return;
    }
    WriteFontA(w, font);
    const QString wide = ToQString(text);
    // The reader must be given the same fontCodePage value as was used here, or the bytes are
    // decoded with a different code page than they were written with.
    WriteCountedBytes(w,
                      fontCodePage ? qx::util::ConvertToNarrowForFont(font, wide) : qx::UnicodeToAnsi(wide));
}

bool ReadFontAndText(CMarkupReader& r, LOGFONTW* font, std::u16string* text, int version, bool fontCodePage)
{
    // Cleared before anything is read, so a failed read leaves an empty text and not the previous
    // one.
    text->clear();
    if (version >= 10) {
        ReadFontW(r, font);
        return ReadCountedW(r, text);
    }
    // The font comes first in the record and has to be read first, since ConvertToWideForFont uses
    // it to convert the bytes that follow.
    ReadFontA(r, font);
    QByteArray narrow;
    if (!ReadCountedBytes(r, &narrow))
        return false;
    *text =
        FromQString(fontCodePage ? qx::util::ConvertToWideForFont(*font, narrow) : qx::AnsiToUnicode(narrow));
    return true;
}

void WritePointList(CMarkupWriter& w, std::span<const DPOINT> points)
{
    w.WriteI32(static_cast<std::int32_t>(points.size()));
    for (const DPOINT& p : points) {
        w.WriteDouble(p.x);
        w.WriteDouble(p.y);
    }
}

bool ReadPointList(CMarkupReader& r, std::vector<DPOINT>* points)
{
    points->clear();
    const std::int32_t count = r.ReadI32();
    // A point takes two doubles, 16 bytes, so 40 bytes left allow at most 2 points. The check
    // comes before the resize, so a broken count cannot request a huge allocation.
    if (r.Failed() || count < 0 || static_cast<std::size_t>(count) > r.Left() / 16) {
        r.Fail();
        return false;
    }
    points->resize(static_cast<std::size_t>(count));
    for (DPOINT& p : *points) {
        p.x = r.ReadDouble();
        p.y = r.ReadDouble();
    }
    return !r.Failed();
}

void WriteRecordText(CMarkupWriter& w, std::u16string_view text)
{
    for (char16_t c : text)
        w.WriteU16(c);
    w.WriteU16(0);
}

// An offset at or beyond the end gives an empty text, and a single odd byte at the end is ignored.
std::u16string ReadRecordText(const MARKUPELEMENTRECORD& record, std::size_t offset)
{
    std::u16string text;
    for (std::size_t i = offset; i + 1 < record.bytes.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(record.bytes[i] | (record.bytes[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

bool RecordTextFits(const MARKUPELEMENTRECORD& record, std::size_t offset)
{
    // The size is compared first, since the unsigned subtraction would wrap for a record shorter
    // than offset. With offset 20, sizes 22 and 24 pass and 21 and 23 do not. The NUL itself is
    // not looked for; ReadRecordText stops at the record's end without one.
    return record.bytes.size() >= offset + 2 && (record.bytes.size() - offset) % 2 == 0;
}

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

namespace {

// Passes the glyphs that CTrueTypeVectorize reports through a virtual method on to a function
// object. It holds a reference and no copy, so the function must outlive the sink; VectorizeText
// keeps the sink as a local for that reason.
class GlyphSink : public CTrueTypeVectorize {
public:
    explicit GlyphSink(const GlyphFunction& f) : m_f(f) {}

protected:
    void OnPolyPolygon(const DPOINT* points, const int* counts, int contours) override
    {
        m_f(points, counts, contours);
    }

private:
    const GlyphFunction& m_f;
};

} // namespace

void VectorizeText(const LOGFONTW& font, std::u16string_view text, double height, bool cell,
                   const GlyphFunction& glyph)
{
    if (text.empty())
        return;
    // A string_view need not end in a NUL, while the vectorizer is given a plain pointer, so a
    // terminated copy is made.
    const std::u16string terminated(text);
    GlyphSink sink(glyph);
    sink.SetFont(font);
    if (cell)
        sink.VectorizeCell(terminated.c_str(), height);
    else
        sink.Vectorize(terminated.c_str(), height);
}

// The points hold the contours one after another and counts gives the length of each: with {4, 3}
// the first takes points 0 to 3 and the second 4 to 6. The counts must add up to the number of
// points, as the dc's PolyPolygon is given no total.
void DrawGlyphContours(const MARKUPDRAWCONTEXT& c, const std::vector<POINT>& points, const int* counts,
                       int contours, const QColor& color)
{
    if (points.empty() || contours <= 0)
        return;
    if (c.graphics) {
        QPainter& painter = c.graphics->Painter();
        painter.save();
        QPen pen(color);
        pen.setWidthF(1.0);
        painter.setPen(pen);
        painter.setBrush(color);
        if (contours == 1) {
            QPolygon polygon;
            polygon.reserve(static_cast<qsizetype>(points.size()));
            for (const POINT& p : points)
                polygon.append(QPoint(p.x, p.y));
            painter.drawPolygon(polygon, Qt::OddEvenFill);
        } else {
            QPainterPath path;
            std::size_t at = 0;
            for (int k = 0; k < contours; ++k) {
                QPolygonF polygon;
                // The index at runs on across the contours, so each starts where the last ended;
                // its bound stops the loop if the counts exceed the points.
                for (int i = 0; i < counts[k] && at < points.size(); ++i, ++at)
                    polygon.append(QPointF(points[at].x, points[at].y));
                path.addPolygon(polygon);
            }
            // With the winding rule an inner contour running against the outer one leaves a hole,
            // while overlapping contours that run the same way fill as one area.
            path.setFillRule(Qt::WindingFill);
            painter.drawPath(path);
        }
        painter.restore();
        return;
    }
    if (!c.dc)
        return;
    if (contours == 1)
        c.dc->Polygon(points.data(), static_cast<int>(points.size()));
    else
        c.dc->PolyPolygon(points.data(), counts, contours);
}

} // namespace qx::markup
