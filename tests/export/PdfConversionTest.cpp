// Whole conversions into PDF: a plot file and a BMP file are loaded, replayed into the PDF writer
// and the PDF rendered by pdftoppm must look like our own renderer's picture of the page.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "model/ExportReplay.h"
#include "model/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"
#include "support/ImageCompare.h"
#include "support/RenderImage.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class PdfConversion : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        theSettings.PdfCompression = 1;
        theSettings.PdfStandard = 1;
        theSettings.ScalingType = 0;
        theSettings.ConversionLogEnabled = 0;
    }
    qx::test::SettingsRestore restore{&theSettings.PdfCompression, &theSettings.PdfStandard,
                                      &theSettings.ScalingType, &theSettings.ConversionLogEnabled};

    // Converts page 0 as the conversion commands do; answers End's result.
    HRESULT ConvertToPdf(CZuvezed& model, const QString& out)
    {
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        if (FAILED(qx::exporter::CreateExporter(1, dev, vectorPdf)))
            return E_FAIL;
        EXPECT_EQ(vectorPdf, 1);
        const double s = dev->GetUnitsPerInch() / 1016.0;
        if (FAILED(dev->Begin(out, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, 1)))
            return E_FAIL;
        EXPORTOPTIONS o;
        CExportReplay::ExportPage(model, dev.get(), &o);
        return dev->End();
    }

    QImage RenderPdf(const QString& pdf)
    {
        const qx::ProcessResult r =
            qx::RunProgram("pdftoppm", {"-r", "72", "-aa", "no", "-aaVector", "no", "-singlefile", pdf, pdf});
        EXPECT_EQ(r.exitCode, 0) << r.standardError.toStdString();
        return QImage(pdf + ".ppm");
    }

    QImage RenderOwn(CZuvezed& model, QSize size)
    {
        return qx::test::RenderPageImage(model, 72.0 / 1016.0, size);
    }

    void ExpectSamePicture(CZuvezed& model, const QString& pdf)
    {
        const QImage theirs = RenderPdf(pdf);
        ASSERT_FALSE(theirs.isNull());
        const QImage ours = RenderOwn(model, theirs.size());
        // The PDF shows a drawing, not an empty page.
        qint64 inked = 0;
        for (int y = 0; y < theirs.height(); ++y)
            for (int x = 0; x < theirs.width(); ++x)
                inked += theirs.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(inked, qint64(theirs.width()) * theirs.height() / 200);
        // Edges may fall a pixel apart between two rasterisers; the drawing itself must agree.
        const qint64 allowed = qint64(theirs.width()) * theirs.height() * 4 / 100;
        EXPECT_TRUE(qx::test::ImagesMatch(theirs, ours, 48, allowed));
    }

    // Loads the file, converts it and compares the two pictures.
    void ExpectConvertsLikeOurRendering(const QString& file)
    {
        CZuvezed model;
        ASSERT_EQ(qx::model::LoadDrawingFile(file, 0, &model, 0), S_OK);
        ASSERT_GE(model.GetPagesBuilt(), 1);
        const QString pdf = file + ".pdf";
        ASSERT_EQ(ConvertToPdf(model, pdf), S_OK);
        ExpectSamePicture(model, pdf);
    }

    QTemporaryDir dir;
};

TEST_F(PdfConversion, PlotFileLooksLikeOurRendering)
{
    const QString plot = dir.path() + "/plan.plt";
    {
        QFile f(plot);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("IN;SP1;PU0,0;PD8000,0,8000,6000,0,6000,0,0;PU2000,2000;PD6000,4000;"
                "SP2;PU4000,3000;CI1500;PU1000,4500;PD3000,4500,3000,5500,1000,5500,1000,4500;"
                "PU;SP0;");
    }
    ExpectConvertsLikeOurRendering(plot);
}

TEST_F(PdfConversion, BmpFileLooksLikeOurRendering)
{
    QImage picture(96, 48, QImage::Format_RGB888);
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 48, 24, QColor(200, 30, 30));
        p.fillRect(48, 24, 48, 24, QColor(30, 30, 200));
    }
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    const QString bmp = dir.path() + "/scan.bmp";
    ASSERT_TRUE(picture.save(bmp, "BMP"));
    ExpectConvertsLikeOurRendering(bmp);
}

} // namespace
