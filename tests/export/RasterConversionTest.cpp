// Whole conversions into the raster formats: a plot file and a BMP file are loaded, replayed into
// each raster writer the factory makes, and ImageMagick must read every file back at its size;
// a write that fails half-way fails the conversion and leaves no file.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"
#include "support/RecordingPrompt.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Format {
    int number;
    const char* extension;
    bool keepsResolution;
};
constexpr Format kRasterFormats[] = {
    {6, "cal", true},   {11, "jpg", true}, {13, "pcx", true},
    {14, "png", false}, {16, "tif", true}, {17, "bmp", false},
};

class RasterConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.ScalingType = 0;
        theSettings.ConversionLogEnabled = 0;
        theSettings.RasterDpi = 200;
        theSettings.RasterBitsPerPixel = 8;
        ASSERT_EQ(qx::model::LoadDrawingFile(WritePlot(), 0, &plot, 0), S_OK);
        ASSERT_EQ(qx::model::LoadDrawingFile(WriteBmp(), 0, &scan, 0), S_OK);
    }
    qx::test::SettingsRestore restore{&theSettings.ScalingType, &theSettings.ConversionLogEnabled,
                                      &theSettings.RasterDpi, &theSettings.RasterBitsPerPixel};

    QString WritePlot()
    {
        const QString path = input.filePath("plan.plt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("IN;SP1;PU0,0;PD8000,0,8000,6000,0,6000,0,0;PU2000,2000;PD6000,4000;"
                "SP2;PU4000,3000;CI1500;PU1000,4500;PD3000,4500,3000,5500,1000,5500,1000,4500;PU;SP0;");
        return path;
    }

    QString WriteBmp()
    {
        QImage picture(96, 48, QImage::Format_RGB888);
        picture.fill(Qt::white);
        {
            QPainter p(&picture);
            p.fillRect(0, 0, 48, 24, QColor(200, 30, 30));
        }
        picture.setDotsPerMeterX(3780);
        picture.setDotsPerMeterY(3780);
        const QString path = input.filePath("scan.bmp");
        EXPECT_TRUE(picture.save(path, "BMP"));
        return path;
    }

    // The page size in pixels that a raster writer makes of page 0.
    static QSize Pixels(CZuvezed& model)
    {
        const double s = theSettings.RasterDpi / 1016.0;
        return QSize(int(model.GetPage(0).maxX * s + 0.9), int(model.GetPage(0).maxY * s + 0.9));
    }

    QTemporaryDir input;
    QTemporaryDir output;
    CZuvezed plot;
    CZuvezed scan;
};

TEST_F(RasterConversion, EveryFormatReadsBackAtItsSizeAndResolution)
{
    for (CZuvezed* model : {&plot, &scan}) {
        for (const Format& f : kRasterFormats) {
            const QString out = output.filePath(QString("out%1.%2").arg(f.number).arg(f.extension));
            const QSize pixels = Pixels(*model);
            ASSERT_EQ(qx::test::ExportFirstPage(*model, f.number, out), S_OK) << f.extension;
            const qx::ProcessResult r = qx::RunProgram("identify", {"-format", "%w %h %x %y %U", out});
            ASSERT_TRUE(r.Succeeded()) << f.extension << r.standardError.toStdString();
            const QStringList got = QString::fromLatin1(r.standardOutput).trimmed().split(' ');
            ASSERT_GE(got.size(), 4);
            EXPECT_EQ(got[0].toInt(), pixels.width()) << f.extension;
            EXPECT_EQ(got[1].toInt(), pixels.height()) << f.extension;
            if (f.keepsResolution) {
                EXPECT_EQ(got[2].toDouble(), 200.0) << f.extension;
                EXPECT_EQ(got[3].toDouble(), 200.0) << f.extension;
            }
        }
    }
}

TEST_F(RasterConversion, AWriteThatFailsFailsTheConversionAndLeavesNoFile)
{
    theSettings.RasterBitsPerPixel = 24;
    qx::test::RecordingPrompt prompt;
    for (const Format& f : kRasterFormats) {
        const QString out = output.filePath(QString("cut.%1").arg(f.extension));
        HRESULT hr = S_OK;
        {
            qx::test::FileSizeLimit limit(512);
            hr = qx::test::ExportFirstPage(plot, f.number, out);
        }
        EXPECT_LT(hr, 0) << f.extension;
        EXPECT_TRUE(QDir(output.path()).isEmpty()) << f.extension;
    }
    // The libraries that stop on a write error say so in their own words.
    EXPECT_TRUE(prompt.captions.contains("PNG Error")) << prompt.captions.join(",").toStdString();
    EXPECT_TRUE(prompt.captions.contains("JPEG Error")) << prompt.captions.join(",").toStdString();
}

TEST_F(RasterConversion, AResolutionOfNoDotsFailsAndWritesNoFile)
{
    // A profile or configuration file that says 0 dots per inch: no page can be drawn at it, and
    // a blank one-pixel picture in place of the drawing is no output.
    theSettings.RasterDpi = 0;
    for (const Format& f : kRasterFormats) {
        const QString out = output.filePath(QString("nodots.%1").arg(f.extension));
        EXPECT_LT(qx::test::ExportFirstPage(plot, f.number, out), 0) << f.extension;
        EXPECT_FALSE(QFile::exists(out)) << f.extension;
    }
}

} // namespace
