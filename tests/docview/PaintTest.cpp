// Painting the view: the frame and shadow around a small page on the look's surround, the
// background colours, when the cache renders and when it only copies, the markup's placement over
// the drawing, the one-paint found-text mark, the initial zoom and Copy Drawing to Clipboard.
#include "docview/DocFixtures.h"
#include "docview/PaintedView.h"
#include "docview/QuorvexDoc.h"
#include "docview/RecordingFrame.h"
#include "markup/Annotate.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace {

using qx::test::DiagonalPlot;
using qx::test::PaintedView;

constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kRed = 0xFFFF0000u;

class PaintTest : public qx::test::PaintedViewTest {
protected:
    void Show(double zoom, int width, int height) { Present(zoom, width, height); }
};

TEST_F(PaintTest, SmallPageIsFramedAndShadowedOnTheSurround)
{
    theSettings.GUILook = 3;
    Open(DiagonalPlot(4000, 2000));
    Show(0.1, 800, 600);
    const QImage shot = view.Grab();
    ASSERT_EQ(shot.size(), QSize(800, 600));
    // The frame: one pixel around the 400 x 200 page at (200, 200), ending before (602, 402).
    for (const QPoint p : {QPoint(199, 300), QPoint(601, 300), QPoint(400, 199), QPoint(400, 401)})
        EXPECT_EQ(shot.pixel(p), kBlack) << p.x() << "," << p.y();
    // The shadow: three pixels right of and below the frame, starting three pixels in.
    for (const QPoint p : {QPoint(602, 202), QPoint(604, 202), QPoint(603, 403), QPoint(202, 402),
                           QPoint(202, 404), QPoint(604, 404)})
        EXPECT_EQ(shot.pixel(p), kBlack) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(603, 201), QPoint(201, 403), QPoint(605, 300), QPoint(400, 405)})
        EXPECT_NE(shot.pixel(p), kBlack) << p.x() << "," << p.y();
    // The surround runs left to right from one blue to the other; the page is white.
    const auto near = [](QRgb a, int r, int g, int b) {
        return std::abs(qRed(a) - r) <= 2 && std::abs(qGreen(a) - g) <= 2 && std::abs(qBlue(a) - b) <= 2;
    };
    EXPECT_TRUE(near(shot.pixel(0, 10), 101, 145, 205)) << std::hex << shot.pixel(0, 10);
    EXPECT_TRUE(near(shot.pixel(799, 590), 136, 170, 214)) << std::hex << shot.pixel(799, 590);
    EXPECT_EQ(shot.pixel(0, 10), shot.pixel(0, 590));
    EXPECT_EQ(shot.pixel(300, 210), kWhite);
    // The diagonal runs from the page's lower-left to its upper-right corner.
    EXPECT_TRUE(qx::test::Inked(shot, 400, 300));
    EXPECT_FALSE(qx::test::Inked(shot, 400, 250));
}

TEST_F(PaintTest, VectorPagesTakeTheBackgroundColourOthersStayWhite)
{
    theSettings.CustomBackColor = RGB(10, 20, 30);
    struct Case {
        int index;
        QRgb page;
    };
    const Case cases[] = {{0, kWhite}, {1, kBlack}, {2, qRgb(10, 20, 30)}};
    Open(DiagonalPlot(4000, 2000));
    Show(0.1, 800, 600);
    for (const Case& c : cases) {
        theSettings.BackColorIndex = c.index;
        view.RedrawDrawing();
        EXPECT_EQ(view.Grab().pixel(300, 210), c.page) << c.index;
    }
    CQuorvexDoc picture;
    ASSERT_TRUE(picture.OnOpenDocument(dir.Write("p.bmp", qx::test::BmpPicture(40, 20, 0x00FF00))));
    view.SetDocument(&picture);
    theSettings.BackColorIndex = 1;
    EXPECT_EQ(view.GetBackgroundColor(), RGB(255, 255, 255));
}

TEST_F(PaintTest, CacheKindFollowsTheSizeLimit)
{
    theSettings.MaxBitmapSize = 1;
    struct Case {
        int pageWidth;
        BOOL pageCache, windowCache;
    };
    // 512 x 512 pixels of 4 bytes are exactly one megabyte: not below the limit.
    const Case cases[] = {{5120, FALSE, TRUE}, {5110, TRUE, FALSE}};
    for (const Case& c : cases) {
        PaintedView fresh;
        view.SetDocument(nullptr);
        CQuorvexDoc page;
        ASSERT_TRUE(page.OnOpenDocument(dir.Write("c.plt", DiagonalPlot(c.pageWidth, 5120))));
        fresh.SetDocument(&page);
        fresh.setFrameStyle(QFrame::NoFrame);
        fresh.resize(400, 300);
        fresh.show();
        QApplication::processEvents();
        fresh.SetZoom(0.1);
        fresh.UpdateLayout(TRUE);
        EXPECT_EQ(fresh.HasPageCache(), c.pageCache) << c.pageWidth;
        EXPECT_EQ(fresh.HasWindowCache(), c.windowCache) << c.pageWidth;
    }
}

