// The vector PDF writer: the file skeleton, page content, images and patterns, user units,
// PDF/A metadata and protection through the encrypter. qpdf, pdftoppm and xmllint judge the
// files.
#include "export/pdf/PdfExport.h"
#include "ExportTestSupport.h"
#include "PdfTestSupport.h"
#include "app/Settings.h"
#include "platform/Format.h"
#include "platform/PackedDib.h"
#include "platform/Process.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>

namespace {

qx::ProcessResult RunTool(const QString& program, const QStringList& args)
{
    return qx::RunProgram(program, args);
}

using CountingPrompt = qx::test::WarningPrompt;

// Each test runs one or more real conversions into its own temporary folder, through Write,
// WriteText or a CPDFExport of its own. It then looks for exact byte sequences in the result and
// lets outside tools judge the file as a whole. Object numbers are part of the expectations, so a
// writer change that adds or reorders objects shifts them in many tests at once.
class PdfWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With compression off the page content stays plain text, which the searches for operators
        // such as "re S" depend on. Tests about compression, standards, G4 or raster transparency
        // switch their setting on themselves.
        theSettings.PdfCompression = 0;
        theSettings.PdfTransparency = 1;
        theSettings.PdfStandard = 0;
        theSettings.PdfG4Enable = 0;
        theSettings.TransparentRasterExport = 0;
        qx::SetPrompt(&prompt);
    }
    // TearDown runs before the fixture's members are destroyed, so the global prompt pointer is
    // cleared while prompt still exists.
    void TearDown() override { qx::SetPrompt(nullptr); }

    using Draw = std::function<void(CPDFExport&)>;
    using Configure = std::function<void(CPDFExport&)>;

    // Writes pages of 200 x 100 points; answers End's result.
    HRESULT Write(const QString& name, const Draw& draw, const Configure& configure = {}, int pages = 1)
    {
        // The settings are read when the exporter is constructed, so a test must change
        // theSettings before it calls Write. What goes through the exporter's own setters belongs
        // in configure, which runs between construction and Begin.
        CPDFExport pdf(qx::exporter::ExporterSettings::FromSettings(theSettings));
        if (configure)
            configure(pdf);
        // A failed Begin ends the run here: nothing is drawn and End is not called.
        const HRESULT begun = pdf.Begin(Path(name), 0, 0, 200, 100, pages);
        if (FAILED(begun))
            return begun;
        // The same draw function runs once for each page, and NewPage follows each one, the last
        // included. A test that needs different pages has to count the calls itself. Results of
        // draw and NewPage are not looked at; End's result stands for the whole conversion.
        for (int p = 0; p < pages; ++p) {
            draw(pdf);
            pdf.NewPage();
        }
        return pdf.End();
    }
    // Every call writes to the same out.pdf, so a later look at Path("out.pdf") sees the latest
    // conversion. The check is an EXPECT because ASSERT macros cannot be used in a function that
    // returns a value.
    std::string WriteText(const Draw& draw, const Configure& configure = {}, int pages = 1)
    {
        EXPECT_EQ(Write("out.pdf", draw, configure, pages), S_OK);
        return qx::test::ReadFileBytes(Path("out.pdf"));
    }
    QString Path(const QString& name) const { return dir.path() + '/' + name; }
    // The path is joined from adjacent literals at compile time, so QX_BIN_DIR must be defined as
    // a string literal.
    static QString Encrypter() { return QStringLiteral(QX_BIN_DIR "/vaVEDOrizivava"); }

    void ExpectQpdfCheckClean(const QString& file, const QString& password = QString())
    {
        qx::test::ExpectQpdfCheckClean(file, password);
    }

    // Renders page 1 as a grey image at 72 dpi.
    QByteArray Render(const QString& file)
    {
        const QString base = file + "-render";
        // With -singlefile pdftoppm adds no page number to the name, and -gray makes it write a
        // .pgm, so the picture is found at base + ".pgm".
        const auto r = RunTool("pdftoppm", {"-r", "72", "-gray", "-singlefile", file, base});
        EXPECT_EQ(r.exitCode, 0) << r.standardError.toStdString();
        QFile f(base + ".pgm");
        // A missing picture gives an empty array. Callers that compare two renders must first
        // check that one is not empty, or two failures would count as equal.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // This member is constructed before SetUp runs, so it receives the settings while they still
    // hold their earlier values. A setting that SetUp or a test newly changes must be added to
    // this list.
    qx::test::SettingsRestore restore{&theSettings.PdfCompression, &theSettings.PdfTransparency,
                                      &theSettings.PdfStandard, &theSettings.PdfG4Enable,
                                      &theSettings.TransparentRasterExport};
    CountingPrompt prompt;
    QTemporaryDir dir;
};

