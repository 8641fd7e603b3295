// Painting a page's markup over the drawing and replaying it into output devices: colours, raster
// operations, layers, the state changes sent to an exporter, and markup burnt into converted files.
#include "markup/Annotate.h"
#include "export/ExportReplay.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "export/SvgExport.h"
#include "export/pdf/PdfExport.h"
#include "export/ExportTestSupport.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "platform/Process.h"
#include "support/RecordingExport.h"
#include "ElementBytes.h"
#include "RecordedCalls.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// The page and the test images are both this size, so at zoom 1 one model unit is one pixel. Model
// y runs upwards and image y downwards, so model y 25 is read at image row kSize - 25.
constexpr int kSize = 200;
// A COLORREF keeps red in its lowest byte, while the pixels returned by At() keep red in the
// highest. This constant is therefore expected as 0xFF0000 in the pictures.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kYellow = 0x00FFFF;

LOGFONTW Font()
{
    LOGFONTW f;
    f.lfHeight = -200;
    f.lfWeight = 400;
    f.SetFaceName(QStringLiteral("Arial"));
    return f;
}

// Tests fill this by position, so the order of the fields matters: {kYellow, kYellow, 1, 5, 0,
// TRUE} sets colour, fill, fill style, width, style and transparency and leaves layer and page at
// 0. Moving a field would change those tests without a compile error.
struct Attr {
    COLORREF color = kRed;
    COLORREF fill = kRed;
    int fillStyle = 1;
    int width = 5;
    int style = 0;
    BOOL transparent = FALSE;
    int layer = 0;
    int page = 0;
};

CAnnotateElement* Add(CAnnotate& a, std::unique_ptr<CAnnotateElement> e, const Attr& at = {})
{
    e->SetAttributes(at.color, at.fill, at.fillStyle, at.width, at.style, at.transparent, at.layer, at.page);
    // Kinds without fill keep fill style 0 through SetAttributes; the raw setters make the test
    // independent of that.
    if (e->IsFillable())
        e->SetFillStyle(at.fillStyle);
    e->SetLineStyle(at.style);
    // The address is taken before the move, because e gives up the element there. The returned
    // pointer is good for as long as the markup keeps the element.
    CAnnotateElement* p = e.get();
    // This is EXPECT and not ASSERT because a fatal GoogleTest assertion can't be used in a
    // function that returns a value.
    EXPECT_EQ(a.AddElement(std::move(e), FALSE, FALSE), S_OK);
    return p;
}

std::unique_ptr<CAnnotateElement> Rect(double x1, double y1, double x2, double y2)
{
    return std::make_unique<CAnnotateElementRectangle>(x1, y1, x2, y2);
}

std::unique_ptr<CAnnotateElement> Line(double x1, double y1, double x2, double y2)
{
    return std::make_unique<CAnnotateElementLine>(x1, y1, x2, y2);
}

QImage Page(COLORREF background)
{
    QImage image(kSize, kSize, QImage::Format_RGB32);
    image.fill(QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    return image;
}

// Paints the whole image as page 0 with no offset or rotation, and checks that Draw reports 1. The
// device context ends with this function, before the caller reads pixels.
void DrawOn(CAnnotate& a, QImage& image, COLORREF background, BOOL monochrome = FALSE, BOOL grey = FALSE,
            double zoom = 1.0)
{
    qx::CDeviceContext dc(image);
    const RECT clip{0, 0, image.width(), image.height()};
    EXPECT_EQ(a.Draw(&dc, zoom, 0, 0, 0.0, &clip, TRUE, FALSE, FALSE, monochrome, grey, background, 0), 1);
}

QRgb At(const QImage& image, int x, int y)
{
    // An RGB32 image returns 0xFF in the top byte of a pixel. Masking it off lets tests compare
    // with plain 0xRRGGBB values.
    return image.pixel(x, y) & 0xFFFFFF;
}

// Replays page 0 into a recorder and returns its calls as text lines in the order they came, so
// tests can compare whole sequences as well as single calls. The lines are returned by value and
// outlive the recorder.
std::vector<std::string> Exported(const CAnnotate& a, bool markupExport = false)
{
    CRecordingExport out;
    out.SetMarkupExport(markupExport ? 1 : 0);
    EXPECT_EQ(a.Export(&out, 0, 1.0, 0, 0, 0, FALSE, FALSE), 1);
    return out.Calls();
}

std::size_t CountOf(const std::vector<std::string>& calls, const std::string& line)
{
    // Lines are compared whole, so "SetRop2 13" isn't counted when a test asks for "SetRop2 1".
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), line));
}

