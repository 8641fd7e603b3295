// The document's conversion and report operations: thin over the conversion engine and the
// report writers, which take the display list and page state from here.
#include "docview/QuorvexDoc.h"

#include "convert/DocumentConversion.h"
#include "convert/DocumentLogs.h"
#include "docview/WindowRequest.h"
#include "model/Zuvezed.h"

// Fills source with borrowed pointers to the model, the markup and the overlay models, so the
// document must stay loaded and unchanged for as long as source is in use. Without a loaded
// drawing, source.model is null.
void CQuorvexDoc::GetConversionSource(qx::convert::CONVERSIONSOURCE& source, bool withOverlays)
{
    source.model = m_pModel.get();
    source.currentPage = m_nCurrentPage;
    source.pageCount = m_nPageCount;
    source.pageWidth = m_sizePage.cx;
    source.pageHeight = m_sizePage.cy;
    source.markup = &m_Annotate;
    m_Annotate.GetElementCount(&source.markupElementCount);
    // Cleared before the early return, so a reused source carries no overlays from an earlier
    // call.
    source.overlays.clear();
    if (!withOverlays)
        return;
    // Slots with no file loaded are skipped, so positions in source.overlays need not match those
    // in m_Overlays.
    for (const OVERLAYSLOT& slot : m_Overlays)
        if (slot.pModel)
            source.overlays.push_back({slot.pModel.get(), slot.dScale, slot.dOffsetX, slot.dOffsetY});
}

// penTable and penVisible are handed on as plain pointers, so the caller's arrays must stay valid
// until the call returns.
BOOL CQuorvexDoc::ConvertTo(const QString& outputPath, int format, const PENTABLEENTRY* penTable,
                            double rotation, const std::int32_t* penVisible)
{
    qx::convert::CONVERSIONREQUEST request = qx::docview::WindowRequest(outputPath, format);
    request.penTable = penTable;
    request.rotation = rotation;
    request.penVisible = penVisible;
    return qx::docview::ConvertWith(*this, request);
}

BOOL CQuorvexDoc::WriteAnalysisLog(const QString& path)
{
    if (!m_pModel)
        return FALSE;
    return qx::convert::WriteAnalysisLog(path, *m_pModel, m_sizePage.cx, m_sizePage.cy, m_nPageCount);
}

BOOL CQuorvexDoc::WritePageInfoLog(const QString& path)
{
    if (!m_pModel)
        return FALSE;
    return qx::convert::WritePageInfoLog(path, *m_pModel, m_nPageCount);
}
