// Drawing the document: the comparison mix, overlay placement and colours, and the memory-picture
// route for printers.
#include "app/Settings.h"
#include "docview/DocFixtures.h"
#include "docview/PrinterDevice.h"
#include "docview/QuorvexDoc.h"
#include "model/Zuvezed.h"
#include "readers/FileLoad.h"
#include "platform/DeviceContext.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace {

using qx::test::TempFolder;

// A line along each of the page's four edges, so that the page's corners are drawn.
QByteArray FramedPlot(int width, int height, int pen)
{
    // The pen goes down at the origin, passes (w, 0), (w, h) and (0, h) and returns to the origin,
    // so a plot asked for as 2000 by 1000 draws exactly up to those coordinates. Selecting pen 0
    // at the end puts the pen away.
    const QByteArray w = QByteArray::number(width), h = QByteArray::number(height);
    return "IN;SP" + QByteArray::number(pen) + ";PU0,0;PD" + w + ",0," + w + "," + h + ",0," + h +
           ",0,0;PU;SP0;";
}

QImage White(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A QImage created by size holds uninitialised pixels, so it has to be filled before its
    // colours can be counted.
    image.fill(0xFFFFFFFFu);
    return image;
}

// The set of colours an image contains, without the alpha byte: an RGB32 white of 0xFFFFFFFF is
// counted as 0xFFFFFF, so results can be compared with plain six-digit literals.
std::set<QRgb> Colours(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFFu);
    return colours;
}

// The lowest of the left-most pixels of a colour; (-1, -1) when there is none.
QPoint LowerLeft(const QImage& image, QRgb colour)
{
    // Columns run from the left and each is searched from the bottom up, because image rows count
    // downwards. The first hit is therefore the lowest pixel of the left-most column that has the
    // colour.
    for (int x = 0; x < image.width(); ++x)
        for (int y = image.height() - 1; y >= 0; --y)
            if ((image.pixel(x, y) & 0xFFFFFFu) == colour)
                return {x, y};
    return {-1, -1};
}

class DrawTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    TempFolder dir;

    DrawTest()
    {
        // The settings object is global and outlives a test, so the drawing options are put into a
        // known state before the test body opens a document. The destructor clears again the three
        // that tests here switch on.
        theSettings.UsePenTable = 0;
        theSettings.ForceMergeMode = 0;
        theSettings.PrintRip = 0;
        theSettings.RipMemoryLimit = 0;
        theSettings.AdjustColor = 0;
    }
    ~DrawTest() override
    {
        theSettings.ForceMergeMode = 0;
        theSettings.PrintRip = 0;
        theSettings.RipMemoryLimit = 0;
    }

    // Writes the bytes to a file in the test's folder and opens it. A failed open is recorded with
    // EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value; the
    // caller still gets the document.
    std::unique_ptr<CQuorvexDoc> Open(const QByteArray& bytes, const QString& name = "doc.plt")
    {
        auto doc = std::make_unique<CQuorvexDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(dir.Write(name, bytes)));
        return doc;
    }

    // Draws the document at `zoom` with the page's top-left corner at (offset, offset).
    QImage Render(CQuorvexDoc& doc, double zoom, int offset, int width, int height, int monochrome = 0)
    {
        // Each call starts from a new white image, so the colours found afterwards come from this
        // one drawing.
        QImage image = White(width, height);
        qx::CDeviceContext dc(image);
        doc.Draw(dc, zoom, offset, offset, 0, nullptr, 1, 1, 0, 0, monochrome, 0, 0xFFFFFF, nullptr, nullptr,
                 0);
        return image;
    }
};