// GoogleTest builds a new fixture for each test, so elements, layers, selection and the remembered
// background start afresh. The page size is set before an element is added.
class AnnotateDraw : public ::testing::Test {
protected:
    AnnotateDraw() { a.SetPageSize(kSize, kSize); }
    CAnnotate a;
};

} // namespace

TEST_F(AnnotateDraw, StartColourMonochromeAndGreyLevels)
{
    Add(a, Rect(50, 50, 150, 150));
    struct Case {
        COLORREF background;
        BOOL monochrome;
        BOOL grey;
        QRgb expected;
    } cases[] = {
        {0xFFFFFF, FALSE, TRUE, 0x4C4C4C}, // 0.299 x 255 truncated: 76
        {0xFFFFFF, FALSE, FALSE, 0xFF0000},
        {0x050505, TRUE, FALSE, 0xFAFAFA}, // too close to black: its complement
        {0x0A0A0A, TRUE, FALSE, 0x000000},
        {0xFFFFFF, TRUE, FALSE, 0x000000},
    };
    for (const Case& c : cases) {
        QImage image = Page(c.background);
        // The page is filled with the same colour that Draw is told about, because Draw picks its
        // colours from the argument and the expected pixels assume the two agree.
        DrawOn(a, image, c.background, c.monochrome, c.grey);
        EXPECT_EQ(At(image, 100, 100), c.expected) << std::hex << c.background << " mono " << c.monochrome;
        // Draw remembers the background it was given. ErasersExportInTheLastBackgroundOpaque
        // depends on the same memory.
        EXPECT_EQ(a.GetBackground(), c.background);
    }
}

TEST_F(AnnotateDraw, TransparentElementsMaskOnPaperAndXorOnBlack)
{
    Add(a, Rect(50, 50, 150, 150), {kYellow, kYellow, 1, 5, 0, TRUE});
    // A black line on white stays black under the transparent yellow.
    QImage white = Page(0xFFFFFF);
    // The temporary QPainter ends with this statement, so it has let go of the image before DrawOn
    // paints on it. The bar covers rows 99 to 101: row 100 tests the overlap, row 80 the bare
    // page.
    QPainter(&white).fillRect(0, 99, kSize, 3, Qt::black);
    DrawOn(a, white, 0xFFFFFF);
    // Masking is a bitwise AND: 0xFFFF00 with black gives 0x000000, and with the white page it
    // gives 0xFFFF00.
    EXPECT_EQ(At(white, 100, 100), 0x000000u);
    EXPECT_EQ(At(white, 100, 80), 0xFFFF00u);
    // On a black background the element is XORed: over a white line it turns blue.
    QImage black = Page(0);
    QPainter(&black).fillRect(0, 99, kSize, 3, Qt::white);
    DrawOn(a, black, 0);
    // XOR works the other way round: 0xFFFFFF with 0xFFFF00 leaves 0x0000FF, and over the black
    // page the yellow comes out unchanged.
    EXPECT_EQ(At(black, 100, 100), 0x0000FFu);
    EXPECT_EQ(At(black, 100, 80), 0xFFFF00u);
}

TEST_F(AnnotateDraw, DevicesWithoutRasterOperationsGetTheSamePicture)
{
    Add(a, Rect(20, 20, 90, 180), {kYellow, kYellow, 1, 5, 0, TRUE});
    Add(a, Rect(110, 20, 180, 180), {kRed, kRed, 1, 5, 0, FALSE});
    QImage image = Page(0xFFFFFF);
    QPainter(&image).fillRect(0, 99, kSize, 3, Qt::black);
    {
        // An image taken as a plain paint device stands for a printer: no raster operations.
        qx::CDeviceContext dc(static_cast<QPaintDevice&>(image));
        // The static type of the argument decides how the context treats the image. This assertion
        // guards the premise: with raster operations present, the checks below would pass without
        // testing the other route.
        ASSERT_FALSE(dc.HasRasterOps());
        const RECT clip{0, 0, kSize, kSize};
        a.Draw(&dc, 1.0, 0, 0, 0.0, &clip, TRUE, FALSE, FALSE, FALSE, FALSE, 0xFFFFFF, 0);
    }
    // The device context has gone out of scope with the block above, so painting is finished
    // before the picture is saved and read.
    image.save(QStringLiteral("/tmp/edit41-printer-markup.png"));
    EXPECT_EQ(At(image, 50, 100), 0x000000u); // masked: the drawing shows through
    EXPECT_EQ(At(image, 50, 60), 0xFFFF00u);
    EXPECT_EQ(At(image, 150, 100), 0xFF0000u); // opaque: covers the drawing
    EXPECT_EQ(At(image, 100, 60), 0xFFFFFFu);  // untouched
}

