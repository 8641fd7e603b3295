// The raster kit: how the page-oriented raster readers (DCX, EDMICS, GIF, icon, PCX, PNG, SFF,
// Targa, and the TIFF, PDF and PostScript readers built on it) load one page of a file as a
// packed DIB, count a file's pages, and hand a page to the sink.
//
// A back end decodes one format. It is given the file (its path, and its bytes when it asked for
// them), the zero-based page wanted and the load options, and answers a KitPage: the page as a
// bottom-up packed DIB with a 40-byte header, its size in pixels, its resolution in dots per
// inch and a result (0 or more success, kKitOutOfMemory when memory or the document's budget
// ran out, any other negative value a failure). Back ends allocate their rasters through
// AllocateKitDib, which applies the page bound and asks the budget first.
//
// The page procedure (RunKitPage) is the one way a page reaches the sink: load, place at the
// page's physical size, describe, end the page, and write the resolution. The member table row
// (KitMember) says where the members differ.
#pragma once

#include "model/MemoryBudget.h"
#include "model/ReaderContext.h"
#include "readers/ReaderEntryPoints.h"
#include "platform/ByteReader.h"
#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class CParserInterface;
class CZuvezed;

namespace qx::readers {

// Results of a kit load.
constexpr int kKitOk = 0;
constexpr int kKitOutOfMemory = -1; // memory or the document's budget ran out
constexpr int kKitFailure = -2;     // the file cannot be read as the format
constexpr int kKitNoPage = -3;      // the page asked for is not in the file
constexpr int kKitUnreadable = -4;  // the file cannot be opened or read

// The largest page raster a back end makes, in bytes of rows: the bound the CALS and BMP readers
// keep, so that a header of a few bytes cannot ask for gigabytes.
constexpr std::uint64_t kKitMaxPageBytes = std::uint64_t{1} << 31;
// The largest file read into memory whole for a back end that decodes from bytes.
constexpr std::int64_t kKitMaxFileBytes = std::int64_t{1} << 31;
// Resolution given to pages whose file states none.
constexpr int kKitDefaultDpi = 72;

// How a page is to be loaded.
struct KitLoadOptions {
    // 0 keeps the file's depth; otherwise the depth asked of back ends that rasterise a page
    // (PDF, PostScript). The back ends of stored rasters always keep the file's depth.
    int bitsPerPixel = 0;
    // For formats rasterised by the kit (PDF, PostScript): the resolution to render at, 0 for
    // the back end's default.
    int renderDpi = 0;
    // Asked before every raster is allocated; may be null.
    qx::model::CMemoryBudget* budget = nullptr;
    // Asked now and then by back ends that draw a page (PDF) with the steps drawn since the last
    // call; true ends the drawing (the user cancelled, or the reading ran out of steps). May be
    // empty.
    std::function<bool(std::int64_t)> stop;
    // For a reading that goes through the file's pages once, in order (a conversion): the file's
    // page count, so that a back end that draws pages (PDF) may draw the next ones ahead on the
    // spare cores. 0 draws only the page asked for.
    int pagesInOrder = 0;
    // The steps the stop allows this page's reading, -1 for no limit: a page drawn ahead that
    // spent more is drawn again here, where the stop can end it.
    std::int64_t stepsAllowed = -1;
};

// One file handed to a back end. path may be empty when the bytes come from memory (tests, fuzz
// targets); bytes are filled when the back end decodes from bytes.
struct KitFile {
    QString path;
    std::span<const std::uint8_t> bytes;
};

// One loaded page.
struct KitPage {
    int result = kKitFailure;
    qx::PackedDib dib;
    int width = 0;  // pixels
    int height = 0; // pixels
    int xDpi = 0;   // as the file states it; 0 when it states none
    int yDpi = 0;
    READFAILURE reason; // why the load failed or came out short
};

struct KitBackEnd {
    // Loads page `page` (zero-based).
    KitPage (*loadPage)(const KitFile& file, int page, const KitLoadOptions& options) = nullptr;
    // The number of pages of the file; 0 when it cannot be described.
    int (*countPages)(const KitFile& file) = nullptr;
    // Whether the back end wants the file's bytes (read whole, within kKitMaxFileBytes);
    // otherwise it is given the path alone.
    bool needsBytes = true;
};

// A failed KitPage with its result and reason.
KitPage KitFailure(int result, qx::model::ReadFailure cause, const char* text);

// Allocates a page raster for a back end: refuses (null, result kKitOutOfMemory, reason set)
// a picture past kKitMaxPageBytes or one the budget will not allow, before allocating.
qx::PackedDib AllocateKitDib(int width, int height, int bitCount, DWORD clrUsed,
                             const KitLoadOptions& options, KitPage& page);
// The same for a picture whose rows are at hand: refused alike, else made with its rows given by
// `row` (y from the top) without being cleared first.
qx::PackedDib MakeKitDib(int width, int height, int bitCount, DWORD clrUsed, const KitLoadOptions& options,
                         KitPage& page, const std::function<void(int, BYTE*)>& row);
// Fills width, height and result of a page whose dib is made, and the resolution.
void FinishKitPage(KitPage& page, int xDpi, int yDpi);

// Reads a file whole; false (reason set) when it cannot be opened, is not a regular file or
// passes kKitMaxFileBytes.
bool ReadKitFile(const QString& path, std::vector<std::uint8_t>& bytes, READFAILURE& reason);

// Loads page `page` of the file at path through the back end: reads the file when the back end
// decodes bytes. The kit's load call.
KitPage LoadKitPage(const KitBackEnd& backEnd, const QString& path, int page, const KitLoadOptions& options);
// The kit's information call: the page count, 0 when the file cannot be described.
int CountKitPages(const KitBackEnd& backEnd, const QString& path);

// Where the members of the page procedure differ.
enum class KitResolution : unsigned char {
    File,         // the back end's, kKitDefaultDpi for a file that states none
    Fixed96,      // 96 dpi whatever the file states
    ByteExchange, // the back end's; above 10000 dpi the two bytes of the x value are exchanged
};

struct KitMember {
    int type = 0; // the file type code
    const KitBackEnd* backEnd = nullptr;
    KitResolution resolution = KitResolution::File;
    bool laterPagesCompressed = false;     // pages after the first go through CompressedBitmap
    const char16_t* description = nullptr; // given to page 0, none when null
    bool firstImageOnly = false;           // single-page member: every read loads page 0
    bool keepsResolution = false;          // the information entry answers the last page's resolution
};

// The resolution the page procedure places a page at, from what the back end stated.
void KitPlacementDpi(KitResolution rule, int statedX, int statedY, int& xDpi, int& yDpi);

// What a reader adds to the page procedure: called after the bitmap reached the sink and before
// the page is ended, with the loaded page (its dib already handed over).
using KitPageAddition = std::function<void(CParserInterface& sink, int page, const KitPage& loaded)>;

// The page procedure: loads page n of path through the member's back end, hands it to the sink
// as one bitmap covering the page at its physical size (pixels / dpi * the sink's units per
// inch), sets the member's description, ends the page (EndDocument for page 0, EndPage(n)
// after), and writes the resolution into the sink's resolution fields. Answers 0, E_OUTOFMEMORY
// for a load result of -1 and E_FAIL for other failures; the sink then receives nothing.
// xDpi and yDpi receive the resolution used. failure (when given) keeps why a page failed.
HRESULT RunKitPage(const KitMember& member, CParserInterface& sink, const QString& path, int page,
                   const KitLoadOptions& options, int& xDpi, int& yDpi, READFAILURE* failure = nullptr,
                   const KitPageAddition& addition = {});
// The same over a page that is already loaded (for readers whose file needs preparing first).
HRESULT PlaceKitPage(const KitMember& member, CParserInterface& sink, int page, KitPage loaded, int& xDpi,
                     int& yDpi, READFAILURE* failure = nullptr, const KitPageAddition& addition = {});

// The reader context every kit member shares: the model, the path of the last read and the
// resolution of the last page.
struct KitReaderContext : CReaderContext {
    explicit KitReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
    QString path;
    int xResolution = 0;
    int yResolution = 0;
};

// The entry points of a member, over its table row.
HRESULT OpenKitReader(ReaderContextPtr& context, CZuvezed* model);
// Runs the page procedure for the model of the context; the page procedure's failure is kept
// in the context and not passed on: 0 whenever the context is one of ours.
HRESULT ReadKitFile(const KitMember& member, CReaderContext* context, const QString& path, int page);
// Context form of the information entry: the page count (1 for a single-page member) and the
// resolution of the last page read.
HRESULT GetKitInfo(const KitMember& member, CReaderContext* context, int& pages, int& xDpi, int& yDpi);
// Path form: the page count alone.
HRESULT GetKitInfo(const KitMember& member, const QString& path, int& pages);

// Reads up to `count` bytes from the start of a file for a probe; fewer when the file is
// shorter. False when it cannot be opened.
bool ReadProbeHeader(const QString& path, std::size_t count, std::vector<std::uint8_t>& header,
                     std::uint64_t* fileSize = nullptr);

// A colour channel laid on white with its alpha (0 transparent, 255 opaque), as every page shows
// transparency.
constexpr std::uint8_t KitOnWhite(unsigned channel, unsigned alpha)
{
    return static_cast<std::uint8_t>((channel * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// Little-endian fields of a byte block; reads outside the block answer 0.
using KitBytes = qx::ByteReader;

} // namespace qx::readers
