/*
 * Writes drawing and document calls as lines of text, so that a test can compare a whole sequence
 * or pick out single operations. The methods format their arguments, pass the line to Add and
 * return S_OK; Progress can also answer with a failure, to imitate a cancelled run. Bitmaps are
 * summed up in their line and kept whole in m_bitmaps. Strings are quoted and escaped, which keeps
 * a call on one line whatever its text holds.
 */
#include "support/RecordingSink.h"

#include "platform/Format.h"

#include <QString>

namespace qx::test {

std::string QuoteText(const std::string& utf8)
{
    std::string out = "\"";
    // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up pass through unchanged; as
    // negative chars they would fall under the 0x20 test and be escaped.
    for (const unsigned char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // A line feed becomes \x0a and an ETX \x03, always with two digits.
            out += qx::CFormat("\\x%02x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string QuoteWide(const char16_t* text)
{
    // Null and empty text give the same "" in the line. Other text is read up to its terminating
    // zero and converted to UTF-8.
    return QuoteText(QString::fromUtf16(text ? text : u"").toStdString());
}

std::string PointList(int count, const POINT* points)
{
    // The count comes first and is written even for a null array: two points give "2 0,0 10,5",
    // null with count 2 just "2".
    std::string out = qx::CFormat("%d", count);
    for (int i = 0; points && i < count; ++i)
        out += qx::CFormat(" %d,%d", points[i].x, points[i].y);
    return out;
}

static std::string Hex(int length, const BYTE* data)
{
    // The length is written as received, then the bytes without separators: three bytes 00 FF 10
    // give "3 00ff10". With null data the line ends in the space after the length.
    std::string out = qx::CFormat("%d ", length);
    for (int i = 0; data && i < length; ++i)
        out += qx::CFormat("%02x", data[i]);
    return out;
}

std::string RecordingSink::Text() const
{
    std::string out;
    for (const std::string& l : m_lines) {
        // The separator goes between lines, so the text does not end with a line feed.
        if (!out.empty())
            out += '\n';
        out += l;
    }
    return out;
}

std::vector<std::string> RecordingSink::LinesOf(const std::string& operation) const
{
    std::vector<std::string> out;
    // The first test finds calls without arguments, such as EndText. The second needs the name and
    // a space at position 0, so "DefineFillPattern" does not match "DefineFillPatternEx".
    for (const std::string& l : m_lines)
        if (l == operation || l.rfind(operation + ' ', 0) == 0)
            out.push_back(l);
    return out;
}

HRESULT RecordingSink::Line(int x1, int y1, int x2, int y2)
{
    Add(qx::CFormat("Line %d %d %d %d", x1, y1, x2, y2));
    return S_OK;
}

HRESULT RecordingSink::Rectangle(int x1, int y1, int x2, int y2)
{
    Add(qx::CFormat("Rectangle %d %d %d %d", x1, y1, x2, y2));
    return S_OK;
}

HRESULT RecordingSink::FilledRectangle(int x1, int y1, int x2, int y2)
{
    Add(qx::CFormat("FilledRectangle %d %d %d %d", x1, y1, x2, y2));
    return S_OK;
}

HRESULT RecordingSink::Circle(int cx, int cy, int radius)
{
    Add(qx::CFormat("Circle %d %d %d", cx, cy, radius));
    return S_OK;
}

HRESULT RecordingSink::Arc(int cx, int cy, int radius, double start, double sweep)
{
    // %.6g drops trailing zeros and keeps six significant digits: 90.0 prints as 90 and 0.1234567
    // as 0.123457.
    Add(qx::CFormat("Arc %d %d %d %.6g %.6g", cx, cy, radius, start, sweep));
    return S_OK;
}

HRESULT RecordingSink::SetPenColor(int color)
{
    Add(qx::CFormat("SetPenColor %d", color));
    return S_OK;
}

HRESULT RecordingSink::SetPenWidth(int width)
{
    Add(qx::CFormat("SetPenWidth %d", width));
    return S_OK;
}

HRESULT RecordingSink::SetLineType(int type, int length)
{
    Add(qx::CFormat("SetLineType %d %d", type, length));
    return S_OK;
}

HRESULT RecordingSink::SelectPen(int pen)
{
    Add(qx::CFormat("SelectPen %d", pen));
    return S_OK;
}

HRESULT RecordingSink::PolyPolygon(const POINT* points, const int* counts, int polygonCount)
{
    std::string line = qx::CFormat("PolyPolygon %d [", polygonCount);
    int total = 0;
    for (int i = 0; counts && i < polygonCount; ++i) {
        line += qx::CFormat(i ? " %d" : "%d", counts[i]);
        // A negative count is shown but adds no points: {4, -1, 3} prints "[4 -1 3]" followed by 7
        // pairs. points has to hold that many.
        total += counts[i] > 0 ? counts[i] : 0;
    }
    line += "]";
    for (int i = 0; points && i < total; ++i)
        line += qx::CFormat(" %d,%d", points[i].x, points[i].y);
    Add(line);
    return S_OK;
}

HRESULT RecordingSink::Polyline(int count, const POINT* points)
{
    Add("Polyline " + PointList(count, points));
    return S_OK;
}

HRESULT RecordingSink::Polygon(int count, const POINT* points)
{
    Add("Polygon " + PointList(count, points));
    return S_OK;
}

std::string RecordingSink::BitmapLine(const char* op, int x1, int y1, int x2, int y2, qx::PackedDib dib,
                                      int rop, int transparent)
{
    // The description has to be read before dib is moved into m_bitmaps below. It gives width,
    // height and bits per pixel, such as 16x8x1.
    const std::string what =
        dib.isNull() ? std::string("null")
                     : qx::CFormat("%dx%dx%d", static_cast<int>(dib.Width()), static_cast<int>(dib.Height()),
                                   static_cast<int>(dib.BitCount()));
    // A null bitmap is stored too, so the entries of m_bitmaps stay in step with the Bitmap and
    // CompressedBitmap calls, which share the list.
    m_bitmaps.push_back(std::move(dib));
    // rop is printed in decimal, so 0xCC0020 appears as 13369376.
    return qx::CFormat("%s %d %d %d %d %s %d %d", op, x1, y1, x2, y2, what.c_str(), rop, transparent);
}

HRESULT RecordingSink::Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop, int transparent)
{
    Add(BitmapLine("Bitmap", x1, y1, x2, y2, std::move(dib), rop, transparent));
    return S_OK;
}

HRESULT RecordingSink::CompressedBitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop,
                                        int transparent)
{
    Add(BitmapLine("CompressedBitmap", x1, y1, x2, y2, std::move(dib), rop, transparent));
    return S_OK;
}

HRESULT RecordingSink::SetFillType(int type, int option1, int option2)
{
    Add(qx::CFormat("SetFillType %d %d %d", type, option1, option2));
    return S_OK;
}

HRESULT RecordingSink::SetRop2(int rop2)
{
    Add(qx::CFormat("SetRop2 %d", rop2));
    return S_OK;
}

HRESULT RecordingSink::SetAnchorCorner(int x, int y)
{
    Add(qx::CFormat("SetAnchorCorner %d %d", x, y));
    return S_OK;
}

HRESULT RecordingSink::DefineFillPattern(int index, int width, int height, int length, const BYTE* data)
{
    Add(qx::CFormat("DefineFillPattern %d %d %d ", index, width, height) + Hex(length, data));
    return S_OK;
}

HRESULT RecordingSink::DefineFillPatternEx(int index, int width, int height, int bitsPerPixel, int length,
                                           const BYTE* data)
{
    // Same layout as DefineFillPattern with the bits per pixel added before the length. The length
    // is the caller's and is not derived from the size, so data has to hold that many bytes.
    Add(qx::CFormat("DefineFillPatternEx %d %d %d %d ", index, width, height, bitsPerPixel) +
        Hex(length, data));
    return S_OK;
}

HRESULT RecordingSink::SetLineAttributes(int cap, int join, int miterLimit)
{
    Add(qx::CFormat("SetLineAttributes %d %d %d", cap, join, miterLimit));
    return S_OK;
}

HRESULT RecordingSink::DefineUserLineType(int index, int count, const int* elements)
{
    std::string line = qx::CFormat("DefineUserLineType %d %d", index, count);
    // count is recorded even when elements is null; otherwise the array has to hold count values.
    for (int i = 0; elements && i < count; ++i)
        line += qx::CFormat(" %d", elements[i]);
    Add(line);
    return S_OK;
}

HRESULT RecordingSink::SetFillMode(int winding)
{
    Add(qx::CFormat("SetFillMode %d", winding));
    return S_OK;
}

HRESULT RecordingSink::Progress(int percent)
{
    Add(qx::CFormat("Progress %d", percent));
    // The call is recorded before it can fail. With m_cancelAt at 50, 49 answers S_OK, while 50
    // and any higher value answer E_FAIL, so a caller that goes on is refused again.
    return percent >= m_cancelAt ? E_FAIL : S_OK;
}

HRESULT RecordingSink::NewPage()
{
    Add("NewPage");
    return S_OK;
}

HRESULT RecordingSink::EndDocument()
{
    Add("EndDocument");
    return S_OK;
}

HRESULT RecordingSink::EndPage(int page)
{
    Add(qx::CFormat("EndPage %d", page));
    return S_OK;
}

HRESULT RecordingSink::SetPageCount(int count)
{
    Add(qx::CFormat("SetPageCount %d", count));
    return S_OK;
}

HRESULT RecordingSink::BeginText(const char* text, int length, int x, int y, double angle, double width,
                                 double height, int origin)
{
    // The text is taken by length and needs no terminating zero; a zero byte inside it shows as
    // \x00. Null text or a length of 0 or less gives "", while the line still shows the length as
    // received.
    const std::string s =
        text && length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
    Add("BeginText " + QuoteText(s) +
        qx::CFormat(" %d %d %d %.6g %.6g %.6g %d", length, x, y, angle, width, height, origin));
    return S_OK;
}

HRESULT RecordingSink::EndText()
{
    Add("EndText");
    return S_OK;
}

HRESULT RecordingSink::SetPageDescription(int page, const char16_t* description)
{
    Add(qx::CFormat("SetPageDescription %d ", page) + QuoteWide(description));
    return S_OK;
}

HRESULT RecordingSink::SetPaperSize(int page, int width, int height)
{
    Add(qx::CFormat("SetPaperSize %d %d %d", page, width, height));
    return S_OK;
}

HRESULT RecordingSink::SetDocumentNote(const char16_t* note)
{
    Add("SetDocumentNote " + QuoteWide(note));
    return S_OK;
}

HRESULT RecordingSink::SetPagePropertyDouble(int page, const char16_t* key, double value)
{
    // The key is quoted, so a space in it cannot be mistaken for the start of the value.
    Add(qx::CFormat("SetPagePropertyDouble %d ", page) + QuoteWide(key) + qx::CFormat(" %.6g", value));
    return S_OK;
}

HRESULT RecordingSink::SetPagePropertyInt(int page, const char16_t* key, int value)
{
    Add(qx::CFormat("SetPagePropertyInt %d ", page) + QuoteWide(key) + qx::CFormat(" %d", value));
    return S_OK;
}

HRESULT RecordingSink::SetPagePropertyString(int page, const char16_t* key, const char16_t* value)
{
    // A null value is recorded as "", the same as an empty one.
    Add(qx::CFormat("SetPagePropertyString %d ", page) + QuoteWide(key) + " " + QuoteWide(value));
    return S_OK;
}

} // namespace qx::test