TEST_F(AnnotateDraw, PlacementOffsetsAndPageAndLayerFilter)
{
    // Elements use layer 0 without anyone adding it, so the new layer is number 1. The next call
    // switches it off with the 0 after its name.
    ASSERT_EQ(a.AddLayer(u"Hidden", nullptr, nullptr), S_OK);
    ASSERT_EQ(a.SetLayer(1, u"Hidden", 0, nullptr, nullptr), S_OK);
    Add(a, Rect(10, 10, 40, 40));
    Add(a, Rect(60, 60, 90, 90), {kRed, kRed, 1, 5, 0, FALSE, 1, 0});     // disabled layer
    Add(a, Rect(110, 110, 140, 140), {kRed, kRed, 1, 5, 0, FALSE, 0, 1}); // another page
    QImage image = Page(0xFFFFFF);
    {
        qx::CDeviceContext dc(image);
        const RECT clip{0, 0, kSize, kSize};
        // The page corner lies at (37, 12) of the painted surface.
        a.Draw(&dc, 1.0, 37, 12, 0.0, &clip, TRUE, FALSE, FALSE, FALSE, FALSE, 0xFFFFFF, 0);
    }
    // The centre of the first square, (25, 25), lands at x = 37 + 25 = 62 and y = 12 + 200 - 25 =
    // 187.
    EXPECT_EQ(At(image, 37 + 25, 12 + kSize - 25), 0xFF0000u);
    // This is where the centre would be without the offset. The shifted square starts near x = 47,
    // so the pixel has to stay white.
    EXPECT_EQ(At(image, 25, kSize - 25), 0xFFFFFFu);
    EXPECT_EQ(At(image, 37 + 75, 12 + kSize - 75), 0xFFFFFFu);
    EXPECT_EQ(At(image, 37 + 125, 12 + kSize - 125), 0xFFFFFFu);

    CAnnotate only;
    only.SetPageSize(kSize, kSize);
    Add(only, Rect(10, 10, 40, 40));
    // The reference markup holds just the visible square. Equal call lists show that the two
    // filtered elements leave no trace in the export, not even a change of colour or width.
    EXPECT_EQ(Exported(a), Exported(only));
}

TEST_F(AnnotateDraw, AntialiasedDrawingBlendsTransparentElements)
{
    // The markup defaults are global to the process. The old value is put back right after
    // drawing, before the checks, so that other tests draw as usual.
    const int hq = theMarkupDefaults.HQ;
    theMarkupDefaults.HQ = 1;
    Add(a, Rect(50, 50, 150, 150), {kRed, kRed, 1, 5, 0, TRUE});
    QImage image = Page(0xFFFFFF);
    qx::CDeviceContext dc(image);
    const RECT clip{0, 0, kSize, kSize};
    a.Draw(&dc, 1.0, 0, 0, 0.0, &clip, FALSE, FALSE, FALSE, FALSE, FALSE, 0xFFFFFF, 0);
    theMarkupDefaults.HQ = hq;
    // Alpha 200 of red over white.
    const QColor c = image.pixelColor(100, 100);
    EXPECT_EQ(c.red(), 255);
    // Green keeps 255 - 200 = 55 of the white below, while red is 255 in both colours. The
    // tolerance of 2 leaves room for rounding in the blend.
    EXPECT_NEAR(c.green(), 55, 2);
}

TEST_F(AnnotateDraw, ADifferentZoomDropsTheSelection)
{
    Add(a, Line(10, 10, 100, 100));
    a.SetZoom(1.0);
    ASSERT_EQ(a.SelectElementByIndex(0), 0);
    int selected = 0;
    QImage image = Page(0xFFFFFF);
    // Drawing at the zoom already set is the control: the selection survives it, so its loss
    // further down comes from the change to 2.0.
    DrawOn(a, image, 0xFFFFFF);
    a.HasSelection(&selected);
    EXPECT_EQ(selected, 1);
    DrawOn(a, image, 0xFFFFFF, FALSE, FALSE, 2.0);
    a.HasSelection(&selected);
    EXPECT_EQ(selected, 0);
}

