// JPEG 2000 files through our plug-in and the reader: sizes, resolutions and pixels against the
// outside decoder.
#include "Jpeg2000Fixtures.h"

#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/PackedDib.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace qx::test;

class Jpeg2000Plugin : public ::testing::Test {
protected:
    // Encodes a picture losslessly with the outside encoder into name (.jp2 or .j2k).
    QString Encode(const QImage& picture, const QString& name, const QString& sourceExtension = "pnm")
    {
        const QString source = dir.File(name + "." + sourceExtension);
        EXPECT_TRUE(
            picture.save(source, sourceExtension == "pnm" ? (picture.isGrayscale() ? "PGM" : "PPM") : "PNG"));
        const QString out = dir.File(name);
        // Three resolution levels suit the small pictures of these tests.
        EXPECT_TRUE(ToolSucceeds("opj_compress", {"-i", source, "-o", out, "-n", "3"}));
        return out;
    }
    // What the outside decoder makes of a file, with extra options.
    QImage Reference(const QString& file, const QStringList& options = {})
    {
        const QString out = file + ".ref.pnm";
        EXPECT_TRUE(ToolSucceeds("opj_decompress", QStringList{"-i", file, "-o", out} + options));
        return QImage(out);
    }
    QImage Ours(const QString& file, int* xDpi = nullptr)
    {
        qx::PackedDib dib;
        int x = 0, y = 0;
        if (FAILED(qx::model::LoadImageFile(file, dib, x, y)))
            return {};
        if (xDpi)
            *xDpi = x;
        return dib.ToQImage();
    }

    TempFolder dir;
};

QImage GreyPicture(int w, int h)
{
    QImage grey(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey.scanLine(y)[x] = uchar((x * 7 + y * 3) ^ (x / 5));
    return grey;
}

QImage ColourPicture(int w, int h)
{
    QImage colour(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            colour.setPixel(x, y, qRgb((x * 5) & 0xFF, (y * 9) & 0xFF, (x * y) & 0xFF));
    return colour;
}

TEST_F(Jpeg2000Plugin, GreyAndColourDecodeAsTheOutsideDecoderDoes)
{
    for (const char* extension : {"jp2", "j2k"}) {
        SCOPED_TRACE(extension);
        const QString grey = Encode(GreyPicture(131, 77), QStringLiteral("grey.") + extension);
        const QImage ours = Ours(grey);
        EXPECT_EQ(ours.format(), QImage::Format_Indexed8);
        EXPECT_TRUE(SamePixels(ours, Reference(grey)));
        const QString colour = Encode(ColourPicture(97, 61), QStringLiteral("colour.") + extension);
        const QImage oursColour = Ours(colour);
        EXPECT_EQ(oursColour.format(), QImage::Format_BGR888);
        EXPECT_TRUE(SamePixels(oursColour, Reference(colour)));
    }
}

// Twelve-bit samples keep their top eight bits, as the outside decoder scales them.
TEST_F(Jpeg2000Plugin, TwelveBitSamplesAreShiftedToEight)
{
    const int w = 64, h = 40;
    QByteArray pgm = QStringLiteral("P5\n%1 %2\n4095\n").arg(w).arg(h).toLatin1();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = (x * 61 + y * 97) % 4096;
            pgm.append(char(v >> 8)).append(char(v & 0xFF));
        }
    const QString source = dir.Write("deep.pgm", pgm);
    const QString file = dir.File("deep.jp2");
    ASSERT_TRUE(ToolSucceeds("opj_compress", {"-i", source, "-o", file}));
    const QImage ours = Ours(file);
    ASSERT_FALSE(ours.isNull());
    EXPECT_TRUE(SamePixels(ours, Reference(file, {"-p", "8S"})));
    EXPECT_EQ(qGray(ours.pixel(1, 0)), (61 % 4096) >> 4);
}

TEST_F(Jpeg2000Plugin, AlphaIsCompositedOnWhite)
{
    QImage rgba(40, 30, QImage::Format_ARGB32);
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x)
            rgba.setPixel(x, y, qRgba(200, x * 6, 10, y * 8));
    const QString file = Encode(rgba, "alpha.jp2", "png");
    const QImage ours = Ours(file);
    ASSERT_EQ(ours.size(), rgba.size());
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 29), QPoint(20, 15)}) {
        const QRgb source = rgba.pixel(p);
        const int a = qAlpha(source);
        const auto onWhite = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        EXPECT_EQ(QColor(ours.pixel(p)),
                  QColor(onWhite(qRed(source)), onWhite(qGreen(source)), onWhite(qBlue(source))))
            << p.x() << "," << p.y();
    }
}

