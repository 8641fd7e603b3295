// The PDF and PostScript readers: pages against pdftoppm's and Ghostscript's own pictures, the
// probes, how PostScript inside print jobs is found, and the limits: a damaged PDF, a page too
// large for the budget, a PostScript program that never ends.
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/MemoryBudget.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/Prompt.h"
#include "platform/TempFile.h"
#include "readers/pdfps/PdfRaster.h"
#include "readers/pdfps/PsRaster.h"
#include "support/ImageCompare.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <utility>

#include <unistd.h>

using namespace qx::readers;
using qx::test::HaveTools;
using qx::test::RunTool;
using qx::test::TempFolder;

namespace {

KitPage PdfPage(const QString& path, int page, int dpi, int bitsPerPixel)
{
    KitLoadOptions options;
    options.renderDpi = dpi;
    options.bitsPerPixel = bitsPerPixel;
    return LoadKitPage(kPdfBackEnd, path, page, options);
}

KitPage PsPage(const QString& path, int dpi, int bitsPerPixel, bool crop)
{
    KitLoadOptions options;
    options.renderDpi = dpi;
    options.bitsPerPixel = bitsPerPixel;
    return RenderPsPage(path, 0, options, crop);
}

std::span<const BYTE> Bytes(const QByteArray& b)
{
    return {reinterpret_cast<const BYTE*>(b.constData()), static_cast<std::size_t>(b.size())};
}

// Three pages of a drawing: a wedge that grows with the page number, and the number in text.
const char* const kThreePages = R"(%!PS-Adobe-3.0
%%Pages: 3
<< /PageSize [200 100] >> setpagedevice
/Helvetica findfont 20 scalefont setfont
1 1 3 { /n exch def 10 10 moveto n 30 mul 50 rlineto 0 -40 rlineto closepath fill
  0.2 setlinewidth 5 5 moveto 195 95 lineto stroke
  120 40 moveto n 3 string cvs show showpage } for
)";

// The picture the model keeps for a page: its first bitmap, inflated when stored compressed.
QImage PageImage(CZuvezed& model, int bitmap)
{
    const BITMAPENTRY* e = model.GetBitmapEntry(bitmap);
    if (!e)
        return {};
    if (!e->IsCompressed())
        return e->handle.ToQImage();
    return {};
}

class PdfPsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTools({"gs", "ps2pdf", "pdftoppm"}))
            GTEST_SKIP() << "Ghostscript and poppler-utils are needed";
        ps = dir.Write(QStringLiteral("three.ps"), kThreePages);
        pdf = dir.File(QStringLiteral("three.pdf"));
        RunTool(QStringLiteral("ps2pdf"), {ps, pdf});
    }
    void TearDown() override { SetGhostscriptTimeLimit(0); }

    QImage PdftoppmPage(int page, int dpi)
    {
        const QString stem = dir.File(QStringLiteral("ref%1").arg(page));
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page + 1),
                 QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
        return QImage(stem + QStringLiteral(".png"));
    }

    TempFolder dir;
    QString ps;
    QString pdf;
};

