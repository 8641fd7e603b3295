/*
 * Carries one raster page from a file to the sink, leaving only the decoding to a back end. The
 * context form of ReadKitFile calls RunKitPage, which loads through LoadKitPage and hands the
 * KitPage to PlaceKitPage, where its bitmap moves into the sink. Failures travel as data: the
 * result picks the HRESULT and the reason is copied out beside it, while a bad_alloc from a back
 * end is turned into a result. The context keeps the path and resolution that GetKitInfo answers
 * from, so a page has to be read first.
 */
#include "readers/raster/RasterKit.h"

#include "platform/PackedDibRows.h"

#include "model/MemoryBudget.h"
#include "model/RecordFormat.h"
#include "model/Zuvezed.h"
#include "readers/PagePicture.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <new>

namespace qx::readers {

using qx::model::ReadFailure;

KitPage KitFailure(int result, ReadFailure cause, const char* text)
{
    KitPage page;
    page.result = result;
    page.reason = {cause, QString::fromLatin1(text)};
    return page;
}

namespace {

// Refuses (false; result kKitOutOfMemory, reason set) a picture past kKitMaxPageBytes or one the
// budget will not allow.
bool KitDibAllowed(int width, int height, int bitCount, const KitLoadOptions& options, KitPage& page)
{
    const auto refuse = [&page](int result, ReadFailure cause, const char* text) {
        page.result = result;
        page.reason = {cause, QString::fromLatin1(text)};
        return false;
    };
    // Tested before the cast to unsigned below, where a negative height would become a huge one.
    // PlaceKitPage answers E_FAIL for this result, not E_OUTOFMEMORY.
    if (width <= 0 || height <= 0)
        return refuse(kKitFailure, ReadFailure::Unsupported, "width or height not positive");
    const std::uint64_t stride = qx::DibStride(width, bitCount);
    // Taken in 64 bits: 30000 x 30000 pixels at 24 bits have a stride of 90000 and need
    // 2,700,000,000 bytes, past the bound of 2,147,483,648. A picture of exactly the bound passes.
    const std::uint64_t bytes = stride * static_cast<std::uint64_t>(height);
    if (stride == 0 || bytes > kKitMaxPageBytes)
        return refuse(kKitOutOfMemory, ReadFailure::OverBound, "picture larger than the bitmap bound");
    if (options.budget && !options.budget->Allows(static_cast<std::int64_t>(bytes)))
        return refuse(kKitOutOfMemory, ReadFailure::Budget, "picture over the document's memory budget");
    return true;
}

qx::PackedDib NoMemory(KitPage& page)
{
    page.result = kKitOutOfMemory;
    page.reason = {ReadFailure::OutOfMemory, QStringLiteral("no memory for the picture")};
    return {};
}

} // namespace

qx::PackedDib AllocateKitDib(int width, int height, int bitCount, DWORD clrUsed,
                             const KitLoadOptions& options, KitPage& page)
{
    if (!KitDibAllowed(width, height, bitCount, options, page))
        return {};
    // Success leaves page.result alone, and a fresh KitPage starts as kKitFailure, so the back end
    // still has to store the bitmap and call FinishKitPage.
    qx::PackedDib dib = qx::PackedDib::Create(width, height, bitCount, clrUsed);
    return dib.isNull() ? NoMemory(page) : std::move(dib);
}

qx::PackedDib MakeKitDib(int width, int height, int bitCount, DWORD clrUsed, const KitLoadOptions& options,
                         KitPage& page, const std::function<void(int, BYTE*)>& row)
{
    if (!KitDibAllowed(width, height, bitCount, options, page))
        return {};
    qx::PackedDib dib = qx::CreateDibFromRows(width, height, bitCount, clrUsed, row);
    return dib.isNull() ? NoMemory(page) : std::move(dib);
}

void FinishKitPage(KitPage& page, int xDpi, int yDpi)
{
    // The size comes from the bitmap, not the file's header, since a decoder may make fewer rows:
    // a Group 4 TIFF page declaring 3000 rows whose code reaches 1200 is 1200 high.
    page.width = page.dib.isNull() ? 0 : page.dib.Width();
    page.height = page.dib.isNull() ? 0 : page.dib.RowCount();
    page.xDpi = xDpi;
    page.yDpi = yDpi;
    // Without a bitmap the earlier failure result stands. The reason is not touched, so a page
    // that came out short is kKitOk and still says why.
    if (!page.dib.isNull())
        page.result = kKitOk;
}

bool ReadKitFile(const QString& path, std::vector<std::uint8_t>& bytes, READFAILURE& reason)
{
    const QFileInfo info(path);
    QFile file(path);
    // A FIFO or device would block or never end.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        reason = {ReadFailure::Truncated, QStringLiteral("file cannot be opened")};
        return false;
    }
    const qint64 size = file.size();
    if (size < 0 || size > kKitMaxFileBytes) {
        reason = {ReadFailure::OverBound, QStringLiteral("file larger than the reader takes")};
        return false;
    }
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        reason = {ReadFailure::OutOfMemory, QStringLiteral("no memory for the file")};
        return false;
    }
    const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()), size);
    if (got < 0) {
        reason = {ReadFailure::Truncated, QStringLiteral("file could not be read to its end")};
        return false;
    }
    // When fewer bytes arrive than size() promised, the zero filler behind them is cut off so that
    // it is not decoded. An empty file succeeds with no bytes.
    bytes.resize(static_cast<std::size_t>(got));
    return true;
}