// A component sampled at every second grid point covers two pixels each way.
TEST_F(Jpeg2000Plugin, SubsampledComponentsAreRepeatedOverTheirPixels)
{
    const QImage grey = GreyPicture(9, 7);
    const QString source = dir.File("sub.pgm");
    ASSERT_TRUE(grey.save(source, "PGM"));
    const QString file = dir.File("sub.jp2");
    ASSERT_TRUE(ToolSucceeds("opj_compress", {"-i", source, "-o", file, "-s", "2,2", "-n", "2"}));
    const QImage ours = Ours(file);
    // Seventeen grid points by thirteen: the last sample covers one only.
    ASSERT_EQ(ours.size(), QSize(17, 13));
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            ASSERT_EQ(qGray(ours.pixel(x, y)), qGray(grey.pixel(x / 2, y / 2))) << x << "," << y;
}

struct ResolutionCase {
    const char* name;
    int display; // 0: no display resolution box
    int capture; // 0: no capture resolution box
    int dpi;
    int width;
    int height;
};

class Jpeg2000Resolution : public Jpeg2000Plugin, public ::testing::WithParamInterface<ResolutionCase> {};

// A 720 by 360 picture takes the page size its resolution gives; without one it is 72 dpi.
TEST_P(Jpeg2000Resolution, SizesThePage)
{
    const ResolutionCase& c = GetParam();
    const QString plain = Encode(GreyPicture(720, 360), "page.jp2");
    QFile in(plain);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray boxes;
    if (c.display)
        boxes += Jp2Box("resd", ResolutionBody(c.display));
    if (c.capture)
        boxes += Jp2Box("resc", ResolutionBody(c.capture));
    const QByteArray bytes =
        boxes.isEmpty() ? in.readAll() : WithHeaderBoxes(in.readAll(), Jp2Box("res ", boxes));
    ASSERT_FALSE(bytes.isEmpty());
    const QString file = dir.Write("resolution.jp2", bytes);

    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(file, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFileType(), qx::model::FT_JPEG2000);
    EXPECT_EQ(model.GetFormatName(), "JPEG 2000 Image");
    EXPECT_EQ(model.GetDeclaredPageCount(), 1);
    ASSERT_EQ(model.GetPageCount(), 1);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    model.GetPageExtents(0, x0, y0, x1, y1);
    EXPECT_EQ(x1 - x0, c.width);
    EXPECT_EQ(y1 - y0, c.height);
    EXPECT_EQ(model.resolutionX, c.dpi);
    EXPECT_EQ(model.resolutionY, c.dpi);
}

