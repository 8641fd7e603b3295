/*
 * Keeps a point list relative to the element's position and carries it through files, packed
 * records, drawing, export and measuring. SetPoints turns absolute points into that form; Load and
 * the record constructor take the stored list as it stands, both through ReadPointList. Save and
 * Pack share SavePointList, so file and record hold the same layout behind the common part: a
 * 32-bit count, then x and y of each point. Drawing and export hand m_dX and m_dY to the mapping
 * with the list, which alone does not tell where the element stands.
 */
#include "markup/elements/AnnotateElementPoints.h"

#include <algorithm>
#include <new>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace {

// Two 8-byte doubles, x then y, as SavePointList writes them.
constexpr std::size_t kPointSize = 16;

// Reads count and points; false (nothing kept) when the count is negative or runs past the data.
bool ReadPointList(CMarkupReader& r, std::vector<DPOINT>* points)
{
    points->clear();
    const std::int32_t count = r.ReadI32();
    if (r.Failed())
        return false;
    // Dividing the bytes left, rather than multiplying the count, cannot overflow: with 47 bytes
    // left 47 / 16 is 2, so a count of 3 is refused before memory is asked for.
    if (count < 0 || static_cast<std::size_t>(count) > r.Left() / kPointSize) {
        r.Fail();
        return false;
    }
    try {
        points->resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        // The reader is not failed here; that is how LoadPointList tells lack of memory from
        // broken data.
        return false;
    }
    for (DPOINT& p : *points) {
        p.x = r.ReadDouble();
        p.y = r.ReadDouble();
    }
    return !r.Failed();
}

} // namespace

CAnnotateElementPoints::CAnnotateElementPoints(int type, int count, const DPOINT* points)
{
    SetKind(type);
    SetPoints(count, points);
}

CAnnotateElementPoints::CAnnotateElementPoints(int type, const MARKUPELEMENTRECORD* record,
                                               std::size_t countOffset)
{
    SetKind(type);
    // A constructor has no result to report a bad record with: the element keeps its type and an
    // empty list. RecordFits lets a caller ask beforehand.
    if (!record || FAILED(UnpackCommon(record)))
        return;
    CMarkupReader r(record->bytes);
    if (r.Seek(countOffset))
        UnpackPointList(r);
}

CAnnotateElementPoints::CAnnotateElementPoints(int type, const CAnnotateElementPoints* source)
{
    SetKind(type);
    if (!source)
        return;
    TakeAttributes(*source);
    SetPoints(source->GetPointCount(), source->m_points.data());
}

void CAnnotateElementPoints::SetPoints(int count, const DPOINT* points)
{
    if (count <= 0 || !points)
        return;
    const std::span<const DPOINT> given(points, static_cast<std::size_t>(count));
    std::vector<DPOINT> list;
    try {
        list.assign(given.begin(), given.end());
    } catch (const std::bad_alloc&) {
        m_points.clear();
        return;
    }
    // (10, 5) and (4, 9) give left 4 and bottom 5, are stored as (6, 0) and (0, 4), and the box
    // becomes 4 to 10 by 5 to 9.
    double left = list[0].x, right = list[0].x, bottom = list[0].y, top = list[0].y;
    for (const DPOINT& p : list) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    for (DPOINT& p : list) {
        p.x -= left;
        p.y -= bottom;
    }
    m_dX = m_dLeft = left;
    m_dY = m_dBottom = bottom;
    m_dRight = right;
    m_dTop = top;
    m_points = std::move(list);
}

// Makes the same test as ReadPointList but reads no points and takes no memory; the two must
// change together. A count of 0 fits.
bool CAnnotateElementPoints::RecordFits(const MARKUPELEMENTRECORD& record, std::size_t countOffset)
{
    CMarkupReader r(record.bytes);
    if (!r.Seek(countOffset))
        return false;
    const std::int32_t count = r.ReadI32();
    return !r.Failed() && count >= 0 && static_cast<std::size_t>(count) <= r.Left() / kPointSize;
}

void CAnnotateElementPoints::UnpackPointList(CMarkupReader& r)
{
    // A list that broke off midway can hold some points already, so it is dropped whole.
    if (!ReadPointList(r, &m_points))
        m_points.clear();
}

void CAnnotateElementPoints::SavePointList(CMarkupWriter& file) const
{
    file.WriteI32(GetPointCount());
    for (const DPOINT& p : m_points) {
        file.WriteDouble(p.x);
        file.WriteDouble(p.y);
    }
}

