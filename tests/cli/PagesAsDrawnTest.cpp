// Every page of a conversion drawn as the file means it, through the built program as a user
// converts: pens that stay in hand across a page advance, border strokes kept whole on a page
// sized from the drawing, colour maps that outside decoders read as written, an EPS file that EPS
// readers crop to its box, and the pages a one-page format leaves out named on the way. Outside
// programs (ImageMagick, libtiff, pdftoppm, Ghostscript) judge the written files.
#include "support/OutsideTools.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <cstdlib>
#include <string_view>
#include <vector>

using qx::test::HaveTools;
using qx::test::TempFolder;

namespace {

bool Ink(const QImage& img, int x, int y)
{
    return qGray(img.pixel(x, y)) < 128;
}

// Lengths of the runs of ink down a column or along a row.
std::vector<int> ColumnRuns(const QImage& img, int x)
{
    std::vector<int> runs;
    for (int y = 0; y < img.height(); ++y)
        if (Ink(img, x, y) && (y == 0 || !Ink(img, x, y - 1)))
            runs.push_back(1);
        else if (Ink(img, x, y))
            ++runs.back();
    return runs;
}

std::vector<int> RowRuns(const QImage& img, int y)
{
    std::vector<int> runs;
    for (int x = 0; x < img.width(); ++x)
        if (Ink(img, x, y) && (x == 0 || !Ink(img, x - 1, y)))
            runs.push_back(1);
        else if (Ink(img, x, y))
            ++runs.back();
    return runs;
}

class PagesAsDrawn : public ::testing::Test {
protected:
    TempFolder work, profile;
    QString stderrText;

    void SetExport(const QString& key, const QVariant& value)
    {
        qx::test::SetProfileValue(profile.Path(), QStringLiteral("Export/") + key, value);
    }
    void SetRaster(int dpi, int bits)
    {
        SetExport(QStringLiteral("RasterDPI"), dpi);
        SetExport(QStringLiteral("RasterBitsPerPixel"), bits);
    }

    // The built program with these arguments in the work folder; its exit status.
    int Run(const QStringList& arguments)
    {
        return qx::test::RunQuorvex(work.Path(), profile.Path(), arguments, stderrText);
    }

    QImage Png(const QString& name) const
    {
        return QImage(work.File(name)).convertToFormat(QImage::Format_RGB32);
    }

    // Page 1 of a PDF as pdftoppm draws it, without smoothing so that strokes keep sharp edges.
    QImage PdfPage(const QString& name, int dpi)
    {
        const QString prefix = work.File(QStringLiteral("drawn"));
        qx::test::RunTool(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-aa"),
                           QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                           QStringLiteral("-singlefile"), QStringLiteral("-png"), work.File(name), prefix});
        return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    }

    // <name>.plt converted to PNG (at the profile's resolution) and to PDF (drawn at dpi), as
    // pictures by format; a conversion that fails fails the test and gives no picture.
    std::vector<std::pair<const char*, QImage>> PngAndPdf(const QString& name, int dpi)
    {
        std::vector<std::pair<const char*, QImage>> pictures;
        const QString plot = name + QStringLiteral(".plt");
        EXPECT_EQ(Run({"-c", "PNG", plot, name + QStringLiteral(".png")}), 0) << stderrText.toStdString();
        pictures.emplace_back("PNG", Png(name + QStringLiteral(".png")));
        EXPECT_EQ(Run({"-c", "PDF", plot, name + QStringLiteral(".pdf")}), 0) << stderrText.toStdString();
        if (HaveTools({"pdftoppm"}))
            pictures.emplace_back("PDF", PdfPage(name + QStringLiteral(".pdf"), dpi));
        return pictures;
    }
};

const QByteArray kRectangle = "PU1000,1000;PD3000,1000,3000,2000,1000,2000,1000,1000;PU;";