// Each exported element sends its state calls and closes them with SetRop2, so the positions of
// SetRop2 serve as landmarks: the calls just before one show what changed for that element.
TEST_F(AnnotateDraw, ExportSendsStateOnlyWhenItChanges)
{
    const std::vector<BYTE> wave(64, 0);
    Add(a, std::make_unique<CAnnotateElementNote>(10, 10, 100, 100, u"hidden"));
    Add(a, std::make_unique<CAnnotateElementSound>(10, 10, wave.data(), wave.size()));
    Add(a, Line(0, 0, 100, 0));
    Add(a, Line(0, 10, 100, 10), {kRed, kRed, 0, 5, 3, TRUE});
    const LOGFONTW font = Font();
    Add(a, std::make_unique<CAnnotateElementStamp>(0, 0, 0, 100, 100, kRed, 0xD0D0FF, &font, u"OK"));
    Add(a, Line(0, 20, 100, 20));
    Add(a, std::make_unique<CAnnotateElementText>(0, 50, 200, 0, &font, u"T"), {kRed, kRed, 0, 10});

    const auto calls = Exported(a);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "SetLineType 9");
    const auto rops = [&] {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (Op(calls[i]) == "SetRop2")
                at.push_back(i);
        return at;
    }();
    // Notes and sounds are not exported: one SetRop2 per remaining element.
    ASSERT_EQ(rops.size(), 5u);
    const std::vector<std::string> first(calls.begin(), calls.begin() + static_cast<long>(rops[0]) + 1);
    EXPECT_EQ(first, (std::vector<std::string>{"SetLineType 9", "SetColor 255 0 0", "SetLineWidth 5.00",
                                               "SetRop2 13"}));
    // The second line: same colour and width, dash-dot style, transparent.
    const std::vector<std::string> second(calls.begin() + static_cast<long>(rops[0]) + 1,
                                          calls.begin() + static_cast<long>(rops[1]) + 1);
    // This slice begins after the first SetRop2 and so also holds the calls that draw the first
    // line. That is why its end and its count of colours are checked, and not the whole list.
    EXPECT_EQ(
        std::count_if(second.begin(), second.end(), [](const std::string& s) { return Op(s) == "SetColor"; }),
        0);
    // The size test keeps the index in range if the slice is too short; the comparison then fails
    // with an empty string and doesn't read outside the vector.
    EXPECT_EQ(second.size() >= 2 ? second[second.size() - 2] : "", "SetLineType 4");
    EXPECT_EQ(second.back(), "SetRop2 9");
    // After the stamp colour and width go out again.
    EXPECT_EQ(calls[rops[3] - 2], "SetColor 255 0 0");
    EXPECT_EQ(calls[rops[3] - 1], "SetLineWidth 5.00");
    // A text is stroked with width 0 whatever its line width.
    EXPECT_EQ(calls[rops[4] - 1], "SetLineWidth 0.00");
}

TEST_F(AnnotateDraw, ErasersExportInTheLastBackgroundOpaque)
{
    const DPOINT stroke[] = {{10, 10}, {100, 100}};
    Add(a, std::make_unique<CAnnotateElementEraser>(2, stroke), {kRed, kRed, 0, 40, 0, TRUE});
    struct Case {
        COLORREF background;
        std::string color;
    } cases[] = {{0xFFFFFF, "SetColor 255 255 255"}, {0x102030, "SetColor 48 32 16"}};
    for (const Case& c : cases) {
        QImage image = Page(c.background);
        // Export takes the eraser colour from the last Draw, so each background has to be drawn
        // before it is exported. For 0x102030 the low byte 0x30 is red, which gives 48 32 16.
        DrawOn(a, image, c.background);
        const auto calls = Exported(a);
        EXPECT_EQ(CountOf(calls, c.color), 1u);
        EXPECT_EQ(CountOf(calls, "SetRop2 13"), 1u);
        // The element's own red must not appear, and its transparent attribute must not change the
        // raster operation: 13 is what opaque elements send.
        EXPECT_EQ(CountOf(calls, "SetColor 255 0 0"), 0u);
    }
}

