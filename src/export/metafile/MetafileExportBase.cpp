/*
 * Turns page drawing calls into metafile records. Coordinates are clamped to int, y is measured
 * down from the page's top edge, and both are divided by the divisor. Colour, line width and line
 * type are held as state; a change makes a new pen or brush in the recorder, which later shapes
 * use. StartRecording has to come first: without a recorder the drawing calls return S_OK and
 * record nothing. FinishRecording hands out the bytes and drops the recorder.
 */
#include "export/metafile/MetafileExportBase.h"

#include "model/RecordFormat.h"
#include "platform/DeviceContext.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

using qx::model::ClampToInt;

// Pen styles of the fixed line types; anything else draws solid.
int PenStyleOfLineType(int lineType)
{
    switch (lineType) {
    case 0:
    case 1:
        return qx::PS_DOT;
    case 2:
    case 3:
        return qx::PS_DASH;
    case 4:
    case 5:
    case 8:
        return qx::PS_DASHDOT;
    case 6:
    case 7:
        return qx::PS_DASHDOTDOT;
    default:
        return qx::PS_SOLID;
    }
}

// A work bitmap larger than this is not made for a transparent picture; the plain path draws it.
constexpr std::int64_t kMaxWorkPixels = std::int64_t(1) << 26;

} // namespace

CMetafileExportBase::CMetafileExportBase(const qx::exporter::ExporterSettings& settings) : CExport(settings)
{
    m_nUnitsPerInch = kUnitsPerInch;
}

int CMetafileExportBase::X(double x) const
{
    // The division is done on integers and drops the remainder: with divisor 4, 1003 becomes 250.
    return ClampToInt(x) / m_nDivisor;
}

int CMetafileExportBase::Y(double y) const
{
    // On a page whose top is at 3300, y = 300 becomes 3000, or 1500 with divisor 2.
    return ClampToInt(m_dPage[3] - y) / m_nDivisor;
}

COLORREF CMetafileExportBase::AdjustColor(COLORREF colour) const
{
    if (!m_bAdjustColors)
        return colour;
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    const int pr = int(m_crPaper & 0xFF), pg = int((m_crPaper >> 8) & 0xFF),
              pb = int((m_crPaper >> 16) & 0xFF);
    // The distance is summed over the three channels: against white paper 250,250,250 is 15 away
    // and turns black, while 245,245,245 is exactly 30 away and stays.
    if (std::abs(r - pr) + std::abs(g - pg) + std::abs(b - pb) < 30)
        return (m_crPaper ^ 0xFFFFFF) & 0xFFFFFF;
    return colour;
}

void CMetafileExportBase::StartRecording(std::unique_ptr<qx::MetafileRecorder> recorder, double x0, double y0,
                                         double x1, double y1)
{
    m_pRecorder = std::move(recorder);
    m_dPage[0] = x0;
    m_dPage[1] = y0;
    m_dPage[2] = x1;
    m_dPage[3] = y1;
    // Handles belong to one recorder, so those of an earlier one are forgotten here. The recorder
    // must already be set, or the two updates below return without making a pen or brush.
    m_hPen = m_hBrush = 0;
    UpdatePen(false);
    UpdateBrush(false);
}

std::vector<std::uint8_t> CMetafileExportBase::FinishRecording()
{
    if (!m_pRecorder)
        return {};
    // The pen and brush are deselected before they are deleted, since GDI does not delete an
    // object still in use, and both are gone before Finish closes the records.
    m_pRecorder->SelectDefaultObjects();
    m_pRecorder->DeleteObject(m_hPen);
    m_pRecorder->DeleteObject(m_hBrush);
    m_hPen = m_hBrush = 0;
    std::vector<std::uint8_t> bytes = m_pRecorder->Finish();
    m_pRecorder.reset();
    return bytes;
}

void CMetafileExportBase::UpdatePen(bool adjust)
{
    if (!m_pRecorder)
        return;
    // The new pen is selected before the old one is deleted, so the deleted pen is not the current
    // one. A width below the divisor comes to 0, which GDI draws one pixel wide.
    const std::uint32_t pen = m_pRecorder->CreatePen(m_nPenStyle, m_nPenWidth / m_nDivisor,
                                                     adjust ? AdjustColor(m_crColor) : m_crColor);
    m_pRecorder->SelectObject(pen);
    m_pRecorder->DeleteObject(m_hPen);
    m_hPen = pen;
}

