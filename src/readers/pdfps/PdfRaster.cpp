#include "readers/pdfps/PdfRaster.h"

#include "model/ExpansionLimit.h"
#include "model/MemoryBudget.h"
#include "platform/Prompt.h"
#include "platform/Cores.h"
#include "platform/LazyModule.h"
#include "platform/WorkerPool.h"
#include "readers/pdfps/EofMarker.h"
#include "readers/pdfps/PdfModule.h"
#include "readers/pdfps/PdfNesting.h"
#include "readers/PagePicture.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qx::readers {

using qx::model::ReadFailure;

namespace {

// What drawing a page of `pixels` holds at once: poppler's own 32-bit picture and the copy it
// hands over, then the page in the depth asked for beside that copy (a grey copy first below 24
// bits).
std::int64_t PageWorkingBytes(double pixels, int bitsPerPixel)
{
    const double kept = bitsPerPixel == 1 || bitsPerPixel == 8 ? 1 + bitsPerPixel / 8.0 : 3;
    return static_cast<std::int64_t>(std::ceil(pixels * (8 + kept)));
}

// The page's rows in the depth asked for. poppler draws on white paper, so the picture is opaque.
qx::PackedDib ToDib(const QImage& image, const KitLoadOptions& options, KitPage& page)
{
    const int bitsPerPixel = options.bitsPerPixel;
    if (bitsPerPixel != 1 && bitsPerPixel != 8) {
        // Straight from poppler's 32-bit rows into the page: no copy of the whole page between.
        const QImage rgb = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                               ? image
                               : image.convertToFormat(QImage::Format_RGB32);
        qx::PackedDib dib = MakeKitDib(rgb.width(), rgb.height(), 24, 0, options, page,
                                       [&rgb](int y, BYTE* row) { qx::readers::CopyRgbRow(rgb, y, row); });
        if (!dib.isNull())
            dib.SetPelsPerMeter(rgb.dotsPerMeterX(), rgb.dotsPerMeterY());
        return dib;
    }
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    qx::PackedDib dib = AllocateKitDib(grey.width(), grey.height(), bitsPerPixel, 0, options, page);
    if (dib.isNull())
        return dib;
    if (bitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i)
            dib.SetPaletteEntry(i, i, i, i);
        for (int y = 0; y < grey.height(); ++y)
            std::memcpy(dib.ScanLineFromTop(y), grey.constScanLine(y),
                        static_cast<std::size_t>(grey.width()));
        return dib;
    }
    dib.SetPaletteEntry(0, 255, 255, 255);
    dib.SetPaletteEntry(1, 0, 0, 0);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* src = grey.constScanLine(y);
        BYTE* dst = dib.ScanLineFromTop(y);
        for (int x = 0; x < grey.width(); ++x)
            if (src[x] < 128)
                dst[x >> 3] |= static_cast<BYTE>(0x80 >> (x & 7));
    }
    return dib;
}

// Operators the rasteriser runs between two of its questions whether to stop.
constexpr std::int64_t kPdfStepsPerQuery = 10;
// What one read of the file costs the rasteriser, in operators: a read starts an object or a
// stream it parses again, with the parser and the saved graphics state a form drawn sets up (a
// form drawn reads its object and its stream a few times); measured, that is as much time as
// about 128 operators. About every 16 bytes read hold an operator.
constexpr std::int64_t kPdfStepsPerRead = 128;
constexpr std::int64_t kPdfBytesPerStep = 16;

// The file as the rasteriser reads it, every read counted as work. The rasteriser asks whether
// to stop only after ten operators of one stream, so forms of a few operators drawn inside forms
// are never asked about; but each form drawn reads its object and its stream from the file again.
// Once the work is spent, the file reads as ended: every form still to be drawn comes out empty
// and the page ends at once.
class CountedFile : public QBuffer {
public:
    CountedFile(const QByteArray& bytes, const std::function<bool(std::int64_t)>& stop) : m_stop(stop)
    {
        setData(bytes);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char* data, qint64 size) override
    {
        if (m_stopped)
            return 0;
        const qint64 got = QBuffer::readData(data, size);
        if (m_stop(kPdfStepsPerRead + std::max<qint64>(got, 0) / kPdfBytesPerStep)) {
            m_stopped = true;
            return 0;
        }
        return got;
    }

private:
    const std::function<bool(std::int64_t)>& m_stop;
    bool m_stopped = false;
};

