/*
 * Fills a list page with a row for each picture in the document's bitmap table that takes up
 * memory: bit depth, width, height and kilobytes. The list and its headings are made first, then
 * the table is walked once and only read.
 */
#include "docview/RasterInfoPage.h"

#include "docview/InfoList.h"
#include "docview/QuorvexDoc.h"
#include "model/Zuvezed.h"
#include "platform/Format.h"

#include <QTreeWidget>

CRasterInfoPage::CRasterInfoPage(CQuorvexDoc* document)
    : CTreePropertyPage("183", QStringLiteral("Raster Data"), QStringLiteral("fileinfo.htm")),
      m_pDocument(document)
{
}

void CRasterInfoPage::OnInitDialog()
{
    m_pList = qx::docview::MakeInfoList(this, kListId);
    m_pList->setFont(qx::docview::InfoListFont());
    qx::docview::SetInfoColumns(m_pList, {{QStringLiteral("BPP"), 15},
                                          {QStringLiteral("Width"), 20},
                                          {QStringLiteral("Height"), 20},
                                          {QStringLiteral("Memory (kb)"), 30}});
    // Without a document the page still shows its headings, over an empty list.
    if (!m_pDocument)
        return;
    const BITMAPENTRY* table = m_pDocument->GetBitmapTable();
    for (int i = 0; table && i < m_pDocument->GetBitmapCount(); ++i) {
        const BITMAPENTRY& e = table[i];
        // A picture kept compressed until it is drawn takes the memory of its compressed block.
        const std::size_t bytes = e.IsCompressed() ? e.compressed.size() : e.handle.size();
        // An entry that holds no bytes gets no row, so a row's position need not equal its table
        // index.
        if (bytes == 0)
            continue;
        // Memory is shown in units of 1024 bytes with two decimals: 1536 bytes read as 1.50.
        qx::docview::AddInfoRow(m_pList, {qx::CFormatQ("%d", int{e.bitCount}), qx::CFormatQ("%u", e.width),
                                          qx::CFormatQ("%u", e.height),
                                          qx::CFormatQ("%4.2f", static_cast<double>(bytes) / 1024.0)});
    }
}
