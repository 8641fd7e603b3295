// The query tool, which describes the markup element or drawing record under a click, and the
// highlight-path tool, which follows connected lines and polylines of the drawing from the
// clicked one and lays a transparent polyline over them.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/PathTrace.h"
#include "docview/QuorvexDoc.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "util/SystemHelpers.h"

#include <vector>

namespace {

using qx::docview::kPathKindLine;
using qx::docview::kPathKindPolygon;
using qx::docview::kPathKindPolyline;

// How far a query's markup element may lie from the click, in drawing units.
constexpr int kMarkupTolerance = 10;

} // namespace

void CQuorvexView::OnQueryClick(QPoint point)
{
    if (!m_pDocument)
        return;
    int x = point.x(), y = point.y();
    ClientToPageUnits(x, y);
    const bool user = theSettings.UseUserUnits != 0;
    const double userScale = user ? theSettings.UserUnitScale : 0.0;
    QString text;
    bool found = false;
    if (m_bShowMarkup) {
        CAnnotate* markup = GetMarkup();
        if (CAnnotateElement* element = markup ? markup->HitTest(x, y, m_nPage, kMarkupTolerance) : nullptr) {
            const std::u16string unit = theSettings.UserUnitName.toStdU16String();
            markup->GetElementInfoText(element, &text, theSettings.Metric, userScale,
                                       user ? unit.c_str() : nullptr);
            found = true;
        }
    }
    if (!found) {
        int kind = 0;
        const int record = m_pDocument->HitTest(-1, kind, x, y, 0);
        if (record <= 0)
            return;
        int pen = -1;
        if (!m_pDocument->DescribeRecord(record, text, theSettings.Metric, pen, userScale,
                                         user ? &theSettings.UserUnitName : nullptr))
            return;
        m_nQueryPen = pen;
    }
    m_wndInfoBubble.Show(viewport()->mapToGlobal(point), text, kInfoBubbleTimeout);
    qx::util::CopyTextToClipboard(nullptr, text);
}

void CQuorvexView::OnHighlightPathClick(QPoint point)
{
    CAnnotate* markup = GetMarkup();
    if (!m_pDocument || !markup)
        return;
    int x = point.x(), y = point.y();
    ClientToPageUnits(x, y);
    int kind = 0;
    const int record = m_pDocument->HitTest(-1, kind, x, y, 0);
    if (record <= 0)
        return;
    std::vector<POINT> points;
    int pen = 0, lineType = 0, width = 0, low = 0;
    if (!m_pDocument->GetRecordGeometry(record, kind, points, pen, lineType, width, low))
        return;
    const MARKUPDEFAULTS& d = theMarkupDefaults;
    const COLORREF color = d.PathDefaults ? d.Color : d.PathColor;
    const int lineWidth = d.PathDefaults ? d.LineWidth : d.PathWidth;
    if (kind == kPathKindLine && points.size() == 2 && d.PathCombine) {
        points = qx::docview::TracePath(*m_pDocument, record, points[0], points[1], d.PathTolerance);
    } else if (kind != kPathKindLine && kind != kPathKindPolyline && kind != kPathKindPolygon) {
        return;
    }
    PrepareMarkup();
    // Added without the element-added report, which would end the tool after one path; the list
    // shows the new element all the same.
    markup->AddPathElement(static_cast<int>(points.size()), points.data(), color, lineWidth, TRUE, FALSE);
    RefillMarkupList();
}