KitPage Render(std::unique_ptr<CPdfDocument> document, int page, const KitLoadOptions& options)
{
    qx::model::CMemoryBudget* budget = options.budget;
    const int dpi = options.renderDpi > 0 ? options.renderDpi : 200;
    if (!document || document->IsLocked())
        return KitFailure(kPdfCannotRead, ReadFailure::Unsupported, "the PDF cannot be opened");
    if (page < 0 || page >= document->NumPages())
        return KitFailure(kPdfCannotRead, ReadFailure::Unsupported, "the PDF has no such page");
    if (!document->SelectPage(page))
        return KitFailure(kPdfCannotRead, ReadFailure::Unsupported, "the PDF page cannot be read");

    // poppler draws into a 32-bit picture of its own and hands over a copy of it; the page is
    // converted from that copy: the budget must hold all of them at once.
    const QSizeF points = document->PageSize();
    // A part-pixel at the edge counts as a whole one, as PDF rasterisers size their pages.
    const double w = std::ceil(points.width() * dpi / 72.0);
    const double h = std::ceil(points.height() * dpi / 72.0);
    if (!(w > 0 && h > 0) || w * h * 4 > static_cast<double>(kKitMaxPageBytes)) {
        if (budget)
            budget->ReportRefusal();
        return KitFailure(kPdfNoMemory, ReadFailure::OverBound, "page larger than the bitmap bound");
    }
    if (budget && !budget->Allows(PageWorkingBytes(w * h, options.bitsPerPixel)))
        return KitFailure(kPdfNoMemory, ReadFailure::Budget, "page over the document's memory budget");

    // The rasteriser asks whether to stop about every ten operators it runs: forms drawn inside
    // forms repeat a few bytes of operators without end.
    const QImage image =
        document->Render(dpi, static_cast<int>(w), static_cast<int>(h), options.bitsPerPixel != 1,
                         options.stop ? &options.stop : nullptr, kPdfStepsPerQuery);
    if (options.stop && options.stop(0))
        return KitFailure(kPdfNoMemory, ReadFailure::OverBound, "the page's drawing was stopped");
    if (image.isNull())
        return KitFailure(kPdfNoMemory, ReadFailure::OutOfMemory, "no memory for the page");
    KitPage out;
    out.dib = ToDib(image, options, out);
    if (out.dib.isNull())
        return out.reason.Failed()
                   ? std::move(out)
                   : KitFailure(kPdfNoMemory, ReadFailure::OutOfMemory, "no memory for the page");
    FinishKitPage(out, dpi, dpi);
    return out;
}

} // namespace

bool IsPdfHeader(std::span<const BYTE> head)
{
    const auto digit = [](BYTE c) { return c >= '0' && c <= '9'; };
    return head.size() >= 8 && std::memcmp(head.data(), "%PDF-", 5) == 0 && digit(head[5]) &&
           head[6] == '.' && digit(head[7]);
}

namespace {

// Without the module no PDF can be opened. With a device the document reads the file through
// it, and the device must outlive the document.
std::unique_ptr<CPdfDocument> OpenDocument(const KitFile& file, QIODevice* device = nullptr)
{
    const auto open = qx::LazyModuleFunction<OpenPdfFn>(kPdfModule, kOpenPdfExport);
    return std::unique_ptr<CPdfDocument>(open ? open(file.path, file.bytes, device) : nullptr);
}

// The file's bytes, mapped from its path when they were not given; false when it cannot be read.
struct FileBytes {
    QFile file;
    QByteArray bytes;
};

bool MapFile(const KitFile& in, FileBytes& out)
{
    if (!in.bytes.empty()) {
        out.bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(in.bytes.data()),
                                            static_cast<qsizetype>(in.bytes.size()));
        return true;
    }
    out.file.setFileName(in.path);
    if (!out.file.open(QIODevice::ReadOnly) || out.file.size() <= 0)
        return false;
    const uchar* mapped = out.file.map(0, out.file.size());
    if (!mapped)
        return false;
    out.bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped),
                                        static_cast<qsizetype>(out.file.size()));
    return true;
}

// Steps a picture's declared pixels cost the rasteriser: it decodes and scales every pixel a
// picture declares, whatever its data hold, at about the time of one step per this many.
constexpr std::uint64_t kPdfPixelsPerStep = 64;

