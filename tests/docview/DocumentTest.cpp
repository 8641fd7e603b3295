// The document: opening and the load progress, pages, Reload File, appending, overlay slots, the
// queries a raster page answers itself, and closing.
#include "docview/QuorvexDoc.h"
#include "docview/DocFixtures.h"
#include "docview/RecordingFrame.h"
#include "model/Zuvezed.h"
#include "platform/Progress.h"
#include "support/OutsideTools.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QFile>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

using qx::test::RecordingFrame;
using qx::test::TempFolder;

// Gives each test its own profile, folder and recording frame. The frame is never passed to a
// document, yet its call list shows the progress that loads report. Documents are locals of the
// tests, so they are destroyed before these members.
class DocumentTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    TempFolder dir;
    RecordingFrame frame;

    // A failed open is recorded without ending the test, and the document is returned all the
    // same, so the pointer is never null.
    std::unique_ptr<CQuorvexDoc> Open(const QString& path)
    {
        auto doc = std::make_unique<CQuorvexDoc>();
        EXPECT_TRUE(doc->OnOpenDocument(path)) << path.toStdString();
        return doc;
    }
};

TEST_F(DocumentTest, OpensEveryKindAtPlotterUnitsAndBalancesTheProgress)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int pages;
        BOOL vector;
    };
    // The scan is at 200 dpi, yet it must report 1016 like the plot: the document's resolution is
    // its unit of measure, not the file's.
    const Case cases[] = {
        {"a.plt", qx::test::HpglPages(1), 1, TRUE},
        {"scan.cal", qx::test::CalsPage(64, 48, 200), 1, FALSE},
        {"pic.bmp", qx::test::BmpPicture(8, 6, 0x00FF00), 1, FALSE},
    };
    for (const Case& c : cases) {
        // The frame outlives each document, so its list is emptied first; otherwise the exact
        // comparison below would also see the calls of the previous file.
        frame.calls.clear();
        const auto doc = Open(dir.Write(c.name, c.bytes));
        EXPECT_EQ(doc->GetResolution(), 1016) << c.name;
        EXPECT_EQ(doc->GetPageCount(), c.pages) << c.name;
        EXPECT_EQ(doc->IsVectorFile(), c.vector) << c.name;
        EXPECT_EQ(frame.calls, QStringList({"BeginProgress 0", "EndProgress"})) << c.name;
    }
}