void CMetafileExportBase::UpdateBrush(bool adjust)
{
    if (!m_pRecorder)
        return;
    const std::uint32_t brush = m_pRecorder->CreateSolidBrush(adjust ? AdjustColor(m_crColor) : m_crColor);
    m_pRecorder->SelectObject(brush);
    m_pRecorder->DeleteObject(m_hBrush);
    m_hBrush = brush;
}

HRESULT CMetafileExportBase::SetColor(BYTE red, BYTE green, BYTE blue)
{
    const COLORREF colour = COLORREF(red) | COLORREF(green) << 8 | COLORREF(blue) << 16;
    // The colour is kept and compared as given; the adjustment is applied when the pen and brush
    // are made. Setting the same colour again adds no records.
    if (colour != m_crColor) {
        m_crColor = colour;
        UpdatePen();
        UpdateBrush();
    }
    return S_OK;
}

HRESULT CMetafileExportBase::SetLineWidth(double width)
{
    const int w = ClampToInt(width);
    if (w != m_nPenWidth) {
        m_nPenWidth = w;
        UpdatePen();
    }
    return S_OK;
}

HRESULT CMetafileExportBase::SetLineType(int lineType)
{
    const int style = PenStyleOfLineType(lineType);
    if (style != m_nPenStyle) {
        m_nPenStyle = style;
        UpdatePen();
    }
    return S_OK;
}

HRESULT CMetafileExportBase::SetRop2(int rop2)
{
    if (m_pRecorder)
        m_pRecorder->SetROP2(rop2);
    return S_OK;
}

HRESULT CMetafileExportBase::SetFillMode(int mode)
{
    if (m_pRecorder)
        m_pRecorder->SetPolyFillMode(mode);
    return S_OK;
}

HRESULT CMetafileExportBase::Line(double x1, double y1, double x2, double y2)
{
    if (!m_pRecorder)
        return S_OK;
    const double ty1 = m_dPage[3] - y1, ty2 = m_dPage[3] - y2;
    // GDI leaves out a line's end point, so a line that starts and ends on one point would draw
    // nothing without the extra unit added below.
    int endX = X(x2);
    // A line of no length still shows as a dot.
    if (x1 == x2 && ty1 == ty2)
        ++endX;
    m_pRecorder->MoveTo(X(x1), Y(y1));
    m_pRecorder->LineTo(endX, Y(y2));
    return S_OK;
}

bool CMetafileExportBase::ToPoints(const DPOINT* points, std::size_t count)
{
    try {
        // The point buffer is shared by the polyline and polygon calls and keeps its capacity
        // between them; its contents hold until the next call.
        m_Points.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        m_Points[i] = {X(points[i].x), Y(points[i].y)};
    return true;
}

HRESULT CMetafileExportBase::Polyline(const DPOINT* points, int count)
{
    if (!m_pRecorder || count <= 0)
        return S_OK;
    if (!ToPoints(points, std::size_t(count)))
        return E_OUTOFMEMORY;
    // Compared after scaling, so two points that fall together only in recorder units show as
    // well: with divisor 4, x = 1000 and 1002 both become 250, and the second moves to 251.
    if (count == 2 && m_Points[0].x == m_Points[1].x && m_Points[0].y == m_Points[1].y)
        ++m_Points[1].x;
    m_pRecorder->Polyline(m_Points.data(), count);
    return S_OK;
}

HRESULT CMetafileExportBase::Polygon(const DPOINT* points, int count)
{
    if (!m_pRecorder || count <= 0)
        return S_OK;
    if (!ToPoints(points, std::size_t(count)))
        return E_OUTOFMEMORY;
    m_pRecorder->Polygon(m_Points.data(), count);
    return S_OK;
}

HRESULT CMetafileExportBase::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    if (!m_pRecorder || polygonCount <= 0)
        return S_OK;
    // Summed in 64 bits so that many large counts cannot overflow before the limit is tested.
    // Negative counts add nothing.
    std::int64_t total = 0;
    for (int i = 0; i < polygonCount; ++i)
        total += std::max(counts[i], 0);
    if (total > INT32_MAX || !ToPoints(points, std::size_t(total)))
        return E_OUTOFMEMORY;
    // The recorder gets the counts with negatives set to 0, the same way they were summed, so the
    // rings together cover exactly the converted points.
    std::vector<int> rings(counts, counts + polygonCount);
    for (int& n : rings)
        n = std::max(n, 0);
    m_pRecorder->PolyPolygon(m_Points.data(), rings.data(), polygonCount);
    return S_OK;
}

