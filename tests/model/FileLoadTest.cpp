// Detection, the load dispatch, pages on demand and the queries of a loaded model.
#include "app/Settings.h"
#include "model/BmpFixture.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "readers/ReaderEntryPoints.h"
#include "model/ThumbnailSettings.h"
#include "model/Zuvezed.h"
#include "platform/ProfileStore.h"
#include "support/DisplayListDump.h"
#include "support/ReaderOverride.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>

using namespace qx::model;
using qx::test::BmpLayout;
using qx::test::MakeBmp;
using qx::test::ReaderOverride;
using qx::test::TempFolder;

namespace {

// Carries the model from open to read: the read entry gets just the context, so it casts back to
// this type to find where to record.
struct FakeContext : CReaderContext {
    CZuvezed* model = nullptr;
};

// A multi-page raster reader: page p is a bitmap of (p + 1) * 100 x 50 units; counts its reads.
// Pages from failFrom on are refused as cut short.
READERENTRIES FakePagedReader(int& reads, const QString& acceptedPath, int pageCount = 10,
                              int failFrom = 1 << 30)
{
    READERENTRIES r;
    // Goes by the exact path and ignores the strict flag, so the file's bytes need not be a real
    // picture and other files are refused.
    r.probe = [acceptedPath](const QString& path, int) { return path == acceptedPath ? S_OK : E_FAIL; };
    r.open = [](ReaderContextPtr& c, CZuvezed* model) {
        auto ctx = std::make_unique<FakeContext>();
        ctx->model = model;
        c = std::move(ctx);
        return S_OK;
    };
    // The counter is captured by reference and must outlive the entries; the failure limit is
    // copied.
    r.read = [&reads, failFrom](CReaderContext* c, const QString&, int page) {
        ++reads;
        CZuvezed* m = static_cast<FakeContext*>(c)->model;
        // A refused page notes its cause in the context but is still ended normally. The load
        // therefore reports S_OK, and the failure has to be looked up in the model or the prompt.
        if (page >= failFrom) {
            c->Fail(ReadFailure::Truncated, QStringLiteral("page %1 cut").arg(page + 1));
            return m->EndPage(page);
        }
        m->Bitmap(0, 0, (page + 1) * 100, 50, qx::PackedDib::Create(2, 1, 1), static_cast<int>(SRCCOPY), 0);
        // The first page closes the document, as a reader does after a whole file; a page read
        // later must end just itself.
        return page == 0 ? m->EndDocument() : m->EndPage(page);
    };
    // The two resolutions differ on purpose, so a test can tell which one the model reports.
    r.info = [pageCount](CReaderContext*, const QString&, int& pages, int& x, int& y) {
        pages = pageCount;
        x = 150;
        y = 200;
        return S_OK;
    };
    r.close = [](ReaderContextPtr& c) {
        c.reset();
        return S_OK;
    };
    return r;
}

// The default of 11811 pixels per metre is 300 dpi: 11811 * 0.0254 = 299.9994.
QString WriteBmp(const TempFolder& dir, const QString& name, int ppm = 11811)
{
    BmpLayout s;
    s.width = 4;
    s.height = 2;
    s.xPelsPerMeter = s.yPelsPerMeter = ppm;
    // The height is positive, so the rows are stored bottom-up and the first row listed here is
    // the bottom one. Four pixels take 12 bytes, which needs no padding.
    s.pixels =
        qx::test::Rows24(4, {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}, {0, 0x808080, 0x123456, 0xABCDEF}});
    return dir.Write(name, MakeBmp(s));
}

} // namespace