TEST_F(DocumentTest, FileNoProbeAcceptsIsRefusedWithoutProgress)
{
    // A FIFO would hold the probes' open until a writer comes: it is refused unread.
    const QString fifo = dir.File("pipe.plt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    CQuorvexDoc doc;
    // Four ways to be refused: content that no probe knows, a name with no file, a FIFO, and a
    // folder. One document takes them all, so a refusal must also leave it ready for another try.
    for (const QString& path :
         {dir.Write("junk.bin", QByteArray(300, '\x01')), dir.File("missing.plt"), fifo, dir.Path()}) {
        frame.calls.clear();
        EXPECT_FALSE(doc.OnOpenDocument(path)) << path.toStdString();
        // This has to come before AddOverlay, because an overlay begins its progress even for a
        // file that turns out to be unreadable, as the overlay test below expects.
        EXPECT_TRUE(frame.calls.isEmpty()) << path.toStdString();
        EXPECT_EQ(doc.AddOverlay(path), -1) << path.toStdString();
    }
    // A document that never opened anything has no resolution, not the 1016 of a loaded one.
    EXPECT_EQ(doc.GetResolution(), 0);

    const auto open = Open(dir.Write("a.plt", qx::test::HpglPages(1)));
    int last = -1;
    EXPECT_FALSE(open->AppendFile(fifo, last));
    EXPECT_EQ(open->GetPageCount(), 1);
}

// Escape pressed while the file loads: the open, the append and the overlay all give up.
TEST_F(DocumentTest, EscapeDuringTheLoadFailsIt)
{
    // A FALSE from SetProgress is how a load learns that it must stop. The other progress calls
    // keep the behaviour of the headless base class.
    class EscapePressed : public qx::HeadlessProgress {
    public:
        BOOL SetProgress(int) override { return FALSE; }
    };
    const QString plot = dir.Write("a.plt", qx::test::HpglPages(2));
    // This document has to be open before the sink is installed, or its own load would be given up
    // too.
    const auto doc = Open(dir.Write("b.plt", qx::test::HpglPages(1)));
    EscapePressed escape;
    qx::SetProgressSink(&escape);
    CQuorvexDoc cancelled;
    EXPECT_FALSE(cancelled.OnOpenDocument(plot));
    int last = -1;
    EXPECT_FALSE(doc->AppendFile(plot, last));
    EXPECT_EQ(doc->AddOverlay(plot), -1);
    // The sink is a local object known by its address, so it must be taken out before the test
    // returns. The checks after it show that the open document kept its page and took no overlay.
    qx::SetProgressSink(nullptr);
    EXPECT_EQ(doc->GetPageCount(), 1);
    EXPECT_FALSE(doc->HasOverlays());
    // The counts are compared instead of a fixed list: whatever progress was begun must have been
    // ended, also by a load that gave up.
    EXPECT_EQ(frame.With("BeginProgress").size(), frame.With("EndProgress").size());
}

TEST_F(DocumentTest, MarkupFileIsNamedAfterTheFileNameOnly)
{
    // The extension starts at the last dot of the file name. A dot in a folder name is no such
    // dot, and in ".hidden" the leading dot is, so nothing of the name is left before ".qxm".
    const std::pair<QString, QString> cases[] = {
        {"/d/a.plt", "/d/a.qxm"},     {"/d/my.folder/plot", "/d/my.folder/plot.qxm"},
        {"/d/a.b.plt", "/d/a.b.qxm"}, {"/d/.hidden", "/d/.qxm"},
        {"plot", "plot.qxm"},
    };
    for (const auto& [drawing, markup] : cases)
        EXPECT_EQ(CQuorvexDoc::GetMarkupPath(drawing), markup) << drawing.toStdString();
}

TEST_F(DocumentTest, PagesSwitchAndPastTheEndChangesNothing)
{
    const auto doc = Open(dir.Write("three.plt", qx::test::HpglPages(3)));
    ASSERT_EQ(doc->GetPageCount(), 3);
    int loaded = -1;
    // Pages count from 0, so 3 is the first number past the end. The call reports nothing loaded
    // and leaves page 0 current.
    EXPECT_EQ(doc->SetPage(3, loaded), 3);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(doc->GetCurrentPage(), 0);

    // On success the result is the height of the page now shown, which is compared below with the
    // extents of the same page.
    const int height = doc->SetPage(2, loaded);
    EXPECT_EQ(doc->GetCurrentPage(), 2);
    int pageLoaded = 0, w = 0, h = 0;
    doc->GetPageExtents(2, pageLoaded, w, h);
    EXPECT_EQ(pageLoaded, 1);
    EXPECT_EQ(doc->GetPageSize(), (SIZE{w, h}));
    EXPECT_EQ(height, h);
    int w0 = 0, h0 = 0;
    // Page 0 ends at (1000, 500) and page 2 at (3000, 1500), so mixed-up pages would give equal or
    // reversed widths.
    doc->GetPageExtents(0, pageLoaded, w0, h0);
    EXPECT_GT(w, w0) << "page 2 is the largest of the plot";
}

TEST_F(DocumentTest, ReloadKeepsThePageShownWhileTheFileHasIt)
{
    const QString path = dir.Write("three.plt", qx::test::HpglPages(3));
    const auto doc = Open(path);
    // The overlay is there to show that a reload replaces the drawing but keeps what was laid over
    // it.
    ASSERT_EQ(doc->AddOverlay(dir.Write("over.plt", qx::test::HpglPages(1))), 0);
    int loaded = 0;
    doc->SetPage(2, loaded);
    const SIZE page2 = doc->GetPageSize();
    ASSERT_TRUE(doc->ReloadFile());
    EXPECT_EQ(doc->GetCurrentPage(), 2);
    EXPECT_EQ(doc->GetPageSize(), page2);
    EXPECT_TRUE(doc->HasOverlays());

    // The file now has one page: the document shows its first.
    dir.Write("three.plt", qx::test::HpglPages(1));
    // The new file took the same path, so the reload finds it. Page 2 no longer exists there, and
    // the document falls back to page 0.
    ASSERT_TRUE(doc->ReloadFile());
    EXPECT_EQ(doc->GetPageCount(), 1);
    EXPECT_EQ(doc->GetCurrentPage(), 0);
}

TEST_F(DocumentTest, AppendAddsEveryPageOfAFileOfTheSameKind)
{
    struct Case {
        const char* name;
        QByteArray first;
        QByteArray appended;
        BOOL result;
        int pages;
    };
    // The first two rows mix kinds and must be refused with the page count unchanged. The last
    // adds all three pages to one, not just the first.
    const Case cases[] = {
        {"CALS onto HPGL", qx::test::HpglPages(1), qx::test::CalsPage(32, 16, 200), FALSE, 1},
        {"HPGL onto BMP", qx::test::BmpPicture(4, 4, 0xFF0000), qx::test::HpglPages(1), FALSE, 1},
        {"BMP onto BMP", qx::test::BmpPicture(4, 4, 0xFF0000), qx::test::BmpPicture(6, 2, 0x0000FF), TRUE, 2},
        {"3-page plot onto a 1-page one", qx::test::HpglPages(1), qx::test::HpglPages(3), TRUE, 4},
    };
    for (const Case& c : cases) {
        // Both names lack an extension, so the kind of each file can be told only from its bytes.
        const auto doc = Open(dir.Write(QStringLiteral("first"), c.first));
        const SIZE before = doc->GetPageSize();
        frame.calls.clear();
        // The value -7 is no page number, so finding it afterwards proves that a refused append
        // did not write to it.
        int last = -7;
        EXPECT_EQ(doc->AppendFile(dir.Write(QStringLiteral("second"), c.appended), last), c.result) << c.name;
        EXPECT_EQ(doc->GetPageCount(), c.pages) << c.name;
        EXPECT_EQ(doc->GetCurrentPage(), 0) << c.name;
        EXPECT_EQ(doc->GetPageSize(), before) << c.name;
        if (c.result) {
            // The result is the number of the last page, counted from 0: one page and three more
            // make four, so it is 3.
            EXPECT_EQ(last, c.pages - 1) << c.name;
            EXPECT_EQ(frame.calls, QStringList({"BeginProgress 0", "EndProgress"})) << c.name;
            int loaded = 0;
            // Counting a page is not enough: the appended one must also load, which a height above
            // 0 shows.
            EXPECT_GT(doc->SetPage(last, loaded), 0) << c.name;
        } else {
            EXPECT_EQ(last, -7) << c.name;
            EXPECT_TRUE(frame.calls.isEmpty()) << c.name;
        }
    }
}

TEST_F(DocumentTest, AppendingAMultiPageTiffAddsEachOfItsPages)
{
    if (!qx::test::HaveTools({"convert", "tiffcp"}))
        GTEST_SKIP() << "ImageMagick and libtiff-tools are needed";
    // Four pictures of different sizes: one opens the document, three make the appended file.
    const int sizes[][2] = {{40, 30}, {50, 20}, {64, 16}, {24, 72}};
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const QString name = dir.File(QStringLiteral("p%1.tif").arg(i));
        // Every picture is one bit deep at 100 dpi but differs in size, so the size alone tells
        // which picture a page shows.
        qx::test::RunTool(QStringLiteral("convert"),
                          {"-size", QStringLiteral("%1x%2").arg(sizes[i][0]).arg(sizes[i][1]), "xc:white",
                           "-density", "100", "-units", "PixelsPerInch", "-depth", "1", "-compress", "none",
                           name});
        parts << name;
    }
    const QString three = dir.File("three.tif");
    // The first part is left out: p1 to p3 become pages 0 to 2 of the joined file, and pages 1 to
    // 3 once appended to p0.
    qx::test::RunTool(QStringLiteral("tiffcp"), QStringList(parts.mid(1)) << three);

    const auto doc = Open(parts[0]);
    int last = 0;
    ASSERT_TRUE(doc->AppendFile(three, last));
    EXPECT_EQ(doc->GetPageCount(), 4);
    EXPECT_EQ(last, 3);
    // Each page shows its own picture, read from its own file when first shown: its size in
    // plotter units at 100 dpi, with the file's tags as its properties.
    for (int page = 0; page < 4; ++page) {
        int loaded = 0;
        ASSERT_GT(doc->SetPage(page, loaded), 0) << page;
        // The first page of each file, here 0 and 1, needs no reading at this point; pages 2 and 3
        // are read by this very call.
        EXPECT_EQ(loaded, page >= 2 ? 1 : 0) << page;
        // The division drops the fraction before 1 is added: 40 pixels give 40640 / 100 = 406, so
        // 407 units, and 30 pixels give 304 + 1 = 305.
        EXPECT_EQ(doc->GetPageSize(),
                  (SIZE{sizes[page][0] * 1016 / 100 + 1, sizes[page][1] * 1016 / 100 + 1}))
            << page;
        EXPECT_GT(doc->GetPagePropertyCount(page), 0) << page;
    }
    // The document's own file still gives its own pages.
    const auto own = Open(three);
    // Now the order is reversed: the three-page file comes first and p0 last. Page 2 must
    // therefore show p3, the fourth size, and page 3 must show p0, the first.
    ASSERT_TRUE(own->AppendFile(parts[0], last));
    EXPECT_EQ(own->GetPageCount(), 4);
    int loaded = 0;
    ASSERT_GT(own->SetPage(2, loaded), 0);
    EXPECT_EQ(own->GetPageSize(), (SIZE{sizes[3][0] * 1016 / 100 + 1, sizes[3][1] * 1016 / 100 + 1}));
    ASSERT_GT(own->SetPage(3, loaded), 0);
    EXPECT_EQ(own->GetPageSize(), (SIZE{sizes[0][0] * 1016 / 100 + 1, sizes[0][1] * 1016 / 100 + 1}));
}