TEST_F(PagesAsDrawn, PenWidthAndColourStayInHandAcrossAPageAdvance)
{
    SetRaster(200, 24);
    struct Case {
        const char* name;
        QByteArray plot;
        bool solid = true;
    } const cases[] = {
        {"PG", "IN;WU0;SP1;PW1,1;" + kRectangle + "PG;" + kRectangle + "PG;"},
        {"dashed", "IN;WU0;SP1;PW1,1;LT2,4,1;" + kRectangle + "PG;" + kRectangle + "PG;", false},
        {"NR", "IN;WU0;SP1;PW1,1;" + kRectangle + "NR;" + kRectangle + "NR;"},
        {"AF", "IN;WU0;SP1;PW1,1;" + kRectangle + "AF;" + kRectangle + "AF;"},
        // The same width given again after the advance changes nothing either way.
        {"PW after PG", "IN;WU0;SP1;PW1,1;" + kRectangle + "PG;PW1,1;" + kRectangle + "PG;"},
        {"red pen 2", "IN;WU0;SP2;PW1,2;" + kRectangle + "PG;" + kRectangle + "PG;"},
        {"width without a pen chosen", "IN;WU0;PW1;" + kRectangle + "PG;" + kRectangle + "PG;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        work.Write(QStringLiteral("two.plt"), c.plot);
        QFile::remove(work.File(QStringLiteral("two_001.png")));
        QFile::remove(work.File(QStringLiteral("two_002.png")));
        ASSERT_EQ(Run({"-c", "PNG", "two.plt", "two.png", "-mf"}), 0) << stderrText.toStdString();
        const QImage first = Png(QStringLiteral("two_001.png"));
        const QImage second = Png(QStringLiteral("two_002.png"));
        ASSERT_FALSE(first.isNull());
        ASSERT_EQ(second.size(), first.size());
        EXPECT_EQ(second, first);
        if (!c.solid)
            continue;
        const int x = first.width() / 2, y = first.height() / 2;
        const std::vector<int> edges = ColumnRuns(first, x);
        ASSERT_EQ(edges.size(), 2u);
        // 1 mm at 200 dpi: 7.9 pixels.
        EXPECT_NEAR(edges[0], 8, 1);
        EXPECT_EQ(ColumnRuns(second, x), edges);
        EXPECT_EQ(RowRuns(second, y), RowRuns(first, y));
    }
}

TEST_F(PagesAsDrawn, OwnHpglOfAMultiPagePlotReadsBackAsTheDirectConversion)
{
    SetRaster(200, 24);
    // Each page names its pen and width, so that the direct conversion does not depend on what
    // stays in hand; our own writer selects the pen once and separates the pages with PG.
    work.Write(QStringLiteral("four.plt"),
               "IN;WU0;SP1;PW0.5;" + kRectangle +
                   "PG;SP1;PW0.5;PU1000,1000;PD3000,2000;PU;CI400;PG;SP2;PW1.2,2;" + kRectangle +
                   "PG;SP2;PW1.2,2;PU0,0;PD2000,0,2000,2000;PU;PG;");
    QDir(work.Path()).mkdir(QStringLiteral("direct"));
    QDir(work.Path()).mkdir(QStringLiteral("back"));
    ASSERT_EQ(Run({"-c", "PNG", "four.plt", "direct/p.png", "-mf"}), 0) << stderrText.toStdString();
    ASSERT_EQ(Run({"-c", "HPGL", "four.plt", "own.plt", "-mf-"}), 0) << stderrText.toStdString();
    ASSERT_EQ(Run({"-c", "PNG", "own.plt", "back/p.png", "-mf"}), 0) << stderrText.toStdString();
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        const QString name = QStringLiteral("p_%1.png").arg(page, 3, 10, QChar('0'));
        const QImage direct = Png(QStringLiteral("direct/") + name);
        const QImage back = Png(QStringLiteral("back/") + name);
        ASSERT_FALSE(direct.isNull());
        EXPECT_EQ(back, direct);
    }
}