HRESULT CAnnotateElementPoints::LoadPointList(CMarkupReader& file)
{
    if (ReadPointList(file, &m_points))
        return S_OK;
    m_points.clear();
    return file.Failed() ? E_FAIL : E_OUTOFMEMORY;
}

HRESULT CAnnotateElementPoints::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    SavePointList(file);
    return S_OK;
}

HRESULT CAnnotateElementPoints::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    const HRESULT hr = LoadPointList(file);
    return FAILED(hr) ? hr : (file.Failed() ? E_FAIL : S_OK);
}

HRESULT CAnnotateElementPoints::PackPointList(MarkupRecordPtr* record, std::size_t headSize) const
{
    if (!record)
        return E_POINTER;
    const std::size_t n = m_points.size();
    // Keeps the whole record (common part, head, count and points) within a signed 32-bit size,
    // before the product below is formed.
    if (n >
        (static_cast<std::size_t>(INT32_MAX) - MARKUPELEMENTRECORD::kCommonSize - headSize - 4) / kPointSize)
        return E_OUTOFMEMORY;
    // The size is that of the bytes after the common part: three points without a head take 4 + 3
    // * 16 = 52.
    MarkupRecordPtr packed = NewRecord(headSize + 4 + n * kPointSize);
    if (!packed)
        return E_OUTOFMEMORY;
    // Qualified on purpose: the virtual Pack would lead back into this method without end.
    CAnnotateElement::Pack(&packed);
    CMarkupWriter w(packed->bytes, MARKUPELEMENTRECORD::kCommonSize + headSize);
    SavePointList(w);
    *record = std::move(packed);
    return S_OK;
}

HRESULT CAnnotateElementPoints::Pack(MarkupRecordPtr* record) const
{
    return PackPointList(record, 0);
}

int CAnnotateElementPoints::DrawOpen(MARKUPDRAWCONTEXT* c) const
{
    qx::markup::DevicePoints d;
    if (!c || !qx::markup::MapToDevice(*c, m_dX, m_dY, m_points, &d))
        return 0;
    return qx::markup::DrawOpenPolyline(*c, *this, d);
}

int CAnnotateElementPoints::DrawClosed(MARKUPDRAWCONTEXT* c) const
{
    qx::markup::DevicePoints d;
    if (!c || !qx::markup::MapToDevice(*c, m_dX, m_dY, m_points, &d))
        return 0;
    return qx::markup::DrawClosedShape(*c, *this, d, GetPointCount());
}

bool CAnnotateElementPoints::MapForExport(CExport* exporter, const qx::markup::PageMapping& m,
                                          std::vector<DPOINT>* points) const
{
    return exporter && qx::markup::MapToPage(m, m_dX, m_dY, m_points, points);
}

int CAnnotateElementPoints::ExportOpen(CExport* exporter, const qx::markup::PageMapping& m) const
{
    std::vector<DPOINT> points;
    if (!MapForExport(exporter, m, &points))
        return 0;
    // An empty list writes nothing, yet counts as exported.
    if (!points.empty())
        exporter->Polyline(points.data(), static_cast<int>(points.size()));
    return 1;
}

int CAnnotateElementPoints::ExportClosed(CExport* exporter, const qx::markup::PageMapping& m) const
{
    std::vector<DPOINT> points;
    if (!MapForExport(exporter, m, &points))
        return 0;
    return qx::markup::ExportClosedShape(exporter, *this, points, m.scale);
}

double CAnnotateElementPoints::PathLength(BOOL metric, double scale) const
{
    double length = qx::markup::PolylineLength(m_points) * qx::markup::InfoFactor(metric);
    if (scale != 0.0)
        length *= scale;
    return length;
}

// There are 1016 model units to the inch. A closed box of 1016 by 2032 gives 2 sq.in. and a
// perimeter of 6 in, or 1290.32 and 152.4 in millimetres (645.16 is 25.4 squared). A scale of 2
// makes the area four times as large.
void CAnnotateElementPoints::AreaAndPerimeter(BOOL metric, double scale, const char16_t* unitName,
                                              double* area, double* perimeter, QString* areaUnit) const
{
    *areaUnit = scale != 0.0 && unitName ? QString::fromUtf16(unitName)
                                         : (metric ? QStringLiteral("mm") : QStringLiteral("sq.in."));
    if (metric)
        *areaUnit += QChar(0x00B2);
    *area = qx::markup::PolygonArea(m_points) / 1016.0 / 1016.0;
    *perimeter = qx::markup::PolylineLength(m_points) / 1016.0;
    if (metric) {
        *area *= 645.16;
        *perimeter *= 25.4;
    }
    if (scale != 0.0)
        *area *= scale * scale;
}