TEST_F(DocumentTest, OverlaysTakeTheLowestFreeSlot)
{
    const auto doc = Open(dir.Write("base.plt", qx::test::HpglPages(1)));
    const QString overlay = dir.Write("over.plt", qx::test::HpglPages(1));
    // There are ten slots, 0 to 9, filled from the bottom; the eleventh overlay is refused with
    // -1.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(doc->AddOverlay(overlay), i);
    EXPECT_FALSE(doc->CanAddOverlay());
    EXPECT_EQ(doc->AddOverlay(overlay), -1);
    // A slot freed in the middle is used again and the others keep their numbers, so a number held
    // by a caller stays valid.
    doc->CloseOverlay(3);
    EXPECT_TRUE(doc->CanAddOverlay());
    EXPECT_EQ(doc->AddOverlay(overlay), 3);

    QString path = "x";
    // The odd starting values make it visible that the call writes its results: a new overlay must
    // come back with scale 1, not 9.
    double x = 9, y = 9, scale = 9, reserved = 9;
    int color = 9;
    EXPECT_EQ(doc->GetOverlay(3, path, x, y, scale, reserved, color), 0);
    EXPECT_EQ(path, overlay);
    EXPECT_EQ(scale, 1.0);
    EXPECT_EQ(doc->SetOverlay(3, 1.5, 2.5, 0.5, 0, 0xFF), S_OK);
    EXPECT_EQ(doc->GetOverlay(3, path, x, y, scale, reserved, color), 0);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(color, 0xFF);

    for (int i = 0; i < 10; ++i)
        doc->CloseOverlay(i);
    EXPECT_FALSE(doc->HasOverlays());
    // GetOverlay answers 1 for an empty slot and 0 for a used one, while SetOverlay answers with
    // an HRESULT. The empty slot also clears the path and scale left from slot 3.
    EXPECT_EQ(doc->GetOverlay(5, path, x, y, scale, reserved, color), 1);
    EXPECT_TRUE(path.isEmpty());
    EXPECT_EQ(scale, 0.0);
    EXPECT_EQ(doc->SetOverlay(5, 0, 0, 1, 0, -1), E_FAIL);
    int a = 0, b = 0, c = 0, d = 0;
    // Slot 5 is in range but empty, and -1 and 10 lie just outside it on either side; all three
    // fail alike.
    EXPECT_EQ(doc->GetOverlayExtents(5, a, b, c, d), E_FAIL);
    EXPECT_EQ(doc->GetOverlayExtents(-1, a, b, c, d), E_FAIL);
    EXPECT_EQ(doc->GetOverlayExtents(10, a, b, c, d), E_FAIL);

    // An unloadable file leaves its slot free and the load progress ended.
    frame.calls.clear();
    EXPECT_EQ(doc->AddOverlay(dir.Write("junk.bin", QByteArray(64, '\x02'))), -1);
    EXPECT_EQ(frame.calls, QStringList({"BeginProgress 0", "EndProgress"}));
    EXPECT_FALSE(doc->HasOverlays());
    // Slot 0 is given out here only if the failed load before it did not keep it.
    EXPECT_EQ(doc->AddOverlay(overlay), 0);
}