INSTANTIATE_TEST_SUITE_P(Boxes, Jpeg2000Resolution,
                         ::testing::Values(ResolutionCase{"None", 0, 0, 72, 10160, 5080},
                                           ResolutionCase{"Display", 300, 0, 300, 2438, 1219},
                                           ResolutionCase{"CaptureOnly", 0, 150, 150, 4876, 2438},
                                           ResolutionCase{"DisplayBeforeCapture", 300, 150, 300, 2438, 1219}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Jpeg2000Plugin, ProbeTakesBothFormsByTheirSignatures)
{
    const QString jp2 = Encode(GreyPicture(8, 8), "small.jp2");
    const QString j2k = Encode(GreyPicture(8, 8), "small.j2k");
    int type = 0;
    for (const QString& file : {jp2, j2k}) {
        ASSERT_EQ(qx::model::DetectFileType(file, type), S_OK);
        EXPECT_EQ(type, qx::model::FT_JPEG2000);
    }
    const QString other = dir.Write("other.bin", QByteArray("\xFF\x4F\xFF\x52\x00\x2F\x01\x02", 8));
    EXPECT_EQ(qx::model::DetectFileType(other, type), E_FAIL);
    // A signature and nothing behind it is taken by the probe; the page then stays empty.
    const QString cut = dir.Write("cut.j2k", QByteArray("\xFF\x4F\xFF\x51\x00\x2F", 6));
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(cut, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFileType(), qx::model::FT_JPEG2000);
    EXPECT_EQ(model.GetBitmapCount(), 0);
}

// A flipped bit in the header can make a picture declare far more samples than its code holds:
// the decoder would transform every one of them. Past the samples the file's size allows, the
// picture is refused with the message naming the limit, before anything is decoded.
TEST_F(Jpeg2000Plugin, APictureDeclaringMoreSamplesThanItsFileMayTakeIsRefusedNamingTheLimit)
{
    QFile file(Encode(GreyPicture(64, 64), "small.j2k"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // The image width (Xsiz) is the third field of the SIZ segment: 64 becomes 1048640, more
    // samples than any picture may declare without a file of their size.
    const qsizetype siz = bytes.indexOf(QByteArray("\xFF\x51", 2));
    ASSERT_GE(siz, 0);
    bytes[siz + 7] = 0x10;
    const QString wide = dir.Write("wide.j2k", bytes);
    qx::test::RecordingPrompt prompt;
    CZuvezed model;
    qx::model::LoadDrawingFile(wide, 0, &model, 0);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QLatin1String("WorkPerInputByte"))) << prompt.texts[0].toStdString();
    // The same picture as encoded is read.
    CZuvezed plain;
    qx::model::LoadDrawingFile(file.fileName(), 0, &plain, 0);
    EXPECT_EQ(plain.GetBitmapCount(), 1);

    // A plain letter page at 200 dpi in colour compresses to a few kilobytes, far fewer than its
    // samples: a sheet of that size is read whatever its file's size.
    QImage sheet(1700, 2200, QImage::Format_RGB888);
    sheet.fill(Qt::white);
    const QString source = dir.File("sheet.ppm");
    ASSERT_TRUE(sheet.save(source, "PPM"));
    const QString small = dir.File("sheet.j2k");
    ASSERT_TRUE(ToolSucceeds("opj_compress", {"-i", source, "-o", small, "-r", "500"}));
    ASSERT_LT(QFileInfo(small).size() * qx::model::kDefaultWorkPerInputByte, 1700 * 2200 * 3);
    prompt.texts.clear();
    CZuvezed page;
    qx::model::LoadDrawingFile(small, 0, &page, 0);
    EXPECT_EQ(page.GetBitmapCount(), 1);
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(u'\n').toStdString();
}

// A 153-byte code stream declaring a picture 655376 x 12 in 16 x 12 tiles: forty thousand tiles,
// each set up by the decoder, took seconds and half a gigabyte. The tiles count as work too.
TEST_F(Jpeg2000Plugin, APictureCutIntoTensOfThousandsOfTilesIsRefusedNamingTheLimit)
{
    const QString tiles = dir.Write(
        "tiles.j2k",
        QByteArray::fromHex(
            "ff4fff5100290100000a00100000000c0000000000000000000000100000000c000000000000000000010f01"
            "01ff52000c00000001000104040001ff5c00074080888890ff640025000143726561746564206279204f"
            "70656e4a5045472076657273696f6e20322e2d2e30ff90000a00000000002b0001ff93cf978ca810dc42"
            "3e618abedcd26d427c21184e49536d551827a08c408e01ffd9"));
    qx::test::RecordingPrompt prompt;
    CZuvezed model;
    qx::model::LoadDrawingFile(tiles, 0, &model, 0);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QLatin1String("WorkPerInputByte"))) << prompt.texts[0].toStdString();
}

} // namespace