TEST_F(PaintTest, ScrollingRendersOnlyWithTheWindowCache)
{
    Open(DiagonalPlot(5120, 5120));
    struct Case {
        int limit;       // "bss"
        int minimize;    // "MinimizeRedraws"
        int afterScroll; // renderings of the paint after a scroll
    };
    const Case cases[] = {{128, 1, 0}, {1, 1, 1}, {128, 0, 1}};
    for (const Case& c : cases) {
        theSettings.MaxBitmapSize = c.limit;
        theSettings.MinimizeRedraws = c.minimize;
        Show(0.1, 400, 300);
        view.RedrawDrawing();
        view.Grab();
        EXPECT_EQ(view.renders, 1) << c.limit << c.minimize;
        view.renders = 0;
        view.Grab();
        EXPECT_EQ(view.renders, c.minimize ? 0 : 1) << "repaint " << c.limit << c.minimize;
        view.renders = 0;
        view.horizontalScrollBar()->setValue(30);
        view.Grab();
        EXPECT_EQ(view.renders, c.afterScroll) << "scroll " << c.limit << c.minimize;
        view.horizontalScrollBar()->setValue(0);
        view.Settle();
    }
    // Sketch mode renders the page cache once, then copies again.
    theSettings.MaxBitmapSize = 128;
    theSettings.MinimizeRedraws = 1;
    Show(0.1, 400, 300);
    view.OnCommand(ID_SKETCHMODE);
    view.Grab();
    view.Grab();
    EXPECT_EQ(view.renders, 1);
    EXPECT_FALSE(view.IsFilled());
}

TEST_F(PaintTest, MarkupLiesOverItsDrawingWithEitherCache)
{
    // A drawn square of one inch at the page's lower-left corner, and the document's markup
    // rectangle over it.
    Open("IN;SP1;PU0,0;PD1016,0,1016,1016,0,1016,0,0;PU3999,2999;PD3999,2999;SP0;");
    CAnnotateElement* mark = qx::test::AddRedRectangle(*doc.GetAnnotate(), 0, 0, 1016, 1016);
    ASSERT_NE(mark, nullptr);
    mark->SetLineWidth(40);
    struct Case {
        double zoom;
        int limit; // "bss": 128 page cache, 1 window cache
        int scrollX, scrollY;
    };
    const Case cases[] = {{0.25, 128, 20, 450}, {0.25, 1, 20, 450}, {0.05, 128, 0, 0}, {0.05, 1, 0, 0}};
    for (const Case& c : cases) {
        theSettings.MaxBitmapSize = c.limit;
        view.markupSquare = false;
        view.realMarkup = false;
        Show(c.zoom, 400, 300);
        view.horizontalScrollBar()->setValue(c.scrollX);
        view.verticalScrollBar()->setValue(c.scrollY);
        const QImage drawing = view.Grab();
        // Markup events are placed the same way: the container takes a drawing point to the
        // client pixel the view shows it at.
        CAnnotate* markup = doc.GetAnnotate();
        markup->SetZoom(c.zoom);
        markup->SetPageSize(4000, 3000);
        const DPOINT corner = markup->ModelToClient(1016, 1016);
        int cx = 1016, cy = 1016;
        view.DrawingToClient(cx, cy, TRUE);
        EXPECT_NEAR(corner.x, cx, 1) << c.zoom << " " << c.limit;
        EXPECT_NEAR(corner.y, cy, 1) << c.zoom << " " << c.limit;
        std::vector<QPoint> ink;
        for (int y = 0; y < drawing.height(); ++y)
            for (int x = 0; x < drawing.width(); ++x)
                if (qGray(drawing.pixel(x, y)) < 128)
                    ink.emplace_back(x, y);
        // The frame of a centred page is black as well: keep only the square's pixels.
        std::erase_if(ink, [&](const QPoint& p) {
            return c.zoom < 0.1 && (p.x() < 100 || p.y() > 224 || p.x() > 150 || p.y() < 170);
        });
        ASSERT_GT(ink.size(), 20u) << c.zoom << " " << c.limit;
        // Placed from the page corner the view hands over, a square and the document's own
        // markup both cover the drawing they mark.
        for (const bool real : {false, true}) {
            view.markupSquare = !real;
            view.realMarkup = real;
            view.RedrawDrawing();
            const QImage marked = view.Grab();
            int uncovered = 0;
            for (const QPoint& p : ink)
                uncovered += marked.pixel(p) != kRed;
            EXPECT_EQ(uncovered, 0) << c.zoom << " " << c.limit << " " << real;
        }
    }
}