// Pins the numbers as well as the names, since callers pass types as plain integers. Note that
// type 11, a metafile, counts as raster.
TEST(FileTypes, TableHoldsTheFormatNamesAndKinds)
{
    struct Case {
        int type;
        const char* name;
        bool vector;
    };
    for (const Case c :
         {Case{1, "HPGL/2", true}, Case{4, "PGN Raster", false}, Case{6, "Windows BMP", false},
          Case{8, "Adobe Postscript", false}, Case{11, "Windows Enhanced Metafile", false},
          Case{15, "AutoDesk DXF", true}, Case{16, "EDMICS Group 4", false}, Case{20, "CGM", true}}) {
        EXPECT_EQ(GetFileTypeFormatName(c.type), QString::fromLatin1(c.name)) << c.type;
        EXPECT_EQ(IsVectorFileType(c.type), c.vector) << c.type;
        // Exactly one of the two kinds must hold for a known type.
        EXPECT_NE(IsRasterFileType(c.type), c.vector) << c.type;
    }
    // 0 and 21 lie just outside the named types: both give an empty name instead of failing.
    EXPECT_EQ(GetFileTypeFormatName(0), QString());
    EXPECT_EQ(GetFileTypeFormatName(21), QString());
    EXPECT_FALSE(IsVectorFileType(0));
}

TEST(FileDetection, ContentDecidesNotTheExtension)
{
    TempFolder dir;
    struct Case {
        QString path;
        int type;
        const char* formatName;
        int pages;
    };
    // Each name lies about its content: a bitmap called .plt and a plot called .bmp. Going by the
    // extension would swap the two results.
    const Case cases[] = {
        {WriteBmp(dir, "drawing.plt"), FT_BMP, "Windows BMP", 1},
        {dir.Write("plot.bmp", "IN;SP1;PU0,0;PD1016,1016;PU;SP0;\n"), FT_HPGL, "HPGL/2", 1},
    };
    for (const Case& c : cases) {
        int type = 0;
        ASSERT_EQ(DetectFileType(c.path, type), S_OK) << c.formatName;
        EXPECT_EQ(type, c.type);
        CZuvezed m;
        // Type 0 asks the load to detect the type itself.
        ASSERT_EQ(LoadDrawingFile(c.path, 0, &m, 0), S_OK);
        EXPECT_EQ(m.GetFormatName(), QString::fromLatin1(c.formatName));
        EXPECT_EQ(m.GetFileType(), c.type);
        EXPECT_EQ(m.GetFilePath(), c.path);
        EXPECT_EQ(m.IsRaster() != 0, IsRasterFileType(c.type));
        EXPECT_EQ(m.GetPageCount(), c.pages) << c.formatName;
    }

    const QString empty = dir.Write("empty.bmp", QByteArray());
    int type = 0;
    // An empty file matches no probe, so detection and a load with type 0 both fail, and the model
    // is left without a format name.
    EXPECT_EQ(DetectFileType(empty, type), E_FAIL);
    CZuvezed other;
    EXPECT_EQ(LoadDrawingFile(empty, 0, &other, 0), E_FAIL);
    EXPECT_EQ(other.GetFormatName(), QString());
    // A type beyond the table or a null model is a caller's mistake and gives E_INVALIDARG, unlike
    // the E_FAIL of a file that nobody recognises.
    EXPECT_EQ(LoadDrawingFile(cases[0].path, 21, &other, 0), E_INVALIDARG);
    EXPECT_EQ(LoadDrawingFile(cases[0].path, 6, nullptr, 0), E_INVALIDARG);
}

TEST(FileDetection, ProbesAreAskedInTheFixedOrderWithTheStrictFlag)
{
    TempFolder dir;
    const QString bmp = WriteBmp(dir, "a.bmp");
    int strictSeen = -1;
    READERENTRIES greedy;
    // Accepts whatever file it is asked about, so the detected type depends solely on when this
    // probe gets its turn.
    greedy.probe = [&](const QString&, int strict) {
        strictSeen = strict;
        return S_OK;
    };
    greedy.open = [](ReaderContextPtr&, CZuvezed*) { return E_FAIL; };
    greedy.read = [](CReaderContext*, const QString&, int) { return S_OK; };
    greedy.close = [](ReaderContextPtr&) { return S_OK; };
    int type = 0;
    {
        // A probe later in the order than BMP does not win.
        ReaderOverride late(FT_JPEG, greedy);
        ASSERT_EQ(DetectFileType(bmp, type), S_OK);
        EXPECT_EQ(type, FT_BMP);
    }
    // The settings are shared by all tests in the process, so the old value is kept and put back
    // at the end.
    const int oldStrict = theSettings.StrictTypeDetection;
    theSettings.StrictTypeDetection = 1;
    {
        // HPGL is asked before BMP, so the greedy probe wins although the file is a real bitmap.
        // The strict setting must arrive as the probe's second argument.
        ReaderOverride early(FT_HPGL, greedy);
        ASSERT_EQ(DetectFileType(bmp, type), S_OK);
        EXPECT_EQ(type, FT_HPGL);
        EXPECT_EQ(strictSeen, 1);
        // A vector file gives no picture.
        qx::PackedDib dib;
        int x = 0, y = 0;
        EXPECT_EQ(LoadImageFile(bmp, dib, x, y), E_FAIL);
        EXPECT_TRUE(dib.isNull());
    }
    theSettings.StrictTypeDetection = oldStrict;
}