void CMetafileExportBase::WithFill(BYTE filled, const std::function<void()>& draw)
{
    if (filled) {
        draw();
        return;
    }
    // An outline only: the empty brush for the call, the writer's own brush again after it.
    const std::uint32_t nullBrush = m_pRecorder->NullBrush();
    // The empty brush is deleted only after the writer's own brush is selected again. Callers make
    // sure there is a recorder before coming here.
    m_pRecorder->SelectObject(nullBrush);
    draw();
    m_pRecorder->SelectObject(m_hBrush);
    m_pRecorder->DeleteObject(nullBrush);
}

HRESULT CMetafileExportBase::Circle(double cx, double cy, double radius, BYTE filled)
{
    if (m_pRecorder)
        WithFill(filled, [&] {
            // The larger page y gives the smaller recorded y, so cy + radius is the top of the
            // box.
            m_pRecorder->Ellipse(X(cx - radius), Y(cy + radius), X(cx + radius), Y(cy - radius));
        });
    return S_OK;
}

HRESULT CMetafileExportBase::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    if (m_pRecorder)
        WithFill(filled, [&] { m_pRecorder->Rectangle(X(x1), Y(y1), X(x2), Y(y2)); });
    return S_OK;
}

HRESULT CMetafileExportBase::TransparentImage(int left, int top, int width, int height, const BYTE* dib,
                                              std::size_t dibSize, DWORD rop)
{
    // The product is taken in 64 bits and tested before the bitmap is made; 8192 x 8192 is exactly
    // the limit and still passes. A failure here sends Image to the plain path.
    if (std::int64_t(width) * height > kMaxWorkPixels || width <= 0 || height <= 0)
        return E_OUTOFMEMORY;
    // A metafile has no pixels to read back: the work bitmap starts white whatever the raster
    // operation, and white is what the blit leaves out.
    QImage work(width, height, QImage::Format_RGB32);
    if (work.isNull())
        return E_OUTOFMEMORY;
    work.fill(Qt::white);
    {
        // The inner block ends the device context before the bitmap is read below.
        qx::CDeviceContext dc(work);
        const HRESULT hr = DrawTransparentDib(dc, 0, 0, width - 1, height - 1, dib, dibSize, rop);
        if (FAILED(hr))
            return hr;
    }
    const qx::PackedDib picture = qx::PackedDib::FromQImage(work.convertToFormat(QImage::Format_RGB888));
    if (picture.isNull())
        return E_OUTOFMEMORY;
    if (!m_pRecorder->TransparentBlt(left, top, width, height,
                                     qx::DibView::Of(picture.data(), picture.size()), 0xFFFFFF))
        return E_FAIL;
    return S_OK;
}

HRESULT CMetafileExportBase::Image(double x1, double y1, double x2, double y2, const BYTE* dib,
                                   std::size_t dibSize, DWORD rop, int transparent)
{
    if (!m_pRecorder)
        return S_OK;
    // The picture is checked whole (header, colours, rows against its size) and read where it
    // lies; the used-colour count decides where its rows start.
    const qx::DibView picture = qx::DibView::Of(dib, dibSize);
    if (picture.isNull())
        return E_INVALIDARG;
    // After the turn y1 need not be the upper edge; the swaps below put the corners in order, so
    // the sizes computed from them are at least 1.
    double top = m_dPage[3] - y1, bottom = m_dPage[3] - y2;
    if (x1 > x2)
        std::swap(x1, x2);
    if (top > bottom)
        std::swap(top, bottom);
    const int left = ClampToInt(x1) / m_nDivisor;
    const int topPx = ClampToInt(top) / m_nDivisor;
    // Both edge pixels count: from 100 to 199 the width is 99 + 1 = 100, and with divisor 4 it is
    // 24 + 1 = 25.
    const int width = ClampToInt(std::trunc((x2 - x1) / m_nDivisor) + 1);
    const int height = ClampToInt(std::trunc((bottom - top) / m_nDivisor) + 1);
    if (ExportSettings().transparentRasterExport && transparent) {
        // A failure is not passed on: the picture is then drawn opaque by the plain path below.
        const HRESULT hr = TransparentImage(left, topPx, width, height, dib, dibSize, rop);
        if (hr >= 0)
            return hr;
    }
    // In this mode a player drops surplus rows and columns when shrinking instead of combining
    // them.
    m_pRecorder->SetStretchBltMode(qx::COLORONCOLOR);
    m_pRecorder->StretchDIBits(left, topPx, width, height, picture, rop);
    return S_OK;
}
