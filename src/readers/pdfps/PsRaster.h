// Rasterising PostScript pages in Ghostscript, always as a separate process: in its safe mode,
// with an argument list, under a time limit and under file-size and memory limits drawn from the
// document's budget. The page comes back as a BMP file read by our own BMP decoder.
#pragma once

#include "platform/TempFile.h"
#include "platform/Types.h"
#include "readers/raster/RasterKit.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace qx::readers {

// Bytes examined at the start of a file by the probe and the input preparation.
constexpr int kPsHeadBytes = 1024;

// The probe on a file's first bytes: "%!" and "PS-Adobe" both somewhere in them (zero bytes
// count as blanks).
bool IsPsHeader(std::span<const BYTE> head);

// Where the PostScript of a file begins, judged from its first bytes: a print job's universal
// exit sequence strips everything before the first "%!", a 32-byte header before "%!PS-Adob" at
// byte 32 is dropped, and an XPIF job ticket strips everything before the first "%!" (also when
// that is byte 0; it wins over the other two). copy says whether the file is read from a copy.
struct PSINPUTSTART {
    std::int64_t offset = 0;
    bool copy = false;
};
PSINPUTSTART FindPsInputStart(std::span<const BYTE> head);

// The file Ghostscript is given: the input itself, or a private copy from the start found, named
// with the prefix "rxv" and the input file name's extension, removed when this object goes.
class PsInput {
public:
    // false when the input cannot be opened or the copy cannot be made.
    bool Prepare(const QString& path);
    const QString& Path() const { return m_path; }
    bool IsCopy() const { return !m_copy.isNull(); }

private:
    QString m_path;
    qx::TempFile m_copy;
};

// Ghostscript's time limit for one run, in milliseconds (tests lower it).
void SetGhostscriptTimeLimit(int milliseconds);
int GhostscriptTimeLimit();
// The time one run may take when the reading has `workLeft` steps left (-1: not limited): a run
// spends the steps of the file like any reading, at this many steps a millisecond, never more
// than the time limit above.
constexpr std::int64_t kGhostscriptStepsPerMs = 1500;
int GhostscriptTimeFor(std::int64_t workLeft);

// How a page run picks its page. Device: Ghostscript's -dFirstPage/-dLastPage, which skips the
// drawing of the pages before it but counts pages on the device; a file that changes the page
// device inside save ... restore (as ps2write does on every page whose size differs from the one
// before) takes that count back with each restore, and the page asked for is then skipped, or
// another page taken for it. Our own procedures hold back every page after the one asked for, so
// that the run draws that page or none, and say on standard output when the file reached it.
// Counted: our own count, kept where no restore reaches it, picks the page; the pages before it are
// drawn and erased, and the run ends after the page.
enum class PsPageSelection { Device, Counted };

// The arguments of one page run: bitsPerPixel 1 → bmpmono, 8 → bmpgray, else bmp16m; crop adds
// -dEPSCrop (the page is the file's bounding box). Nothing of the file is on them: the selection's
// procedures carry only the page number.
QStringList GhostscriptPageArguments(const QString& input, const QString& output, int page, int dpi,
                                     int bitsPerPixel, bool crop,
                                     PsPageSelection selection = PsPageSelection::Device);

// Page `page` (0-based) of a prepared input at the options' resolution (200 dpi when they give
// none) and depth, within `timeLimitMs` (0: the time limit above). A Device run that reached the
// page without drawing it, or that drew more than one page, is run again Counted in the time
// left. A run that passes the limits drawn from the budget is a refused page (kKitOutOfMemory, the
// budget's message once); one that passes the time limit is an empty page without a message, its
// reason naming the limit.
KitPage RenderPsPage(const QString& path, int page, const KitLoadOptions& options, bool crop,
                     int timeLimitMs = 0);
// The page count from one run of Ghostscript's bounding-box device within `timeLimitMs` (0: the
// time limit above); 0 when it fails.
int PsPageCount(const QString& path, int timeLimitMs = 0);

} // namespace qx::readers