TEST(FileLoad, LaterPagesOfAMultiPageRasterLoadOnDemand)
{
    TempFolder dir;
    // The bytes just need to be refused by the real probes asked before TIFF; the fake then
    // accepts the file by its path.
    const QString path = dir.Write("pages.tif", "II*");
    int reads = 0;
    ReaderOverride fake(FT_TIFF, FakePagedReader(reads, path));

    CZuvezed m;
    ASSERT_EQ(LoadDrawingFile(path, 0, &m, 0), S_OK);
    EXPECT_EQ(m.GetFormatName(), QStringLiteral("TIFF Raster"));
    EXPECT_EQ(m.GetPageCount(), 10);
    EXPECT_EQ(m.GetDeclaredPageCount(), 10);
    // The reader reported 150 by 200; the model answers with 200.
    EXPECT_EQ(m.GetResolution(), 200);
    int w = -1, h = -1;
    // Sizes count both end coordinates: page 0 spans 0 to 100, which makes 101.
    EXPECT_EQ(m.GetPageSize(0, w, h), 1);
    EXPECT_EQ(w, 101);
    // A page not read yet returns 0 and clears both outputs, so the 101 from the call before must
    // not survive.
    EXPECT_EQ(m.GetPageSize(4, w, h), 0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    QString description;
    EXPECT_EQ(m.GetPageDescription(4, description), E_FAIL);

    int loadedNow = -1;
    // Page index 4 is (4 + 1) * 100 = 500 units wide, so its size is 501 by 51. The count of two
    // reads shows that pages 1 to 3 were skipped: one read for the file, one for this page.
    ASSERT_EQ(m.LoadPage(4, loadedNow), S_OK);
    EXPECT_EQ(loadedNow, 1);
    EXPECT_EQ(m.GetPageSize(4, w, h), 1);
    EXPECT_EQ(w, 501);
    EXPECT_EQ(h, 51);
    EXPECT_EQ(reads, 2);
    ASSERT_EQ(m.LoadPage(4, loadedNow), S_OK);
    EXPECT_EQ(loadedNow, 0);
    EXPECT_EQ(reads, 2) << "a loaded page is not read again";
    // The number after # follows the order of reading, not of pages: page 4 was read second and
    // holds bitmap 1. 0xcc0020 is SRCCOPY.
    EXPECT_THAT(qx::test::DumpPage(m, 4),
                ::testing::ElementsAre("bitmap rop=0xcc0020 tr=0 0 0 500 50 #1", "pageend"));
    EXPECT_THAT(qx::test::DumpPage(m, 0),
                ::testing::ElementsAre("bitmap rop=0xcc0020 tr=0 0 0 100 50 #0", "pageend"));
    // Page indexes end at 499, so 500 is refused as an argument before any question of loading.
    EXPECT_EQ(m.LoadPage(500, loadedNow), E_INVALIDARG);
}

TEST(FileLoad, APageLetGoKeepsItsSizeAndIsReadAgainWhenNextNeeded)
{
    TempFolder dir;
    const QString path = dir.Write("pages.tif", "II*");
    int reads = 0;
    ReaderOverride fake(FT_TIFF, FakePagedReader(reads, path));
    CZuvezed m;
    // The options are set before the load so that the pictures it reads are charged to this budget
    // of 1 GiB.
    m.SetLoadOptions([] {
        LoadOptions o;
        o.documentBudget = std::int64_t{1} << 30;
        return o;
    }());
    ASSERT_EQ(LoadDrawingFile(path, 0, &m, 0), S_OK);
    int loadedNow = 0;
    ASSERT_EQ(m.LoadPage(3, loadedNow), S_OK);
    ASSERT_EQ(reads, 2);
    // Page 3 was the last one read, so its bitmap is the last entry.
    const int index = m.GetBitmapCount() - 1;
    ASSERT_FALSE(m.GetBitmapEntry(index)->handle.isNull());
    // Taken while the picture is still there, because the release below empties the handle.
    const std::int64_t pictureBytes = static_cast<std::int64_t>(m.GetBitmapEntry(index)->handle.size());
    const std::int64_t usedLoaded = m.Budget().GetUsed();

    // Page 0 was read with the file, not on demand: it stays. So does a page never read.
    EXPECT_FALSE(m.ReleasePage(0));
    EXPECT_FALSE(m.ReleasePage(5));
    ASSERT_TRUE(m.ReleasePage(3));
    EXPECT_TRUE(m.GetBitmapEntry(index)->handle.isNull());
    EXPECT_FALSE(m.GetPage(3).loaded);
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    // The extents outlive the records: page 3 still reports (3 + 1) * 100 = 400 by 50, so a layout
    // built on page sizes does not change when a page is let go.
    m.GetPageExtents(3, minX, minY, maxX, maxY);
    EXPECT_EQ(maxX, 400);
    EXPECT_EQ(maxY, 50);
    EXPECT_FALSE(m.ReleasePage(3)) << "a page let go has nothing left to let go";
    EXPECT_EQ(m.Budget().GetUsed(), usedLoaded - pictureBytes) << "its picture is given back to the budget";

    // Reading the page again appends a new bitmap entry at index + 1; the emptied one stays in its
    // place. A bitmap index must therefore not be kept across a release.
    ASSERT_EQ(m.LoadPage(3, loadedNow), S_OK);
    EXPECT_EQ(loadedNow, 1);
    EXPECT_EQ(reads, 3);
    EXPECT_THAT(qx::test::DumpPage(m, 3),
                ::testing::ElementsAre("bitmap rop=0xcc0020 tr=0 0 0 400 50 #" + std::to_string(index + 1),
                                       "pageend"));
}

TEST(FileLoad, PagesOfAFileLongerThanThePageTableStillLoadOnDemand)
{
    TempFolder dir;
    const QString path = dir.Write("long.tif", "II*");
    int reads = 0;
    ReaderOverride fake(FT_TIFF, FakePagedReader(reads, path, 600));
    CZuvezed m;
    // The reader declares 600 pages, but the model holds at most 500 and cuts the count to that
    // without failing the load.
    ASSERT_EQ(LoadDrawingFile(path, 0, &m, 0), S_OK);
    EXPECT_EQ(m.GetPageCount(), 500);
    // The first page read on demand and the last one the table can hold; the latter is 500 * 100 +
    // 1 = 50001 wide.
    for (const int page : {1, 499}) {
        int loadedNow = 0, w = 0, h = 0;
        ASSERT_EQ(m.LoadPage(page, loadedNow), S_OK);
        EXPECT_EQ(m.GetPageSize(page, w, h), 1) << page;
        EXPECT_EQ(w, (page + 1) * 100 + 1) << page;
    }
    // A reader that ends a page with a new page finds no room behind the last one.
    int loadedNow = 0;
    m.ClearPage(7);
    m.Line(0, 0, 10, 10);
    // A full table is not reported as an error: NewPage still answers S_OK, and just the unchanged
    // count shows that no page was added.
    EXPECT_EQ(m.NewPage(), S_OK);
    EXPECT_EQ(m.GetPageCount(), 500);
    EXPECT_EQ(m.LoadPage(500, loadedNow), E_INVALIDARG);
}

TEST(FileLoad, SinglePageTypesReadNothingOnDemandButTakeTheType)
{
    TempFolder dir;
    const QString bmp = WriteBmp(dir, "a.bmp");
    CZuvezed m;
    // Succeeds without reading a picture, yet stores the type, which the model needs for its own
    // LoadPage below.
    EXPECT_EQ(LoadFilePage(bmp, FT_BMP, &m, 0), S_OK);
    EXPECT_EQ(m.GetBitmapCount(), 0);
    EXPECT_EQ(m.GetFileType(), FT_BMP);
    // Type 0 is refused here: unlike LoadDrawingFile, this call does not detect the type.
    EXPECT_EQ(LoadFilePage(bmp, 0, &m, 0), E_FAIL);

    int loadedNow = -1;
    EXPECT_EQ(m.LoadPage(0, loadedNow), S_OK);
    EXPECT_EQ(loadedNow, 1); // the reader ran without error, though it read nothing
    int w, h;
    // No records were made, so the page has no size. A loadedNow of 1 is no proof that a page has
    // content.
    EXPECT_EQ(m.GetPageSize(0, w, h), 0);
}

TEST(FileLoad, AppendKeepsTheFirstFileAndAddsItsPagesBehind)
{
    TempFolder dir;
    const QString first = WriteBmp(dir, "first.bmp");
    const QString second = WriteBmp(dir, "second.bmp", 3780);
    CZuvezed m;
    ASSERT_EQ(LoadDrawingFile(first, 0, &m, 0), S_OK);
    const int pages = m.GetPageCount();
    // Appending takes three steps in this order: open a cleared page behind the last one, load
    // with the append flag, then raise the page count by hand.
    ASSERT_EQ(m.ClearPage(pages), S_OK);
    ASSERT_EQ(LoadDrawingFile(second, 0, &m, 1), S_OK);
    m.SetPageCount(pages + 1);
    EXPECT_EQ(m.GetPageCount(), 2);
    EXPECT_EQ(m.GetFilePath(), first);
    EXPECT_EQ(m.GetFormatName(), QStringLiteral("Windows BMP"));
    // 4 pixels at 300 dpi and at 96 dpi.
    EXPECT_THAT(qx::test::DumpPage(m, 0)[0], ::testing::StartsWith("bitmap rop=0xcc0020 tr=0 0 0 13 6 #0"));
    EXPECT_THAT(qx::test::DumpPage(m, 1)[0], ::testing::StartsWith("bitmap rop=0xcc0020 tr=0 0 0 42 21 #1"));
}

TEST(FileLoad, EveryRefusedFileIsNamedOnceAndTheModelKeepsTheFirstCause)
{
    TempFolder dir;
    const QString path = dir.Write("pages.tif", "II*");
    int reads = 0;
    // Pages 0 and 1 are whole; page index 2 is the first one refused, and its message counts from
    // one: "page 3 cut".
    ReaderOverride fake(FT_TIFF, FakePagedReader(reads, path, 10, 2));
    qx::test::RecordingPrompt prompt;
    CZuvezed m;
    ASSERT_EQ(LoadDrawingFile(path, 0, &m, 0), S_OK);
    EXPECT_TRUE(prompt.notes.isEmpty());
    int loadedNow = 0;
    // Later pages of one file: named the first time only.
    ASSERT_EQ(m.LoadPage(2, loadedNow), S_OK);
    ASSERT_EQ(m.LoadPage(3, loadedNow), S_OK);
    EXPECT_EQ(prompt.notes, QStringList{path + ": truncated: page 3 cut"});
    // Another file appended: named too, while the model keeps the first cause.
    BmpLayout cut;
    // The header promises two rows of 12 bytes, 24 in all, but three are there.
    cut.pixels = QByteArray(3, '\0');
    const QString appended = dir.Write("cut.bmp", MakeBmp(cut));
    ASSERT_EQ(m.ClearPage(10), S_OK);
    ASSERT_EQ(LoadDrawingFile(appended, FT_BMP, &m, 1), S_OK);
    EXPECT_EQ(prompt.notes, (QStringList{path + ": truncated: page 3 cut",
                                         appended + ": truncated: pixel rows end early"}));
    // The appended file has its own note in the prompt, but does not replace the cause kept from
    // the first file.
    EXPECT_EQ(m.GetLoadFailure(), (READFAILURE{ReadFailure::Truncated, "page 3 cut"}));
}

TEST(FileLoad, AReaderWithoutMemoryIsNamedEvenWhenItKeptNoCause)
{
    TempFolder dir;
    const QString path = dir.Write("any.bmp", "BM");
    struct Case {
        HRESULT open, read;
        const char* text;
    };
    // Memory runs out once while opening and once while reading; the two have different texts.
    for (const Case c : {Case{E_OUTOFMEMORY, S_OK, "no memory for the reader"},
                         Case{S_OK, E_OUTOFMEMORY, "no memory to read the file"}}) {
        int reads = 0;
        READERENTRIES r = FakePagedReader(reads, path);
        // On failure it returns before making a context, so the loader has no context to ask for a
        // cause.
        r.open = [c](ReaderContextPtr& ctx, CZuvezed* model) {
            if (FAILED(c.open))
                return c.open;
            auto fake = std::make_unique<FakeContext>();
            fake->model = model;
            ctx = std::move(fake);
            return S_OK;
        };
        // Returns the error without calling Fail, so the text expected below must come from the
        // loader.
        r.read = [c](CReaderContext*, const QString&, int) { return c.read; };
        ReaderOverride fake(FT_BMP, r);
        CZuvezed m;
        // Even here the load answers S_OK; the model's load failure is what tells the caller.
        ASSERT_EQ(LoadDrawingFile(path, FT_BMP, &m, 0), S_OK);
        EXPECT_EQ(m.GetLoadFailure(), (READFAILURE{ReadFailure::OutOfMemory, c.text}));
    }
}

TEST(FileLoad, PictureIsTakenOutOfARasterFile)
{
    TempFolder dir;
    const QString bmp = WriteBmp(dir, "pic.bmp");
    qx::PackedDib dib;
    int x = 0, y = 0;
    ASSERT_EQ(LoadImageFile(bmp, dib, x, y), S_OK);
    EXPECT_EQ(dib.Width(), 4);
    EXPECT_EQ(dib.Height(), 2);
    // The stored 11811 pixels per metre come back as whole dots per inch, rounded to 300.
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 300);
    EXPECT_EQ(LoadImageFile(dir.File("missing.bmp"), dib, x, y), E_FAIL);
}