TEST_F(DocumentTest, RasterPageAnswersQueriesWithItsImage)
{
    const auto doc = Open(dir.Write("scan.cal", qx::test::CalsPage(1728, 2200, 200)));
    int kind = -1;
    // The image counts as a single record, numbered one above the page: 1 on page 0. That is the
    // number DescribeRecord takes below, while its neighbours 0 and 2 are refused.
    EXPECT_EQ(doc->HitTest(-1, kind, 10, 10, 0), doc->GetCurrentPage() + 1);
    QString text;
    int pen = -1;
    ASSERT_TRUE(doc->DescribeRecord(1, text, 1, pen, 0, nullptr));
    EXPECT_EQ(text, QStringLiteral("CALS Type 1 Image\n\nColumns  : 1728\nRows     : 2200\n"
                                   "BitCount : 1\nDPI      : 200"));
    EXPECT_FALSE(doc->DescribeRecord(0, text, 1, pen, 0, nullptr));
    EXPECT_FALSE(doc->DescribeRecord(2, text, 1, pen, 0, nullptr));
    int l = 0, b = 0, r = 0, t = 0;
    // An image holds no text and no pens, so the search fails and the pen count is 0 instead of
    // being an error.
    EXPECT_EQ(doc->FindText(0, QStringLiteral("A"), 0, 0, l, b, r, t), E_FAIL);
    EXPECT_EQ(doc->GetPenCount(), 0);
    // This is the scan's own 200 dpi, kept apart from the 1016 that GetResolution gives for the
    // same kind of file.
    EXPECT_EQ(doc->GetRasterResolution(), 200);
}