TEST_F(PagesAsDrawn, OwnHpglKeepsTheWidthEveryPenDrawsWith)
{
    SetRaster(200, 24);
    // One width for all pens (PW without a pen number), then three pens that set none of their
    // own: the replay hands the width over once, and every pen of our own plot must carry it.
    work.Write(QStringLiteral("pens.plt"), "IN;NP4;PC2,128,0,0;PC3,0,0,128;PC4,0,96,0;WU0;PW0.8;SP1;" +
                                               kRectangle +
                                               "SP2;PU2000,1500;CI400;SP3;PU1000,2500;PD3000,2500;PU;"
                                               "SP4;PU1200,200;PD2800,200;PU;SP0;");
    ASSERT_EQ(Run({"-c", "PNG", "pens.plt", "direct.png"}), 0) << stderrText.toStdString();
    ASSERT_EQ(Run({"-c", "HPGL", "pens.plt", "own.plt"}), 0) << stderrText.toStdString();
    ASSERT_EQ(Run({"-c", "PNG", "own.plt", "back.png"}), 0) << stderrText.toStdString();
    const QImage direct = Png(QStringLiteral("direct.png"));
    const QImage back = Png(QStringLiteral("back.png"));
    ASSERT_FALSE(direct.isNull());
    // 0.8 mm at 200 dpi: 6.3 pixels or a little more, on the rectangle (pen 1), the circle (pen 2)
    // and the two lines (pens 3 and 4) alike; a pen at the default width would draw half of it.
    const std::vector<int> across = ColumnRuns(direct, direct.width() / 2);
    ASSERT_EQ(across.size(), 6u);
    for (const int run : across) {
        EXPECT_GE(run, 6);
        EXPECT_NEAR(run, across[1], 1);
    }
    EXPECT_EQ(ColumnRuns(back, back.width() / 2), across);
    EXPECT_EQ(back, direct);
}

TEST_F(PagesAsDrawn, BorderStrokesKeepTheirWholeWidth)
{
    // A frame along the drawing's edge with a cross through its middle, all of one pen: each
    // edge of the frame is as thick as the cross's bars.
    const QByteArray frame = "IN;WU0;PW0.35;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU0,1500;PD4000,1500;"
                             "PU2000,0;PD2000,3000;PU;";
    work.Write(QStringLiteral("frame.plt"), frame);
    SetRaster(600, 24);
    for (const auto& [format, img] : PngAndPdf(QStringLiteral("frame"), 600)) {
        SCOPED_TRACE(format);
        ASSERT_FALSE(img.isNull());
        const std::vector<int> down = ColumnRuns(img, img.width() / 4);
        const std::vector<int> across = RowRuns(img, img.height() / 4);
        ASSERT_EQ(down.size(), 3u);
        ASSERT_EQ(across.size(), 3u);
        // 0.35 mm at 600 dpi: 8.3 pixels (raster output may widen strokes a little); an edge cut
        // along its centre would keep about half.
        EXPECT_GE(down[1], 8);
        for (const std::vector<int>* runs : {&down, &across}) {
            EXPECT_NEAR((*runs)[0], (*runs)[1], 1);
            EXPECT_NEAR((*runs)[2], (*runs)[1], 1);
        }
    }
}

TEST_F(PagesAsDrawn, AStraightLineGetsAPageAtLeastOneStrokeHigh)
{
    SetRaster(600, 24);
    struct Case {
        const char* name;
        QByteArray plot;
        int strokePixels; // at 600 dpi; 0 for a hairline
    } const cases[] = {
        {"hairline", "IN;SP1;PU0,0;PD4000,0;PU;SP0;", 0},
        {"0.35 mm", "IN;WU0;PW0.35;SP1;PU0,0;PD4000,0;PU;SP0;", 8},
        {"vertical 0.35 mm", "IN;WU0;PW0.35;SP1;PU0,0;PD0,4000;PU;SP0;", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        work.Write(QStringLiteral("line.plt"), c.plot);
        QFile::remove(work.File(QStringLiteral("line.png")));
        for (const auto& [format, img] : PngAndPdf(QStringLiteral("line"), 600)) {
            SCOPED_TRACE(format);
            ASSERT_FALSE(img.isNull());
            const bool vertical = img.height() > img.width();
            const int across = vertical ? img.width() : img.height();
            const std::vector<int> runs =
                vertical ? RowRuns(img, img.height() / 2) : ColumnRuns(img, img.width() / 2);
            ASSERT_EQ(runs.size(), 1u) << "the line is on its page";
            // A hairline's page is one device unit high: a pixel, or a point of the PDF page.
            if (c.strokePixels == 0) {
                EXPECT_GE(across, 1);
                EXPECT_LE(across, format == std::string_view("PDF") ? 9 : 1);
            } else {
                EXPECT_NEAR(across, c.strokePixels, 1);
                EXPECT_NEAR(runs[0], c.strokePixels, 1);
            }
        }
    }
}

// Pixels of a single-channel picture as ImageMagick decodes it: grey bytes, row after row.
QByteArray GreyPixels(const QString& path)
{
    return qx::test::RunTool(QStringLiteral("convert"),
                             {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("gray:-")});
}

// The grey level of every pixel of a palette TIFF by libtiff's decoding of the rows and the colour
// map as TIFF defines it (65535 is full intensity); empty when it is no palette image.
QByteArray PaletteGrey(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return {};
    std::uint32_t w = 0, h = 0;
    std::uint16_t bits = 0, photometric = 0;
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    QByteArray grey;
    if (photometric == PHOTOMETRIC_PALETTE && (bits == 4 || bits == 8) &&
        TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize(tif)));
        for (std::uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif, row.data(), y, 0) != 1)
                return TIFFClose(tif), QByteArray();
            for (std::uint32_t x = 0; x < w; ++x) {
                const int index = bits == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
                const int r = (red[index] * 255 + 32767) / 65535;
                const int g = (green[index] * 255 + 32767) / 65535;
                const int b = (blue[index] * 255 + 32767) / 65535;
                grey.append(char((r == g && g == b) ? r : -1));
            }
        }
    }
    TIFFClose(tif);
    return grey;
}

