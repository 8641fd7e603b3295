/*
 * Turns page drawing calls into binary CGM elements through one CGMWRITER. Begin chooses the scale
 * divisor, creates the writer and loads the palette; setters and shapes then convert with Vdc or
 * VdcPoint and append to the writer's buffer; End opens the output and hands the buffer over.
 * Without a writer, setters and shapes do nothing and answer S_OK, so a failed start shows in
 * Begin and End.
 */
#include "export/cgm/CGMExport.h"

#include "model/RecordFormat.h"

#include <algorithm>
#include <cmath>
#include <new>

CCGMExport::CCGMExport()
{
    m_nUnitsPerInch = kUnitsPerInch;
}

CCGMExport::~CCGMExport()
{
    DestroyCgmWriter(m_pWriter);
}

int CCGMExport::Vdc(double v) const
{
    return qx::model::ClampToInt(std::trunc(v) / m_nDivisor);
}

int CCGMExport::VdcPoint(double v) const
{
    return std::clamp(Vdc(v), -32768, kMaxVdc);
}

HRESULT CCGMExport::Begin(const QString& path, double, double, double x1, double y1, int pageCount)
{
    const std::int64_t width = qx::model::ClampToInt(x1 + 0.9);
    const std::int64_t height = qx::model::ClampToInt(y1 + 0.9);
    // VDC are abstract units: a page beyond 16 bits is written at 1/k of its size, whole k.
    m_nDivisor = 1;
    // The divisor must be known before the writer exists, since the extent and later coordinates
    // share it. A larger side of 40001 gives (40001 + 32766) / 32767 = 2, and the extent 20001
    // still holds coordinate 40000, written as 20000.
    const std::int64_t larger = std::max(width, height);
    if (larger > kMaxVdc)
        m_nDivisor = int((larger + kMaxVdc - 1) / kMaxVdc);
    DestroyCgmWriter(m_pWriter);
    // Rounded up, so that the last point inside the page stays inside the smaller extent.
    m_pWriter = CreateCgmWriter(std::int32_t((width + m_nDivisor - 1) / m_nDivisor),
                                std::int32_t((height + m_nDivisor - 1) / m_nDivisor));
    if (!m_pWriter)
        return E_FAIL;
    // The file is created at End, when the picture is complete.
    SetOutput(path, pageCount);
    // CgmAddColour numbers entries as they arrive, so the table keeps palette order. This precedes
    // drawing because the writer refuses an index that has no entry.
    for (const EXPORTPALETTEENTRY& e : qx::exporter::ExportPalette)
        CgmAddColour(*m_pWriter, e.red, e.green, e.blue);
    // Unfilled circles and rectangles are hollow areas seen only by their edge.
    CgmSetEdgeVisibility(*m_pWriter, 1);
    return S_OK;
}

HRESULT CCGMExport::End()
{
    if (!m_pWriter)
        return E_FAIL;
    if (FAILED(Output().Open(GetOutputPath())))
        return E_FAIL;
    if (!CgmWriteEnd(*m_pWriter, OutputStream()))
        Output().SetFailed();
    return CExport::End();
}

HRESULT CCGMExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    if (!m_pWriter)
        return S_OK;
    // Filled areas are edged in their own colour, so all three follow the pen.
    const int index = qx::exporter::NearestPaletteIndex(red, green, blue);
    CgmSetFillColour(*m_pWriter, index);
    CgmSetLineColour(*m_pWriter, index);
    CgmSetEdgeColour(*m_pWriter, index);
    return S_OK;
}

HRESULT CCGMExport::SetLineWidth(double width)
{
    if (m_pWriter)
        CgmSetLineWidth(*m_pWriter, Vdc(width));
    return S_OK;
}

HRESULT CCGMExport::SetLineType(int lineType)
{
    // The metafile's five line types: 1 solid, 2 dash, 3 dot, 4 dash-dot, 5 dash-dot-dot.
    int type = 1;
    // The edge type is left alone, so dashes reach lines and polylines but not the outlines of
    // areas.
    switch (lineType) {
    case 0:
    case 1:
        type = 3;
        break;
    case 2:
    case 3:
        type = 2;
        break;
    case 4:
    case 5:
    case 8:
        type = 4;
        break;
    case 6:
    case 7:
        type = 5;
        break;
    default:
        break;
    }
    if (m_pWriter)
        CgmSetLineType(*m_pWriter, type);
    return S_OK;
}

HRESULT CCGMExport::Line(double x1, double y1, double x2, double y2)
{
    // An end outside the extent makes CgmLine leave out the whole line; the answer is S_OK all the
    // same.
    if (m_pWriter)
        CgmLine(*m_pWriter, Vdc(x1), Vdc(y1), Vdc(x2), Vdc(y2));
    return S_OK;
}

bool CCGMExport::ToPoints(const DPOINT* points, int count)
{
    try {
        // The buffer is reused and holds only the latest list; a negative count gives an empty
        // one.
        m_Points.resize(std::size_t(std::max(count, 0)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i < count; ++i)
        m_Points[std::size_t(i)] = {VdcPoint(points[i].x), VdcPoint(points[i].y)};
    return true;
}

HRESULT CCGMExport::Polyline(const DPOINT* points, int count)
{
    if (!m_pWriter)
        return S_OK;
    if (!ToPoints(points, count))
        return E_OUTOFMEMORY;
    CgmPolyline(*m_pWriter, m_Points.data(), count);
    return S_OK;
}

HRESULT CCGMExport::Polygon(const DPOINT* points, int count)
{
    if (!m_pWriter)
        return S_OK;
    if (!ToPoints(points, count))
        return E_OUTOFMEMORY;
    // The style goes back to hollow after each filled shape, because unfilled circles and
    // rectangles do not set it themselves.
    CgmSetInteriorStyle(*m_pWriter, 1);
    CgmPolygon(*m_pWriter, m_Points.data(), count);
    CgmSetInteriorStyle(*m_pWriter, 0);
    return S_OK;
}

HRESULT CCGMExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    if (!m_pWriter)
        return S_OK;
    if (filled)
        CgmSetInteriorStyle(*m_pWriter, 1);
    // CgmCircle checks the centre alone, so the radius is brought into range here; a negative one
    // becomes 0.
    CgmCircle(*m_pWriter, Vdc(cx), Vdc(cy), std::clamp(Vdc(radius), 0, kMaxVdc));
    if (filled)
        CgmSetInteriorStyle(*m_pWriter, 0);
    return S_OK;
}

HRESULT CCGMExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    if (!m_pWriter)
        return S_OK;
    if (filled)
        CgmSetInteriorStyle(*m_pWriter, 1);
    CgmRectangle(*m_pWriter, Vdc(x1), Vdc(y1), Vdc(x2), Vdc(y2));
    if (filled)
        CgmSetInteriorStyle(*m_pWriter, 0);
    return S_OK;
}

HRESULT CCGMExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    if (!m_pWriter)
        return S_OK;
    CgmSetInteriorStyle(*m_pWriter, 1);
    std::int64_t total = 0;
    // Counts below zero add nothing, matching how CgmPolygonSet steps through the points: 4, -1, 3
    // gives 7.
    for (int r = 0; r < polygonCount; ++r)
        total += std::max(counts[r], 0);
    if (total > INT32_MAX || !ToPoints(points, int(total)))
        return E_OUTOFMEMORY;
    CgmPolygonSet(*m_pWriter, polygonCount, m_Points.data(), counts);
    CgmSetInteriorStyle(*m_pWriter, 0);
    return S_OK;
}