KitPage LoadKitPage(const KitBackEnd& backEnd, const QString& path, int page, const KitLoadOptions& options)
{
    if (!backEnd.loadPage || page < 0)
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "no such page");
    KitFile file{path, {}};
    std::vector<std::uint8_t> bytes;
    if (backEnd.needsBytes) {
        READFAILURE reason;
        if (!ReadKitFile(path, bytes, reason)) {
            KitPage failed;
            // Only a lack of memory keeps its own result; a file past the size bound becomes
            // kKitUnreadable, which PlaceKitPage answers with E_FAIL.
            failed.result = reason.cause == ReadFailure::OutOfMemory ? kKitOutOfMemory : kKitUnreadable;
            failed.reason = reason;
            return failed;
        }
        // The span borrows the local vector, which goes when this function returns, so a back end
        // must not keep it in the page it answers.
        file.bytes = bytes;
    }
    try {
        return backEnd.loadPage(file, page, options);
    } catch (const std::bad_alloc&) {
        return KitFailure(kKitOutOfMemory, ReadFailure::OutOfMemory, "no memory while decoding");
    }
}

// Reads the whole file again on each call when the back end wants bytes. An unreadable file, a
// lack of memory and a negative count all come out as 0.
int CountKitPages(const KitBackEnd& backEnd, const QString& path)
{
    if (!backEnd.countPages)
        return 0;
    KitFile file{path, {}};
    std::vector<std::uint8_t> bytes;
    if (backEnd.needsBytes) {
        READFAILURE reason;
        if (!ReadKitFile(path, bytes, reason))
            return 0;
        file.bytes = bytes;
    }
    try {
        return std::max(backEnd.countPages(file), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void KitPlacementDpi(KitResolution rule, int statedX, int statedY, int& xDpi, int& yDpi)
{
    xDpi = statedX;
    yDpi = statedY;
    switch (rule) {
    case KitResolution::Fixed96:
        xDpi = yDpi = 96;
        return;
    case KitResolution::ByteExchange:
        // Some writers store the resolution with its two bytes exchanged (300 = 0x012C becomes
        // 0x2C01 = 11265); no scanner gives more than 10000 dpi.
        if (xDpi > 10000 || yDpi > 10000)
            xDpi = yDpi = ((statedX & 0xFF) << 8) | ((statedX >> 8) & 0xFF);
        break;
    case KitResolution::File:
        break;
    }
    // A page stating no resolution (or a nonsensical one) is placed at the usual screen density.
    if (xDpi <= 0)
        xDpi = kKitDefaultDpi;
    // Each axis falls back alone: 0 by 300 under the File rule gives 72 by 300.
    if (yDpi <= 0)
        yDpi = kKitDefaultDpi;
}

HRESULT PlaceKitPage(const KitMember& member, CParserInterface& sink, int page, KitPage loaded, int& xDpi,
                     int& yDpi, READFAILURE* failure, const KitPageAddition& addition)
{
    if (loaded.result < 0 || loaded.dib.isNull()) {
        if (failure) {
            *failure = loaded.reason;
            if (!failure->Failed())
                *failure = {ReadFailure::Unsupported, QStringLiteral("page cannot be read")};
        }
        return loaded.result == kKitOutOfMemory ? E_OUTOFMEMORY : E_FAIL;
    }
    // A page that loaded can carry a reason too, when its rows ended early, so it is copied on
    // success as well.
    if (failure)
        *failure = loaded.reason;
    KitPlacementDpi(member.resolution, loaded.xDpi, loaded.yDpi, xDpi, yDpi);
    const int x2 = qx::readers::PictureUnits(loaded.width, xDpi, sink.unitsPerInchX);
    const int y2 = qx::readers::PictureUnits(loaded.height, yDpi, sink.unitsPerInchY);
    // The bitmap leaves the loaded page here; its size and resolution stay behind for the
    // addition.
    const HRESULT placed = qx::readers::PlacePicture(sink, x2, y2, std::move(loaded.dib),
                                                     member.laterPagesCompressed && page > 0);
    // A reason from the load wins over this one. The page is still described and ended, and the
    // answer stays S_OK.
    if (placed == E_OUTOFMEMORY && failure && !failure->Failed())
        *failure = {ReadFailure::OutOfMemory, QStringLiteral("no memory to record the picture")};
    if (member.description && page == 0)
        sink.SetPageDescription(0, member.description);
    if (addition)
        addition(sink, page, loaded);
    if (page == 0)
        sink.EndDocument();
    else
        sink.EndPage(page);
    sink.resolutionX = xDpi;
    sink.resolutionY = yDpi;
    return S_OK;
}

HRESULT RunKitPage(const KitMember& member, CParserInterface& sink, const QString& path, int page,
                   const KitLoadOptions& options, int& xDpi, int& yDpi, READFAILURE* failure,
                   const KitPageAddition& addition)
{
    if (!member.backEnd)
        return E_FAIL;
    // Only the load is redirected: asked for page 3, such a member loads image 0, but the sink
    // still gets EndPage(3).
    const int kitPage = member.firstImageOnly ? 0 : page;
    return PlaceKitPage(member, sink, page, LoadKitPage(*member.backEnd, path, kitPage, options), xDpi, yDpi,
                        failure, addition);
}

HRESULT OpenKitReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<KitReaderContext>(context, model);
}

HRESULT ReadKitFile(const KitMember& member, CReaderContext* context, const QString& path, int page)
{
    auto* c = dynamic_cast<KitReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    // Stored before the page is tried, so GetKitInfo counts this file's pages even if the page
    // fails; the resolution then remains that of the last page that succeeded.
    c->path = path;
    KitLoadOptions options;
    options.budget = &c->model->Budget();
    int xDpi = 0, yDpi = 0;
    READFAILURE failure;
    // A failed page stays empty; the context keeps why.
    if (RunKitPage(member, *c->model, path, page, options, xDpi, yDpi, &failure) == S_OK) {
        c->xResolution = xDpi;
        c->yResolution = yDpi;
    }
    c->Fail(failure);
    return S_OK;
}

HRESULT GetKitInfo(const KitMember& member, CReaderContext* context, int& pages, int& xDpi, int& yDpi)
{
    auto* c = dynamic_cast<KitReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    // A single-page member answers 1 without opening the file, so the count does not show that the
    // file can be read.
    pages = member.firstImageOnly ? 1 : (member.backEnd ? CountKitPages(*member.backEnd, c->path) : 0);
    xDpi = c->xResolution;
    yDpi = c->yResolution;
    return S_OK;
}

HRESULT GetKitInfo(const KitMember& member, const QString& path, int& pages)
{
    pages = member.firstImageOnly ? 1 : (member.backEnd ? CountKitPages(*member.backEnd, path) : 0);
    return S_OK;
}

bool ReadProbeHeader(const QString& path, std::size_t count, std::vector<std::uint8_t>& header,
                     std::uint64_t* fileSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    header.assign(count, 0);
    const qint64 got = file.read(reinterpret_cast<char*>(header.data()), static_cast<qint64>(count));
    if (got < 0)
        return false;
    // Asking 512 bytes of a 100-byte file leaves a header of 100, so callers must check its size
    // before indexing.
    header.resize(static_cast<std::size_t>(got));
    if (fileSize)
        *fileSize = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
    return true;
}

} // namespace qx::readers