TEST_F(DocumentTest, VectorPageForwardsQueriesAndCropToTheDisplayList)
{
    const auto doc = Open(dir.Write("a.plt", qx::test::HpglPages(1)));
    int kind = -1;
    // The point (500, 250) is the middle of the line from (0, 0) to (1000, 500). A miss gives 0,
    // as at (5000, 5000), so a record number has to be above 0.
    const int line = doc->HitTest(0, kind, 500, 250, 0);
    ASSERT_GT(line, 0);
    EXPECT_EQ(kind, 0x01 << 24);
    EXPECT_EQ(doc->HitTest(0, kind, 5000, 5000, 0), 0);
    QString text;
    int pen = -1;
    ASSERT_TRUE(doc->DescribeRecord(line, text, 1, pen, 0, nullptr));
    // The description is in millimetres, at 40 units each: 1000 units give 25.0000 and 500 give
    // 12.5000. The geometry read below stays in plotter units.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Line\nX1: 0.0000\nY1: 0.0000\nX2: 25.0000\nY2: 12.5000")))
        << text.toStdString();
    EXPECT_EQ(pen, 1);
    std::vector<POINT> points;
    int lineType = 0, width = 0, color = 0;
    ASSERT_TRUE(doc->GetRecordGeometry(line, kind, points, pen, lineType, width, color));
    EXPECT_EQ(points, (std::vector<POINT>{{0, 0}, {1000, 500}}));
    int x = 0, y = 0;
    // The point (7, 3) lies close to the line all along there, but the result must be its exact
    // end (0, 0), not the nearest point on it.
    ASSERT_GE(doc->Snap(7, 3, 2, 0, 10, x, y, kind), 0);
    EXPECT_EQ((POINT{x, y}), (POINT{0, 0}));
    EXPECT_EQ(kind, 2);

    // The crop is given with top 500 and bottom 0, and the page rectangle comes back in rising
    // order, from 0 to 500.
    ASSERT_EQ(doc->CropPage(RECT{0, 500, 500, 0}), S_OK);
    EXPECT_TRUE(doc->IsPageCropped());
    EXPECT_EQ(doc->GetPageRect(), (RECT{0, 0, 500, 500}));
    // The records handed out before the crop are gone with it.
    EXPECT_FALSE(doc->DescribeRecord(line, text, 1, pen, 0, nullptr));
    ASSERT_EQ(doc->UncropPage(), S_OK);
    EXPECT_FALSE(doc->IsPageCropped());
    EXPECT_EQ(doc->GetPageRect(), (RECT{0, 0, 1000, 500}));
    // With no crop left to undo, a second call fails instead of passing silently.
    EXPECT_EQ(doc->UncropPage(), E_FAIL);

    // Text of the plot is found on its page only.
    const auto labelled = Open(dir.Write("t.plt", "IN;SP1;PU0,0;PD2000,1000;PU400,300;LBHELLO\x03;SP0;"));
    int l = 0, b = 0, r = 0, t = 0;
    // The search ignores case, since the label is HELLO. Its box starts at the pen position (400,
    // 300), give or take 2 units, and grows right and up.
    ASSERT_EQ(labelled->FindText(0, QStringLiteral("hello"), 0, 0, l, b, r, t), S_OK);
    EXPECT_NEAR(l, 400, 2);
    EXPECT_NEAR(b, 300, 2);
    EXPECT_GT(r, l);
    EXPECT_GT(t, b);
    // The plot has one page, so page 1 is out of range and fails even though the text exists on
    // page 0.
    EXPECT_EQ(labelled->FindText(1, QStringLiteral("hello"), 0, 0, l, b, r, t), E_FAIL);
    EXPECT_NE(labelled->FindText(0, QStringLiteral("absent"), 0, 0, l, b, r, t), S_OK);
}

TEST_F(DocumentTest, CloseDeletesTheTemporaryCopyAndEmptiesThePagesPane)
{
    const QString copy = dir.Write("qx2abc.plt", qx::test::HpglPages(1));
    const auto doc = Open(copy);
    // The document has to be told that its file is a temporary copy; this is the path that closing
    // then deletes.
    doc->SetTempFilePath(copy);
    frame.pagesDocument = doc.get();
    // Closing does not destroy the document: the pointer still owns it, and the test's end frees
    // it.
    EXPECT_TRUE(doc->OnCloseDocument());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(frame.pagesDocument, nullptr);

    // Another document's pane stays.
    const auto other = Open(dir.Write("b.plt", qx::test::HpglPages(1)));
    frame.pagesDocument = other.get();
    // This document never opened a file. Closing it must still succeed, and must leave the pane
    // alone because the pane shows another document.
    CQuorvexDoc closing;
    EXPECT_TRUE(closing.OnCloseDocument());
    EXPECT_EQ(frame.pagesDocument, other.get());
}

} // namespace