TEST_F(PdfWriter, OnePageSkeleton)
{
    const std::string pdf = WriteText([](CPDFExport& p) { p.Line(10, 10, 100, 50); });
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. The four bytes above 127 are the customary mark that tells transfer programs the file
    // is binary.
    EXPECT_EQ(pdf.rfind("%PDF-1.4 \r\n%\xE2\xE3\xCF\xD3\r\n \r\n1 0 obj\r\n", 0), 0u);
    // A page without images, patterns or transparency states needs exactly objects 1 to 11: the
    // page is 9, its content 10 and the content's length 11. The table size of 12 counts the free
    // entry 0 as well.
    for (int n = 1; n <= 11; ++n)
        EXPECT_NE(pdf.find(qx::CFormat("\r\n%d 0 obj\r\n", n)), std::string::npos) << n;
    EXPECT_EQ(pdf.find("\r\n12 0 obj"), std::string::npos);
    EXPECT_NE(pdf.find("9 0 obj\r\n<<\r\n/Type /Page\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Contents 10 0 R\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("10 0 obj\r\n<</Length 11 0 R>>\r\nstream\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("xref\r\n0 12\r\n0000000000 65535 f\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Size 12\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("6 0 obj\r\nnull\r\nendobj\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Type /Catalog\r\n/Outlines"), std::string::npos);
    EXPECT_NE(pdf.find("7 0 obj\r\n<</Subject ()>>\r\nendobj\r\n"), std::string::npos);
    EXPECT_EQ(pdf.substr(pdf.size() - 7), "%%EOF\r\n");
    ExpectQpdfCheckClean(Path("out.pdf"));

    // The xref offsets point at the objects they name.
    const auto xref = pdf.find("xref\r\n0 12\r\n") + 12 + 20;
    // xref already stands behind the 12-byte table heading and the 20-byte free entry 0. The entry
    // for object n therefore starts (n - 1) * 20 bytes further on, 40 for object 3, and its first
    // ten digits are the offset from the start of the file.
    for (int n = 1; n <= 11; ++n) {
        const long long at = std::stoll(pdf.substr(xref + std::size_t(n - 1) * 20, 10));
        const std::string head = qx::CFormat("%d 0 obj\r\n", n);
        EXPECT_EQ(pdf.compare(std::size_t(at), head.size(), head), 0) << n;
    }
}

TEST_F(PdfWriter, InformationAndIds)
{
    const std::string pdf = WriteText([](CPDFExport&) {});
    EXPECT_NE(pdf.find("5 0 obj\r\n<<\r\n/Producer (Quorvex 7.0.0)\r\n"), std::string::npos);
    const QRegularExpression date("/CreationDate \\(D:\\d{14}\\+00'00'\\)\r\n");
    EXPECT_TRUE(date.match(QString::fromLatin1(pdf.data(), qsizetype(pdf.size()))).hasMatch());
    const QRegularExpression id("/ID \\[ <([0-9A-F]{32})> <([0-9A-F]{32})> \\]\r\n");
    const auto m = id.match(QString::fromLatin1(pdf.data(), qsizetype(pdf.size())));
    ASSERT_TRUE(m.hasMatch());
    // The two identifiers differ only once a file has been updated after its creation, so a newly
    // written one carries the same value twice.
    EXPECT_EQ(m.captured(1), m.captured(2));
}

TEST_F(PdfWriter, TransparencyObjectsOnlyWhenRequestedAndAllowed)
{
    // Transparency needs two consents: the exporter's own switch, requested, and the
    // PdfTransparency setting, allowed. Either one alone must leave no trace of it in the file.
    struct Case {
        int requested, allowed;
        bool expected;
    };
    for (const Case c : {Case{1, 1, true}, Case{1, 0, false}, Case{0, 1, false}}) {
        theSettings.PdfTransparency = c.allowed;
        // SetRop2(9) is what makes the page select the Darken state with "/GS1 gs". Without the
        // state objects that operator would name a missing resource, so it has to vanish together
        // with them.
        const std::string pdf = WriteText([](CPDFExport& p) { p.SetRop2(9); },
                                          [&](CPDFExport& p) { p.SetTransparency(c.requested); }, 2);
        EXPECT_EQ(pdf.find("9 0 obj\r\n<< /Type /ExtGState\r\n/BM /Darken\r\n") != std::string::npos,
                  c.expected);
        EXPECT_EQ(pdf.find("10 0 obj\r\n<< /Type /ExtGState\r\n/BM /Normal\r\n") != std::string::npos,
                  c.expected);
        EXPECT_EQ(pdf.find("/ExtGState << /GS1 9 0 R\r\n              /GS2 10 0 R\r\n") != std::string::npos,
                  c.expected);
        EXPECT_EQ(pdf.find("/Group << /S /Transparency /CS /DeviceRGB /I true >>") != std::string::npos,
                  c.expected);
        EXPECT_EQ(pdf.find("/GS1 gs") != std::string::npos, c.expected);
        // Pages start at 11 with the two states, at 9 without.
        EXPECT_NE(pdf.find(c.expected ? "/Kids [11 0 R 14 0 R ]" : "/Kids [9 0 R 12 0 R ]"),
                  std::string::npos);
        ExpectQpdfCheckClean(Path("out.pdf"));
    }
}

TEST_F(PdfWriter, UserUnit)
{
    struct Case {
        double inches;
        int unit, unitsPerInch;
    };
    // The units per inch are 72 divided by the unit, and the page side has to stay within 14400
    // units. 800 inches at 18 units give exactly 14400 and keep unit 4; 900 inches would give
    // 16200, so unit 6 is taken, with 900 * 12 = 10800. 1300 inches pass the limit at 12 units too
    // and need unit 8.
    for (const Case c :
         {Case{250, 4, 18}, Case{800, 4, 18}, Case{900, 6, 12}, Case{1200, 6, 12}, Case{1300, 8, 9}}) {
        int units = 0;
        const std::string pdf = WriteText([](CPDFExport&) {},
                                          [&](CPDFExport& p) {
                                              p.SetUserUnit(c.inches);
                                              units = p.GetUnitsPerInch();
                                          });
        EXPECT_EQ(units, c.unitsPerInch) << c.inches;
        EXPECT_NE(pdf.find(qx::CFormat("/UserUnit %d\r\n", c.unit)), std::string::npos) << c.inches;
    }
    // Without a call to SetUserUnit the entry is left out altogether.
    EXPECT_EQ(WriteText([](CPDFExport&) {}).find("/UserUnit"), std::string::npos);
}

TEST_F(PdfWriter, PageContent)
{
    const std::string pdf = WriteText([](CPDFExport& p) {
        p.Circle(100, 100, 10, 0);
        p.DefineUserLineType(3, 0, nullptr);
        // The length has to be set before the type is selected, since SetLineType is what writes
        // the dash array. Selecting type 2 again after a new length writes a second array.
        p.SetUserLineTypeLength(2, 20.0);
        p.SetLineType(2);
        p.SetUserLineTypeLength(2, 6.0);
        p.SetLineType(2);
        p.SetUserLineTypeLength(4, 38.0);
        p.SetLineType(4);
        // The elements are proportions of the pattern length: 2 to 1 over a length of 30 gives a
        // dash of 20 and a gap of 10.
        const int elements[2] = {2, 1};
        p.DefineUserLineType(5, 2, elements);
        p.SetUserLineTypeLength(5, 30.0);
        p.SetLineType(5);
        // A pattern length no page holds is cut to the largest gap, not wrapped.
        p.SetUserLineTypeLength(1, 1e12);
        p.SetLineType(1);
        p.SetFillMode(1);
        // The outline repeats its first point to close itself, so "0.00 0.00 l" is the last
        // segment before the paint operator. Fill mode 1 must then paint with B*, the even-odd
        // rule, and mode 2 with B, the nonzero winding rule.
        const DPOINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
        const int counts[1] = {4};
        p.PolyPolygon(square, counts, 1);
        p.SetFillMode(2);
        p.PolyPolygon(square, counts, 1);
        // A line without length would show nothing dependable, so the writer stretches it by 0.1
        // to the right, which the check for 5.10 below confirms.
        p.Line(5, 5, 5, 5);
        // The corners are given in the wrong order on purpose: (30, 40) to (10, 20) must come out
        // as the lower left corner 10, 20 with a positive width and height of 20.
        p.Rectangle(30, 40, 10, 20, 0);
        p.SetColor(250, 250, 250);
        p.SetLineAttributes(2, 5, 3);
    });
    // A quarter circle is drawn as a Bezier curve whose control points lie 0.5523 of the radius
    // along the tangents. For radius 10 around (100, 100) that is 5.52, hence 105.52 and 94.48 on
    // the way from the leftmost point to the top.
    const std::string circle = "90.00 100.00 m\r\n90.00 105.52 94.48 110.00 100.00 110.00 c\r\n";
    EXPECT_NE(pdf.find(circle), std::string::npos);
    // The arrays must follow each other without a gap, in the order of the SetLineType calls.
    // Length 20 halves into 10 and 10, and length 6 into 3 and 3. The length of 1e12 ends at
    // 2147483647, the largest 32-bit signed integer.
    EXPECT_NE(
        pdf.find("[10 10] 0 d\r\n[3 3] 0 d\r\n[20 8 1 8] 0 d\r\n[20 10] 0 d\r\n[0.1 2147483647] 0 d\r\n"),
        std::string::npos)
        << pdf;
    EXPECT_NE(pdf.find("0.00 0.00 l\r\nB*\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("0.00 0.00 l\r\nB\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("5.00 5.00 m\r\n5.10 5.00 l\r\nS\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("10.00 20.00 20.00 20.00 re S\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("0.980 0.980 0.980 RG\r\n0.980 0.980 0.980 rg\r\n2 J\r\n"), std::string::npos);
    // Anchoring at "stream" proves that each page sets its join, cap and colour before anything is
    // drawn, so drawing code can rely on a known starting state.
    EXPECT_NE(pdf.find("stream\r\n1 j\r\n1 J\r\n0.000 0.000 0.000 RG\r\n"), std::string::npos);
}

TEST_F(PdfWriter, ColourAdjustmentTurnsNearWhiteBlack)
{
    const std::string pdf = WriteText([](CPDFExport& p) { p.SetColor(250, 250, 250); },
                                      [](CPDFExport& p) { p.SetAdjustColors(1); });
    // The same colour is written as 0.980 in PageContent, where the adjustment is off. The "w" in
    // front keeps the match away from the black that opens the page, because that one follows "1
    // J".
    EXPECT_NE(pdf.find("w\r\n0.000 0.000 0.000 RG\r\n0.000 0.000 0.000 rg\r\n"), std::string::npos);
}

TEST_F(PdfWriter, NumbersKeepTheDotUnderAGermanLocale)
{
    std::string pdf;
    {
        // German number formatting uses a decimal comma, which would break every coordinate in a
        // PDF. The locale lasts only for this block, so pdf is declared outside it and checked
        // after the block has ended.
        const qx::test::ScopedLocale german("de_DE.UTF-8");
        if (!german.Active())
            GTEST_SKIP() << "de_DE.UTF-8 not installed";
        pdf = WriteText([](CPDFExport& p) {
            p.SetLineWidth(1.5);
            p.Line(1.25, 2.5, 3.75, 4.5);
            p.SetColor(128, 0, 0);
        });
    }
    EXPECT_NE(pdf.find("1.500 w\r\n1.25 2.50 m\r\n3.75 4.50 l\r\nS\r\n0.502 0.000 0.000 RG"),
              std::string::npos);
    EXPECT_NE(pdf.find("/MediaBox [ 0.00 0.00 200.00 100.00 ]"), std::string::npos);
}

TEST_F(PdfWriter, CompressedContentDecodes)
{
    theSettings.PdfCompression = 1;
    EXPECT_EQ(Write("packed.pdf",
                    [](CPDFExport& p) {
                        for (int i = 0; i < 5000; ++i)
                            p.Line(i % 200, 0, 200 - i % 200, 100);
                    }),
              S_OK);
    const std::string pdf = qx::test::ReadFileBytes(Path("packed.pdf"));
    EXPECT_NE(pdf.find("/Filter [/FlateDecode]\n\r>>\r\nstream\r\n"), std::string::npos);
    // The search above only shows that the filter is named; the qpdf run is what shows that the
    // stream behind it is sound.
    ExpectQpdfCheckClean(Path("packed.pdf"));
}

qx::PackedDib GreyRamp()
{
    // Palette entry i is grey level i, so indices and grey values are the same and the writer can
    // do without a palette. The pixels y * 16 + x use each of the 256 values once.
    qx::PackedDib dib = qx::PackedDib::Create(16, 16, 8);
    for (int i = 0; i < 256; ++i)
        dib.SetPaletteEntry(i, i, i, i);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            dib.ScanLine(y)[x] = BYTE(y * 16 + x);
    return dib;
}

// A 1-bit checkerboard of 8-pixel squares with the given two palette colours.
qx::PackedDib Checker(int c0, int c1)
{
    qx::PackedDib dib = qx::PackedDib::Create(72, 72, 1, 2);
    dib.SetPaletteEntry(0, c0, c0, c0);
    dib.SetPaletteEntry(1, c1, c1, c1);
    // Squares whose column and row numbers add up to an odd value get colour 1: pixel (8, 0) gives
    // 1 + 0 and is set, pixel (8, 8) gives 1 + 1 and is not. The leftmost pixel of a byte is its
    // highest bit. Bits are only ever added, so the rows must start out as zeros.
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 72; ++x)
            if (((x / 8) + (y / 8)) % 2)
                dib.ScanLine(y)[x / 8] |= BYTE(0x80 >> (x % 8));
    return dib;
}

TEST_F(PdfWriter, GreyRampImageHasNoPalette)
{
    const qx::PackedDib ramp = GreyRamp();
    const std::string pdf = WriteText([&](CPDFExport& p) {
        EXPECT_EQ(p.Image(0, 0, 100, 100, ramp.data(), ramp.size(), SRCCOPY, 0), S_OK);
    });
    // Image objects are numbered after all the page objects, so with one page the image is 12. Its
    // length follows as object 13, since it is written as a reference.
    EXPECT_NE(pdf.find("/Name /im0\r\n/Filter /FlateDecode\r\n/Width 16\r\n/Height 16\r\n"
                       "/BitsPerComponent 8\r\n/ColorSpace /DeviceGray\r\n/Length 13 0 R\r\n"),
              std::string::npos)
        << pdf;
    EXPECT_NE(pdf.find("/Size 14\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/XObject <<\r\n/im0 12 0 R\r\n>>"), std::string::npos);
    // An image fills the unit square in PDF, so the matrix scales it to 100 by 100 and moves it to
    // the origin. The surrounding q and Q keep that scaling from affecting later content.
    EXPECT_NE(pdf.find("q\r\n100.00 0 0 100.00 0.00 0.00 cm\r\n/im0 Do\r\nQ\r\n"), std::string::npos);
    ExpectQpdfCheckClean(Path("out.pdf"));
}

// Noise in 1-bit pixels, black on white: its code is far larger than the coder's buffer.
qx::PackedDib Noise(int side)
{
    qx::PackedDib dib = qx::PackedDib::Create(side, side, 1, 2);
    dib.SetPaletteEntry(0, 0, 0, 0);
    dib.SetPaletteEntry(1, 255, 255, 255);
    // A fixed start value gives the same picture on every run. The generator relies on unsigned
    // wrap-around, and a pixel takes bit 16 because the lowest bits of such generators repeat
    // after short periods.
    std::uint32_t state = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            state = state * 1103515245u + 12345u;
            if ((state >> 16) & 1)
                dib.ScanLine(y)[x / 8] |= BYTE(0x80 >> (x % 8));
        }
    return dib;
}

TEST_F(PdfWriter, GroupFourImagesShowTheSamePixelsAsFlate)
{
    const std::pair<const char*, qx::PackedDib> pictures[] = {
        {"white-on-black", Checker(0, 255)}, {"black-on-white", Checker(255, 0)}, {"noise", Noise(720)}};
    for (const auto& [label, picture] : pictures) {
        // The page is made as large as the picture, so at 72 dpi one picture pixel becomes one
        // rendered pixel. That is why this test does not use Write, whose pages are always 200 x
        // 100.
        const double side = picture.Width();
        const auto draw = [&](CPDFExport& p) {
            p.Image(0, 0, side, side, picture.data(), picture.size(), SRCCOPY, 0);
        };
        QByteArray renders[2];
        for (const int g4 : {0, 1}) {
            theSettings.PdfG4Enable = g4;
            const QString name = QStringLiteral("g4-%1-%2.pdf").arg(label).arg(g4);
            CPDFExport pdf(qx::exporter::ExporterSettings::FromSettings(theSettings));
            ASSERT_EQ(pdf.Begin(Path(name), 0, 0, side, side, 1), S_OK);
            draw(pdf);
            pdf.NewPage();
            ASSERT_EQ(pdf.End(), S_OK);
            const std::string text = qx::test::ReadFileBytes(Path(name));
            EXPECT_EQ(text.find("/CCITTFaxDecode") != std::string::npos, g4 == 1);
            ExpectQpdfCheckClean(Path(name));
            renders[g4] = Render(Path(name));
        }
        // Only the first render needs this check: if the second were empty, the comparison below
        // would fail.
        ASSERT_FALSE(renders[0].isEmpty());
        EXPECT_EQ(renders[0], renders[1]) << label;
        // The render is the checkerboard, not a blank page.
        EXPECT_TRUE(renders[0].contains(char(0)) && renders[0].contains(char(255)));
    }
}

// The same picture stored with its rows top-down (a negative height).
qx::PackedDib TopDown(const qx::PackedDib& dib)
{
    // The header and palette are copied unchanged up to BitsOffset; then the height, a
    // little-endian 32-bit value at byte 8, is overwritten. For 200 rows it becomes -200, stored
    // as 38 FF FF FF. The source must be stored bottom-up, or the sign would turn the wrong way.
    std::vector<std::uint8_t> bytes(dib.data(), dib.data() + dib.BitsOffset());
    const std::int32_t height = -dib.Height();
    for (int i = 0; i < 4; ++i)
        bytes[std::size_t(8 + i)] = std::uint8_t(std::uint32_t(height) >> (8 * i));
    // Rows are appended from the top of the picture downwards at their full stride, padding
    // included, which is the order a negative height announces.
    for (int y = 0; y < dib.RowCount(); ++y)
        bytes.insert(bytes.end(), dib.ScanLineFromTop(y), dib.ScanLineFromTop(y) + dib.Stride());
    return qx::PackedDib::FromBytes(std::move(bytes));
}

TEST_F(PdfWriter, OneBitPicturesShowTheSamePixelsWhicheverWayTheirRowsAreStored)
{
    const qx::PackedDib bottomUp = Noise(200);
    const qx::PackedDib topDown = TopDown(bottomUp);
    // If the copy were not recognised as top-down, the comparison would not test the second row
    // order at all.
    ASSERT_TRUE(topDown.IsTopDown());
    for (const int g4 : {0, 1}) {
        theSettings.PdfG4Enable = g4;
        QByteArray renders[2];
        int i = 0;
        for (const qx::PackedDib* picture : {&bottomUp, &topDown}) {
            const QString name = QStringLiteral("rows-%1-%2.pdf").arg(g4).arg(i);
            ASSERT_EQ(Write(name,
                            [&](CPDFExport& p) {
                                // The picture is 200 high on a page of 100, so only its lower half
                                // is visible. Rows taken in the wrong order would bring the other
                                // half into view, and its noise is different.
                                p.Image(0, 0, 200, 200, picture->data(), picture->size(), SRCCOPY, 0);
                            }),
                      S_OK);
            ExpectQpdfCheckClean(Path(name));
            renders[i++] = Render(Path(name));
        }
        ASSERT_FALSE(renders[0].isEmpty());
        EXPECT_EQ(renders[0], renders[1]) << g4;
    }
}

TEST_F(PdfWriter, PatternsFillUpToTheTable)
{
    // Each of the 8 rows takes two bytes, the pattern byte and a zero that pads it to 16 bits.
    // 0x55 and 0xAA are alternating bits shifted by one, which makes a one-pixel checkerboard.
    const BYTE bits[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    HRESULT last = S_OK;
    int accepted = 0;
    const std::string pdf = WriteText([&](CPDFExport& p) {
        // The table has room for 1023 patterns. The 1024th call must answer 1 instead of S_OK and
        // leave the last accepted pattern in force, so the polygon below is filled with P1023.
        for (int i = 0; i < 1024; ++i) {
            last = p.SetFill(1, 0xFFFFFF, 0, 8, 8, bits);
            accepted += last == S_OK;
        }
        const DPOINT tri[4] = {{0, 0}, {50, 0}, {25, 40}, {0, 0}};
        p.Polygon(tri, 4);
        p.SetFill(0, 0, 0, 0, 0, nullptr);
    });
    EXPECT_EQ(accepted, 1023);
    EXPECT_EQ(last, 1);
    EXPECT_NE(pdf.find("/Pattern cs\r\n/P1023 scn\r\n"), std::string::npos);
    // A pattern of 8 x 8 pixels repeats every 4 units, so each pixel covers half a unit.
    EXPECT_NE(pdf.find("/BBox [ 0 0 4 4 ]\r\n/XStep 4\r\n/YStep 4\r\n/Length 56\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Im12 "), std::string::npos);
    EXPECT_NE(pdf.find("/YStep 4\r\n/Length 57\r\n"), std::string::npos);
    ExpectQpdfCheckClean(Path("out.pdf"));
}

TEST_F(PdfWriter, PdfAMetadata)
{
    theSettings.PdfStandard = 1;
    const std::string pdf = WriteText([](CPDFExport& p) { p.Line(0, 0, 10, 10); });
    // In a PDF/A file objects 7 and 8 hold the metadata and the colour profile. OnePageSkeleton
    // shows object 7 as a plain Subject dictionary when the standard is off.
    EXPECT_NE(pdf.find("/Type /Catalog/Metadata 7 0 R/OutputIntents[<</Type/OutputIntent"
                       "/S/GTS_PDFA1/OutputCondition(sRGB IEC61966-2.1)"),
              std::string::npos);
    EXPECT_NE(pdf.find("/DestOutputProfile 8 0 R>>]\r\n/Outlines 2 0 R"), std::string::npos);
    const std::string head = "/Subtype/XML/Type/Metadata>>stream\r\n";
    const auto from = pdf.find(head);
    ASSERT_NE(from, std::string::npos);
    const auto begin = from + head.size();
    const std::string xmp = pdf.substr(begin, pdf.find("\r\nendstream", begin) - begin);
    // 116 lines joined by CR LF, the packet trailer without a line end.
    EXPECT_EQ(std::count(xmp.begin(), xmp.end(), '\n'), 115);
    // The line end and the trailer together are 21 characters, so a match at size - 21 proves that
    // nothing follows the trailer.
    EXPECT_EQ(xmp.find("\r\n<?xpacket end=\"w\"?>"), xmp.size() - 21);
    EXPECT_NE(xmp.find("<pdfaid:part>2</pdfaid:part>"), std::string::npos);
    EXPECT_NE(xmp.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
    EXPECT_NE(xmp.find("<rdf:li xml:lang=\"x-default\">out.pdf</rdf:li>"), std::string::npos);
    QFile xml(Path("xmp.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(xmp.data(), qsizetype(xmp.size()));
    // The file is closed before xmllint starts, so that the tool reads the whole text and not a
    // part still held in the buffer.
    xml.close();
    const auto lint = RunTool("xmllint", {"--noout", "--nonet", Path("xmp.xml")});
    EXPECT_EQ(lint.exitCode, 0) << lint.standardError.toStdString();
    ExpectQpdfCheckClean(Path("out.pdf"));
}

TEST_F(PdfWriter, ProtectionAppliesThePasswordAndPermissions)
{
    ASSERT_TRUE(QFile::exists(Encrypter())) << "build the vaVEDOrizivava target";
    // PDF/A is switched on together with a password to create the conflict that the checks further
    // down settle in favour of protection.
    theSettings.PdfStandard = 1;
    ASSERT_EQ(Write(
                  "locked.pdf", [](CPDFExport& p) { p.Line(0, 0, 10, 10); },
                  [](CPDFExport& p) {
                      p.SetEncrypterPath(Encrypter());
                      p.SetPassword(u"pw");
                      p.SetPermissions(1, 0, 0);
                  }),
              S_OK);
    const auto show = RunTool("qpdf", {"--show-encryption", "--password=pw", Path("locked.pdf")});
    EXPECT_EQ(show.exitCode, 0) << show.standardError.toStdString();
    const std::string report = show.standardOutput.toStdString();
    EXPECT_NE(report.find("print high resolution: allowed"), std::string::npos) << report;
    EXPECT_NE(report.find("modify other: not allowed"), std::string::npos) << report;
    EXPECT_NE(report.find("extract for any purpose: not allowed"), std::string::npos) << report;
    // Without the password the file does not open.
    EXPECT_NE(RunTool("qpdf", {"--check", Path("locked.pdf")}).exitCode, 0);
    ExpectQpdfCheckClean(Path("locked.pdf"), "pw");
    // Protection wins over PDF/A, and the user is told.
    const auto json = RunTool("qpdf", {"--password=pw", "--qdf", "--object-streams=disable", "--decrypt",
                                       Path("locked.pdf"), Path("open.pdf")});
    EXPECT_EQ(json.exitCode, 0);
    // The protected file cannot be searched as text, so the checks read the decrypted,
    // uncompressed copy that qpdf has just written.
    const std::string plain = qx::test::ReadFileBytes(Path("open.pdf"));
    EXPECT_EQ(plain.find("pdfaid"), std::string::npos);
    EXPECT_EQ(plain.find("/OutputIntents"), std::string::npos);
    EXPECT_EQ(prompt.warnings.size(), 1);
    // Nothing but the output is left beside it.
    const QStringList left = QDir(dir.path()).entryList({"locked*", ".locked*"}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList{"locked.pdf"});
}

TEST_F(PdfWriter, PasswordTravelsOnStandardInputOnly)
{
    // A stand-in encrypter that records what it was given and copies the file.
    const QString script = Path("fake-encrypter");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\ncat > '%2'\n"
                               "stat -c %a \"$1\" \"$(dirname \"$1\")\" > '%3'\n"
                               "cp \"$1\" \"$2\"\n")
                    .arg(Path("args"), Path("stdin"), Path("modes"))
                    .toUtf8());
    }
    // The script must be closed, which the block above ensures, and marked executable before the
    // exporter can start it.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(Write(
                  "fake.pdf", [](CPDFExport&) {},
                  [&](CPDFExport& p) {
                      p.SetEncrypterPath(script);
                      p.SetPassword(u"s3cret");
                      p.SetPermissions(1, 1, 0);
                  }),
              S_OK);
    const std::string args = qx::test::ReadFileBytes(Path("args"));
    EXPECT_EQ(args.find("s3cret"), std::string::npos);
    // The script records one argument per line, so the line breaks on both sides prove that the
    // permission digits are an argument of their own.
    EXPECT_NE(args.find("\n1100\n"), std::string::npos) << args;
    // The comparison is exact: the password arrives without a line end or a terminating zero.
    EXPECT_EQ(qx::test::ReadFileBytes(Path("stdin")), "s3cret");
    // The unprotected copy is the user's alone, in a folder only the user can enter.
    EXPECT_EQ(qx::test::ReadFileBytes(Path("modes")), "600\n700\n");
    // The unprotected copy it was given is gone.
    const std::string plainCopy = args.substr(0, args.find('\n'));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(plainCopy)));
    EXPECT_TRUE(QFile::exists(Path("fake.pdf")));
}