TEST(ZuvezedQueries, PageSizePensAndPropertyOrder)
{
    CZuvezed m;
    m.Line(0, 0, 2000, 1000);
    // The keys are set out of order on purpose; the listing below must return them sorted.
    m.SetPagePropertyInt(0, u"259", 1);
    m.SetPagePropertyInt(0, u"256", 2);
    m.SetPagePropertyInt(0, u"270", 3);
    m.SetPageDescription(0, u"CCITT-G4 and a description longer than the sixty-four characters of its field");
    m.EndDocument();
    int w = 0, h = 0;
    EXPECT_EQ(m.GetPageSize(0, w, h), 1);
    EXPECT_EQ(w, 2001);
    EXPECT_EQ(h, 1001);
    EXPECT_EQ(m.GetPageSize(-1, w, h), 0);

    // The sevens are markers: a refused pen index must leave all four outputs as they were,
    // whereas GetPageSize clears its outputs. Pens run from 0 to 255, so 256 is the first index
    // refused.
    int use = 7, lt = 7, width = 7;
    COLORREF color = 7;
    EXPECT_FALSE(m.GetPenInfo(256, use, color, lt, width));
    EXPECT_EQ(std::vector<int>({use, lt, width, static_cast<int>(color)}), std::vector<int>({7, 7, 7, 7}));
    EXPECT_EQ(m.GetPenCount(), 256);

    QString key, value, keys;
    // The listing has no count; it ends at the first index for which GetPageProperty answers
    // false.
    for (int i = 0; m.GetPageProperty(0, i, key, value); ++i)
        keys += key + u' ';
    EXPECT_EQ(keys, QStringLiteral("256 259 270 "));

    QString description;
    ASSERT_EQ(m.GetPageDescription(0, description), S_OK);
    // The longer text is cut to 63 characters without an error.
    EXPECT_EQ(description.size(), 63);
    EXPECT_TRUE(description.startsWith(QStringLiteral("CCITT-G4")));
}

