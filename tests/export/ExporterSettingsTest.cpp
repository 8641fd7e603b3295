// Output devices write by the switches their caller gives them: a program whose own settings say
// otherwise changes nothing in the file.
#include "ExportTestSupport.h"
#include "support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using qx::exporter::ExporterSettings;
using qx::test::TempFolder;

// Page 0 of a small drawing, written in `format` by a device made with `given`.
std::string WriteWith(int format, const ExporterSettings& given, const QString& out)
{
    // The line spans 2032 by 1016 model units and the circle (centre 1016,508, radius 300) lies
    // inside it, so the page is 2 by 1 inches at 1016 units an inch. The raster test's expected
    // width rests on that.
    CZuvezed model;
    model.Line(0, 0, 2032, 1016);
    model.Circle(1016, 508, 300);
    model.EndDocument();
    std::unique_ptr<CExport> dev;
    int vectorPdf = 0;
    // A function that returns a value cannot use ASSERT, so a failed creation is recorded here and
    // the null check below leaves with an empty string, which the callers then reject by its size.
    EXPECT_EQ(qx::exporter::CreateExporter(format, dev, vectorPdf, given), S_OK);
    if (!dev)
        return {};
    // Turns model units into the device's own: at 100 units an inch the 2032-unit width becomes
    // 200.
    const double s = dev->GetUnitsPerInch() / 1016.0;
    EXPECT_EQ(dev->Begin(out, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, 1), S_OK);
    EXPORTOPTIONS o;
    // The replay's switches still come from the program's settings; only those handed to
    // CreateExporter come from the given set.
    qx::model::GetExportSwitches(theSettings, o);
    CExportReplay::ExportPage(model, dev.get(), &o);
    EXPECT_EQ(dev->End(), S_OK);
    // The bytes can be read only after End, because the output takes its name there.
    return qx::test::ReadFileBytes(out);
}

bool Has(const std::string& bytes, const char* text)
{
    return bytes.find(text) != std::string::npos;
}

TEST(ExporterSettings, DevicesFollowTheSwitchesGivenNotTheProgramSettings)
{
    struct Case {
        const char* name;
        int format;
        const char* file;
        // Puts the program's own settings one way ...
        std::function<void()> program;
        // ... and the given switches the other.
        std::function<void(ExporterSettings&)> given;
        std::function<bool(const std::string&)> followsGiven;
    };
    // Each check looks for a mark of the format itself: gzip's two leading bytes, TIFF's II or MM
    // byte order, the DXF version AC1015, or the PDF filter entry.
    const Case cases[] = {
        {"gzip SVG", 15, "a.svg", [] { theSettings.SvgCompression = 0; },
         [](ExporterSettings& s) { s.svgCompression = 1; },
         [](const std::string& b) { return b.size() > 2 && b[0] == '\x1f' && b[1] == '\x8b'; }},
        {"Intel TIFF", 16, "a.tif", [] { theSettings.IntelTiff = 0; },
         [](ExporterSettings& s) { s.intelTiff = 1; },
         [](const std::string& b) { return b.compare(0, 2, "II") == 0; }},
        {"Motorola TIFF", 16, "b.tif", [] { theSettings.IntelTiff = 1; },
         [](ExporterSettings& s) { s.intelTiff = 0; },
         [](const std::string& b) { return b.compare(0, 2, "MM") == 0; }},
        {"DXF Release 12", 5, "a.dxf", [] { theSettings.AcadR12 = 0; },
         [](ExporterSettings& s) { s.acadR12 = 1; },
         [](const std::string& b) { return Has(b, "SECTION") && !Has(b, "AC1015"); }},
        {"DXF 2000", 5, "b.dxf", [] { theSettings.AcadR12 = 1; }, [](ExporterSettings& s) { s.acadR12 = 0; },
         [](const std::string& b) { return Has(b, "AC1015"); }},
        {"PDF without compression", 1, "a.pdf",
         [] {
             // The standard is pinned too, since the given switches start as a copy of these
             // settings and this row must differ from them in compression alone.
             theSettings.PdfCompression = 1;
             theSettings.PdfStandard = 0;
         },
         [](ExporterSettings& s) { s.pdfCompression = 0; },
         [](const std::string& b) { return Has(b, "%PDF") && !Has(b, "/Filter [/FlateDecode]"); }},
        {"PDF/A", 1, "b.pdf", [] { theSettings.PdfStandard = 0; },
         [](ExporterSettings& s) { s.pdfStandard = 1; },
         [](const std::string& b) { return Has(b, "pdfaid"); }},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each row's changes are undone before the next row sets its
        // own.
        qx::test::SettingsRestore restore{&theSettings.SvgCompression, &theSettings.IntelTiff,
                                          &theSettings.AcadR12, &theSettings.PdfCompression,
                                          &theSettings.PdfStandard};
        // The program's settings must be set first: the copy taken next then equals them, and
        // flipping one switch leaves that switch as the only difference the file can show.
        c.program();
        ExporterSettings given = ExporterSettings::FromSettings(theSettings);
        c.given(given);
        const std::string bytes = WriteWith(c.format, given, dir.File(QString::fromLatin1(c.file)));
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(c.followsGiven(bytes));
    }
}

TEST(ExporterSettings, RasterResolutionAndDepthComeFromTheSwitchesGiven)
{
    qx::test::SettingsRestore restore{&theSettings.RasterDpi, &theSettings.RasterBitsPerPixel};
    theSettings.RasterDpi = 300;
    theSettings.RasterBitsPerPixel = 24;
    ExporterSettings given = ExporterSettings::FromSettings(theSettings);
    given.rasterDpi = 100;
    given.rasterBitsPerPixel = 1;
    TempFolder dir;
    const std::string bmp = WriteWith(17, given, dir.File(QStringLiteral("a.bmp")));
    // A BMP's file header (14 bytes) and info header (40 bytes) come before the pixels, so the
    // reads below stay in range.
    ASSERT_GT(bmp.size(), 54u);
    const auto u16 = [&](std::size_t at) {
        // BMP fields are little-endian; the cast to an unsigned byte keeps values from 128 up from
        // being sign-extended.
        return unsigned(std::uint8_t(bmp[at])) | unsigned(std::uint8_t(bmp[at + 1])) << 8;
    };
    const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // One bit a pixel, and the 2-inch-wide drawing 200 pixels wide: 100 pixels an inch.
    EXPECT_EQ(u16(28), 1u);
    // 2032 units at 100 dots an inch give 200 pixels; the program's own 300 would give 600.
    EXPECT_EQ(u32(18), 200u);
}

} // namespace