TEST_F(DrawTest, DrawingComparedWithItselfLeavesOnlyBlackAndWhite)
{
    const auto doc = Open(FramedPlot(2000, 1000, 1));
    auto same = std::make_unique<CZuvezed>();
    qx::model::LoadDrawingFile(doc->GetPathName(), 0, same.get(), 0);
    ASSERT_EQ(doc->AddOverlay(dir.Write("over.plt", FramedPlot(500, 500, 3))), 0);
    // The document takes over the comparison model, so `same` is empty from here on and a later
    // comparison needs a model of its own. Both offsets are 0, which puts the two drawings exactly
    // on each other.
    doc->SetCompareModelForTest(std::move(same), 0x0000FF, 0xFF0000, 0, 0);

    // At zoom 0.1 the 2000 by 1000 frame takes 200 by 100 pixels, which from (5, 5) fits into 220
    // by 120 with white around it. No third colour is allowed, so whatever the overlay's pen 3
    // draws has to come out black or white as well.
    const QImage image = Render(*doc, 0.1, 5, 220, 120);
    EXPECT_EQ(Colours(image), (std::set<QRgb>{0x000000, 0xFFFFFF}));

    // Offset by a few units the two drawings part: their own colours show beside the black.
    doc->SetCompareModelForTest(std::make_unique<CZuvezed>(), 0x0000FF, 0xFF0000, 0, 0);
    // The shift of 100 units is 10 pixels at zoom 0.1, so the shifted edges cannot fall back onto
    // the document's through rounding.
    auto moved = std::make_unique<CZuvezed>();
    qx::model::LoadDrawingFile(doc->GetPathName(), 0, moved.get(), 0);
    doc->SetCompareModelForTest(std::move(moved), 0x0000FF, 0xFF0000, 100, 0);
    const std::set<QRgb> parted = Colours(Render(*doc, 0.1, 5, 220, 120));
    EXPECT_TRUE(parted.count(0xFF0000) && parted.count(0x0000FF)) << "red document, blue comparison";
}

TEST_F(DrawTest, OverlayAtTheOriginSitsOnThePagesLowerLeftCorner)
{
    // Two page heights show that the overlay is placed from the bottom of the page: an origin
    // measured from the top would give the same row for both.
    for (const int pageHeight : {1000, 3000}) {
        const auto doc = Open(FramedPlot(2000, pageHeight, 1));
        const int slot = doc->AddOverlay(dir.Write("over.plt", FramedPlot(400, 400, 1)));
        ASSERT_EQ(slot, 0);
        // At (0, 0) the overlay's left and bottom edges lie on the page's own frame. Green is what
        // lets LowerLeft tell them apart.
        ASSERT_EQ(doc->SetOverlay(slot, 0, 0, 1.0, 0, 0x00FF00), S_OK);
        const double zoom = 0.1;
        const QImage image = Render(*doc, zoom, 10, 230, 330);
        const QPoint corner = LowerLeft(image, 0x00FF00);
        // Image rows count downwards, so the page's lower edge is the offset plus the scaled page
        // height: about 10 + 100 = 110 for the low page and 10 + 300 = 310 for the high one, both
        // inside the 330 rows. The tolerance of one pixel below absorbs the truncation here.
        const QPoint page(10, 10 + static_cast<int>(doc->GetPageSize().cy * zoom));
        EXPECT_LE(std::abs(corner.x() - page.x()), 1) << pageHeight;
        EXPECT_LE(std::abs(corner.y() - page.y()), 1) << pageHeight;

        // One inch right and up moves it by 1016 units each way.
        ASSERT_EQ(doc->SetOverlay(slot, 1.0, 1.0, 1.0, 0, 0x00FF00), S_OK);
        // 1016 units at zoom 0.1 are 101.6 pixels, rounded to 102. Moving up lowers the row
        // number, hence the minus for y.
        const QPoint moved = LowerLeft(Render(*doc, zoom, 10, 230, 330), 0x00FF00);
        EXPECT_LE(std::abs(moved.x() - (page.x() + 102)), 1) << pageHeight;
        EXPECT_LE(std::abs(moved.y() - (page.y() - 102)), 1) << pageHeight;
    }
}