TEST(PdfProbe, VersionDigitsAndLength)
{
    struct Case {
        QByteArray head;
        bool pdf;
    };
    const Case cases[] = {
        {"%PDF-1.7\n", true}, {"%PDF-2.0", true},  {"%PDF-X.Y\n", false},
        {"%PDF-1.", false},   {"%!PS-Ado", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPdfHeader(Bytes(c.head)), c.pdf) << c.head.toStdString();
}

TEST_F(PdfPsFiles, PdfPagesAtTheModelsResolution)
{
    CZuvezed model;
    model.SetPdfRasterOptions(150, 24);
    ASSERT_EQ(qx::model::LoadDrawingFile(pdf, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetFileType(), qx::model::FT_PDF);
    EXPECT_EQ(model.GetDeclaredPageCount(), 3);
    EXPECT_EQ(model.GetResolution(), 150);
    ASSERT_EQ(model.GetBitmapCount(), 1);
    const BITMAPENTRY* first = model.GetBitmapEntry(0);
    ASSERT_TRUE(first && !first->IsCompressed());
    EXPECT_TRUE(qx::test::ImagesMatch(PageImage(model, 0), PdftoppmPage(0, 150), 8, 40));

    int loadedNow = 0;
    ASSERT_EQ(model.LoadPage(2, loadedNow), S_OK);
    ASSERT_EQ(model.GetBitmapCount(), 2);
    const BITMAPENTRY* later = model.GetBitmapEntry(1);
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->IsCompressed());
    const KitPage direct = PdfPage(pdf, 2, 150, 24);
    ASSERT_EQ(direct.result, 0);
    EXPECT_EQ(later->width, static_cast<std::uint32_t>(direct.dib.Width()));
    EXPECT_TRUE(qx::test::ImagesMatch(direct.dib.ToQImage(), PdftoppmPage(2, 150), 8, 40));
}

TEST_F(PdfPsFiles, PdfDepthsAndNamesThatNeedNoCopy)
{
    for (int bits : {1, 8, 24, 32}) {
        const KitPage p = PdfPage(pdf, 0, 72, bits);
        ASSERT_EQ(p.result, 0);
        EXPECT_EQ(p.dib.BitCount(), bits == 32 ? 24 : bits);
        EXPECT_EQ(p.dib.Width(), 200);
    }
    const QString odd = dir.File(QStringLiteral("site (2).pdf"));
    ASSERT_TRUE(QFile::copy(pdf, odd));
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(odd, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetBitmapCount(), 1);
}

TEST_F(PdfPsFiles, ADamagedPdfIsToldOnceAndStaysEmpty)
{
    qx::test::RecordingPrompt prompt;
    const QString bad =
        dir.Write(QStringLiteral("bad.pdf"), "%PDF-1.4\n1 0 obj << /Type /Catalog >>\ngarbage\n");
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(bad, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    ASSERT_EQ(prompt.captions.size(), 1u);
    EXPECT_EQ(prompt.captions[0], QStringLiteral("Error"));
    EXPECT_EQ(prompt.texts[0], QStringLiteral("PDF Subsystem Error : -9"));
}

// An A0 sheet at 600 dpi passes a 64 MB budget: refused before poppler draws it, told once.
TEST_F(PdfPsFiles, APdfPageOverTheBudgetIsRefusedBeforeDrawing)
{
    const QString a0ps =
        dir.Write(QStringLiteral("a0.ps"), "%!PS-Adobe-3.0\n<< /PageSize [2384 3370] >> setpagedevice\n"
                                           "100 100 moveto 2000 3000 lineto stroke showpage\n");
    const QString a0 = dir.File(QStringLiteral("a0.pdf"));
    RunTool(QStringLiteral("ps2pdf"), {a0ps, a0});
    qx::test::RecordingPrompt prompt;
    CZuvezed model;
    model.Budget().SetLimit(64 * 1024 * 1024);
    model.SetPdfRasterOptions(600, 24);
    ASSERT_EQ(qx::model::LoadDrawingFile(a0, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    ASSERT_EQ(prompt.captions.size(), 1u);
    EXPECT_EQ(prompt.captions[0], QStringLiteral("Memory limit"));
}

// The budget holds what drawing a page takes at once, poppler's picture and its copy with the
// page beside them, not the 32-bit picture alone.
TEST_F(PdfPsFiles, APageIsRefusedWhenWhatDrawingItHoldsPassesTheBudget)
{
    const KitPage probe = PdfPage(pdf, 0, 150, 24);
    ASSERT_EQ(probe.result, 0);
    const std::int64_t pixels = std::int64_t{probe.dib.Width()} * probe.dib.RowCount();
    for (const auto& [bytesPerPixel, loads] : {std::pair{6, false}, std::pair{16, true}}) {
        SCOPED_TRACE(bytesPerPixel);
        qx::test::RecordingPrompt prompt;
        CZuvezed model;
        model.Budget().SetLimit(pixels * bytesPerPixel);
        model.SetPdfRasterOptions(150, 24);
        ASSERT_EQ(qx::model::LoadDrawingFile(pdf, 0, &model, 0), S_OK);
        EXPECT_EQ(model.GetBitmapCount(), loads ? 1 : 0);
        EXPECT_EQ(prompt.captions.size(), loads ? 0u : 1u);
    }
}

TEST(PsProbe, ZeroBytesCountAsBlanks)
{
    EXPECT_TRUE(IsPsHeader(Bytes(QByteArray("\0\0%!PS-Adobe-3.0\n", 18))));
    EXPECT_TRUE(IsPsHeader(Bytes(QByteArray("PS-Adobe first, %! later"))));
    EXPECT_FALSE(IsPsHeader(Bytes(QByteArray("%!\nno header name"))));
    EXPECT_FALSE(IsPsHeader(Bytes(QByteArray())));
}

TEST(PsInputStart, PrintJobsHeadersAndTickets)
{
    const auto padTo = [](QByteArray b, int n) { return b + QByteArray(n - b.size(), ' '); };
    const QByteArray uel = "\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
    struct Case {
        const char* name;
        QByteArray head;
        std::int64_t offset;
        bool copy;
    };
    const Case cases[] = {
        {"print job", padTo(uel, 120) + "%!PS-Adobe-3.0\n", 120, true},
        {"32-byte header", padTo("binary header", 32) + "%!PS-Adobe-3.0\n", 32, true},
        {"job ticket", padTo("<xpif version=\"1.0\">", 300) + "%!PS-Adobe-3.0\n", 300, true},
        {"job ticket at the start", QByteArray("%!PS-Adobe-3.0 xpif version"), 0, true},
        {"ticket and print job: the ticket's start", padTo(uel + "xpif version", 200) + "%!PS\n", 200, true},
        {"plain file", "%!PS-Adobe-3.0\n%%Pages: 1\n", 0, false},
        {"print job without PostScript", uel, 0, false},
    };
    for (const Case& c : cases) {
        const PSINPUTSTART s = FindPsInputStart(Bytes(c.head));
        EXPECT_EQ(s.offset, c.offset) << c.name;
        EXPECT_EQ(s.copy, c.copy) << c.name;
    }
}

// The copy is private, named "rxv…" with the file name's extension (never a folder's), starts at
// the PostScript and goes with the input object.
TEST(PsInputStart, TheCopyStartsAtThePostScriptAndIsRemoved)
{
    TempFolder dir;
    QDir().mkpath(dir.File(QStringLiteral("plans.v2")));
    const QByteArray ps = "%!PS-Adobe-3.0\nshowpage\n";
    const QString job = dir.Write(QStringLiteral("plans.v2/job.prn"),
                                  QByteArray("\x1b%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n") + ps);
    const QString bare = dir.Write(QStringLiteral("plans.v2/job"), QByteArray("\x1b%-12345X@PJL\r\n") + ps);
    QString copied;
    {
        PsInput input;
        ASSERT_TRUE(input.Prepare(job));
        ASSERT_TRUE(input.IsCopy());
        copied = input.Path();
        EXPECT_TRUE(QFileInfo(copied).fileName().startsWith(QStringLiteral("rxv")));
        EXPECT_TRUE(copied.endsWith(QStringLiteral(".prn")));
        QFile f(copied);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), ps);
        EXPECT_EQ(QFileInfo(copied).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                  QFile::Permissions());

        PsInput noExtension;
        ASSERT_TRUE(noExtension.Prepare(bare));
        EXPECT_FALSE(QFileInfo(noExtension.Path()).fileName().contains(u'.'));
    }
    EXPECT_FALSE(QFileInfo::exists(copied));

    PsInput plain;
    const QString inPlace = dir.Write(QStringLiteral("plain.ps"), ps);
    ASSERT_TRUE(plain.Prepare(inPlace));
    EXPECT_FALSE(plain.IsCopy());
    EXPECT_EQ(plain.Path(), inPlace);
    EXPECT_FALSE(PsInput().Prepare(dir.File(QStringLiteral("missing.ps"))));
}

TEST_F(PdfPsFiles, PostScriptPagesAgainstGhostscriptsOwnPicture)
{
    // The same drawing inside a print job: read from its "%!".
    const QString job = dir.Write(QStringLiteral("three.prn"),
                                  QByteArray("\x1b%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=POSTSCRIPT\r\n") +
                                      QByteArray(kThreePages) + "\x1b%-12345X@PJL EOJ\r\n");
    for (const QString& path : {ps, job}) {
        SCOPED_TRACE(path.toStdString());
        CZuvezed model;
        model.SetPsRasterOptions(100, 24, 1);
        ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &model, 0), S_OK);
        EXPECT_EQ(model.GetFileType(), qx::model::FT_PS);
        EXPECT_EQ(model.GetDeclaredPageCount(), 3);
        EXPECT_EQ(model.GetResolution(), 100);
        EXPECT_EQ(model.GetBitmapCount(), 1);
        int loadedNow = 0;
        ASSERT_EQ(model.LoadPage(1, loadedNow), S_OK);
        ASSERT_EQ(model.GetBitmapCount(), 2);
        const QString png = dir.File(QStringLiteral("gs.png"));
        RunTool(QStringLiteral("gs"), {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r100",
                                       "-dFirstPage=2", "-dLastPage=2", "-sOutputFile=" + png, ps});
        EXPECT_TRUE(qx::test::ImagesMatch(PageImage(model, 1), QImage(png), 8, 20));
    }
}

