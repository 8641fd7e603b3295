/*
 * Passes drawing calls on to the model, with y coordinates moved by m_nYOffset, and turns an
 * out-of-memory result into a read failure through Recorded. SetFrameOffset only stores the
 * offset, so it affects the calls that follow until NewPage clears it. Point arrays take a detour
 * through Shifted, whose buffer is shared by the polygon and polyline calls. Without a model
 * nothing is drawn and the offset stays 0.
 */
#include "readers/hpgl/myParser.h"

#include "model/ParserInterface.h"
#include "platform/PackedDib.h"
#include "readers/hpgl/HpglHelpers.h"

#include <new>

namespace {

// The limit counts the bytes of the whole bitmap: 600 x 600 pixels at 24 bits already take
// 1,080,000 bytes and pass it.
constexpr std::size_t kCompressFromBytes = std::size_t{1} << 20;

} // namespace

// The result is either the caller's array or m_shifted, which the next call overwrites, so it must
// be used at once. When memory runs out the failure is recorded here and null is returned, which
// makes the callers skip their record.
const POINT* myParser::Shifted(const POINT* points, int n)
{
    if (m_nYOffset == 0)
        return points;
    try {
        m_shifted.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        Recorded(E_OUTOFMEMORY);
        return nullptr;
    }
    for (int i = 0; i < n; ++i)
        m_shifted[i] = {points[i].x, Y(points[i].y)};
    return m_shifted.data();
}

// Other error codes pass without a failure; Arc and Bitmap report them to their caller as 0.
void myParser::Recorded(HRESULT hr)
{
    if (hr == E_OUTOFMEMORY)
        Fail(qx::model::ReadFailure::OutOfMemory, QStringLiteral("display list cannot grow"));
}

void myParser::ReadFailed(qx::model::ReadFailure cause, const char* text)
{
    Fail(cause, QString::fromLatin1(text));
}

void myParser::Line(int x1, int y1, int x2, int y2)
{
    if (m_pModel)
        Recorded(m_pModel->Line(x1, Y(y1), x2, Y(y2)));
}

void myParser::Rectangle(int x1, int y1, int x2, int y2)
{
    if (m_pModel)
        Recorded(m_pModel->Rectangle(x1, Y(y1), x2, Y(y2)));
}

void myParser::FilledRectangle(int x1, int y1, int x2, int y2)
{
    if (m_pModel)
        Recorded(m_pModel->FilledRectangle(x1, Y(y1), x2, Y(y2)));
}

// The radius is a length, so only the centre takes the offset.
void myParser::Circle(int cx, int cy, int r)
{
    if (m_pModel)
        Recorded(m_pModel->Circle(cx, Y(cy), r));
}

void myParser::PolyPolygon(const POINT* points, const int* counts, int n)
{
    if (!m_pModel || n <= 0)
        return;
    // The polygons lie one after another in points: counts of 4 and 3 mean 7 points to shift.
    int total = 0;
    for (int i = 0; i < n; ++i)
        total += counts[i];
    if (const POINT* p = Shifted(points, total))
        Recorded(m_pModel->PolyPolygon(p, counts, n));
}

void myParser::Polyline(int n, const POINT* points)
{
    if (!m_pModel)
        return;
    if (const POINT* p = Shifted(points, n))
        Recorded(m_pModel->Polyline(n, p));
}

void myParser::Polygon(int n, const POINT* points)
{
    if (!m_pModel)
        return;
    if (const POINT* p = Shifted(points, n))
        Recorded(m_pModel->Polygon(n, p));
}

int myParser::Arc(int cx, int cy, int r, double start, double sweep)
{
    if (!m_pModel)
        return 0;
    const HRESULT hr = m_pModel->Arc(cx, Y(cy), r, start, sweep);
    Recorded(hr);
    return hr == S_OK ? 1 : 0;
}