TEST_F(DrawTest, OverlayColourReplacesItsOwnUnlessMinusOneOrMonochrome)
{
    const auto doc = Open(FramedPlot(2000, 1000, 1));
    // Pen 2 draws red.
    ASSERT_EQ(doc->AddOverlay(dir.Write("over.plt", FramedPlot(400, 400, 2))), 0);
    struct Case {
        int colour;
        int monochrome;
        QRgb expected;
        QRgb absent;
    };
    // A colour of -1 keeps the red of the overlay's pen, any other value here replaces it, and
    // monochrome wins over the given green. In the monochrome case the document's own frame is
    // black too, so the case rests on green and red both being gone.
    const Case cases[] = {
        {-1, 0, 0xFF0000, 0x00FF00},
        {0x00FF00, 0, 0x00FF00, 0xFF0000},
        {0x00FF00, 1, 0x000000, 0x00FF00},
    };
    for (const Case& c : cases) {
        // Half an inch is 508 units, so the 400-unit overlay spans 508 to 908 and stays clear of
        // the page's frame at 0 and 1000.
        ASSERT_EQ(doc->SetOverlay(0, 0.5, 0.5, 1.0, 0, c.colour), S_OK);
        const std::set<QRgb> colours = Colours(Render(*doc, 0.1, 5, 220, 120, c.monochrome));
        EXPECT_TRUE(colours.count(c.expected)) << std::hex << c.colour;
        EXPECT_FALSE(colours.count(c.absent)) << std::hex << c.colour;
        if (c.monochrome)
            EXPECT_FALSE(colours.count(0xFF0000));
    }
}

// A printer that keeps what it is sent.
class FakePrinter : public qx::docview::CPrinterDevice {
public:
    // One picture as the printer received it. Its facts are copied out during the call, so nothing
    // here refers to the bitmap afterwards.
    struct Sent {
        QRect target;
        int width, height, bitCount;
        DWORD palette0, palette1;
    };
    int StretchDIBits(int x, int y, int width, int height, const qx::PackedDib& dib) override
    {
        // The palette is read only if it has at least two entries; a picture without one records
        // 0xFF for both, which is neither the black nor the white that the 1-bit case expects.
        sent.push_back({QRect(x, y, width, height), static_cast<int>(dib.Width()), dib.RowCount(),
                        dib.BitCount(), dib.PaletteEntries() > 1 ? dib.PaletteEntry(0) : 0xFFu,
                        dib.PaletteEntries() > 1 ? dib.PaletteEntry(1) : 0xFFu});
        if (dib.BitCount() == 1)
            blackBits = CountBlack(dib);
        // In GDI a StretchDIBits result of 0 means failure, so the fake answers with a non-zero
        // value.
        return 1;
    }
    // Goes through QImage so that the palette is applied: it counts pixels that look black, not
    // bits of a certain value.
    static int CountBlack(const qx::PackedDib& dib)
    {
        const QImage image = dib.ToQImage();
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                black += (image.pixel(x, y) & 0xFFFFFFu) == 0;
        return black;
    }
    std::vector<Sent> sent;
    int blackBits = 0;
};

// Answers questions at once and keeps their texts, so a test never waits for a user. It is
// installed for as long as it lives, and its destructor leaves no prompt installed, so two must
// not overlap.
class RecordingPrompt : public qx::Prompt {
public:
    RecordingPrompt() { qx::SetPrompt(this); }
    ~RecordingPrompt() override { qx::SetPrompt(nullptr); }
    qx::PromptAnswer Ask(const QString& text, const QString&, qx::PromptButtons, qx::PromptIcon,
                         qx::PromptAnswer) override
    {
        asked << text;
        return answer;
    }
    QStringList asked;
    qx::PromptAnswer answer = qx::PromptAnswer::Yes;
};

