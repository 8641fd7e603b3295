// Whole conversions into PDF: a plot file and a BMP file are loaded, replayed into the PDF writer
// and the PDF rendered by pdftoppm must look like our own renderer's picture of the page.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"
#include "support/ImageCompare.h"
#include "support/RenderImage.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

class PdfConversion : public ::testing::Test {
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
        return qx::test::ExportFirstPage(model, 1, out);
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

    // A part of the page, in drawing units, holding one figure and nothing of the others.
    struct Figure {
        const char* name;
        int x1, y1, x2, y2;
    };

    // Each figure's region must carry about as much ink in the PDF as in our picture: a figure
    // missing from the PDF leaves its region empty, however small it is against the page.
    void ExpectFiguresAgree(CZuvezed& model, const QImage& theirs, const QImage& ours,
                            std::initializer_list<Figure> figures)
    {
        const double s = 72.0 / 1016.0;
        const int top = model.GetPage(0).maxY;
        for (const Figure& f : figures) {
            const QRect region = QRect(QPoint(int(f.x1 * s), int((top - f.y2) * s)),
                                       QPoint(int(f.x2 * s), int((top - f.y1) * s)))
                                     .intersected(theirs.rect());
            qint64 inkTheirs = 0, inkOurs = 0;
            for (int y = region.top(); y <= region.bottom(); ++y)
                for (int x = region.left(); x <= region.right(); ++x) {
                    inkTheirs += qGray(theirs.pixel(x, y)) < 200;
                    inkOurs += qGray(ours.pixel(x, y)) < 200;
                }
            EXPECT_GT(inkOurs, 8) << f.name;
            EXPECT_GE(inkTheirs * 2, inkOurs) << f.name;
            EXPECT_LE(inkTheirs, inkOurs * 2) << f.name;
        }
    }

    void ExpectSamePicture(CZuvezed& model, const QString& pdf, std::initializer_list<Figure> figures = {})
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
        ExpectFiguresAgree(model, theirs, ours, figures);
    }

    // Loads the file, converts it and compares the two pictures.
    void ExpectConvertsLikeOurRendering(const QString& file, std::initializer_list<Figure> figures = {})
    {
        CZuvezed model;
        ASSERT_EQ(qx::model::LoadDrawingFile(file, 0, &model, 0), S_OK);
        ASSERT_GE(model.GetPagesBuilt(), 1);
        const QString pdf = file + ".pdf";
        ASSERT_EQ(ConvertToPdf(model, pdf), S_OK);
        ExpectSamePicture(model, pdf, figures);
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
    ExpectConvertsLikeOurRendering(plot, {{"frame", 500, 5940, 7500, 6060},
                                          {"diagonal", 2050, 2025, 2450, 2225},
                                          {"circle", 3600, 4350, 4400, 4600},
                                          {"square", 950, 4450, 3050, 5550}});
}

TEST_F(PdfConversion, OverDenseHatchesAndDashesGiveFilesOfBoundedSizeAndALogLine)
{
    // A hatch one unit apart over a 10^7-unit square, and a finely dashed line of 10^9 units.
    struct Case {
        const char* name;
        const char* plot;
    };
    const Case cases[] = {
        {"hatch", "IN;SP1;PU0,0;FT3,1,45;PU0,0;RA10000000,10000000;PU;"},
        {"dash", "IN;SP1;LT2,0.001;PU0,0;PD1000000000,0;PU0,1;"},
    };
    theSettings.ConversionLogEnabled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString plot = dir.path() + "/" + c.name + ".plt";
        {
            QFile f(plot);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.plot);
        }
        CZuvezed model;
        ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
        ASSERT_GE(model.GetPagesBuilt(), 1);
        for (const int format : {1, 15}) {
            const QString out = plot + (format == 1 ? ".pdf" : ".svg");
            ASSERT_EQ(qx::test::ExportFirstPage(model, format, out), S_OK);
            EXPECT_LT(QFileInfo(out).size(), 1 << 20) << format;
            EXPECT_TRUE(qx::test::ReadFileBytes(out + ".log").find("Note=") != std::string::npos) << format;
        }
    }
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
    // 96 x 48 pixels at 96 dpi: the red block top left, the blue one bottom right.
    ExpectConvertsLikeOurRendering(bmp,
                                   {{"red block", 50, 300, 450, 450}, {"blue block", 550, 50, 950, 200}});
}

} // namespace
