// The document's conversion and report operations: thin over the conversion engine and the
// report writers, which take the display list and page state from here.
#include "docview/QuorvexDoc.h"

#include "docview/DocumentConversion.h"
#include "docview/DocumentLogs.h"
#include "model/Zuvezed.h"

void CQuorvexDoc::GetConversionSource(qx::docview::CONVERSIONSOURCE& source, bool withOverlays)
{
    source.model = m_pModel.get();
    source.currentPage = m_nCurrentPage;
    source.pageCount = m_nPageCount;
    source.pageWidth = m_sizePage.cx;
    source.pageHeight = m_sizePage.cy;
    source.markup = &m_Annotate;
    m_Annotate.GetElementCount(&source.markupElementCount);
    source.overlays.clear();
    if (!withOverlays)
        return;
    for (const OVERLAYSLOT& slot : m_Overlays)
        if (slot.pModel)
            source.overlays.push_back({slot.pModel.get(), slot.dScale, slot.dOffsetX, slot.dOffsetY});
}

BOOL CQuorvexDoc::ConvertTo(const QString& outputPath, int format, const PENTABLEENTRY* penTable,
                            double rotation, const std::int32_t* penVisible)
{
    if (!m_pModel)
        return FALSE;
    qx::docview::CONVERSIONSOURCE source;
    GetConversionSource(source, false);
    qx::docview::CONVERSIONREQUEST request;
    request.path = outputPath;
    request.format = format;
    request.penTable = penTable;
    request.rotation = rotation;
    request.penVisible = penVisible;
    // An output that could not be written completely is a failed conversion, not a skipped page.
    return qx::docview::ConvertDocument(source, request) == qx::docview::ConversionResult::Written;
}

BOOL CQuorvexDoc::WriteAnalysisLog(const QString& path)
{
    if (!m_pModel)
        return FALSE;
    return qx::docview::WriteAnalysisLog(path, *m_pModel, m_sizePage.cx, m_sizePage.cy, m_nPageCount);
}

BOOL CQuorvexDoc::WritePageInfoLog(const QString& path)
{
    if (!m_pModel)
        return FALSE;
    return qx::docview::WritePageInfoLog(path, *m_pModel, m_nPageCount);
}