TEST_F(DrawTest, PrinterPictureIsReducedToTheMemoryLimitAndStretchedOverThePage)
{
    theSettings.ForceMergeMode = 1;
    theSettings.PrintRip = 1;
    const auto doc = Open(FramedPlot(2000, 1000, 1));
    QImage sheet = White(16, 16);
    qx::CDeviceContext dc(sheet);
    RecordingPrompt prompt;
    const std::int64_t plenty = std::int64_t(8) << 30;
    const auto yes = qx::PromptAnswer::Yes, no = qx::PromptAnswer::No;

    struct Case {
        const char* name;
        int width, height, bitsPixel, numColors, limit;
        std::int64_t memory;
        qx::PromptAnswer answer;
        int batch;
        int questions;
        int pictureWidth, pictureHeight, bitCount; // 0: nothing is sent
    };
    // Both sides shrink by the square root of limit over full size. 8192 x 5462 at 3 bytes a pixel
    // is about 128 MiB; a limit of 32 halves each side to 4096 x 2731, and a limit of 1 gives a
    // factor of about 0.0884, so 724 x 483. The small pictures need no question even with one byte
    // of memory reported. Answering No takes two questions and sends nothing, while a batch asks
    // nothing.
    const Case cases[] = {
        {"under 64 MiB", 1000, 800, 24, -1, 0, 1, yes, 0, 0, 1000, 800, 24},
        {"limit 32 MiB", 8192, 5462, 24, -1, 32, plenty, yes, 0, 0, 4096, 2731, 24},
        {"1-bit printer", 600, 400, 1, 2, 0, 1, yes, 0, 0, 600, 400, 1},
        {"short of memory, No", 8192, 5462, 24, -1, 0, 1, no, 0, 2, 0, 0, 0},
        {"short of memory in a batch", 8192, 5462, 24, -1, 1, 1, no, 1, 0, 724, 483, 24},
    };
    for (const Case& c : cases) {
        theSettings.RipMemoryLimit = c.limit;
        theSettings.SetBatchActive(c.batch);
        FakePrinter printer;
        printer.m_nHorzRes = c.width;
        printer.m_nVertRes = c.height;
        printer.m_nBitsPixel = c.bitsPixel;
        printer.m_nNumColors = c.numColors;
        printer.m_nAvailableMemory = c.memory;
        prompt.asked.clear();
        prompt.answer = c.answer;
        // The 2000-unit frame covers 2000/2200 of the printer's width, so it lies inside the
        // picture in each case; at a width of 600 it is about 545 pixels wide.
        const double zoom = c.width / 2200.0;
        doc->Draw(dc, zoom, 0, 0, 0, nullptr, 0, 1, 0, 0, 0, 0, 0xFFFFFF, nullptr, nullptr, 0, &printer);
        // Switched off straight after drawing, before the ASSERT below can leave the test, because
        // the fixture's destructor does not reset the batch flag.
        theSettings.SetBatchActive(0);
        EXPECT_EQ(prompt.asked.size(), c.questions) << c.name;
        if (c.questions == 2) {
            EXPECT_TRUE(prompt.asked[0].startsWith("The Transparent Raster Images feature is enabled"));
            EXPECT_TRUE(prompt.asked[1].startsWith("Disable the Transparent Raster Images feature"));
        }
        ASSERT_EQ(printer.sent.size(), c.bitCount ? 1u : 0u) << c.name;
        if (!c.bitCount)
            continue;
        const FakePrinter::Sent& s = printer.sent[0];
        // The target stays the whole page in printer pixels even when the picture was reduced: 724
        // x 483 is stretched to 8192 x 5462.
        EXPECT_EQ(s.target, QRect(0, 0, c.width, c.height)) << c.name;
        EXPECT_EQ(s.width, c.pictureWidth) << c.name;
        EXPECT_EQ(s.height, c.pictureHeight) << c.name;
        EXPECT_EQ(s.bitCount, c.bitCount) << c.name;
        if (c.bitCount == 1) {
            EXPECT_EQ(s.palette0 & 0xFFFFFFu, 0x000000u) << c.name;
            EXPECT_EQ(s.palette1 & 0xFFFFFFu, 0xFFFFFFu) << c.name;
            EXPECT_GT(printer.blackBits, 0) << "the frame is drawn";
        }
    }
}

// The fixture leaves ForceMergeMode and PrintRip at 0. Although a printer is passed, no picture
// may reach it and the frame must appear on the device context itself.
TEST_F(DrawTest, PrinterTakesTheDirectRouteWithoutRasterOperations)
{
    const auto doc = Open(FramedPlot(2000, 1000, 1));
    QImage sheet = White(220, 120);
    qx::CDeviceContext dc(sheet);
    FakePrinter printer;
    printer.m_nHorzRes = 220;
    printer.m_nVertRes = 120;
    doc->Draw(dc, 0.1, 5, 5, 0, nullptr, 0, 1, 0, 0, 0, 0, 0xFFFFFF, nullptr, nullptr, 0, &printer);
    EXPECT_TRUE(printer.sent.empty());
    EXPECT_TRUE(Colours(sheet).count(0x000000));
}

} // namespace
