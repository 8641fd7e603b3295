/*
 * Fills a property page with the key and value pairs the document holds for one of its pages. The
 * rows are read once, in OnInitDialog, so SetPage has to be called before that; later it only
 * stores the number.
 */
#include "docview/MetaData.h"

#include "app/Settings.h"
#include "docview/InfoList.h"
#include "docview/QuorvexDoc.h"
#include "model/FileTypes.h"
#include "util/controls/DataExchange.h"

#include <QTreeWidget>

CMetaData::CMetaData(CQuorvexDoc* document, const QString& title)
    : CTreePropertyPage("341", title.isEmpty() ? QStringLiteral("Meta Data") : title,
                        QStringLiteral("fileinfo.htm")),
      m_pDocument(document)
{
}

void CMetaData::OnInitDialog()
{
    m_pList = qx::docview::MakeInfoList(this, kListId);
    const int type = m_pDocument ? m_pDocument->GetFileType() : 0;
    // TIFF and JPEG pages keep their data by tag number; the tag's name comes from the text table.
    const bool tags = type == qx::model::FT_TIFF || type == qx::model::FT_JPEG;
    const auto text = [](int id) { return theSettings.GetUIText(id); };
    if (tags)
        qx::docview::SetInfoColumns(m_pList, {{text(69), 15}, {text(70), 40}, {text(71), 40}});
    else
        qx::docview::SetInfoColumns(m_pList, {{text(69), 30}, {text(71), 50}});
    // Without a document the type is 0, so the list keeps its two plain headings and no rows.
    if (!m_pDocument)
        return;
    const int count = m_pDocument->GetPagePropertyCount(m_nPage);
    for (int i = 0; i < count; ++i) {
        QString key, value;
        // A property that cannot be fetched is left out, so the list can end up shorter than
        // count.
        if (!m_pDocument->GetPageProperty(m_nPage, i, key, value))
            continue;
        if (tags)
            qx::docview::AddInfoRow(
                m_pList,
                {key, theSettings.GetTranslatedString(5, qx::util::ReadDecimalSaturated(key)), value});
        else
            qx::docview::AddInfoRow(m_pList, {key, value});
    }
}
