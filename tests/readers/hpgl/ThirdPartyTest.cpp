// Plot files written by other programs: a PostScript page turned into polygon-mode HPGL by
// pstoedit must render like the page itself (as Ghostscript draws it), and encoded polylines must
// render exactly like the same geometry written as plain pen moves. The page avoids what that
// converter itself does not carry over: it fills with the even-odd rule (FP without a rule) and
// writes PostScript line widths as millimetres. A gnuplot graph sets its labels in points.
#include "HpglTestUtil.h"

#include "model/Zuvezed.h"
#include "platform/Process.h"
#include "support/ImageCompare.h"
#include "support/RenderImage.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace qx::readers;
using qx::test::TempFolder;

namespace {

// 72 dpi, the resolution Ghostscript renders the PostScript page at.
constexpr double kScale = 72.0 / 1016.0;

QImage RenderPlot(const QString& path)
{
    CZuvezed model;
    qx::test::LoadPlot(model, path);
    return qx::test::RenderPageImage(model, kScale, 10);
}

// The inked part of a picture (any pixel clearly darker than white), cropped to its box and
// scaled to a fixed size, black on white.
QImage InkMask(const QImage& source, QSize size)
{
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    int minX = img.width(), minY = img.height(), maxX = -1, maxY = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 200) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return QImage();
    QImage mask = img.copy(minX, minY, maxX - minX + 1, maxY - minY + 1)
                      .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixel(x, y, qGray(mask.pixel(x, y)) < 200 ? 0xFF000000u : 0xFFFFFFFFu);
    return mask;
}

QByteArray Pe(long value)
{
    return qx::test::PeNumber(value);
}

} // namespace

TEST(HpglThirdParty, PolygonModePlotFromPostScriptRendersLikeThePage)
{
    TempFolder dir;
    const QString ps = dir.Write(QStringLiteral("page.ps"), R"(%!PS
newpath 100 100 moveto 300 100 lineto 200 280 lineto closepath 0 0 1 setrgbcolor fill
newpath 420 400 80 0 360 arc closepath 1 0 0 setrgbcolor fill
newpath 100 420 moveto 180 600 lineto 260 420 lineto 180 480 lineto closepath
0 0.5 0 setrgbcolor fill
0 setlinewidth 0 0 0 setrgbcolor newpath 350 100 moveto 500 250 lineto 520 120 lineto stroke
showpage
)");
    const QString plot = dir.File(QStringLiteral("page.plt"));
    const qx::ProcessResult conv =
        qx::RunProgram(QStringLiteral("pstoedit"), {QStringLiteral("-f"), QStringLiteral("hpgl"), ps, plot});
    ASSERT_TRUE(conv.Succeeded()) << conv.error.toStdString() << conv.standardError.toStdString();
    const QString png = dir.File(QStringLiteral("page.png"));
    const qx::ProcessResult gs = qx::RunProgram(
        QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                               QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pnggray"),
                               QStringLiteral("-r72"), QStringLiteral("-sOutputFile=") + png, ps});
    ASSERT_TRUE(gs.Succeeded()) << gs.error.toStdString();

    const QSize size(240, 250);
    const QImage expected = InkMask(QImage(png), size);
    const QImage actual = InkMask(RenderPlot(plot), size);
    ASSERT_FALSE(expected.isNull());
    ASSERT_FALSE(actual.isNull());
    // Edges may move by a pixel; a missing or misplaced figure costs thousands.
    EXPECT_TRUE(qx::test::ImagesMatch(actual, expected, 0, size.width() * size.height() / 200));
}