int myParser::Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib& dib, int rop, int transparent)
{
    if (!m_pModel)
        return 0;
    // HP merge value of the raster data -> raster operation of the bitmap record.
    DWORD op = SRCCOPY;
    switch (rop) {
    case 136:
        op = SRCAND;
        break;
    // Both values keep SRCCOPY and are expressed by the transparent flag alone.
    case 168:
    case 226:
        transparent = 1;
        break;
    case 238:
        op = SRCPAINT;
        break;
    default:
        break;
    }
    // A large raster is kept compressed, as bitmap records of other readers are: a plot's
    // rasters are mostly white and shrink to a fraction.
    HRESULT hr = S_OK;
    if (dib.size() >= kCompressFromBytes) {
        // The compressed record takes an HP merge value, so it is derived back from op and the
        // flag. A rop of 168 has become SRCCOPY with transparent 1 and goes out as 226; a plain
        // copy goes out as 0.
        const int hpRop = op == SRCAND ? 136 : op == SRCPAINT ? 238 : transparent ? 226 : 0;
        hr = m_pModel->CompressedBitmap(x1, Y(y1), x2, Y(y2), std::move(dib), hpRop, transparent);
    } else {
        hr = m_pModel->Bitmap(x1, Y(y1), x2, Y(y2), std::move(dib), static_cast<int>(op), transparent);
    }
    Recorded(hr);
    return hr == S_OK ? 1 : 0;
}

void myParser::SetAnchorCorner(int x, int y)
{
    if (m_pModel)
        Recorded(m_pModel->SetAnchorCorner(x, Y(y)));
}

// Fill, line and pen settings hold no position and go on without the offset.
void myParser::SetFillType(int type, int option1, int option2)
{
    if (m_pModel)
        Recorded(m_pModel->SetFillType(type, option1, option2));
}

void myParser::SetLineType(int type, int patternLength)
{
    if (m_pModel)
        Recorded(m_pModel->SetLineType(type, patternLength));
}

void myParser::SelectPen(int pen)
{
    if (m_pModel)
        Recorded(m_pModel->SelectPen(pen));
}

void myParser::SetPenWidth(int width)
{
    if (m_pModel)
        Recorded(m_pModel->SetPenWidth(width));
}

void myParser::SetPenColor(COLORREF color)
{
    // A COLORREF has red in its low byte, so pure red arrives as 255.
    if (m_pModel)
        Recorded(m_pModel->SetPenColor(static_cast<int>(color)));
}

void myParser::SetRop2(int rop2)
{
    if (m_pModel)
        Recorded(m_pModel->SetRop2(rop2));
}

void myParser::NewPage()
{
    if (!m_pModel)
        return;
    Recorded(m_pModel->NewPage());
    // The offset applies to one page; if it were kept, the next page would be drawn shifted by the
    // old frame.
    m_nYOffset = 0;
}

// Returns 1 to go on. Any result other than S_OK gives 0, and it is not recorded as a read
// failure.
int myParser::Progress(int step)
{
    if (!m_pModel)
        return 1;
    return m_pModel->Progress(step) == S_OK ? 1 : 0;
}

void myParser::SetFrameOffset(int y)
{
    // The offset is the negated frame position and replaces the previous one: after 1000, a y of
    // 1200 becomes 200. INT32_MIN has no positive counterpart in an int, so negating it would
    // overflow, and the largest int is used.
    if (m_pModel)
        m_nYOffset = y == INT32_MIN ? INT32_MAX : -y;
}

// Only the text's anchor point moves with the frame; angle and character size go on unchanged.
void myParser::BeginText(const char* text, int length, int x, int y, double angle, double width,
                         double height, int anchor)
{
    if (m_pModel)
        Recorded(m_pModel->BeginText(text, length, x, Y(y), angle, width, height, anchor));
}

void myParser::EndText()
{
    if (m_pModel)
        Recorded(m_pModel->EndText());
}

void myParser::DefineFillPattern(int id, int width, int height, int length, const BYTE* data)
{
    if (m_pModel)
        Recorded(m_pModel->DefineFillPattern(id, width, height, length, data));
}

// The encoding is handed on without being interpreted here.
void myParser::DefineFillPatternEx(int id, int width, int height, int encoding, int length, const BYTE* data)
{
    if (m_pModel)
        Recorded(m_pModel->DefineFillPatternEx(id, width, height, encoding, length, data));
}

void myParser::SetLineAttributes(int cap, int join, int miterLimit)
{
    if (m_pModel)
        Recorded(m_pModel->SetLineAttributes(cap, join, miterLimit));
}

void myParser::DefineUserLineType(int index, int count, const int* elements)
{
    if (m_pModel)
        Recorded(m_pModel->DefineUserLineType(index, count, elements));
}

void myParser::SetFillMode(int mode)
{
    if (m_pModel)
        Recorded(m_pModel->SetFillMode(mode));
}