TEST_F(PdfWriter, FailingEncrypterFailsTheConversionAndLeavesNoFile)
{
    const QString script = Path("broken-encrypter");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script produces an output file and fails only afterwards, so the exporter must go by
        // the exit code and remove a file that already exists.
        f.write("#!/bin/sh\ncp \"$1\" \"$2\"\nexit 3\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Write(
                  "broken.pdf", [](CPDFExport& p) { p.Line(0, 0, 1, 1); },
                  [&](CPDFExport& p) {
                      p.SetEncrypterPath(script);
                      // No password is set here: permissions alone are enough to send the file
                      // through the encrypter.
                      p.SetPermissions(0, 1, 1);
                  }),
              E_FAIL);
    // The wildcards on both sides and the hidden files also catch temporary copies with a prefix
    // or suffix added to the name.
    EXPECT_EQ(QDir(dir.path()).entryList({"*broken.pdf*"}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(Write(
                  "missing.pdf", [](CPDFExport&) {},
                  [&](CPDFExport& p) {
                      // This is the other way to fail: the encrypter cannot even be started.
                      p.SetEncrypterPath(Path("no-such-program"));
                      p.SetPassword(u"x");
                  }),
              E_FAIL);
    EXPECT_FALSE(QFile::exists(Path("missing.pdf")));
}

TEST_F(PdfWriter, EndFinishesThePagesThatWereNeverEnded)
{
    // Three pages announced, only the first ended: the page tree still names three, so each must
    // be written or readers refuse the file.
    CPDFExport pdf(qx::exporter::ExporterSettings::FromSettings(theSettings));
    // Write would end every page, so the exporter is driven directly here.
    ASSERT_EQ(pdf.Begin(Path("short.pdf"), 0, 0, 200, 100, 3), S_OK);
    pdf.Line(10, 10, 190, 90);
    ASSERT_EQ(pdf.NewPage(), S_OK);
    ASSERT_EQ(pdf.End(), S_OK);
    ExpectQpdfCheckClean(Path("short.pdf"));
    const auto info = RunTool("pdfinfo", {Path("short.pdf")});
    EXPECT_TRUE(QString::fromLatin1(info.standardOutput).contains(QRegularExpression("Pages:\\s+3\\b")))
        << info.standardOutput.toStdString();
}

TEST_F(PdfWriter, UnwritableOutputFailsAtBegin)
{
    // Protected output too: its folder is tried before the private copy is written.
    for (const bool protect : {false, true}) {
        CPDFExport pdf(qx::exporter::ExporterSettings::FromSettings(theSettings));
        if (protect)
            pdf.SetPassword(u"pw");
        EXPECT_EQ(pdf.Begin(Path("no/such/folder/out.pdf"), 0, 0, 10, 10, 1), E_FAIL) << protect;
        // After a failed Begin the exporter stays usable as an object: later calls must report the
        // failure too.
        EXPECT_EQ(pdf.NewPage(), E_FAIL);
        EXPECT_EQ(pdf.End(), E_FAIL);
    }
}

} // namespace

