/*
 * Reads the strokes of an SVG with regular expressions instead of an XML parser and measures how
 * far two drawings lie apart. Segments come out in the file's own units, so two drawings of
 * different scale have to pass through Normalise before Deviation can compare them.
 */
#include "support/SvgGeometry.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cmath>

namespace qx::test::svg {

// Segments of an SVG's <line> elements and of the M/L/Z commands (absolute or relative) of its
std::vector<Seg> SvgSegments(const QByteArray& svg)
{
    std::vector<Seg> out;
    const QString text = QString::fromUtf8(svg);
    // Matches only when the attributes stand in the order x1, y1, x2, y2 and hold plain numbers; a
    // value with a unit such as "10px" gives no segment.
    static const QRegularExpression line(
        QStringLiteral("<line[^>]*x1=\"([-0-9.]+)\"[^>]*y1=\"([-0-9.]+)\"[^>]*x2=\"([-0-9.]+)\""
                       "[^>]*y2=\"([-0-9.]+)\""));
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble()});
    }
    // The white space before d keeps an attribute such as id="..." from being taken for the path
    // data.
    static const QRegularExpression path(QStringLiteral("<path[^>]*\\sd=\"([^\"]*)\""));
    static const QRegularExpression token(QStringLiteral("[MLZmlz]|[-0-9.]+"));
    for (auto it = path.globalMatch(text); it.hasNext();) {
        const QString d = it.next().captured(1);
        std::vector<QString> toks;
        for (auto t = token.globalMatch(d); t.hasNext();)
            toks.push_back(t.next().captured(0));
        double cx = 0, cy = 0, sx = 0, sy = 0;
        QChar cmd = 'M';
        for (std::size_t i = 0; i < toks.size();) {
            if (toks[i][0].isLetter()) {
                cmd = toks[i][0];
                ++i;
                if (cmd.toUpper() == 'Z') {
                    // Closing draws back to the start of the subpath and makes that the current
                    // point, from which a following relative command counts.
                    out.push_back({cx, cy, sx, sy});
                    cx = sx;
                    cy = sy;
                }
                continue;
            }
            // A single number left at the end has no partner, so the path stops there.
            if (i + 1 >= toks.size())
                break;
            const bool relative = cmd.isLower();
            const double x = toks[i].toDouble() + (relative ? cx : 0);
            const double y = toks[i + 1].toDouble() + (relative ? cy : 0);
            i += 2;
            if (cmd.toUpper() == 'M') {
                sx = cx = x;
                sy = cy = y;
                // Further pairs after a move are lines: "M0 0 10 0 10 10" gives (0,0)-(10,0) and
                // (10,0)-(10,10).
                cmd = relative ? 'l' : 'L';
            } else {
                out.push_back({cx, cy, x, y});
                cx = x;
                cy = y;
            }
        }
    }
    return out;
}

void Normalise(std::vector<Seg>& segs)
{
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Seg& s : segs) {
        minX = std::min({minX, s.x1, s.x2});
        maxX = std::max({maxX, s.x1, s.x2});
        minY = std::min({minY, s.y1, s.y2});
        maxY = std::max({maxY, s.y1, s.y2});
    }
    // One factor for both axes keeps the proportions: a box of 200 by 100 gives 0.005 and becomes
    // 1 by 0.5. The drawing needs an extent above zero in at least one direction.
    const double k = 1.0 / std::max(maxX - minX, maxY - minY);
    for (Seg& s : segs)
        s = {(s.x1 - minX) * k, (s.y1 - minY) * k, (s.x2 - minX) * k, (s.y2 - minY) * k};
}

double Distance(double px, double py, const Seg& s)
{
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double len2 = dx * dx + dy * dy;
    // The projection of the point onto the line, as a fraction of the segment. A segment of no
    // length uses its start point, and the clamp below keeps the nearest point between the ends.
    double t = len2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (s.x1 + t * dx), py - (s.y1 + t * dy));
}

// Works in one direction only: a stroke of b with no counterpart in a goes unnoticed, so a full
// comparison needs a second call with the arguments swapped. An empty a gives 0; an empty b gives
// 1e300 as soon as a has a segment.
double Deviation(const std::vector<Seg>& a, const std::vector<Seg>& b)
{
    double worst = 0;
    for (const Seg& s : a) {
        // At least one step, so that both ends are sampled and the division below is defined. A
        // length of 0.012 gives 2 steps of 0.006.
        const int steps = std::max(1, static_cast<int>(std::hypot(s.x2 - s.x1, s.y2 - s.y1) / 0.005));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const double px = s.x1 + t * (s.x2 - s.x1), py = s.y1 + t * (s.y2 - s.y1);
            double best = 1e300;
            for (const Seg& o : b)
                best = std::min(best, Distance(px, py, o));
            worst = std::max(worst, best);
        }
    }
    return worst;
}

} // namespace qx::test::svg
