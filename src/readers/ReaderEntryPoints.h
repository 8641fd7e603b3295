// The contract every reader follows, and the table through which the load reaches the readers.
//
// Each reader implements five entry points named after its type (Open<Fmt>Reader,
// Read<Fmt>File, Get<Fmt>Info, Close<Fmt>Reader, Is<Fmt>Loadable):
//   Open   creates a context bound to a model (E_INVALIDARG for a null model, E_OUTOFMEMORY);
//          the context refers to the model and never owns it.
//   Read   reads the whole file, or one page of a type read on demand, through the sink; a
//          reading of the whole file or of page 0 ends with EndDocument, of a later page with
//          EndPage(page). It returns 0 once it has begun; a failed page simply stays empty.
//   Info   reports the page count and, for some types, the resolution.
//   Close  destroys the context (E_INVALIDARG for a null one).
//   Is..Loadable  the probe: 0 or more when the file is of the type, negative otherwise.
//
// The load reaches a reader through one READERENTRIES row per type. A type without a row does
// not accept any file. Rows of the built-in readers are set up on first use; RegisterReader
// adds or replaces a row (a plug-in bridge, a test's fake reader).
#pragma once

#include "model/ReaderContext.h"
#include "platform/Types.h"

#include <QString>

#include <functional>
#include <memory>

class CZuvezed;

namespace qx::model {

struct READERENTRIES {
    // Is<Fmt>Loadable; strict is the strict-detection setting (only the plot-file probe uses it).
    std::function<HRESULT(const QString& path, int strict)> probe;
    std::function<HRESULT(ReaderContextPtr& context, CZuvezed* model)> open;
    // The type's option setters, from the model's load options or the settings. Not called
    // when a picture is taken from a file.
    std::function<void(CReaderContext* context, const CZuvezed& model)> configure;
    // page is 0 for types read as a whole.
    std::function<HRESULT(CReaderContext* context, const QString& path, int page)> read;
    // Get<Fmt>Info: page count and, where the type has one, the resolution in dpi (outputs the
    // reader does not know stay as they are). Absent: no page count is declared.
    std::function<HRESULT(CReaderContext* context, const QString& path, int& pages, int& xDpi, int& yDpi)>
        info;
    // After the read and before closing: what the model keeps of the reader (the plot rotation).
    std::function<void(CReaderContext* context, CZuvezed& model)> finish;
    std::function<HRESULT(ReaderContextPtr& context)> close;
    // Optional: what the file states of one page without reading its pixels, for the types read
    // page by page that can tell. width and height are the page's size once read, as
    // CZuvezed::GetPageSize will answer it (drawing units at the given units per inch).
    std::function<HRESULT(const QString& path, int page, int unitsPerInchX, int unitsPerInchY, int& width,
                          int& height, int& bitsPerPixel)>
        describePage;
};

// The row of a reader that reads a file as a whole, without option setters, and tells its page
// count from the path.
template <auto Probe, auto Open, auto Read, auto Info, auto Close> READERENTRIES WholeFileRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return Probe(path); };
    r.open = Open;
    r.read = [](CReaderContext* c, const QString& path, int) { return Read(c, path); };
    r.info = [](CReaderContext*, const QString& path, int& pages, int&, int&) { return Info(path, pages); };
    r.close = Close;
    return r;
}

// Adds or replaces the row of a type 1-20; an empty row removes the reader.
void RegisterReader(int type, READERENTRIES entries);
// The row of a type, or null when no reader is there. Rows are read and changed on one thread.
const READERENTRIES* FindReader(int type);

} // namespace qx::model

namespace qx::readers {

using qx::model::CReaderContext;
using qx::model::READFAILURE;
using qx::model::ReaderContextPtr;

// Windows BMP (type 6).
HRESULT OpenBmpReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadBmpFile(CReaderContext* context, const QString& path);
HRESULT GetBmpInfo(const QString& path, int& pages);
HRESULT CloseBmpReader(ReaderContextPtr& context);
HRESULT IsBmpLoadable(const QString& path);

// HPGL/2 and HP-RTL plot files (type 1).
HRESULT OpenHpglReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT SetHpglHonourInputWindow(CReaderContext* context, int honour);
HRESULT SetHpglLoadRasterImages(CReaderContext* context, int load);
HRESULT SetHpglFixedSpaceFont(CReaderContext* context, int fixedSpace);
HRESULT SetHpglPageSize(CReaderContext* context, double widthMm, double heightMm);
HRESULT SetHpglDefaultPenWidth(CReaderContext* context, double widthMm);
HRESULT ReadHpglFile(CReaderContext* context, const QString& path);
HRESULT GetHpglRotation(CReaderContext* context, int& rotation);
HRESULT CloseHpglReader(ReaderContextPtr& context);
HRESULT IsHpglLoadable(const QString& path, bool strict);

// CALS Type 1 (type 3).
HRESULT OpenCalsReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadCalsFile(CReaderContext* context, const QString& path);
HRESULT GetCalsInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi);
HRESULT CloseCalsReader(ReaderContextPtr& context);
HRESULT IsCalsLoadable(const QString& path);