namespace {

TEST_F(PdfWriter, WhiteKeysNameTheWhitePaletteEntry)
{
    theSettings.TransparentRasterExport = 1;
    struct Case {
        int bits;
        const char* mask; // null: no /Mask entry
    };
    const Case cases[] = {
        {1, "/Mask [1 1]\r\n"},
        {4, nullptr},
        {8, "/Mask [7 7]\r\n"},
        {24, "/Mask [255 255 255 255 255 255]\r\n"},
    };
    for (const Case& c : cases) {
        qx::PackedDib dib = qx::PackedDib::Create(8, 8, c.bits);
        const int white = c.bits == 1 ? 1 : 7;
        // Exactly one palette entry is white and the others are a dark grey, so the index in the
        // /Mask entry can only come from finding the white one. At 24 bits the mask names colours
        // instead, as a lowest and highest value for each of the three components.
        for (int i = 0; i < dib.PaletteEntries(); ++i) {
            const int v = i == white ? 255 : 10;
            dib.SetPaletteEntry(i, v, v, v);
        }
        const std::string pdf = WriteText([&](CPDFExport& p) {
            // The last argument is 1 and the setting above is on; the other image tests leave both
            // at 0.
            EXPECT_EQ(p.Image(0, 0, 50, 50, dib.data(), dib.size(), SRCCOPY, 1), S_OK);
        });
        const auto at = pdf.find("/Mask [");
        if (c.mask)
            EXPECT_NE(pdf.find(c.mask), std::string::npos) << c.bits;
        else
            EXPECT_EQ(at, std::string::npos) << c.bits;
        ExpectQpdfCheckClean(Path("out.pdf"));
    }
}

TEST_F(PdfWriter, ContentAfterAFlateImageIsCompressed)
{
    const qx::PackedDib ramp = GreyRamp();
    // The draw function is called again for page 2, so this counter keeps the image on page 1.
    int page = 0;
    const std::string pdf = WriteText(
        [&](CPDFExport& p) {
            if (page++ == 0)
                p.Image(0, 0, 10, 10, ramp.data(), ramp.size(), SRCCOPY, 0);
            p.Line(0, 0, 10, 10);
        },
        {}, 2);
    // Page 1's content stream (object 10) is plain, page 2's (object 13) is deflated.
    EXPECT_NE(pdf.find("10 0 obj\r\n<</Length 11 0 R>>\r\n"), std::string::npos);
    // Each page takes three objects, so page 2 has 12, 13 and 14, and the image is numbered after
    // them.
    EXPECT_NE(pdf.find("13 0 obj\r\n<</Length 14 0 R\r\n/Filter [/FlateDecode]"), std::string::npos);
    ExpectQpdfCheckClean(Path("out.pdf"));
}

TEST_F(PdfWriter, PiecesLargerThanTheBufferAreWrittenWhole)
{
    std::vector<DPOINT> points;
    for (int i = 0; i < 8000; ++i)
        points.push_back({double(i % 200), double(i % 100)});
    // One call produces more than 100 KB of path text, at about 15 bytes for each point.
    const std::string pdf = WriteText([&](CPDFExport& p) { p.Polyline(points.data(), int(points.size())); });
    std::size_t lines = 0;
    for (auto at = pdf.find(" l\r\n"); at != std::string::npos; at = pdf.find(" l\r\n", at + 1))
        ++lines;
    // The first point is written as a move, so 8000 points must give 7999 line operators; a lost
    // or doubled piece would change the count.
    EXPECT_EQ(lines, points.size() - 1);
    ExpectQpdfCheckClean(Path("out.pdf"));
}

} // namespace
