/*
 * Stores four doubles behind the common element data and carries them unchanged through file,
 * packed record and copy. PlaceCorners derives position and box from two corners; the loading
 * paths take the four values as they come. Save, Load, Pack and the record constructor share the
 * order x1, y1, x2, y2, so a change in one must be made in the others.
 */
#include "markup/elements/AnnotateElementCorners.h"

#include <algorithm>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

CAnnotateElementCorners::CAnnotateElementCorners(int type, double x1, double y1, double x2, double y2)
{
    SetKind(type);
    PlaceCorners(x1, y1, x2, y2);
}

CAnnotateElementCorners::CAnnotateElementCorners(int type, const MARKUPELEMENTRECORD* record)
{
    SetKind(type);
    if (!record || FAILED(UnpackCommon(record)))
        return;
    CMarkupReader r(record->bytes);
    r.Seek(MARKUPELEMENTRECORD::kCommonSize);
    // A short record leaves the values at 0: the reader reads nothing past its end.
    m_dX1 = r.ReadDouble();
    m_dY1 = r.ReadDouble();
    m_dX2 = r.ReadDouble();
    m_dY2 = r.ReadDouble();
    // A record that ends midway would leave some values read and others 0, so the four are cleared
    // together.
    if (r.Failed())
        m_dX1 = m_dY1 = m_dX2 = m_dY2 = 0.0;
}

CAnnotateElementCorners::CAnnotateElementCorners(int type, const CAnnotateElementCorners* source)
{
    SetKind(type);
    if (!source)
        return;
    TakeAttributes(*source);
    m_dX = source->m_dX;
    m_dY = source->m_dY;
    m_dLeft = source->m_dLeft;
    m_dBottom = source->m_dBottom;
    m_dRight = source->m_dRight;
    m_dTop = source->m_dTop;
    m_dX1 = source->m_dX1;
    m_dY1 = source->m_dY1;
    m_dX2 = source->m_dX2;
    m_dY2 = source->m_dY2;
}

void CAnnotateElementCorners::PlaceCorners(double x1, double y1, double x2, double y2)
{
    m_dX = m_dLeft = std::min(x1, x2);
    m_dY = m_dBottom = std::min(y1, y2);
    m_dRight = std::max(x1, x2);
    m_dTop = std::max(y1, y2);
    // Subtracting the minimum keeps the order given: corners (10, 50) and (30, 20) give position
    // (10, 20) and the values (0, 30) and (20, 0).
    m_dX1 = x1 - m_dX;
    m_dY1 = y1 - m_dY;
    m_dX2 = x2 - m_dX;
    m_dY2 = y2 - m_dY;
}

void CAnnotateElementCorners::GetCorners(double* x1, double* y1, double* x2, double* y2) const
{
    if (x1)
        *x1 = m_dX1;
    if (y1)
        *y1 = m_dY1;
    if (x2)
        *x2 = m_dX2;
    if (y2)
        *y2 = m_dY2;
}

bool CAnnotateElementCorners::RecordFits(const MARKUPELEMENTRECORD& record)
{
    return record.bytes.size() >= kRecordSize;
}

HRESULT CAnnotateElementCorners::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    for (double d : {m_dX1, m_dY1, m_dX2, m_dY2})
        file.WriteDouble(d);
    return S_OK;
}

HRESULT CAnnotateElementCorners::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    m_dX1 = file.ReadDouble();
    m_dY1 = file.ReadDouble();
    m_dX2 = file.ReadDouble();
    m_dY2 = file.ReadDouble();
    return file.Failed() ? E_FAIL : S_OK;
}

HRESULT CAnnotateElementCorners::Pack(MarkupRecordPtr* record) const
{
    if (!record)
        return E_POINTER;
    MarkupRecordPtr packed = NewRecord(kRecordSize - MARKUPELEMENTRECORD::kCommonSize);
    if (!packed)
        return E_OUTOFMEMORY;
    // The qualified call runs the base version; an unqualified one would come back here without
    // end. The caller's record is replaced after the last write, so an early return leaves it as
    // it was.
    CAnnotateElement::Pack(&packed);
    CMarkupWriter w(packed->bytes, MARKUPELEMENTRECORD::kCommonSize);
    for (double d : {m_dX1, m_dY1, m_dX2, m_dY2})
        w.WriteDouble(d);
    *record = std::move(packed);
    return S_OK;
}