TEST_F(AnnotateDraw, DrawingAndExportingChangeNoElement)
{
    const LOGFONTW font = Font();
    const DPOINT a1{20, 20};
    const DPOINT b1{150, 20};
    auto dim = std::make_unique<CAnnotateElementDimensionLine>(-200, &font, &a1, &b1, 3, 100, 1.0, 2, 0);
    double left = 0, bottom = 0;
    dim->GetBoundary(&left, &bottom, nullptr, nullptr);
    dim->MoveTo(left + 30, bottom - 40); // the text dragged off the line
    const DPOINT square[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};
    std::vector<CAnnotateElement*> elements{
        Add(a, std::move(dim)),
        Add(a, std::make_unique<CAnnotateElementArea>(-200, &font, 5, square, 0, 1.0, 2), {kRed, kRed, 2, 5}),
        Add(a, std::make_unique<CAnnotateElementStamp>(30, 10, 10, 120, 60, kRed, 0xD0D0FF, &font, u"OK"))};
    // Comparing saved bytes covers whatever an element writes to file, so a field that drawing or
    // exporting alters for good is noticed without being named here.
    std::vector<std::vector<BYTE>> before;
    for (CAnnotateElement* e : elements)
        before.push_back(Saved(*e, 10));

    QImage image = Page(0xFFFFFF);
    DrawOn(a, image, 0xFFFFFF);
    // The recorded calls are of no interest here. The two exports run for their effect on the
    // elements, once in each mode of the markup export switch.
    Exported(a);
    Exported(a, true);
    for (std::size_t i = 0; i < elements.size(); ++i)
        EXPECT_EQ(Saved(*elements[i], 10), before[i]) << "element " << i;
}

TEST(AnnotateBurntIn, ConvertedFilesCarryTheMarkup)
{
    QTemporaryDir dir;
    CZuvezed model;
    model.Line(0, 0, 4064, 4064);
    model.Line(0, 4064, 4064, 0);
    model.NewPage();
    CAnnotate markup;
    markup.SetPageSize(4064, 4064);
    // The square spans 1 to 2 inches at 1016 units per inch and lies across the first diagonal.
    // Its centre is on that line, so red there also shows that the markup covers the drawing.
    Add(markup, Rect(1016, 1016, 2032, 2032));
    Add(markup, std::make_unique<CAnnotateElementNote>(3000, 3000, 800, 800, u"hidden"),
        {0x00FF00, 0x00FF00});

    const auto write = [&](CExport& device, const QString& path) {
        // Turns model units into device units. A device with 72 units per inch would get 4064 x 72
        // / 1016 = 288 for the 4-inch page.
        const double s = device.GetUnitsPerInch() / 1016.0;
        // The lambda returns nothing, as fatal assertions need. A failure leaves the lambda but
        // not the test, which goes on with its own checks.
        ASSERT_EQ(device.Begin(path, 0, 0, 4064 * s, 4064 * s, 1), S_OK);
        EXPORTOPTIONS o;
        o.markup = &markup;
        CExportReplay::ExportPage(model, &device, &o);
        ASSERT_EQ(device.End(), S_OK);
    };

    CSvgExport svg(0);
    const QString svgPath = dir.filePath("burnt.svg");
    write(svg, svgPath);
    const std::string text = qx::test::ReadFileBytes(svgPath);
    EXPECT_NE(text.find("#FF0000"), std::string::npos);
    // Green is used by the note alone, so finding it would mean that a note had been burnt into
    // the file.
    EXPECT_EQ(text.find("#00FF00"), std::string::npos);

    CPDFExport pdf(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const QString pdfPath = dir.filePath("burnt.pdf");
    write(pdf, pdfPath);
    // At 72 dots per inch the 4-inch page becomes 288 pixels. With -singlefile the output name
    // gets no page number, hence burnt.ppm below.
    const auto r = qx::RunProgram("pdftoppm", {"-r", "72", "-singlefile", pdfPath, dir.filePath("burnt")});
    ASSERT_EQ(r.exitCode, 0) << r.standardError.toStdString();
    const QImage page(dir.filePath("burnt.ppm"));
    ASSERT_FALSE(page.isNull());
    page.save(QStringLiteral("/tmp/edit41-burnt.png"));
    // 1.5 inch from the left and from the bottom of a 4-inch page.
    EXPECT_EQ(page.pixel(108, 288 - 108) & 0xFFFFFF, 0xFF0000u);
    // Half an inch from the left and about 1.8 inches from the bottom, this point misses both the
    // square and the two diagonals, so the paper has to show.
    EXPECT_EQ(page.pixel(36, 288 - 130) & 0xFFFFFF, 0xFFFFFFu);
}