TEST_F(PaintTest, FoundTextShowsInOnePaintOnlyAndNotRotated)
{
    Open(DiagonalPlot(4000, 2000));
    Show(0.1, 800, 600);
    const RECT found{1000, 1500, 2000, 1000}; // left, top, right, bottom in drawing units
    view.ShowFoundText(found);
    // Drawing y 1500 lies 50 pixels below the page's top edge at y = 200.
    EXPECT_EQ(view.Grab().pixel(350, 275), kYellow);
    EXPECT_EQ(view.Grab().pixel(350, 275), kWhite);
    view.RotateLeft();
    view.SetZoom(0.1);
    view.UpdateLayout(TRUE);
    view.ShowFoundText(found);
    const QImage rotated = view.Grab();
    for (int y = 0; y < rotated.height(); y += 3)
        for (int x = 0; x < rotated.width(); x += 3)
            ASSERT_NE(rotated.pixel(x, y), kYellow) << x << "," << y;
}

TEST_F(PaintTest, NewViewStartsAtItsInitialZoomWithTheZoomWindowTool)
{
    Open(DiagonalPlot(2000, 1000));
    for (const int type : {0, 2}) {
        theSettings.InitZoomType = type;
        PaintedView fresh;
        fresh.SetDocument(&doc);
        fresh.setFrameStyle(QFrame::NoFrame);
        fresh.resize(500, 400);
        fresh.OnInitialUpdate();
        frame.calls.clear();
        fresh.show();
        fresh.Settle();
        EXPECT_EQ(fresh.GetToolMode(), TOOLMODE_ZOOMWINDOW) << type;
        if (type == 0) {
            EXPECT_EQ(fresh.GetZoom(), 490.0 / 2000) << type;
        } else {
            ASSERT_EQ(fresh.logicalDpiX(), 96);
            EXPECT_EQ(fresh.GetZoom(), 96.0 / 1016);
            fresh.UpdateLayout(FALSE);
            EXPECT_EQ(frame.With("SetZoomText").value(0), "SetZoomText 100.00%");
        }
    }
}

TEST_F(PaintTest, CopyDrawingPutsTheChosenFormatsOnTheClipboard)
{
    Open(DiagonalPlot(2032, 1016));
    Show(0.1, 400, 300);
    // The markup shown is copied with the drawing: a red rectangle over the left half.
    view.realMarkup = true;
    ASSERT_NE(qx::test::AddRedRectangle(*doc.GetAnnotate(), 0, 0, 1000, 1000), nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const int format : {0, 1, 2}) {
        theSettings.ClipboardFormat = format;
        clipboard->clear();
        view.OnCommand(ID_COPY_DRAWING);
        const QMimeData* data = clipboard->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->hasImage(), format != 1) << format;
        if (data->hasImage()) {
            const QImage picture = qvariant_cast<QImage>(data->imageData());
            EXPECT_EQ(picture.size(), QSize(1023, 512));
            // Drawn like a print: the diagonal ends in the picture's upper-right corner.
            EXPECT_TRUE(qx::test::Inked(picture.convertToFormat(QImage::Format_RGB32), 511, 256));
            EXPECT_FALSE(qx::test::Inked(picture.convertToFormat(QImage::Format_RGB32), 511, 100));
            EXPECT_EQ(picture.pixel(200, 300) & 0xFFFFFF, 0xFF0000u);
            EXPECT_EQ(picture.pixel(800, 300) & 0xFFFFFF, 0xFFFFFFu);
        }
        const QByteArray svg = data->data(QStringLiteral("image/svg+xml"));
        EXPECT_EQ(!svg.isEmpty(), format != 0) << format;
        if (svg.isEmpty())
            continue;
        EXPECT_TRUE(svg.contains("viewBox=\"0 0 2499.00 1250.00\"")) << svg.left(400).constData();
        EXPECT_TRUE(svg.contains("#FF0000")) << "the markup is part of the picture";
        const QString path = dir.Write("clip.svg", svg);
        EXPECT_EQ(QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}), 0);
    }
}

} // namespace
