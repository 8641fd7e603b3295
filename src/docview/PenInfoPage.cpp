/*
 * Fills the pen list once, when the page is initialized: it asks the document for each pen in
 * turn, converts the width to the user's unit and adds one row. Without a document only the column
 * titles appear.
 */
#include "docview/PenInfoPage.h"

#include "app/Settings.h"
#include "docview/InfoList.h"
#include "docview/QuorvexDoc.h"
#include "platform/Format.h"

#include <QTreeWidget>

CPenInfoPage::CPenInfoPage(CQuorvexDoc* document)
    : CTreePropertyPage("158", QStringLiteral("Used Pens"), QStringLiteral("fileinfo.htm")),
      m_pDocument(document)
{
}

const char* CPenInfoPage::LineTypePattern(int lineType)
{
    // Several line types share one picture, so a pattern cannot be turned back into its number.
    // Unknown types are shown as a solid line.
    switch (lineType) {
    case 0:
        return ".        ";
    case 1:
        return ".........";
    case 2:
    case 3:
    case 5:
    case 6:
        return "_ _ _ _ _";
    case 4:
    case 8:
        return "_._._._._";
    case 7:
        return "_.._.._..";
    default:
        return "_________";
    }
}

void CPenInfoPage::OnInitDialog()
{
    m_pList = qx::docview::MakeInfoList(this, kListId);
    m_pList->setFont(qx::docview::InfoListFont());
    const bool metric = theSettings.Metric != 0;
    qx::docview::SetInfoColumns(m_pList,
                                {{QStringLiteral("Pen"), 23},
                                 {QStringLiteral("Items"), 23},
                                 {metric ? QStringLiteral("Width (mm)") : QStringLiteral("Width (inch)"), 23},
                                 {QStringLiteral("Style"), 23}});
    if (!m_pDocument)
        return;
    // A resolution of zero or less would spoil the division below, so 1 takes its place.
    const double upi = m_pDocument->GetResolution() > 0 ? m_pDocument->GetResolution() : 1.0;
    for (int pen = 0; pen < m_pDocument->GetPenCount(); ++pen) {
        int items = 0, lineType = 0, width = 0;
        COLORREF color = 0;
        if (!m_pDocument->GetPenInfo(pen, items, color, lineType, width) || items == 0)
            continue;
        // Dividing by the resolution gives inches: a width of 20 at resolution 1000 is 0.02 inch,
        // or 0.508 mm.
        const double shown = width / upi * (metric ? 25.4 : 1.0);
        qx::docview::AddInfoRow(m_pList, {qx::CFormatQ("%d", pen), qx::CFormatQ("%d", items),
                                          qx::CFormatQ("%2.3f", shown),
                                          QString::fromLatin1(LineTypePattern(lineType))});
    }
}