TEST(ZuvezedQueries, RasterOperationsAndBlendedBitmaps)
{
    const int old = theSettings.TransparentRasterExport;
    theSettings.TransparentRasterExport = 0;
    CZuvezed m;
    // A plain copy with the blend flag set: blending is reported by its own query and does not
    // count as a raster operation.
    m.Bitmap(0, 0, 10, 10, qx::PackedDib::Create(1, 1, 1), static_cast<int>(SRCCOPY), 1);
    EXPECT_FALSE(m.UsesRasterOps(theSettings.TransparentRasterExport != 0));
    EXPECT_TRUE(m.HasBlendedBitmaps());
    // SRCAND mixes with what lies below, but it counts just while transparent raster export is on,
    // as the two checks that follow show.
    m.Bitmap(0, 0, 10, 10, qx::PackedDib::Create(1, 1, 1), static_cast<int>(SRCAND), 0);
    EXPECT_FALSE(m.UsesRasterOps(theSettings.TransparentRasterExport != 0));
    theSettings.TransparentRasterExport = 1;
    EXPECT_TRUE(m.UsesRasterOps(theSettings.TransparentRasterExport != 0));
    theSettings.TransparentRasterExport = 0;
    // Merge mode counts by itself, with the setting off again.
    m.SetMergeMode(TRUE);
    EXPECT_TRUE(m.UsesRasterOps(theSettings.TransparentRasterExport != 0));
    theSettings.TransparentRasterExport = old;

    // Needs a new model, because merge mode already makes the first one answer true. R2_COPYPEN
    // simply overwrites and does not count; R2_MASKPEN combines with the background and does.
    CZuvezed rop2;
    rop2.SetRop2(R2_COPYPEN);
    EXPECT_FALSE(rop2.UsesRasterOps(theSettings.TransparentRasterExport != 0));
    rop2.SetRop2(R2_MASKPEN);
    EXPECT_TRUE(rop2.UsesRasterOps(theSettings.TransparentRasterExport != 0));

    CZuvezed vector;
    vector.SetFileType(FT_DXF);
    EXPECT_FALSE(vector.IsRaster());
    vector.Bitmap(0, 0, 10, 10, qx::PackedDib::Create(1, 1, 1), static_cast<int>(SRCCOPY), 0);
    qx::PackedDib dib;
    int x, y;
    // The model does hold a bitmap, but its type is a vector one, so nothing is detached.
    EXPECT_EQ(vector.DetachFirstBitmap(dib, x, y), E_FAIL);
}