// What the file asks of the rasteriser; the last file's answer is kept, as every page of a
// document asks it again.
PDFCOST CostOf(const KitFile& file, std::uint64_t maxExpanded)
{
    if (!file.bytes.empty())
        return ScanPdfCost(file.bytes, maxExpanded);
    static std::mutex lock;
    static QString lastKey;
    static PDFCOST lastCost;
    const QFileInfo info(file.path);
    const QString key = info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size()) +
                        QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()) +
                        QLatin1Char('|') + QString::number(maxExpanded);
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (key == lastKey)
            return lastCost;
    }
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const uchar* mapped = f.size() > 0 ? f.map(0, f.size()) : nullptr;
    const PDFCOST cost =
        mapped ? ScanPdfCost({mapped, static_cast<std::size_t>(f.size())}, maxExpanded) : PDFCOST{};
    const std::lock_guard<std::mutex> hold(lock);
    lastKey = key;
    lastCost = cost;
    return cost;
}

// A page drawn by the rasteriser with the file read through the counting device when there is
// a stop, else read by poppler itself.
KitPage DrawPage(OpenPdfFn open, const KitFile& file, int page, const KitLoadOptions& options)
{
    const auto document = [&](QIODevice* device) {
        return std::unique_ptr<CPdfDocument>(open ? open(file.path, file.bytes, device) : nullptr);
    };
    FileBytes bytes;
    if (options.stop && MapFile(file, bytes)) {
        // The document reads the file through the device: the device goes after it.
        CountedFile device(bytes.bytes, options.stop);
        return Render(document(&device), page, options);
    }
    return Render(document(nullptr), page, options);
}

// ---- pages drawn ahead ----
//
// A conversion reads a file's pages once, in order, and the rasteriser's drawing is most of the
// time of a page. While one page is drawn and written, the next ones are drawn on the worker
// threads, each with a document of its own (a poppler document must not be shared between
// threads; documents of the same file may be drawn at once). A page drawn ahead is used only
// when it is exactly what drawing it here would give: it was drawn whole, within the steps
// this reading has left and within the document's budget; otherwise it is drawn again here.

struct AheadPage {
    KitPage drawn;
    std::int64_t steps = 0; // what the drawing spent
    bool cut = false;       // it passed its steps or was called off: not drawn whole
    std::atomic<bool> calledOff{false};
    bool done = false; // guarded by the list's lock
};

struct AheadEntry {
    QString key; // the file as it is now, and how its pages are drawn
    int page = 0;
    std::shared_ptr<AheadPage> state;
    // How this page is drawn off the reading's thread, as it was asked for.
    std::function<void(int, const std::shared_ptr<AheadPage>&)> draw;
    bool claimed = false; // a worker took it
};

// The pages asked for, shared with the tasks handed to the workers (which may run after the
// reading and the list that made them are gone).
struct AheadList {
    std::mutex lock;
    std::condition_variable drawn;
    std::vector<AheadEntry> entries;
    int drawing = 0; // pages a worker is drawing
};

class PagesAhead {
public:
    // The page drawn ahead for `key`, waited for while a worker draws it; false when none was
    // asked for or no worker took it yet (the reading then draws it itself, and no worker will).
    bool Take(const QString& key, int page, std::shared_ptr<AheadPage>& state)
    {
        std::unique_lock<std::mutex> hold(m_list->lock);
        const auto find = [&] {
            return std::find_if(m_list->entries.begin(), m_list->entries.end(),
                                [&](const AheadEntry& e) { return e.page == page && e.key == key; });
        };
        auto found = find();
        if (found == m_list->entries.end())
            return false;
        if (!found->claimed) {
            m_list->entries.erase(found);
            return false;
        }
        state = found->state;
        m_list->drawn.wait(hold, [&] { return state->done; });
        found = find();
        if (found != m_list->entries.end())
            m_list->entries.erase(found);
        return true;
    }

    // Asks for the pages after `page` up to `page + span` that are not asked for yet. A worker
    // takes the farthest page no thread has taken, the reading its next page when no worker took
    // that one: the reading draws from the near end and the workers from the far end until they
    // meet. The reading, which also hands every page to the output, then waits for a page a worker
    // is drawing only once the two ends have met, and the workers draw as much as the reading
    // leaves them. Pages of the same file outside the span are called off. The oldest are called
    // off past `most` entries, so that readings left unfinished keep no pages.
    void Ask(const QString& key, int page, int span, int pages, std::size_t most,
             const std::function<void(int, const std::shared_ptr<AheadPage>&)>& draw)
    {
        int added = 0;
        {
            const std::lock_guard<std::mutex> hold(m_list->lock);
            std::vector<AheadEntry>& entries = m_list->entries;
            std::erase_if(entries, [&](const AheadEntry& e) {
                const bool outside = e.key == key && (e.page < page || e.page > page + span);
                if (outside)
                    e.state->calledOff = true;
                return outside;
            });
            for (int next = page + 1; next <= page + span && next < pages; ++next) {
                if (std::any_of(entries.begin(), entries.end(),
                                [&](const AheadEntry& e) { return e.page == next && e.key == key; }))
                    continue;
                entries.push_back({key, next, std::make_shared<AheadPage>(), draw});
                ++added;
            }
            while (entries.size() > most) {
                entries.front().state->calledOff = true;
                entries.erase(entries.begin());
            }
        }
        for (; added > 0; --added)
            qx::RunOnWorker([list = m_list] { DrawFarthest(*list); });
    }

