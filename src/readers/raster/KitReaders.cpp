// The entry points of the raster formats read through the kit. They differ only in their probe
// and in their row of the member table; everything else is the kit's page procedure.
#include "model/FileTypes.h"
#include "readers/raster/KitBackEnds.h"

#include <QFile>

namespace qx::readers {

namespace {

using namespace qx::model;

// type, back end, resolution, later pages through CompressedBitmap, page 0 description, first
// image only, information answers the last page's resolution
constexpr KitMember kMembers[] = {
    {FT_DCX, &kDcxBackEnd, KitResolution::File, false, nullptr, false, true},
    {FT_EDMICS, &kEdmicsBackEnd, KitResolution::ByteExchange, false, u"CCITT-G4", false, true},
    {FT_GIF, &kGifBackEnd, KitResolution::File, true, nullptr, false, false},
    {FT_ICO, &kIconBackEnd, KitResolution::File, true, nullptr, false, false},
    {FT_PCX, &kPcxBackEnd, KitResolution::Fixed96, false, nullptr, false, false},
    {FT_PNG, &kPngBackEnd, KitResolution::File, false, u"Inflate", true, true},
    {FT_SFF, &kSffBackEnd, KitResolution::File, true, nullptr, false, false},
    {FT_TARGA, &kTargaBackEnd, KitResolution::File, false, nullptr, false, false},
};

constexpr const KitMember& Member(int type)
{
    for (const KitMember& m : kMembers)
        if (m.type == type)
            return m;
    throw "raster kit member missing"; // a type below without a row does not compile
}

constexpr const KitMember& kDcx = Member(FT_DCX);
constexpr const KitMember& kEdmics = Member(FT_EDMICS);
constexpr const KitMember& kGif = Member(FT_GIF);
constexpr const KitMember& kIco = Member(FT_ICO);
constexpr const KitMember& kPcx = Member(FT_PCX);
constexpr const KitMember& kPng = Member(FT_PNG);
constexpr const KitMember& kSff = Member(FT_SFF);
constexpr const KitMember& kTarga = Member(FT_TARGA);

// `count` bytes at `offset` of a file; false when it cannot be opened or is shorter. With
// zeroFill a short file answers its bytes followed by zeros.
bool ProbeBytes(const QString& path, std::uint64_t offset, std::size_t count, std::vector<std::uint8_t>& out,
                bool zeroFill = false, std::uint64_t* fileSize = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (fileSize)
        *fileSize = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || !file.seek(static_cast<qint64>(offset)))
        return false;
    out.assign(count, 0);
    const qint64 got = file.read(reinterpret_cast<char*>(out.data()), static_cast<qint64>(count));
    return got == static_cast<qint64>(count) || (zeroFill && got >= 0);
}

HRESULT Verdict(bool accepted)
{
    return accepted ? S_OK : E_FAIL;
}

} // namespace

// DCX: the page table's magic number, whatever follows.
HRESULT OpenDcxReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenKitReader(context, model);
}
HRESULT ReadDcxFile(CReaderContext* context, const QString& path, int page)
{
    return ReadKitFile(kDcx, context, path, page);
}
HRESULT GetDcxInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi)
{
    return GetKitInfo(kDcx, context, pages, xDpi, yDpi);
}
HRESULT CloseDcxReader(ReaderContextPtr& context)
{
    return CloseReaderContext(context);
}
HRESULT IsDcxLoadable(const QString& path)
{
    std::vector<std::uint8_t> b;
    return Verdict(ProbeBytes(path, 0, 4, b) && KitBytes(b).U32(0) == 0x3ADE68B1);
}

// EDMICS: a tile index inside the file whose first entry is a plausible tile.
HRESULT OpenEdmicsReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenKitReader(context, model);
}
HRESULT ReadEdmicsFile(CReaderContext* context, const QString& path, int page)
{
    return ReadKitFile(kEdmics, context, path, page);
}
HRESULT GetEdmicsInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi)
{
    return GetKitInfo(kEdmics, context, pages, xDpi, yDpi);
}
HRESULT CloseEdmicsReader(ReaderContextPtr& context)
{
    return CloseReaderContext(context);
}
HRESULT IsEdmicsLoadable(const QString& path)
{
    std::vector<std::uint8_t> header, entry;
    std::uint64_t size = 0;
    if (!ProbeBytes(path, 0, 128, header, false, &size))
        return E_FAIL;
    const KitBytes h(header);
    const std::uint32_t dataAt = h.U32(0);
    if (dataAt >= size || h.U16(4) == 0 || h.U16(6) == 0 || !ProbeBytes(path, dataAt, 4, entry))
        return E_FAIL;
    const KitBytes e(entry);
    return Verdict((e.U8(1) == 0x00 || e.U8(1) == 0x80) && e.U16(2) >= 1 && e.U16(2) <= 32767);
}

