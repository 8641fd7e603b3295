// The rows through which the load reaches the built-in readers. A reader joins the program by
// one row here; a type without a row accepts no file.
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "readers/plugins/PluginReaders.h"

#include <array>
#include <type_traits>

namespace qx::model {

namespace {

using namespace qx::readers;

// The optional entries left unset here (configure, finish, describePage) are empty functions,
// which the load tests before calling. The info entry passes on the page count alone, so the
// caller's resolution variables keep their values.
READERENTRIES BmpRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsBmpLoadable(path); };
    r.open = OpenBmpReader;
    r.read = [](CReaderContext* c, const QString& path, int) { return ReadBmpFile(c, path); };
    r.info = [](CReaderContext*, const QString& path, int& pages, int&, int&) {
        return GetBmpInfo(path, pages);
    };
    r.close = CloseBmpReader;
    return r;
}

// This row has no info entry, so infoKnown stays false in the load and neither a page count nor a
// resolution is taken from the reader.
READERENTRIES HpglRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int strict) { return IsHpglLoadable(path, strict != 0); };
    r.open = OpenHpglReader;
    // Runs between open and read, so the settings are in the context before the file is read. The
    // setters' results are dropped: a refused setting does not stop the load.
    r.configure = [](CReaderContext* c, const CZuvezed& model) {
        const LoadOptions& o = model.GetLoadOptions();
        SetHpglHonourInputWindow(c, o.allowClipping);
        SetHpglLoadRasterImages(c, o.loadRtlImages);
        SetHpglFixedSpaceFont(c, o.fixedSpaceFont);
        if (o.useDefaultPaper)
            SetHpglPageSize(c, o.defaultPaperWidthMm, o.defaultPaperHeightMm);
        SetHpglDefaultPenWidth(c, o.hpglDefaultPenWidth);
    };
    r.read = [](CReaderContext* c, const QString& path, int) { return ReadHpglFile(c, path); };
    r.finish = [](CReaderContext* c, CZuvezed& model) {
        // Starts at 0 so that the model gets a defined rotation even if the reader leaves the
        // output alone. The load calls this after a failed read too, while the context is still
        // open.
        int rotation = 0;
        GetHpglRotation(c, rotation);
        model.SetRotation(rotation);
    };
    r.close = CloseHpglReader;
    return r;
}

READERENTRIES CalsRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsCalsLoadable(path); };
    r.open = OpenCalsReader;
    r.read = [](CReaderContext* c, const QString& path, int) { return ReadCalsFile(c, path); };
    // Asks the context and not the path, so it has to follow the read on the same context, as the
    // load does.
    r.info = [](CReaderContext* c, const QString&, int& pages, int& x, int& y) {
        return GetCalsInfo(c, pages, x, y);
    };
    r.close = CloseCalsReader;
    return r;
}

READERENTRIES JpegRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsJpegLoadable(path); };
    r.open = OpenJpegReader;
    r.read = [](CReaderContext* c, const QString& path, int) { return ReadJpegFile(c, path); };
    r.info = [](CReaderContext* c, const QString&, int& pages, int& x, int& y) {
        return GetJpegInfo(c, pages, x, y);
    };
    r.close = CloseJpegReader;
    return r;
}

READERENTRIES TiffRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsTiffLoadable(path); };
    r.open = OpenTiffReader;
    // Needs no wrapper, since the entry already takes the page number: 0 on the first load, the
    // wanted page later.
    r.read = ReadTiffFile;
    r.info = [](CReaderContext*, const QString& path, int& pages, int& x, int& y) {
        return GetTiffInfo(path, pages, x, y);
    };
    r.close = CloseTiffReader;
    // Takes no context, so a page can be described without opening a reader. The other rows built
    // here leave this empty, and the load then uses the depth of the first recorded bitmap.
    r.describePage = DescribeTiffPage;
    return r;
}

READERENTRIES PdfRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsPdfLoadable(path); };
    r.open = OpenPdfReader;
    r.configure = [](CReaderContext* c, const CZuvezed& model) {
        // The load uses the same two getters when it records resolution and depth from the PDF
        // options, so the values must match for the model to describe the pages as they were
        // rasterised.
        SetPdfRasterOptions(c, model.GetPdfDpi(), model.GetPdfBitsPerPixel());
    };
    r.read = ReadPdfFile;
    r.info = [](CReaderContext*, const QString& path, int& pages, int&, int&) {
        return GetPdfInfo(path, pages);
    };
    r.close = ClosePdfReader;
    return r;
}

READERENTRIES PsRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsPsLoadable(path); };
    r.open = OpenPsReader;
    r.configure = [](CReaderContext* c, const CZuvezed& model) {
        SetPsRasterOptions(c, model.GetPsDpi(), model.GetPsBitsPerPixel(), model.GetPsDisableCropping());
    };
    r.read = ReadPsFile;
    // The count comes from the context, unlike the PDF row, which asks the path.
    r.info = [](CReaderContext* c, const QString&, int& pages, int&, int&) { return GetPsInfo(c, pages); };
    r.close = ClosePsReader;
    return r;
}