TEST_F(PagesAsDrawn, PaletteTiffOfABilevelSheetHoldsTheSheetsPixels)
{
    if (!HaveTools({"convert"}))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    qx::test::RunTool(QStringLiteral("convert"),
                      {"-size", "203x149", "xc:white", "+antialias", "-fill", "black", "-draw",
                       "circle 100,74 100,20", "-draw", "line 0,0 202,148", "-monochrome", "-density", "200",
                       "-units", "PixelsPerInch", "-compress", "Group4",
                       work.File(QStringLiteral("sheet.tif"))});
    const QByteArray sheet = GreyPixels(work.File(QStringLiteral("sheet.tif")));
    ASSERT_EQ(sheet.size(), 203 * 149);
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        SetRaster(200, bits);
        QFile::remove(work.File(QStringLiteral("out.tif")));
        ASSERT_EQ(Run({"-c", "TIF", "sheet.tif", "out.tif"}), 0) << stderrText.toStdString();
        EXPECT_EQ(PaletteGrey(work.File(QStringLiteral("out.tif"))), sheet);
        EXPECT_EQ(GreyPixels(work.File(QStringLiteral("out.tif"))), sheet);
    }
}

TEST_F(PagesAsDrawn, EpsReadersCropToTheWholePlot)
{
    if (!HaveTools({"gs"}))
        GTEST_SKIP() << "Ghostscript is not installed";
    // 9.4 x 2 inches: wider than a letter sheet.
    work.Write(QStringLiteral("wide.plt"), "IN;WU0;PW0.5;SP1;PU0,0;PD9550,0,9550,2032,0,2032,0,0;PU;");
    ASSERT_EQ(Run({"-c", "PS", "wide.plt", "wide.eps"}), 0) << stderrText.toStdString();
    const QByteArray eps = qx::test::FileContents(work.File(QStringLiteral("wide.eps")));
    EXPECT_TRUE(eps.startsWith("%!PS-Adobe-3.0 EPSF-3.0\n"));
    qx::test::RunTool(QStringLiteral("gs"),
                      {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pnggray", "-r20",
                       "-sOutputFile=" + work.File(QStringLiteral("gs.png")),
                       work.File(QStringLiteral("wide.eps"))});
    const QImage drawn = Png(QStringLiteral("gs.png"));
    ASSERT_FALSE(drawn.isNull());
    // 9.4 inches at 20 dpi, and the frame's right edge on the page.
    EXPECT_NEAR(drawn.width(), 188, 2);
    EXPECT_NEAR(drawn.height(), 41, 2);
    const std::vector<int> across = RowRuns(drawn, drawn.height() / 2);
    ASSERT_EQ(across.size(), 2u) << "both sides of the frame are drawn";
}

// Where the ink of a picture lies, as shares of its width and height: left, right, top, bottom.
struct InkBox {
    double left = 1, right = 0, top = 1, bottom = 0;
};