// With cropping on, an EPS page is its bounding box, also after a PDF was read; with the
// no-crop option (the default) it is the page the file sets up.
TEST_F(PdfPsFiles, CroppingFollowsTheOptionAfterAPdf)
{
    const QString eps =
        dir.Write(QStringLiteral("box.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 36\n"
                                             "0 0 moveto 72 36 lineto stroke showpage\n");
    CZuvezed first;
    ASSERT_EQ(qx::model::LoadDrawingFile(pdf, 0, &first, 0), S_OK);
    ASSERT_EQ(first.GetBitmapCount(), 1);

    const KitPage cropped = PsPage(eps, 100, 24, true);
    ASSERT_EQ(cropped.result, 0);
    EXPECT_EQ(cropped.dib.Width(), 100);
    EXPECT_EQ(cropped.dib.RowCount(), 50);
    const KitPage whole = PsPage(eps, 100, 8, false);
    ASSERT_EQ(whole.result, 0);
    EXPECT_GT(whole.dib.Width(), 500);
    EXPECT_EQ(whole.dib.BitCount(), 8);
    EXPECT_TRUE(GhostscriptPageArguments(eps, "out", 0, 100, 24, true).contains(QStringLiteral("-dEPSCrop")));
    EXPECT_FALSE(
        GhostscriptPageArguments(eps, "out", 0, 100, 24, false).contains(QStringLiteral("-dEPSCrop")));
}

// Children of this process running Ghostscript.
int GhostscriptChildren()
{
    int n = 0;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> f = stat.readAll().split(' ');
        if (f.size() > 3 && f[1] == "(gs)" && f[3].toLongLong() == ::getpid())
            ++n;
    }
    return n;
}

