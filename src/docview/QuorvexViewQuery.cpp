// The query tool, which describes the markup element or drawing record under a click, and the
// highlight-path tool, which follows connected lines and polylines of the drawing from the
// clicked one and lays a transparent polyline over them.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "util/Geometry.h"
#include "util/SystemHelpers.h"

#include <deque>
#include <unordered_set>
#include <vector>

namespace {

// The record kinds the path follows, as the display list reports them (opcode in the top byte).
constexpr int kKindLine = 0x01 << 24;
constexpr int kKindPolyline = 0x05 << 24;
constexpr int kKindPolygon = 0x06 << 24;

// How far a query's markup element may lie from the click, in drawing units.
constexpr int kMarkupTolerance = 10;

double Distance(POINT a, POINT b)
{
    return qx::util::PointDistance(a.x, a.y, b.x, b.y);
}

// The path being traced from a clicked line: its points in order and the records followed.
class CPathTrace {
public:
    CPathTrace(const CQuorvexDoc& doc, int tolerance) : m_doc(doc), m_tolerance(tolerance) {}

    // Follows the records connected at `from`, starting after `record`; each point reached goes
    // to the back of the path (forward) or its front (backward).
    void Follow(int record, POINT from, bool forward)
    {
        POINT c = from;
        int i = record;
        while (i > 0) {
            m_followed.insert(i);
            int kind = 0;
            // The record after i at c; when none follows it in the search order, the first one.
            int j = m_doc.HitTest(i, kind, c.x, c.y, m_tolerance);
            if (j <= 0) {
                const int k = m_doc.HitTest(-1, kind, c.x, c.y, m_tolerance);
                j = k == j ? -1 : k;
            }
            i = j;
            if (i <= 0 || m_followed.contains(i))
                return;
            std::vector<POINT> p;
            int pen = 0, lineType = 0, width = 0, low = 0;
            if (!m_doc.GetRecordGeometry(i, kind, p, pen, lineType, width, low))
                continue;
            if (kind == kKindLine && p.size() == 2) {
                const double d0 = Distance(c, p[0]), d1 = Distance(c, p[1]);
                // A line whose ends lie equally far from the point (it crosses it at its middle)
                // leads nowhere.
                if (d1 == d0)
                    return;
                c = d1 > d0 ? p[1] : p[0];
                Add(c, forward);
            } else if (kind == kKindPolyline && !p.empty()) {
                const double df = Distance(c, p.front()), dl = Distance(c, p.back());
                if (dl == df)
                    return;
                if (dl > df) {
                    for (std::size_t n = 1; n < p.size(); ++n)
                        Add(p[n], forward);
                    c = p.back();
                } else {
                    for (std::size_t n = p.size() - 1; n-- > 0;)
                        Add(p[n], forward);
                    c = p.front();
                }
            }
        }
    }

    void Add(POINT p, bool back)
    {
        if (back)
            m_points.push_back(p);
        else
            m_points.push_front(p);
    }

    std::vector<POINT> Points() const { return {m_points.begin(), m_points.end()}; }

private:
    const CQuorvexDoc& m_doc;
    int m_tolerance;
    std::deque<POINT> m_points;
    // Every record is followed at most once: a closed loop ends where it began.
    std::unordered_set<int> m_followed;
};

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
            markup->GetElementInfoText(element, &text, theSettings.Metric, userScale, user ? unit.c_str() : nullptr);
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
    m_wndInfoBubble.Show(viewport()->mapToGlobal(point), text);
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
    if (kind == kKindLine && points.size() == 2 && d.PathCombine) {
        CPathTrace trace(*m_pDocument, d.PathTolerance);
        trace.Add(points[1], true);
        trace.Follow(record, points[1], true);
        trace.Add(points[0], false);
        trace.Follow(record, points[0], false);
        points = trace.Points();
    } else if (kind != kKindLine && kind != kKindPolyline && kind != kKindPolygon) {
        return;
    }
    PrepareMarkup();
    markup->AddPathElement(static_cast<int>(points.size()), points.data(), color, lineWidth, TRUE, FALSE);
}