TEST(ZuvezedQueries, ClearPageGivesAFreshFirstBlockAndLoadedPagesAreNotReadAgain)
{
    CZuvezed m;
    m.Line(0, 0, 10, 10);
    m.EndDocument();
    const RECORDBLOCK* before = m.GetPage(1).firstBlock;
    ASSERT_EQ(m.ClearPage(1), S_OK);
    const RECORDBLOCK* fresh = m.GetPage(1).firstBlock;
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, before);
    EXPECT_EQ(fresh->used, 0u);
    // The new block sits two links behind page 0's first block: blocks of different pages hang in
    // one chain, and clearing a page adds a block to it.
    EXPECT_EQ(fresh, m.GetPage(0).firstBlock->next->next);

    int loadedNow = -1;
    // This model never had a file. Its recorded page counts as loaded, so the call succeeds
    // without needing a reader.
    EXPECT_EQ(m.LoadPage(0, loadedNow), S_OK);
    EXPECT_EQ(loadedNow, 0);
}

TEST(ZuvezedQueries, CompressedFirstBitmapIsDetachedInflated)
{
    CZuvezed m;
    qx::PackedDib dib = qx::PackedDib::Create(50, 50, 8);
    // Copied now, because the picture is moved into the model on the next line.
    const std::vector<std::uint8_t> original = dib.bytes();
    m.CompressedBitmap(0, 0, 10, 10, std::move(dib), 0, 0);
    // Without this check the test could pass on a bitmap that was stored as it is.
    ASSERT_TRUE(m.GetBitmapEntry(0)->IsCompressed());
    m.resolutionX = 150;
    m.resolutionY = 75;
    qx::PackedDib out;
    int x = 0, y = 0;
    ASSERT_EQ(m.DetachFirstBitmap(out, x, y), S_OK);
    EXPECT_EQ(out.bytes(), original);
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 75);
    // Detaching hands the picture over to the caller, so a second call finds nothing to give.
    EXPECT_EQ(m.DetachFirstBitmap(out, x, y), E_FAIL) << "the entry is empty now";
}