READERENTRIES PngRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsPngLoadable(path); };
    r.open = OpenPngReader;
    r.read = [](CReaderContext* c, const QString& path, int) { return ReadPngFile(c, path); };
    r.info = [](CReaderContext* c, const QString&, int& pages, int& x, int& y) {
        return GetPngInfo(c, pages, x, y);
    };
    r.close = ClosePngReader;
    return r;
}

// The raster types read page by page through the kit; their information entry reads the context
// (page count and the last page's resolution) or takes the path (page count).
template <auto Probe, auto Open, auto Read, auto Info, auto Close> READERENTRIES KitPagesRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return Probe(path); };
    r.open = Open;
    r.read = [](CReaderContext* c, const QString& path, int page) { return Read(c, path, page); };
    // Chooses by signature: GetGifInfo(path, pages) can be called this way, GetDcxInfo(context,
    // pages, x, y) cannot. The branch not taken is discarded at compile time, so its unfitting
    // call is never instantiated.
    if constexpr (std::is_invocable_v<decltype(Info), const QString&, int&>) {
        r.info = [](CReaderContext*, const QString& path, int& pages, int&, int&) {
            return Info(path, pages);
        };
    } else {
        r.info = [](CReaderContext* c, const QString&, int& pages, int& x, int& y) {
            return Info(c, pages, x, y);
        };
    }
    r.close = Close;
    return r;
}

// The two metafile types differ only in their entry points.
template <auto Probe, auto Open, auto Read, auto Info, auto Close> READERENTRIES MetafileRow()
{
    return WholeFileRow<Probe, Open, Read, Info, Close>();
}

std::array<READERENTRIES, kFileTypeCount>& Rows()
{
    // Built on the first call, so the table is ready even for a caller that runs during static
    // initialisation.
    static std::array<READERENTRIES, kFileTypeCount> rows = [] {
        std::array<READERENTRIES, kFileTypeCount> r;
        // Types count from 1 and slots from 0: BMP, type 6, sits in slot 5.
        r[FT_BMP - 1] = BmpRow();
        r[FT_HPGL - 1] = HpglRow();
        r[FT_CALS - 1] = CalsRow();
        r[FT_JPEG - 1] = JpegRow();
        r[FT_PNG - 1] = PngRow();
        r[FT_DCX - 1] = KitPagesRow<IsDcxLoadable, OpenDcxReader, ReadDcxFile, GetDcxInfo, CloseDcxReader>();
        r[FT_EDMICS - 1] = KitPagesRow<IsEdmicsLoadable, OpenEdmicsReader, ReadEdmicsFile, GetEdmicsInfo,
                                       CloseEdmicsReader>();
        r[FT_GIF - 1] = KitPagesRow<IsGifLoadable, OpenGifReader, ReadGifFile, GetGifInfo, CloseGifReader>();
        r[FT_ICO - 1] = KitPagesRow<IsIcoLoadable, OpenIcoReader, ReadIcoFile, GetIcoInfo, CloseIcoReader>();
        r[FT_PCX - 1] = KitPagesRow<IsPcxLoadable, OpenPcxReader, ReadPcxFile, GetPcxInfo, ClosePcxReader>();
        r[FT_SFF - 1] = KitPagesRow<IsSffLoadable, OpenSffReader, ReadSffFile, GetSffInfo, CloseSffReader>();
        r[FT_TARGA - 1] =
            KitPagesRow<IsTargaLoadable, OpenTargaReader, ReadTargaFile, GetTargaInfo, CloseTargaReader>();
        r[FT_TIFF - 1] = TiffRow();
        r[FT_PDF - 1] = PdfRow();
        r[FT_PS - 1] = PsRow();
        r[FT_WMF - 1] = MetafileRow<IsWmfLoadable, OpenWmfReader, ReadWmfFile, GetWmfInfo, CloseWmfReader>();
        r[FT_EMF - 1] = MetafileRow<IsEmfLoadable, OpenEmfReader, ReadEmfFile, GetEmfInfo, CloseEmfReader>();
        r[FT_JPEG2000 - 1] = Jpeg2000ReaderRow();
        r[FT_DXF - 1] = DxfReaderRow();
        r[FT_CGM - 1] = CgmReaderRow();
        return r;
    }();
    return rows;
}

} // namespace

void RegisterReader(int type, READERENTRIES entries)
{
    // Rows() sets up the built-in rows before the assignment, so a reader registered early is not
    // overwritten later. A type out of range is ignored without telling the caller.
    if (type >= 1 && type <= kFileTypeCount)
        Rows()[type - 1] = std::move(entries);
}

const READERENTRIES* FindReader(int type)
{
    if (type < 1 || type > kFileTypeCount)
        return nullptr;
    const READERENTRIES& r = Rows()[type - 1];
    // The load calls open, read and close unchecked, so a row lacking one of them counts as
    // absent. A row without a probe is still returned: detection skips it, but a load given the
    // type can use it. The pointer leads into the table itself, so registering the type again
    // changes the row behind it.
    return r.open && r.read && r.close ? &r : nullptr;
}

} // namespace qx::model
