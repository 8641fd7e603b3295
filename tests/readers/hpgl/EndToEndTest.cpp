// Plot files on disk -> display list -> SVG through the export replay, with hp2xx (an outside
// HPGL converter) as the judge of the geometry: both SVGs are reduced to their drawn segments,
// scaled to the same extent, and every sampled point of one must lie near the other's strokes.
#include "HpglTestUtil.h"

#include "export/SvgExport.h"
#include "model/ExportReplay.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qx::readers;
using qx::test::TempFolder;

namespace {

struct Seg
{
    double x1, y1, x2, y2;
};

// Segments of an SVG's <line> elements and of the M/L/Z commands (absolute or relative) of its
// <path> elements.
std::vector<Seg> SvgSegments(const QByteArray& svg)
{
    std::vector<Seg> out;
    const QString text = QString::fromUtf8(svg);
    static const QRegularExpression line(
        QStringLiteral("<line[^>]*x1=\"([-0-9.]+)\"[^>]*y1=\"([-0-9.]+)\"[^>]*x2=\"([-0-9.]+)\""
                       "[^>]*y2=\"([-0-9.]+)\""));
    for (auto it = line.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                       m.captured(4).toDouble()});
    }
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
                    out.push_back({cx, cy, sx, sy});
                    cx = sx;
                    cy = sy;
                }
                continue;
            }
            if (i + 1 >= toks.size())
                break;
            const bool relative = cmd.isLower();
            const double x = toks[i].toDouble() + (relative ? cx : 0);
            const double y = toks[i + 1].toDouble() + (relative ? cy : 0);
            i += 2;
            if (cmd.toUpper() == 'M') {
                sx = cx = x;
                sy = cy = y;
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

// Moves the drawing's box to the origin and scales its larger side to 1.
void Normalise(std::vector<Seg>& segs)
{
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Seg& s : segs) {
        minX = std::min({minX, s.x1, s.x2});
        maxX = std::max({maxX, s.x1, s.x2});
        minY = std::min({minY, s.y1, s.y2});
        maxY = std::max({maxY, s.y1, s.y2});
    }
    const double k = 1.0 / std::max(maxX - minX, maxY - minY);
    for (Seg& s : segs)
        s = {(s.x1 - minX) * k, (s.y1 - minY) * k, (s.x2 - minX) * k, (s.y2 - minY) * k};
}

double Distance(double px, double py, const Seg& s)
{
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (s.x1 + t * dx), py - (s.y1 + t * dy));
}

// The largest distance from a point sampled along a to the strokes of b.
double Deviation(const std::vector<Seg>& a, const std::vector<Seg>& b)
{
    double worst = 0;
    for (const Seg& s : a) {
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

QByteArray ConvertToSvg(const QString& plot, const QString& svgPath)
{
    CZuvezed model;
    qx::test::LoadPlot(model, plot);
    CSvgExport svg(0);
    const double s = CSvgExport::kUnitsPerInch / 1016.0;
    EXPECT_EQ(svg.Begin(svgPath, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, 1), S_OK);
    EXPORTOPTIONS o;
    CExportReplay::ExportPage(model, &svg, &o);
    EXPECT_EQ(svg.End(), S_OK);
    QFile f(svgPath);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(HpglEndToEnd, ConvertsToSvgWithTheGeometryHp2xxDraws)
{
    struct Case
    {
        const char* name;
        const char* plot;
    };
    const Case cases[] = {
        {"pens and motion",
         "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU1000,1000;PD3000,2000;SP2;PU500,2500;"
         "PR500,0,0,-500,-500,0;"},
        {"circles", "IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;PU2000,2000;CI800;PU1000,1000;CI300;"},
        {"scaled", "IN;IP0,0,8000,6000;SC0,100,0,75;SP1;PU10,10;PD90,10,90,65,10,65,10,10;PU50,37;"
                   "CI20;PU30,30;PD;PR10,0,0,10,-10,0;PU;"},
        {"anisotropic", "IN;IP0,0,8000,4000;SC0,100,0,100;SP1;PU0,0;PD100,0,100,100,0,100,0,0;"
                        "PU50,50;CI30;PU20,20;PD;AA20,50,90;PU;"},
        {"arcs", "IN;SP1;PU0,-3000;PD3000,-3000;PU1000,0;PD;AA0,0,90;PU;PA2000,0;PD;AA0,0,-180;PU;"
                 "PA0,-2000;PD;AR2000,0,270;PU;"},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString plot = dir.Write(QStringLiteral("case.plt"), c.plot);
        const QByteArray ours = ConvertToSvg(plot, dir.File(QStringLiteral("ours.svg")));
        const qx::ProcessResult oracle = qx::RunProgram(
            QStringLiteral("hp2xx"), {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("svg"),
                                      QStringLiteral("-f"), dir.File(QStringLiteral("oracle.svg")), plot});
        ASSERT_TRUE(oracle.Succeeded()) << oracle.error.toStdString();
        QFile f(dir.File(QStringLiteral("oracle.svg")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<Seg> a = SvgSegments(ours), b = SvgSegments(f.readAll());
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        Normalise(a);
        Normalise(b);
        EXPECT_LT(Deviation(a, b), 0.01);
        EXPECT_LT(Deviation(b, a), 0.01);
    }
}