    // Calls off every page drawn ahead and waits for those being drawn: at exit, before the
    // rasteriser's own globals go.
    void CallOffAll()
    {
        std::unique_lock<std::mutex> hold(m_list->lock);
        for (const AheadEntry& e : m_list->entries)
            e.state->calledOff = true;
        m_list->entries.clear();
        m_list->drawn.wait(hold, [&] { return m_list->drawing == 0; });
    }

private:
    // Draws the farthest page asked for that no thread has taken, if there is one.
    static void DrawFarthest(AheadList& list)
    {
        std::unique_lock<std::mutex> hold(list.lock);
        AheadEntry* far = nullptr;
        for (AheadEntry& e : list.entries)
            if (!e.claimed && (!far || e.page > far->page))
                far = &e;
        if (!far)
            return;
        far->claimed = true;
        const std::shared_ptr<AheadPage> state = far->state;
        const auto draw = far->draw;
        const int page = far->page;
        ++list.drawing;
        hold.unlock();
        if (!state->calledOff)
            draw(page, state);
        hold.lock();
        state->done = true;
        --list.drawing;
        list.drawn.notify_all();
    }

    std::shared_ptr<AheadList> m_list = std::make_shared<AheadList>();
};

PagesAhead& ThePagesAhead()
{
    static PagesAhead pages;
    return pages;
}

void CallOffPagesAhead()
{
    ThePagesAhead().CallOffAll();
}

// The file as it is now and how its pages are drawn: a page drawn ahead of a file changed since
// is not used.
QString AheadKey(const KitFile& file, const KitLoadOptions& options)
{
    const QFileInfo info(file.path);
    return info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
           QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|') +
           QString::number(options.renderDpi) + QLatin1Char('|') + QString::number(options.bitsPerPixel);
}

// Starts drawing the pages after `page` on the worker threads, as many as the cores allowed
// besides the reading's own thread, which draws each page no worker took yet. Each worker has a
// page in hand and three more are asked for beyond those: the workers then still find a page to
// take while the reading, which also hands every page to the output, catches up with them, and
// the reading finds one of its own to draw instead of waiting for one a worker has just begun.
void DrawPagesAhead(const QString& key, const KitFile& file, int page, const KitLoadOptions& options)
{
    const int workers = qx::AllowedCoreCount() - 1;
    OpenPdfFn open = qx::LazyModuleFunction<OpenPdfFn>(kPdfModule, kOpenPdfExport);
    if (workers <= 0 || !open)
        return;
    const int span = workers + 3;
    // Pages a reading left undrawn are called off at exit, after the rasteriser was loaded and
    // so before its globals are destroyed.
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        // Made first, so that it is still there when the handler runs.
        ThePagesAhead();
        std::atexit(CallOffPagesAhead);
    });
    const QString path = file.path;
    const int dpi = options.renderDpi, bits = options.bitsPerPixel;
    const std::int64_t allowed = options.stepsAllowed;
    ThePagesAhead().Ask(key, page, span, options.pagesInOrder, 2 * std::size_t(span) + 2,
                        [open, path, dpi, bits, allowed](int next, const std::shared_ptr<AheadPage>& state) {
                            if (state->calledOff)
                                return;
                            KitLoadOptions own;
                            own.renderDpi = dpi;
                            own.bitsPerPixel = bits;
                            // Steps are counted here and paid by the reading that takes the page.
                            own.stop = [&state, allowed](std::int64_t steps) {
                                state->steps += steps;
                                if (state->calledOff || (allowed >= 0 && state->steps > allowed))
                                    state->cut = true;
                                return state->cut;
                            };
                            state->drawn = DrawPage(open, KitFile{path, {}}, next, own);
                        });
}