TEST_F(PdfPsFiles, AnEndlessProgramStopsAtTheTimeLimit)
{
    SetGhostscriptTimeLimit(1500);
    qx::test::RecordingPrompt prompt;
    const QString loop = dir.Write(QStringLiteral("loop.ps"), "%!PS-Adobe-3.0\n{ 1 pop } loop\nshowpage\n");
    CZuvezed model;
    ASSERT_EQ(qx::model::LoadDrawingFile(loop, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    EXPECT_TRUE(prompt.captions.empty());
    EXPECT_EQ(GhostscriptChildren(), 0);
    // The page's reason names the limit it ran into.
    EXPECT_TRUE(model.GetLoadFailure().text.contains(QLatin1String("WorkPerInputByte")))
        << model.GetLoadFailure().text.toStdString();
}

// A file that ends or stops on an error inside its second page still shows its first page, and
// says the rest was lost: cut short (no end-of-file comment, fewer pages than it announces, with
// or without an error where it was cut) or broken inside, never as a whole file.
TEST_F(PdfPsFiles, AFileThatEndsEarlyShowsThePagesBeforeAndSaysSo)
{
    const QByteArray pages("%%Page: 1 1\n<< /PageSize [200 100] >> setpagedevice\n"
                           "10 10 moveto 100 50 rlineto stroke showpage\n%%Page: 2 2\n10 10 moveto 150 50 ");
    const QByteArray head = "%!PS-Adobe-3.0\n%%Pages: 2\n" + pages;
    // The page count given in the trailer instead of the header, as writers that stream pages do.
    const QByteArray atEnd = "%!PS-Adobe-3.0\n%%Pages: (atend)\n%%EndComments\n" + pages;
    const QByteArray trailer("rlineto stroke showpage\n%%Trailer\n%%Pages: 2\n");
    const struct {
        const char* name;
        QByteArray text;
        int pages;
        qx::model::ReadFailure cause;
    } cases[] = {
        {"whole.ps", head + "rlineto stroke showpage\n%%EOF\n", 2, qx::model::ReadFailure::None},
        {"cut.ps", head, 1, qx::model::ReadFailure::Truncated},
        {"cut-in-a-word.ps", head + "rli", 1, qx::model::ReadFailure::Truncated},
        {"broken.ps", head + "rlinetoo stroke showpage\n%%EOF\n", 1, qx::model::ReadFailure::Unsupported},
        {"atend-whole.ps", atEnd + trailer + "%%EOF\n", 2, qx::model::ReadFailure::None},
        {"atend-no-eof.ps", atEnd + trailer, 2, qx::model::ReadFailure::None},
        {"atend-cut.ps", atEnd, 1, qx::model::ReadFailure::Truncated},
        {"atend-cut-in-a-word.ps", atEnd + "rli", 1, qx::model::ReadFailure::Truncated},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qx::test::RecordingPrompt prompt;
        CZuvezed model;
        model.SetPsRasterOptions(72, 24, 1);
        ASSERT_EQ(qx::model::LoadDrawingFile(dir.Write(QString::fromLatin1(c.name), c.text), 0, &model, 0),
                  S_OK);
        EXPECT_EQ(model.GetBitmapCount(), 1);
        EXPECT_EQ(model.GetDeclaredPageCount(), c.pages);
        EXPECT_EQ(model.GetLoadFailure().cause, c.cause) << model.GetLoadFailure().text.toStdString();
    }
}

// Files that change the page size inside save ... restore, as every page ps2write writes in
// another size than the one before does: each page, read on its own, is the page Ghostscript
// draws when it draws the whole file, never another and never none. One file sets its size on
// each page; in the other only the first page has its own size and restores the one before, so
// that the pages after it are counted again from the first.
TEST_F(PdfPsFiles, EachPageOfAFileThatRestoresItsPageDeviceIsThatPage)
{
    const QByteArray show("/Helvetica findfont 30 scalefont setfont 20 20 moveto dup 3 string cvs show "
                          "20 60 moveto 40 mul 0 rlineto 0 20 rlineto closepath fill showpage\n");
    QByteArray sizes("%!PS-Adobe-3.0\n%%Pages: 3\n%%EndComments\n");
    QByteArray firstOnly = sizes;
    const char* const pageSizes[] = {"200 100", "100 200", "300 150"};
    for (int n = 1; n <= 3; ++n) {
        const QByteArray number = QByteArray::number(n);
        const QByteArray page = "%%Page: " + number + " " + number + "\n/pagesave save def\n";
        const QByteArray setSize = QByteArray("<< /PageSize [") + pageSizes[n - 1] + "] >> setpagedevice\n";
        sizes += page + setSize + number + " " + show + "pagesave restore\n";
        firstOnly += page + (n == 1 ? setSize : QByteArray()) + number + " " + show + "pagesave restore\n";
    }
    sizes += "%%Trailer\n%%EOF\n";
    firstOnly += "%%Trailer\n%%EOF\n";
    const QString source = dir.Write(QStringLiteral("sizes.ps"), sizes);
    const QString rewritten = dir.File(QStringLiteral("ps2write.ps"));
    RunTool(QStringLiteral("gs"), {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ps2write",
                                   "-sOutputFile=" + rewritten, source});
    const QString files[] = {source, dir.Write(QStringLiteral("first-only.ps"), firstOnly), rewritten};
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        const QString whole = dir.File(QFileInfo(path).baseName() + QStringLiteral("-"));
        RunTool(QStringLiteral("gs"), {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bmp16m", "-r36",
                                       "-sOutputFile=" + whole + "%d.bmp", path});
        KitLoadOptions options;
        options.renderDpi = 36;
        options.bitsPerPixel = 24;
        for (int page = 0; page < 3; ++page) {
            SCOPED_TRACE(page);
            const KitPage drawn = RenderPsPage(path, page, options, false);
            ASSERT_EQ(drawn.result, 0) << drawn.reason.text.toStdString();
            EXPECT_FALSE(drawn.reason.Failed()) << drawn.reason.text.toStdString();
            EXPECT_TRUE(qx::test::ImagesMatch(drawn.dib.ToQImage(),
                                              QImage(whole + QString::number(page + 1) + ".bmp")));
        }
        CZuvezed model;
        model.SetPsRasterOptions(36, 24, 1);
        ASSERT_EQ(qx::model::LoadDrawingFile(path, 0, &model, 0), S_OK);
        EXPECT_EQ(model.GetDeclaredPageCount(), 3);
        int loadedNow = 0;
        for (int page = 1; page < 3; ++page)
            ASSERT_EQ(model.LoadPage(page, loadedNow), S_OK);
        EXPECT_EQ(model.GetBitmapCount(), 3);
        EXPECT_FALSE(model.GetLoadFailure().Failed()) << model.GetLoadFailure().text.toStdString();
    }

    // Cut before its last page, the rewritten file shows the pages before and says it was cut.
    const QByteArray full = qx::test::FileContents(rewritten);
    const qsizetype last = full.indexOf("\n%%Page: 3 3");
    ASSERT_GT(last, 0);
    CZuvezed cut;
    cut.SetPsRasterOptions(36, 24, 1);
    ASSERT_EQ(
        qx::model::LoadDrawingFile(dir.Write(QStringLiteral("cut.ps"), full.left(last + 1)), 0, &cut, 0),
        S_OK);
    EXPECT_EQ(cut.GetDeclaredPageCount(), 2);
    int loadedNow = 0;
    ASSERT_EQ(cut.LoadPage(1, loadedNow), S_OK);
    EXPECT_EQ(cut.GetBitmapCount(), 2);
    EXPECT_EQ(cut.GetLoadFailure().cause, qx::model::ReadFailure::Truncated)
        << cut.GetLoadFailure().text.toStdString();
}

// A run of Ghostscript may take the time the steps left to the reading give it: a small file
// gets seconds, a large one up to the whole limit, and a reading without a limit the whole limit.
TEST(GhostscriptTime, FollowsTheStepsTheReadingHasLeft)
{
    SetGhostscriptTimeLimit(120000);
    struct Case {
        std::int64_t workLeft;
        int milliseconds;
    };
    const Case cases[] = {
        {qx::model::kMinWorkUnits, static_cast<int>(qx::model::kMinWorkUnits / kGhostscriptStepsPerMs)},
        {qx::model::WorkUnitsAllowed(std::int64_t{64} << 20, 0), 120000},
        {0, 1},
        {-1, 120000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workLeft);
        EXPECT_EQ(GhostscriptTimeFor(c.workLeft), c.milliseconds);
    }
    EXPECT_LT(GhostscriptTimeFor(qx::model::kMinWorkUnits), 10000);
    SetGhostscriptTimeLimit(0);
}

// A 100000 pt square page: Ghostscript stops at the limits the budget gives it, nothing is kept
// and the budget's message is shown once.
TEST_F(PdfPsFiles, AHugePageFillsNeitherMemoryNorDisk)
{
    qx::test::RecordingPrompt prompt;
    const QString huge =
        dir.Write(QStringLiteral("huge.ps"), "%!PS-Adobe-3.0\n<< /PageSize [100000 100000] >> "
                                             "setpagedevice\n0 0 moveto 100 100 lineto stroke showpage\n");
    CZuvezed model;
    model.SetPsRasterOptions(72, 24, 1);
    // Writing the page up to the limit takes longer than a file this small may run on a busy
    // machine: the memory limit, not the time, is what stops it here. The load options carry the
    // document's limit, so it is given with them.
    qx::model::LoadOptions options = model.GetLoadOptions();
    options.workPerInputByte = 1 << 20;
    options.documentBudget = 64 * 1024 * 1024;
    model.SetLoadOptions(options);
    ASSERT_EQ(model.Budget().GetLimit(), options.documentBudget);
    ASSERT_EQ(qx::model::LoadDrawingFile(huge, 0, &model, 0), S_OK);
    EXPECT_EQ(model.GetBitmapCount(), 0);
    ASSERT_EQ(prompt.captions.size(), 1u);
    EXPECT_EQ(prompt.captions[0], QStringLiteral("Memory limit"));
    qint64 left = 0;
    for (const QFileInfo& f : QDir(qx::PrivateTempFolder()).entryInfoList(QDir::Files))
        left += f.size();
    EXPECT_LT(left, 1024 * 1024);
}

} // namespace