TEST(ThumbnailSettings, AreKeptInTheGraphicsSection)
{
    PageThumbnails() = {0, 200};
    SaveThumbnailSettings();
    EXPECT_EQ(qx::Profile().GetProfileInt("Graphics", "thumbs", -1), 0);
    EXPECT_EQ(qx::Profile().GetProfileInt("Graphics", "thumbsize", -1), 200);
    // Back to the defaults, so the values checked after loading can only have come from the
    // profile.
    PageThumbnails() = {};
    LoadThumbnailSettings();
    EXPECT_EQ(PageThumbnails().enabled, 0);
    EXPECT_EQ(PageThumbnails().size, 200);
    qx::Profile().DeleteSection("Graphics");
    // With the section gone, loading sets the defaults 1 and 320 and does not keep the 0 and 200
    // still in memory.
    LoadThumbnailSettings();
    EXPECT_EQ(PageThumbnails().enabled, 1);
    EXPECT_EQ(PageThumbnails().size, 320);
}

TEST(FileLoad, PlotFilesWithoutPaperUseTheDefaultPaperInMillimetres)
{
    const int oldPaper = theSettings.DefaultPaper;
    const double oldW = theSettings.CustomPaperWidth, oldH = theSettings.CustomPaperHeight;
    int inchEntry = -1, mmEntry = -1;
    PAPERINFO paper;
    // Walks the paper table to its end and remembers the last entry of each unit: nonzero for
    // inches, zero for millimetres.
    for (int i = 0; CSettings::GetPaperSize(i, paper); ++i)
        (paper.unit ? inchEntry : mmEntry) = i;
    ASSERT_GE(inchEntry, 0);
    ASSERT_GE(mmEntry, 0);

    struct Case {
        int defPaper;
        double expectW, expectH;
    };
    CSettings::GetPaperSize(inchEntry, paper);
    // The setting counts from one, so table entry i is chosen by i + 1, which leaves 0 for the
    // custom size. Inch entries are expected in millimetres, hence the 25.4.
    const Case inch{inchEntry + 1, paper.width * 25.4, paper.height * 25.4};
    CSettings::GetPaperSize(mmEntry, paper);
    const Case mm{mmEntry + 1, paper.width, paper.height};
    // The custom size is held in fortieths of a millimetre: 10160 / 40 = 254 and 5080 / 40 = 127.
    theSettings.CustomPaperWidth = 10160.0;
    theSettings.CustomPaperHeight = 5080.0;
    for (const Case c : {Case{0, 254.0, 127.0}, inch, mm, Case{41, 297.0, 210.0}}) {
        theSettings.DefaultPaper = c.defPaper;
        double w = 0, h = 0;
        HpglDefaultPaperMm(theSettings, w, h);
        EXPECT_DOUBLE_EQ(w, c.expectW) << c.defPaper;
        EXPECT_DOUBLE_EQ(h, c.expectH) << c.defPaper;
    }
    theSettings.DefaultPaper = oldPaper;
    theSettings.CustomPaperWidth = oldW;
    theSettings.CustomPaperHeight = oldH;
}