// The page drawn ahead when it is exactly what drawing it here would give, its steps paid to the
// reading's stop; false when it must be drawn here.
bool TakePageDrawnAhead(const QString& key, int page, const KitLoadOptions& options, std::int64_t spent,
                        KitPage& out)
{
    std::shared_ptr<AheadPage> state;
    if (!ThePagesAhead().Take(key, page, state) || state->cut || state->drawn.result < 0 ||
        state->drawn.dib.isNull())
        return false;
    KitPage& drawn = state->drawn;
    // Drawn here, the stop would have ended a page that spent more than the reading has left,
    // and the budget would have refused the drawing's working memory or the page.
    if (options.stepsAllowed >= 0 && state->steps > options.stepsAllowed - spent)
        return false;
    if (options.budget &&
        (!options.budget->Fits(PageWorkingBytes(double(drawn.width) * drawn.height, options.bitsPerPixel)) ||
         !options.budget->Fits(static_cast<std::int64_t>(drawn.dib.size()))))
        return false;
    // The steps are paid at once; the user's cancel is asked for as the drawing would have.
    if (options.stop && (options.stop(state->steps) || options.stop(0))) {
        out = KitFailure(kPdfNoMemory, ReadFailure::OverBound, "the page's drawing was stopped");
        return true;
    }
    out = std::move(drawn);
    return true;
}

KitPage LoadPdfPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    const std::int64_t fileBytes =
        !file.bytes.empty() ? static_cast<std::int64_t>(file.bytes.size()) : QFileInfo(file.path).size();
    // Content streams that expand past what a compressed file may are a bomb: the rasteriser
    // would read every byte of them, however few operators they hold.
    const std::int64_t maxExpanded =
        qx::model::ExpandedBytesAllowed(fileBytes, options.budget ? options.budget->GetLimit() : 0);
    const PDFCOST cost = CostOf(file, static_cast<std::uint64_t>(maxExpanded));
    if (cost.nesting > kMaxPdfNesting) {
        qx::ShowMessage(
            QStringLiteral("The drawing nests its graphics states more than %1 levels deep, past the "
                           "limit of what is drawn. The page was not drawn.")
                .arg(kMaxPdfNesting),
            QStringLiteral("Drawing limit"), qx::PromptIcon::Warning);
        return KitFailure(kPdfNoMemory, ReadFailure::OverBound, "graphics states nested past the limit");
    }
    if (cost.expandedBytes > static_cast<std::uint64_t>(maxExpanded)) {
        qx::model::ReportExpansionRefusal(QFileInfo(file.path).fileName(), maxExpanded);
        return KitFailure(kPdfNoMemory, ReadFailure::OverBound, "content streams expand past the limit");
    }
    // Every declared pixel is decoded within one operator, where the rasteriser never asks
    // whether to stop: the pictures are paid for before the page is drawn.
    const std::int64_t pictureSteps =
        static_cast<std::int64_t>(std::min<std::uint64_t>(cost.imagePixels / kPdfPixelsPerStep, INT64_MAX));
    if (options.stop && options.stop(pictureSteps))
        return KitFailure(kPdfNoMemory, ReadFailure::OverBound,
                          "pictures declare more pixels than the work limit");
    KitPage out;
    const bool inOrder = options.pagesInOrder > 0 && file.bytes.empty() && !file.path.isEmpty();
    const QString key = inOrder ? AheadKey(file, options) : QString();
    if (inOrder)
        DrawPagesAhead(key, file, page, options);
    if (!inOrder || !TakePageDrawnAhead(key, page, options, options.stop ? pictureSteps : 0, out))
        out = DrawPage(qx::LazyModuleFunction<OpenPdfFn>(kPdfModule, kOpenPdfExport), file, page, options);
    // poppler rebuilds what it can of a file cut short; the page then says that the file ended
    // early, and a file it could not open at all is named truncated rather than damaged.
    if (!HasEofMarker(file.path, file.bytes) && (out.result == kPdfCannotRead || !out.reason.Failed()))
        out.reason = {ReadFailure::Truncated, QStringLiteral("the PDF ends before its end-of-file marker")};
    return out;
}

int CountPdfPages(const KitFile& file)
{
    const std::unique_ptr<CPdfDocument> document = OpenDocument(file);
    return document && !document->IsLocked() ? std::max(document->NumPages(), 0) : 0;
}

} // namespace

const KitBackEnd kPdfBackEnd{LoadPdfPage, CountPdfPages, false};

} // namespace qx::readers
