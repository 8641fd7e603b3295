#include "docview/PathTrace.h"

#include "docview/QuorvexDoc.h"
#include "util/Geometry.h"

#include <deque>
#include <unordered_set>

namespace {

using qx::docview::kPathKindLine;
using qx::docview::kPathKindPolyline;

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
            if (kind == kPathKindLine && p.size() == 2) {
                const double d0 = Distance(c, p[0]), d1 = Distance(c, p[1]);
                // A line whose ends lie equally far from the point (it crosses it at its middle)
                // leads nowhere.
                if (d1 == d0)
                    return;
                c = d1 > d0 ? p[1] : p[0];
                Add(c, forward);
            } else if (kind == kPathKindPolyline && !p.empty()) {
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

namespace qx::docview {

std::vector<POINT> TracePath(const CQuorvexDoc& doc, int record, POINT q0, POINT q1, int tolerance)
{
    CPathTrace trace(doc, tolerance);
    trace.Add(q1, true);
    trace.Follow(record, q1, true);
    trace.Add(q0, false);
    trace.Follow(record, q0, false);
    return trace.Points();
}

} // namespace qx::docview
