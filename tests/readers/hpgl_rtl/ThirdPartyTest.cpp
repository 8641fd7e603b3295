// Raster streams written by other programs: which pass the plot-file probe, and whether the
// raster read from them shows the picture they were made from.
#include "RtlTestUtil.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using qx::test::RtlRun;
using qx::test::TempFolder;

namespace {

bool RunTool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// 40 x 20, black on white, nothing symmetric about it: a block and a lone dot.
QImage Picture()
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 5; y <= 15; ++y)
        for (int x = 5; x <= 20; ++x)
            img.setPixel(x, y, qRgb(0, 0, 0));
    img.setPixel(33, 2, qRgb(0, 0, 0));
    return img;
}

// The plot-file probe, run by a reader with the raster interpreter installed.
bool Probe(const QString& path, bool strict)
{
    myParser reader;
    hpgl::rtl::Install(reader);
    if (!reader.OpenInput(path))
        return false;
    const bool yes = strict ? reader.DetectStrict() : reader.DetectLenient();
    reader.CloseInput();
    return yes;
}

bool RunFile(RtlRun& run, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    run.Run(f.readAll());
    return true;
}

} // namespace

TEST(RtlThirdParty, ImageMagickRasterPassesTheLenientProbeAndShowsThePicture)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder dir;
    const QImage picture = Picture();
    const QString png = dir.File(QStringLiteral("pic.png"));
    const QString pcl = dir.File(QStringLiteral("pic.pcl"));
    ASSERT_TRUE(picture.save(png));
    ASSERT_TRUE(RunTool(convert, {png, QStringLiteral("-monochrome"), QStringLiteral("pcl:") + pcl}));

    // The scan sees the reset, the raster section (swallowed whole by the interpreter) and the
    // closing reset: enough for the lenient probe, not for the strict one.
    EXPECT_TRUE(Probe(pcl, false));
    EXPECT_FALSE(Probe(pcl, true));

    RtlRun run;
    ASSERT_TRUE(RunFile(run, pcl));
    ASSERT_EQ(run.sink.Bitmaps().size(), 1u);
    const qx::PackedDib& dib = run.sink.Bitmaps()[0];
    // Portrait at RO 0: turned a quarter counter-clockwise, as the vectors of such a plot are.
    ASSERT_EQ(dib.Width(), picture.height());
    ASSERT_EQ(dib.RowCount(), picture.width());
    const QImage shown = dib.ToQImage();
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            wrong += qGray(picture.pixel(x, y)) / 128 != qGray(shown.pixel(y, picture.width() - 1 - x)) / 128;
    EXPECT_EQ(wrong, 0);
}

TEST(RtlThirdParty, Hp2xxRasterPassesTheLenientProbeButCarriesNoWidth)
{
    const QString hp2xx = QStandardPaths::findExecutable(QStringLiteral("hp2xx"));
    if (hp2xx.isEmpty())
        GTEST_SKIP() << "hp2xx is not installed";
    TempFolder dir;
    const QString plt = dir.Write(QStringLiteral("box.plt"), "IN;SP1;PU0,0;PD1000,0,1000,500,0,500,0,0;PU;");
    const QString pcl = dir.File(QStringLiteral("box.pcl"));
    ASSERT_TRUE(RunTool(hp2xx, {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("pcl"),
                                QStringLiteral("-i"), QStringLiteral("-f"), pcl, plt}));
    // A reset, then one escape whose raster section runs to the end of the file.
    EXPECT_TRUE(Probe(pcl, false));
    EXPECT_FALSE(Probe(pcl, true));

    RtlRun run;
    ASSERT_TRUE(RunFile(run, pcl));
    // Neither a source width nor a plot size: the rows have no width and are passed over.
    EXPECT_TRUE(run.sink.Bitmaps().empty());
    EXPECT_TRUE(run.reader->IsEnded());
}