TEST(HpglThirdParty, EncodedPolylinesRenderLikePlainPenMoves)
{
    // A CAD driver's habit: one PE per figure, pen changes and pen-up moves inside it, absolute
    // first points, and filled-rectangle runs.
    QByteArray encoded = "IN;SP1;PE<=" + Pe(1000) + Pe(1000) + Pe(3000) + Pe(0) + Pe(0) + Pe(2000) +
                         Pe(-3000) + Pe(0) + Pe(0) + Pe(-2000) + "<" + Pe(500) + Pe(500) + Pe(1000) +
                         Pe(1000) + ":" + Pe(2) + Pe(500) + Pe(-800) + ";";
    encoded += "PE9=" + Pe(5000) + Pe(1000) + Pe(800) + Pe(400) + ";";
    const QByteArray plain = "IN;SP1;PA1000,1000;PD4000,1000,4000,3000,1000,3000,1000,1000;"
                             "PU1500,1500;PD2500,2500;SP2;PD3000,1700;PU5000,1000;RA5800,1400;";
    TempFolder dir;
    const QImage a = RenderPlot(dir.Write(QStringLiteral("encoded.plt"), encoded));
    const QImage b = RenderPlot(dir.Write(QStringLiteral("plain.plt"), plain));
    ASSERT_FALSE(a.isNull());
    // Runs joined into polylines may differ from single lines by a pixel at a joint.
    EXPECT_TRUE(qx::test::ImagesMatch(a, b, 0, 20));
}

namespace {

// The ink box of each label of a recorded plot, in plotter units: the points of the strokes
// between BeginText and EndText, widened by half the text pen.
std::map<std::string, QRect> LabelInk(const std::vector<std::string>& lines)
{
    std::map<std::string, QRect> boxes;
    std::string label;
    int pen = 0;
    QRect box;
    for (const std::string& line : lines) {
        if (line.rfind("BeginText \"", 0) == 0) {
            label = line.substr(11, line.find('"', 11) - 11);
            box = QRect();
        } else if (line == "EndText" && !label.empty()) {
            boxes[label] = box.adjusted(-pen / 2, -pen / 2, pen / 2, pen / 2);
            label.clear();
        } else if (line.rfind("SetPenWidth ", 0) == 0) {
            pen = std::stoi(line.substr(12));
        } else if (!label.empty() && (line.rfind("Polyline ", 0) == 0 || line.rfind("Line ", 0) == 0)) {
            std::istringstream in(line.substr(line.find(' ') + 1));
            if (line[0] == 'L') {
                int x1, y1, x2, y2;
                in >> x1 >> y1 >> x2 >> y2;
                box |= QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                             QPoint(std::max(x1, x2), std::max(y1, y2)));
                continue;
            }
            int count = 0;
            in >> count;
            for (int i = 0; i < count; ++i) {
                int x = 0, y = 0;
                char comma = 0;
                in >> x >> comma >> y;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return boxes;
}

} // namespace

TEST(HpglThirdParty, GnuplotLegendLinesAtTwelvePointsDoNotOverlap)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gnuplot")).isEmpty())
        GTEST_SKIP() << "gnuplot is not installed (scripts/deps.sh installs it)";
    TempFolder dir;
    const QString plot = dir.File(QStringLiteral("graph.pcl"));
    // Titles in capitals: the stick font's brackets and strokes reach above the capitals and
    // below the line, the capitals themselves must leave room between the lines.
    const qx::ProcessResult made =
        qx::RunProgram(QStringLiteral("gnuplot"),
                       {QStringLiteral("-e"),
                        QStringLiteral("set terminal pcl5; set output '%1'; "
                                       "plot sin(x) title 'SINE', cos(x) title 'COSINE', x/5 title 'LINE'")
                            .arg(plot)});
    ASSERT_TRUE(made.Succeeded()) << made.error.toStdString() << made.standardError.toStdString();

    qx::test::PlotRun run;
    QFile file(plot);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    run.Run(file.readAll());
    const std::map<std::string, QRect> ink = LabelInk(run.sink.Lines());
    const char* const legend[] = {"SINE", "COSINE", "LINE"};
    for (const char* name : legend)
        ASSERT_TRUE(ink.count(name)) << name;
    // One above the other, 12 points apart: their inks do not meet, and the capitals stand at
    // 0.7 of those 12 points (their ink adds the text pen).
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            EXPECT_FALSE(ink.at(legend[i]).intersects(ink.at(legend[j])))
                << legend[i] << " and " << legend[j];
    const double cap = 0.7 * 12 * 1016 / 72;
    for (const char* name : legend)
        EXPECT_NEAR(ink.at(name).height(), cap, 0.15 * cap) << name;
}