// GIF: "GIF8".
HRESULT OpenGifReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenKitReader(context, model);
}
HRESULT ReadGifFile(CReaderContext* context, const QString& path, int page)
{
    return ReadKitFile(kGif, context, path, page);
}
HRESULT GetGifInfo(const QString& path, int& pages)
{
    return GetKitInfo(kGif, path, pages);
}
HRESULT CloseGifReader(ReaderContextPtr& context)
{
    return CloseReaderContext(context);
}
HRESULT IsGifLoadable(const QString& path)
{
    std::vector<std::uint8_t> b;
    return Verdict(ProbeBytes(path, 0, 4, b) && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8');
}

// Icons: a directory whose first image is an uncompressed bitmap of any size the format holds
// (1 to 256 pixels a side; the directory stores 256 as 0).
HRESULT OpenIcoReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenKitReader(context, model);
}
HRESULT ReadIcoFile(CReaderContext* context, const QString& path, int page)
{
    return ReadKitFile(kIco, context, path, page);
}
HRESULT GetIcoInfo(const QString& path, int& pages)
{
    return GetKitInfo(kIco, path, pages);
}
HRESULT CloseIcoReader(ReaderContextPtr& context)
{
    return CloseReaderContext(context);
}
HRESULT IsIcoLoadable(const QString& path)
{
    std::vector<std::uint8_t> dir, image;
    if (!ProbeBytes(path, 0, 22, dir))
        return E_FAIL;
    const KitBytes d(dir);
    if (d.U16(0) != 0 || d.U16(2) != 1)
        return E_FAIL;
    if (!ProbeBytes(path, d.U32(18), 40, image))
        return E_FAIL;
    const KitBytes i(image);
    return Verdict(i.U32(0) == 40 && i.U16(12) == 1 && i.U32(16) == 0);
}

// PCX: a window of some size and at most 24 bits a pixel.
HRESULT OpenPcxReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenKitReader(context, model);
}
HRESULT ReadPcxFile(CReaderContext* context, const QString& path, int page)
{
    return ReadKitFile(kPcx, context, path, page);
}
HRESULT GetPcxInfo(const QString& path, int& pages)
{
    return GetKitInfo(kPcx, path, pages);
}
HRESULT ClosePcxReader(ReaderContextPtr& context)
{
    return CloseReaderContext(context);
}
HRESULT IsPcxLoadable(const QString& path)
{
    std::vector<std::uint8_t> b;
    if (!ProbeBytes(path, 0, 128, b, true))
        return E_FAIL;
    const KitBytes h(b);
    return Verdict(h.U8(0) == 0x0A && h.U8(1) <= 5 && h.S16(8) != h.S16(4) && h.S16(10) != h.S16(6) &&
                   h.U8(3) * h.U8(65) <= 24);
}

// PNG: the signature bytes present.
HRESULT OpenPngReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenKitReader(context, model);
}
HRESULT ReadPngFile(CReaderContext* context, const QString& path)
{
    return ReadKitFile(kPng, context, path, 0);
}
HRESULT GetPngInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi)
{
    return GetKitInfo(kPng, context, pages, xDpi, yDpi);
}
HRESULT ClosePngReader(ReaderContextPtr& context)
{
    return CloseReaderContext(context);
}
HRESULT IsPngLoadable(const QString& path)
{
    std::vector<std::uint8_t> header;
    return Verdict(ReadProbeHeader(path, 8, header) && MatchesPngSignature(header));
}

// SFF: "Sfff", version 1.
HRESULT OpenSffReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenKitReader(context, model);
}
HRESULT ReadSffFile(CReaderContext* context, const QString& path, int page)
{
    return ReadKitFile(kSff, context, path, page);
}
HRESULT GetSffInfo(const QString& path, int& pages)
{
    return GetKitInfo(kSff, path, pages);
}
HRESULT CloseSffReader(ReaderContextPtr& context)
{
    return CloseReaderContext(context);
}
HRESULT IsSffLoadable(const QString& path)
{
    std::vector<std::uint8_t> b;
    return Verdict(ProbeBytes(path, 0, 5, b) && KitBytes(b).U32(0) == 0x66666653 && b[4] == 1);
}

// Targa: a known image type and pixel depth.
HRESULT OpenTargaReader(ReaderContextPtr& context, CZuvezed* model)
{
    return OpenKitReader(context, model);
}
HRESULT ReadTargaFile(CReaderContext* context, const QString& path, int page)
{
    return ReadKitFile(kTarga, context, path, page);
}
HRESULT GetTargaInfo(const QString& path, int& pages)
{
    return GetKitInfo(kTarga, path, pages);
}
HRESULT CloseTargaReader(ReaderContextPtr& context)
{
    return CloseReaderContext(context);
}
HRESULT IsTargaLoadable(const QString& path)
{
    std::vector<std::uint8_t> b;
    if (!ProbeBytes(path, 0, 18, b, true))
        return E_FAIL;
    const int type = b[2], depth = b[16];
    return Verdict((type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11) &&
                   (depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32));
}

} // namespace qx::readers