// JPEG (type 5).
HRESULT OpenJpegReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadJpegFile(CReaderContext* context, const QString& path);
HRESULT GetJpegInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi);
HRESULT CloseJpegReader(ReaderContextPtr& context);
HRESULT IsJpegLoadable(const QString& path);

// Placeable Windows metafiles (type 10).
HRESULT OpenWmfReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadWmfFile(CReaderContext* context, const QString& path);
HRESULT GetWmfInfo(const QString& path, int& pages);
HRESULT CloseWmfReader(ReaderContextPtr& context);
HRESULT IsWmfLoadable(const QString& path);

// Enhanced metafiles (type 11).
HRESULT OpenEmfReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadEmfFile(CReaderContext* context, const QString& path);
HRESULT GetEmfInfo(const QString& path, int& pages);
HRESULT CloseEmfReader(ReaderContextPtr& context);
HRESULT IsEmfLoadable(const QString& path);

// The page-oriented raster formats read through the raster kit (readers/raster/RasterKit.h).
// Their Read entries take the zero-based page; the PNG one always reads the only image.
HRESULT OpenPngReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadPngFile(CReaderContext* context, const QString& path);
HRESULT GetPngInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi);
HRESULT ClosePngReader(ReaderContextPtr& context);
HRESULT IsPngLoadable(const QString& path);

HRESULT OpenDcxReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadDcxFile(CReaderContext* context, const QString& path, int page);
HRESULT GetDcxInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi);
HRESULT CloseDcxReader(ReaderContextPtr& context);
HRESULT IsDcxLoadable(const QString& path);

HRESULT OpenEdmicsReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadEdmicsFile(CReaderContext* context, const QString& path, int page);
HRESULT GetEdmicsInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi);
HRESULT CloseEdmicsReader(ReaderContextPtr& context);
HRESULT IsEdmicsLoadable(const QString& path);

HRESULT OpenGifReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadGifFile(CReaderContext* context, const QString& path, int page);
HRESULT GetGifInfo(const QString& path, int& pages);
HRESULT CloseGifReader(ReaderContextPtr& context);
HRESULT IsGifLoadable(const QString& path);

HRESULT OpenIcoReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadIcoFile(CReaderContext* context, const QString& path, int page);
HRESULT GetIcoInfo(const QString& path, int& pages);
HRESULT CloseIcoReader(ReaderContextPtr& context);
HRESULT IsIcoLoadable(const QString& path);

HRESULT OpenPcxReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadPcxFile(CReaderContext* context, const QString& path, int page);
HRESULT GetPcxInfo(const QString& path, int& pages);
HRESULT ClosePcxReader(ReaderContextPtr& context);
HRESULT IsPcxLoadable(const QString& path);

HRESULT OpenSffReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadSffFile(CReaderContext* context, const QString& path, int page);
HRESULT GetSffInfo(const QString& path, int& pages);
HRESULT CloseSffReader(ReaderContextPtr& context);
HRESULT IsSffLoadable(const QString& path);

HRESULT OpenTargaReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadTargaFile(CReaderContext* context, const QString& path, int page);
HRESULT GetTargaInfo(const QString& path, int& pages);
HRESULT CloseTargaReader(ReaderContextPtr& context);
HRESULT IsTargaLoadable(const QString& path);

// TIFF (type 2), page by page; a TIFF inside a PJL print job is read where it lies.
HRESULT OpenTiffReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadTiffFile(CReaderContext* context, const QString& path, int page);
HRESULT GetTiffInfo(const QString& path, int& pages, int& xDpi, int& yDpi);
// One page's size once read (drawing units, as CZuvezed::GetPageSize answers) and its bits per
// pixel, from its directory alone.
HRESULT DescribeTiffPage(const QString& path, int page, int unitsPerInchX, int unitsPerInchY, int& width,
                         int& height, int& bitsPerPixel);
HRESULT CloseTiffReader(ReaderContextPtr& context);
HRESULT IsTiffLoadable(const QString& path);

// PDF (type 7), each page rasterised at the reader's resolution and depth.
HRESULT OpenPdfReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT SetPdfRasterOptions(CReaderContext* context, int dpi, int bitsPerPixel);
HRESULT ReadPdfFile(CReaderContext* context, const QString& path, int page);
HRESULT GetPdfInfo(const QString& path, int& pages);
HRESULT ClosePdfReader(ReaderContextPtr& context);
HRESULT IsPdfLoadable(const QString& path);

// PostScript (type 8), each page rasterised by Ghostscript in a process of its own.
HRESULT OpenPsReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT SetPsRasterOptions(CReaderContext* context, int dpi, int bitsPerPixel, int noCrop);
HRESULT ReadPsFile(CReaderContext* context, const QString& path, int page);
HRESULT GetPsInfo(CReaderContext* context, int& pages);
HRESULT ClosePsReader(ReaderContextPtr& context);
HRESULT IsPsLoadable(const QString& path);

} // namespace qx::readers