InkBox InkShares(const QImage& img)
{
    InkBox box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (Ink(img, x, y)) {
                box.left = std::min(box.left, double(x) / img.width());
                box.right = std::max(box.right, double(x + 1) / img.width());
                box.top = std::min(box.top, double(y) / img.height());
                box.bottom = std::max(box.bottom, double(y + 1) / img.height());
            }
    return box;
}

TEST_F(PagesAsDrawn, TheFilesPaperHoldsTheWholeDrawingInEveryVectorFormat)
{
    // A frame of 4 x 2 inches on a plot that names a paper of 8 x 6 inches. With the file's paper
    // size in use, every format gets the paper as its page, with the frame in its middle.
    work.Write(QStringLiteral("paper.plt"),
               "IN;PS8128,6096;SP1;PW0.5;PA0,0;PD4064,0,4064,2032,0,2032,0,0;PU;");
    SetExport(QStringLiteral("FPS"), 1);
    SetRaster(40, 8);
    struct Case {
        const char* keyword;
        const char* file;
        std::initializer_list<const char*> tools;
    } const cases[] = {
        {"PDF", "o.pdf", {"pdftoppm"}}, {"SVG", "o.svg", {"rsvg-convert"}},
        {"PS", "o.eps", {"gs"}},        {"EMF", "o.emf", {}},
        {"WMF", "o.wmf", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        if (!HaveTools(c.tools))
            continue;
        const QString file = QString::fromLatin1(c.file);
        ASSERT_EQ(Run({"-c", c.keyword, "paper.plt", file}), 0) << stderrText.toStdString();
        const QString png = work.File(file + QStringLiteral(".png"));
        if (file.endsWith(QStringLiteral(".pdf"))) {
            qx::test::RunTool(QStringLiteral("pdftoppm"),
                              {"-r", "40", "-singlefile", "-png", work.File(file), work.File(file)});
        } else if (file.endsWith(QStringLiteral(".svg"))) {
            qx::test::RunTool(QStringLiteral("rsvg-convert"), {"-b", "white", "-o", png, work.File(file)});
        } else if (file.endsWith(QStringLiteral(".eps"))) {
            qx::test::RunTool(QStringLiteral("gs"),
                              {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=pnggray",
                               "-r40", "-sOutputFile=" + png, work.File(file)});
        } else {
            // The metafiles as this program reads them back: their frame is their page.
            ASSERT_EQ(Run({"-c", "PNG", file, png}), 0) << stderrText.toStdString();
        }
        const QImage drawn = Png(file + QStringLiteral(".png"));
        ASSERT_FALSE(drawn.isNull());
        EXPECT_NEAR(double(drawn.width()) / drawn.height(), 8.0 / 6.0, 0.02) << "the page is the paper";
        const InkBox ink = InkShares(drawn);
        EXPECT_NEAR(ink.left, 0.25, 0.02);
        EXPECT_NEAR(ink.right, 0.75, 0.02);
        EXPECT_NEAR(ink.top, 1.0 / 3.0, 0.03);
        EXPECT_NEAR(ink.bottom, 2.0 / 3.0, 0.03);
    }
}

TEST_F(PagesAsDrawn, EveryPageFittedToAUserSizeIsFittedOnItsOwn)
{
    // Fitted into 8 x 6 inches: the 4 x 2 inch frame of page 1 doubles to 8 x 4, the 16 x 6 inch
    // frame of page 2 halves to 8 x 3. Page 2 must not take page 1's scale and page and be cut.
    work.Write(QStringLiteral("fit.plt"), "IN;SP1;PW0.5;PA0,0;PD4064,0,4064,2032,0,2032,0,0;PU;PG;"
                                          "PA0,0;PD16256,0,16256,6096,0,6096,0,0;PU;");
    SetExport(QStringLiteral("ScalingType"), 2);
    SetExport(QStringLiteral("UserWidth"), 8.0);
    SetExport(QStringLiteral("UserHeight"), 6.0);
    if (!HaveTools({"pdftoppm"}))
        GTEST_SKIP() << "pdftoppm is not installed";
    ASSERT_EQ(Run({"-c", "PDF", "fit.plt", "fit.pdf"}), 0) << stderrText.toStdString();
    const struct {
        int page;
        double aspect;
    } pages[] = {{1, 8.0 / 4.0}, {2, 8.0 / 3.0}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const QString number = QString::number(p.page);
        const QString prefix = work.File(QStringLiteral("page") + number);
        qx::test::RunTool(QStringLiteral("pdftoppm"), {"-r", "20", "-f", number, "-l", number, "-singlefile",
                                                       "-png", work.File(QStringLiteral("fit.pdf")), prefix});
        const QImage drawn = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_NEAR(drawn.width(), 160, 2) << "eight inches wide";
        EXPECT_NEAR(double(drawn.width()) / drawn.height(), p.aspect, 0.05);
        // The frame is the page's border: its ink reaches every side of the page.
        const InkBox ink = InkShares(drawn);
        EXPECT_NEAR(ink.left, 0.0, 0.02);
        EXPECT_NEAR(ink.right, 1.0, 0.02);
        EXPECT_NEAR(ink.top, 0.0, 0.03);
        EXPECT_NEAR(ink.bottom, 1.0, 0.03);
    }
}

TEST_F(PagesAsDrawn, PagesAOnePageFormatLeavesOutAreNamed)
{
    work.Write(QStringLiteral("three.plt"),
               "IN;SP1;" + kRectangle + "PG;" + kRectangle + "CI300;PG;PU0,0;PD500,500;PG;");
    struct Case {
        const char* keyword;
        const char* file;
    } const onePage[] = {
        {"PNG", "o.png"},    {"JPG", "o.jpg"}, {"PCX", "o.pcx"}, {"BMP", "o.bmp"}, {"CAL", "o.cal"},
        {"JPEG2K", "o.j2k"}, {"PS", "o.ps"},   {"DXF", "o.dxf"}, {"CGM", "o.cgm"}, {"GERBER", "o.gbr"},
        {"SVG", "o.svg"},    {"EMF", "o.emf"}, {"WMF", "o.wmf"},
    };
    for (const Case& c : onePage) {
        SCOPED_TRACE(c.keyword);
        ASSERT_EQ(Run({"-c", c.keyword, "three.plt", c.file, "-mf-", "-lf"}), 0) << stderrText.toStdString();
        EXPECT_TRUE(QFile::exists(work.File(c.file)));
        EXPECT_TRUE(stderrText.contains(
            QStringLiteral("%1: pages 2-3 left out: this format holds one page").arg(work.File(c.file))))
            << stderrText.toStdString();
        const QByteArray log = qx::test::FileContents(work.File(QString::fromLatin1(c.file) + ".log"));
        EXPECT_TRUE(log.contains("Note=pages 2-3 left out: this format holds one page\r\n"))
            << log.toStdString();
    }
    // A format of many pages, and one file per page, leave nothing out.
    ASSERT_EQ(Run({"-c", "PDF", "three.plt", "all.pdf"}), 0);
    EXPECT_FALSE(stderrText.contains(QStringLiteral("left out"))) << stderrText.toStdString();
    ASSERT_EQ(Run({"-c", "PNG", "three.plt", "each.png", "-mf"}), 0);
    EXPECT_FALSE(stderrText.contains(QStringLiteral("left out"))) << stderrText.toStdString();

    // A merge into one page keeps the first input's first page and names every other page.
    QDir(work.Path()).mkdir(QStringLiteral("in"));
    QFile::copy(work.File(QStringLiteral("three.plt")), work.File(QStringLiteral("in/a.plt")));
    work.Write(QStringLiteral("in/b.plt"), "IN;SP1;PU0,0;PD2000,1000;PU;SP0;");
    ASSERT_EQ(Run({"-c", "PNG", "three.plt", "first.png", "-mf-", "-lf-"}), 0);
    ASSERT_EQ(Run({"-cm", "PNG", "in/*.plt", "merged.png"}), 0) << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QStringLiteral("merged.png: pages 2-3 of a.plt left out")))
        << stderrText.toStdString();
    EXPECT_TRUE(stderrText.contains(QStringLiteral("merged.png: page 1 of b.plt left out")))
        << stderrText.toStdString();
    EXPECT_EQ(Png(QStringLiteral("merged.png")), Png(QStringLiteral("first.png")));
}

} // namespace
