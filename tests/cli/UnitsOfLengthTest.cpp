// Outputs whose unit is a length rather than a resolution, through the built program as a user
// converts: DXF (inches or millimetres) and the PDF pages of a large user unit. A plot's hatches
// keep their spacing there, and a drawing smaller than that unit keeps its own coordinates.
// Outside programs (ezdxf, qpdf) read the written files.
#include "platform/Process.h"
#include "support/OutsideTools.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using qx::test::HaveTools;
using qx::test::TempFolder;

namespace {

// Debian's python3 with its ezdxf module, not whatever python3 comes first on the path.
constexpr const char* kSystemPython = "/usr/bin/python3";

struct Segment {
    double x1, y1, x2, y2;
};

class UnitsOfLength : public ::testing::Test {
protected:
    TempFolder work, profile;
    QString stderrText;

    void SetExport(const QString& key, const QVariant& value)
    {
        qx::test::SetProfileValue(profile.Path(), QStringLiteral("Export/") + key, value);
    }

    int Convert(const QString& format, const QString& input, const QString& output)
    {
        return qx::test::RunQuorvex(work.Path(), profile.Path(),
                                    {QStringLiteral("-c"), format, input, output}, stderrText);
    }

    // Every straight piece of the model space as ezdxf reads it (lines, and each edge of the
    // light-weight and old-style polylines); the audit must find no error.
    std::vector<Segment> DxfSegments(const QString& path)
    {
        const char* script = R"(
import sys, ezdxf
from ezdxf import recover
doc, auditor = recover.readfile(sys.argv[1])
print("errors", len(doc.audit().errors))
for e in doc.modelspace():
    kind = e.dxftype()
    if kind == "LINE":
        pts = [e.dxf.start, e.dxf.end]
    elif kind == "LWPOLYLINE":
        pts = [p[:2] for p in e.get_points()]
    elif kind == "POLYLINE":
        pts = [v.dxf.location for v in e.vertices]
    else:
        continue
    for a, b in zip(pts, pts[1:]):
        print("seg %.4f %.4f %.4f %.4f" % (a[0], a[1], b[0], b[1]))
)";
        const qx::ProcessResult r = qx::RunProgram(kSystemPython, {"-c", script, path});
        EXPECT_EQ(r.exitCode, 0) << r.standardError.toStdString();
        const QString text = QString::fromUtf8(r.standardOutput);
        EXPECT_TRUE(text.startsWith(QStringLiteral("errors 0\n"))) << text.toStdString();
        std::vector<Segment> out;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() == 5 && f[0] == QLatin1String("seg"))
                out.push_back({f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble()});
        }
        return out;
    }
};

