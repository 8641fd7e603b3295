// Plot files on disk -> display list -> SVG through the export replay, with hp2xx (an outside
// HPGL converter) as the judge of the geometry: both SVGs are reduced to their drawn segments,
// scaled to the same extent, and every sampled point of one must lie near the other's strokes.
#include "HpglTestUtil.h"

#include "export/SvgExport.h"
#include "export/ExportReplay.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"
#include "support/SvgGeometry.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qx::readers;
using qx::test::TempFolder;
using namespace qx::test::svg;

namespace {

// Loads the plot into a display list, replays page 0 into an SVG file and returns the bytes read
// back from it. The checks are EXPECT, not ASSERT, because ASSERT can only be used in a function
// that returns void; after a failed step the function therefore carries on and still returns.
QByteArray ConvertToSvg(const QString& plot, const QString& svgPath)
{
    CZuvezed model;
    qx::test::LoadPlot(model, plot);
    CSvgExport svg(0);
    // An HPGL plotter unit is 1/1016 inch, so a page extent of 4000 units becomes 4000 / 1016 =
    // 3.94 inches in SVG units.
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
    struct Case {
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
        // Both converters read the same plot file, so a difference can only come from the
        // conversion.
        const qx::ProcessResult oracle = qx::RunProgram(
            QStringLiteral("hp2xx"), {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("svg"),
                                      QStringLiteral("-f"), dir.File(QStringLiteral("oracle.svg")), plot});
        // This must hold before the file is opened. The file names are reused by each case, so
        // after a failed run the SVG of the previous case could still be there and be compared.
        ASSERT_TRUE(oracle.Succeeded()) << oracle.error.toStdString();
        QFile f(dir.File(QStringLiteral("oracle.svg")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<Seg> a = SvgSegments(ours), b = SvgSegments(f.readAll());
        ASSERT_FALSE(a.empty());
        ASSERT_FALSE(b.empty());
        Normalise(a);
        Normalise(b);
        // Both directions are needed: a drawing that lacks a stroke still lies wholly on the other
        // one, and only the reverse comparison notices the gap. The limit is relative to the
        // normalised extent, not to the units of either file.
        EXPECT_LT(Deviation(a, b), 0.01);
        EXPECT_LT(Deviation(b, a), 0.01);
    }
}