// A label written as MTEXT leaves none of its glyphs' strokes behind: a base line of 50 mm and
// the label "TEXT IT" above it, whose E, T, X and I are made of single straight strokes.
TEST_F(UnitsOfLength, DxfTextAsMTextLeavesNoStrokesOfItsGlyphs)
{
    if (qx::RunProgram(kSystemPython, {"-c", "import ezdxf"}).exitCode != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    work.Write(QStringLiteral("label.plt"),
               "IN;SP1;PA0,0;PD2000,0;PU;PA100,500;SI0.5,0.7;LBTEXT IT\x03;PU;SP0;");
    for (const int mtext : {1, 0}) {
        SCOPED_TRACE(mtext);
        SetExport(QStringLiteral("dxftext"), mtext);
        const QString out = QStringLiteral("label%1.dxf").arg(mtext);
        ASSERT_EQ(Convert(QStringLiteral("DXF"), QStringLiteral("label.plt"), out), 0)
            << stderrText.toStdString();
        const std::vector<Segment> segments = DxfSegments(work.File(out));
        const QByteArray dxf = qx::test::FileContents(work.File(out));
        if (mtext) {
            EXPECT_TRUE(dxf.contains("\nMTEXT\n"));
            ASSERT_EQ(segments.size(), 1u) << "only the base line is drawn";
            EXPECT_NEAR(segments[0].x2 - segments[0].x1, 50.0, 0.01);
        } else {
            EXPECT_FALSE(dxf.contains("\nMTEXT\n"));
            EXPECT_GT(segments.size(), 10u) << "the label is drawn by its strokes";
        }
    }
}

// A plot of 25 x 15 mm, less than an inch high: a base line along the x axis and a rectangle
// from (5, 5) to (20, 15) mm hatched with horizontal lines 1.25 mm (50 plotter units) apart.
TEST_F(UnitsOfLength, DxfKeepsAHatchsSpacingAndASmallDrawingsCoordinates)
{
    if (qx::RunProgram(kSystemPython, {"-c", "import ezdxf"}).exitCode != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed";
    work.Write(QStringLiteral("small.plt"), "IN;SP1;PU0,0;PD1000,0;PU;FT3,50,0;PU200,200;RA800,600;PU;SP0;");
    for (const int r12 : {0, 1}) {
        SCOPED_TRACE(r12 ? "R12" : "2000");
        SetExport(QStringLiteral("AcadR12"), r12);
        ASSERT_EQ(Convert(QStringLiteral("DXF"), QStringLiteral("small.plt"), QStringLiteral("small.dxf")), 0)
            << stderrText.toStdString();
        const std::vector<Segment> segments = DxfSegments(work.File(QStringLiteral("small.dxf")));
        // The base line where the plot draws it, in millimetres.
        const auto base = std::find_if(segments.begin(), segments.end(),
                                       [](const Segment& g) { return std::fabs(g.x2 - g.x1) > 24.0; });
        ASSERT_NE(base, segments.end());
        EXPECT_NEAR(base->x1, 0.0, 0.01);
        EXPECT_NEAR(base->y1, 0.0, 0.01);
        EXPECT_NEAR(base->x2, 25.0, 0.01);
        EXPECT_NEAR(base->y2, 0.0, 0.01);
        // The hatch: the rectangle's width at every 1.25 mm of its 10 mm height.
        std::vector<double> rows;
        for (const Segment& g : segments)
            if (g.y1 == g.y2 && std::fabs(g.x2 - g.x1) > 14.9 && std::fabs(g.x2 - g.x1) < 15.1) {
                EXPECT_NEAR(std::min(g.x1, g.x2), 5.0, 0.01);
                EXPECT_GE(g.y1, 5.0 - 0.01);
                EXPECT_LE(g.y1, 15.0 + 0.01);
                rows.push_back(g.y1);
            }
        std::sort(rows.begin(), rows.end());
        ASSERT_GE(rows.size(), 7u);
        EXPECT_LE(rows.size(), 9u);
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_NEAR(rows[i] - rows[i - 1], 1.25, 0.01) << "row " << i;
    }
}

// A plot wider than 200 inches, written in a user unit of 4 points: a 2-inch square hatched with
// horizontal lines 20 plotter units apart keeps every line.
TEST_F(UnitsOfLength, LargeFormatPdfKeepsAHatchsSpacing)
{
    if (!HaveTools({"qpdf"}))
        GTEST_SKIP() << "qpdf is not installed";
    SetExport(QStringLiteral("pdflargem"), 1);
    work.Write(QStringLiteral("long.plt"), "IN;SP1;PU0,0;PD215000,0;PU;FT3,20,0;PU0,0;RA2032,2032;PU;SP0;");
    ASSERT_EQ(Convert(QStringLiteral("PDF"), QStringLiteral("long.plt"), QStringLiteral("long.pdf")), 0)
        << stderrText.toStdString();
    EXPECT_TRUE(qx::test::PdfInfo(work.File(QStringLiteral("long.pdf"))).contains(QStringLiteral("Pages")));
    const QString content = QString::fromLatin1(qx::test::RunTool(
        QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"),
                                 work.File(QStringLiteral("long.pdf")), QStringLiteral("-")}));
    ASSERT_TRUE(content.contains(QStringLiteral("/UserUnit 4")));
    // Each hatch line starts with a move at the square's left edge above the base line.
    static const QRegularExpression move(QStringLiteral("(?:^|\\n)0\\.00 ([0-9.]+) m\\n"));
    std::vector<double> rows;
    for (auto it = move.globalMatch(content); it.hasNext();) {
        const double y = it.next().captured(1).toDouble();
        if (y > 0.0)
            rows.push_back(y);
    }
    // 2032 / 20 lines; 20 plotter units are 0.354 units of 1/18 inch.
    EXPECT_NEAR(double(rows.size()), 101.0, 1.0);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_NEAR(rows[i] - rows[i - 1], 20.0 * 18.0 / 1016.0, 0.011) << "row " << i;
}

} // namespace
