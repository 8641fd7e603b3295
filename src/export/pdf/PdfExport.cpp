/*
 * Writes a PDF object by object while pages are drawn, noting the file offset of each object as it
 * starts. Begin opens the output, gives out the page object numbers, writes the fixed objects and
 * opens the first content stream; drawing calls append operators to that stream through Content.
 * Pictures and fill patterns are gathered in the page's record, and NewPage writes them after
 * closing the stream, followed by the page object. End completes the remaining pages, writes the
 * cross-reference table from the offsets and commits the file, or first has it encrypted. Write
 * errors set m_bFailed, which End acts on.
 */
#include "export/pdf/PdfExport.h"

#include "export/OutputFile.h"
#include "export/pdf/PdfResources.h"
#include "model/RecordFormat.h"
#include "platform/FileProblem.h"
#include "platform/Format.h"
#include "platform/PackedDib.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ProgramVersion.h"
#include "platform/Prompt.h"
#include "codec/CCITTG4Compressor.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace {

// A sibling program that does not finish in this time is taken as failed.
constexpr int kEncrypterTimeoutMs = 300000;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Palette entry i of a DIB; entries beyond a short table read as black.
Rgb PaletteRgb(const qx::PackedDib& dib, int i)
{
    if (i < 0 || i >= dib.PaletteEntries())
        return {};
    const DWORD q = dib.PaletteEntry(i);
    // A palette entry holds blue in its low byte: 0x00FF8000 gives red 255, green 128, blue 0.
    return {int((q >> 16) & 0xFF), int((q >> 8) & 0xFF), int(q & 0xFF)};
}

bool Darker(const Rgb& a, const Rgb& b)
{
    // The colour must be lower in all three channels: black does not count as darker than pure
    // red, because green and blue are equal.
    return a.r < b.r && a.g < b.g && a.b < b.b;
}

bool IsWhite(const Rgb& c)
{
    return c.r == 255 && c.g == 255 && c.b == 255;
}

// The Group 4 coder of one 1-bit image: it pulls the picture's rows top row first and hands the
// coded bytes straight on to the file, so no coded copy of the image is held.
class pdfCCITTG4Comp final : public CCITTG4Compressor {
public:
    using Sink = std::function<void(const BYTE*, int)>;
    // Row y of the picture, counted from its top.
    using Rows = std::function<const BYTE*(int)>;
    pdfCCITTG4Comp(Rows rows, std::size_t stride, Sink sink)
        : m_Rows(std::move(rows)), m_nStride(stride), m_Sink(std::move(sink))
    {
    }

    std::int64_t GetOutputSize() const { return m_nWritten; }

protected:
    // Copies a row with its padding, so the coder's buffer must have room for m_nStride bytes and
    // not just for the picture's width.
    void GetRow(int row, BYTE* buffer) override { std::memcpy(buffer, m_Rows(row), m_nStride); }
    // Reports the full count to the coder whatever became of the bytes; a sink that writes to the
    // file notes its errors in m_bFailed.
    int PutBytes(const BYTE* data, int count) override
    {
        m_Sink(data, count);
        m_nWritten += count;
        return count;
    }

private:
    Rows m_Rows;
    std::size_t m_nStride;
    Sink m_Sink;
    std::int64_t m_nWritten = 0;
};

// Path numbers: two decimals, as "%4.2f" writes them; "%1.3f" for colours and widths.
void AppendNumbers(std::string& out, std::initializer_list<double> values, int decimals, std::string_view op)
{
    bool first = true;
    for (double v : values) {
        if (!first)
            out += ' ';
        first = false;
        qx::AppendFixed(out, v, decimals);
    }
    out += op;
}

// "x y <op>\r\n" of a path.
void AppendPoint(std::string& out, double x, double y, std::string_view op)
{
    AppendNumbers(out, {x, y}, 2, op);
}

// A 1-bit picture read where the caller keeps it: its header and colour table are checked as any
// DIB's (on a copy of them with a single row), its rows must all lie inside the caller's block.
struct MonoRows {
    qx::PackedDib head;
    const BYTE* bits = nullptr;
    std::size_t stride = 0;
    int width = 0;
    int rows = 0;
    bool topDown = false;
    // DIB rows normally lie bottom row first: of 100 rows, the top one (y = 0) is then stored as
    // row 99. A top-down picture is read in order.
    const BYTE* RowFromTop(int y) const { return bits + stride * std::size_t(topDown ? y : rows - 1 - y); }
};

bool ViewMonochrome(const BYTE* dib, std::size_t size, MonoRows& out)
{
    // Needs a 40-byte header, with the bit count at offset 14. False means "not a usable 1-bit
    // picture", and Image then tries the general way.
    if (!dib || size < 40 || (dib[14] | (dib[15] << 8)) != 1)
        return false;
    const auto s32 = [dib](int at) {
        return std::int32_t(std::uint32_t(dib[at]) | std::uint32_t(dib[at + 1]) << 8 |
                            std::uint32_t(dib[at + 2]) << 16 | std::uint32_t(dib[at + 3]) << 24);
    };
    const std::int32_t width = s32(4), height = s32(8);
    // The smallest negative height is refused because its row count, 2147483648, does not fit an
    // int.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    const std::uint64_t rows = height < 0 ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
    // Rows are padded to 4 bytes: a width of 33 pixels takes 8.
    const std::uint64_t stride = (std::uint64_t(width) + 31) / 32 * 4;
    // Dividing the size keeps the test free of overflow. Once it passes, stride x rows is at most
    // size, so the subtraction below cannot wrap.
    if (rows > size / stride)
        return false;
    // Leaves out all rows but one: a picture of 848 bytes, with 48 of header and colours and 100
    // rows of 8, gives a copy of 848 - 792 = 56 bytes.
    const std::size_t headSize = size - std::size_t(stride * (rows - 1));
    std::vector<std::uint8_t> head(dib, dib + headSize);
    const std::int32_t one = height < 0 ? -1 : 1;
    // Overwrites the height field with 1 or -1, low byte first, so that the shortened copy is a
    // consistent one-row DIB with the same row direction.
    for (int i = 0; i < 4; ++i)
        head[std::size_t(8 + i)] = std::uint8_t(std::uint32_t(one) >> (8 * i));
    out.head = qx::PackedDib::FromBytes(std::move(head));
    // The stride read from the copy must agree with the one computed here, and the full set of
    // rows, counted from where the copy says they start, must end inside the caller's block.
    if (out.head.isNull() || out.head.Compression() != BI_RGB || out.head.Stride() != stride ||
        out.head.BitsOffset() + stride * rows > size)
        return false;
    // Points into the caller's memory: the view can be used only as long as that block lives.
    out.bits = dib + out.head.BitsOffset();
    out.stride = std::size_t(stride);
    out.width = width;
    out.rows = int(rows);
    out.topDown = height < 0;
    return true;
}

// Codes a 1-bit picture into the stream of its image object (Group 4 when enabled and possible,
// else deflated rows) and keeps only its palette, in a 1 x 1 carrier.
HRESULT CodeMonochrome(const MonoRows& dib, bool g4Enabled, PDFIMAGEINFO& info)
{
    const int width = dib.width;
    const int height = dib.rows;
    const Rgb p0 = PaletteRgb(dib.head, 0), p1 = PaletteRgb(dib.head, 1);
    // Written as WriteImage writes an uncoded picture: the stencil inversion does not apply to
    // pictures (only fill patterns are masks), an all-white palette is inverted.
    const bool invert = IsWhite(p0) && IsWhite(p1);
    // WriteImage takes the size from these fields, since the picture left in info.dib is 1 x 1.
    info.codedWidth = width;
    info.codedHeight = height;
    info.codedG4 = g4Enabled && width <= CCITTG4Compressor::kMaxWidth;
    if (info.codedG4) {
        // Room for 64 rows, kept between 4 KB and 4 MB: a stride of 8 gives 512 and is raised to
        // 4096, a stride of 320 gives 20480.
        const std::size_t bufferSize = std::clamp<std::size_t>(dib.stride * 64, 4096, std::size_t(4) << 20);
        std::vector<BYTE> work(bufferSize);
        pdfCCITTG4Comp coder([&dib](int y) { return dib.RowFromTop(y); }, dib.stride,
                             [&info](const BYTE* bytes, int count) {
                                 info.coded.insert(info.coded.end(), bytes, bytes + count);
                             });
        if (coder.Compress(work.data(), int(work.size()), width, height) != 0)
            return E_OUTOFMEMORY;
    } else {
        DeflateStream zip;
        const DeflateStream::Sink keep = [&info](const std::uint8_t* bytes, std::size_t count) {
            info.coded.insert(info.coded.end(), bytes, bytes + count);
        };
        zip.Begin();
        // PDF rows end on a whole byte, without the DIB's padding: 33 pixels are 5 bytes here
        // against a stride of 8.
        const std::size_t rowBytes = std::size_t((std::int64_t(width) + 7) / 8);
        std::vector<BYTE> row(rowBytes);
        for (int y = 0; y < height; ++y) {
            // Each row is copied first because the inversion below must not change the caller's
            // picture.
            std::memcpy(row.data(), dib.RowFromTop(y), rowBytes);
            if (invert)
                for (BYTE& b : row)
                    b = BYTE(~b);
            if (!zip.Write(row.data(), rowBytes, keep))
                return E_OUTOFMEMORY;
        }
        if (!zip.Finish(keep))
            return E_OUTOFMEMORY;
    }
    // Only the palette stays: a 1 x 1 picture carries it to the image object.
    qx::PackedDib carrier = qx::PackedDib::Create(1, 1, 1, 2);
    if (carrier.isNull())
        return E_OUTOFMEMORY;
    carrier.SetPaletteEntry(0, int(p0.r), int(p0.g), int(p0.b));
    carrier.SetPaletteEntry(1, int(p1.r), int(p1.g), int(p1.b));
    info.dib = carrier.Release();
    // The coded bytes wait in memory until the page is written, so spare capacity is given back.
    info.coded.shrink_to_fit();
    return S_OK;
}

} // namespace

CPDFExport::CPDFExport(const qx::exporter::ExporterSettings& settings) : CExport(settings)
{
    m_nUnitsPerInch = 72;
    m_bMultiPage = 1;
    m_Buffer.reserve(kContentBufferSize);
    m_bCompress = settings.pdfCompression;
    m_bTransparencyAllowed = settings.pdfTransparency;
    m_nPdfA = settings.pdfStandard ? 2 : 0;
}

CPDFExport::~CPDFExport()
{
    // The stream is this object's own only for protected output, where Begin opened the private
    // copy. Otherwise it belongs to Output() and must not be closed here.
    if (m_pFile && m_bProtect)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

void CPDFExport::SetUserUnit(double largestSideInches)
{
    // Larger units keep the page's numbers small: 800 inches at 72 / 4 = 18 units an inch, and
    // 1200 inches at 72 / 6 = 12, both make 14400 units, the customary limit for a PDF page side.
    // 4, 6 and 8 divide 72 evenly.
    if (largestSideInches > 1200.0)
        m_nUserUnit = 8;
    else if (largestSideInches > 800.0)
        m_nUserUnit = 6;
    else
        m_nUserUnit = 4;
    m_nUnitsPerInch = 72 / m_nUserUnit;
    m_bUserUnit = 1;
}

bool CPDFExport::WhiteKeyAllowed() const
{
    return ExportSettings().transparentRasterExport && m_bTransparencyAllowed;
}

// ---- file and streams --------------------------------------------------------------------

void CPDFExport::Put(std::string_view bytes)
{
    if (!m_pFile) {
        m_bFailed = true;
        return;
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_pFile) != bytes.size()) {
        // What stopped the write (a full disk, a size limit) is what the user is told.
        qx::NoteWriteError(errno);
        m_bFailed = true;
    }
    // The offset moves on by the full size even after a short write; the file is already marked as
    // failed by then.
    m_nOffset += std::int64_t(bytes.size());
}

void CPDFExport::StartObject(int number)
{
    // Numbers skipped on the way get -1, meaning "not written", which End looks for when it builds
    // the table.
    if (std::size_t(number) >= m_Offsets.size())
        m_Offsets.resize(std::size_t(number) + 1, -1);
    // Noted before the header line goes out, because the cross-reference table must point at the
    // object's number itself.
    m_Offsets[std::size_t(number)] = m_nOffset;
    Put(qx::CFormat("%d 0 obj\r\n", number));
}

void CPDFExport::StartDeflate()
{
    if (!m_Deflate.Begin())
        m_bFailed = true;
    m_bStreamCompressed = true;
}

void CPDFExport::PutCompressed(const std::uint8_t* data, std::size_t size)
{
    Put(std::string_view(reinterpret_cast<const char*>(data), size));
    // Counts the compressed bytes, which is what the stream's length object has to state.
    m_nStreamLength += std::int64_t(size);
}

void CPDFExport::FlushContent()
{
    if (m_Buffer.empty())
        return;
    // Compressed output is counted by PutCompressed, plain output right here, so m_nStreamLength
    // is the number of stream bytes sent to the file in both cases.
    if (m_bStreamCompressed && m_Deflate.IsOpen()) {
        if (!m_Deflate.Write(m_Buffer.data(), m_Buffer.size(),
                             [this](const std::uint8_t* d, std::size_t n) { PutCompressed(d, n); }))
            m_bFailed = true;
    } else {
        Put(m_Buffer);
        m_nStreamLength += std::int64_t(m_Buffer.size());
    }
    m_Buffer.clear();
}

std::string& CPDFExport::Scratch()
{
    // There is one scratch string for the whole object: text built in it must be handed to Content
    // before another call to Scratch clears it.
    m_Scratch.clear();
    return m_Scratch;
}

void CPDFExport::Content(std::string_view piece)
{
    // Flushed before the piece is added, so that ordinary pieces fit the space reserved in the
    // constructor.
    if (m_Buffer.size() + piece.size() >= std::size_t(kContentBufferSize))
        FlushContent();
    m_Buffer.append(piece);
    // A piece larger than the buffer (a very wide image row) goes out whole at once.
    if (m_Buffer.size() >= std::size_t(kContentBufferSize))
        FlushContent();
}

void CPDFExport::FinishStream()
{
    // The buffered text must reach the compressor before Finish ends its data. The flag is cleared
    // afterwards, so a following stream is plain unless StartDeflate is called again.
    FlushContent();
    if (m_bStreamCompressed && m_Deflate.IsOpen() &&
        !m_Deflate.Finish([this](const std::uint8_t* d, std::size_t n) { PutCompressed(d, n); }))
        m_bFailed = true;
    m_bStreamCompressed = false;
}

void CPDFExport::OpenContentStream()
{
    const int k = m_nCurrentPage;
    // Each page owns three consecutive numbers: page object, content stream, stream length. With
    // the first page at 9, page 0 has 9, 10 and 11, and page 1 has 12, 13 and 14.
    const int content = m_nFirstPageObject + 3 * k + 1;
    StartObject(content);
    m_bStreamCompressed = false;
    if (m_bCompress) {
        // The dictionary below still goes out uncompressed, since Put bypasses the compressor. Its
        // length is a reference to the next object, as the size is known only when the page ends.
        StartDeflate();
        Put(qx::CFormat("<</Length %d 0 R\r\n/Filter [/FlateDecode]\n\r>>\r\n", content + 1));
    } else {
        Put(qx::CFormat("<</Length %d 0 R>>\r\n", content + 1));
    }
    Put("stream\r\n");
    m_Buffer.clear();
    // Reset after the dictionary and before the first operators, so that the count covers the
    // stream's data alone.
    m_nStreamLength = 0;
    BeginContent();
}

void CPDFExport::BeginContent()
{
    // PDF graphics state does not carry over from page to page, so each content stream sets its
    // own start: round joins and caps, black for lines and fills, solid lines of the thinnest
    // width.
    Content("1 j\r\n1 J\r\n0.000 0.000 0.000 RG\r\n0.000 0.000 0.000 rg\r\n[] 0 d\r\n0.000 w\r\n");
}

// ---- document ------------------------------------------------------------------------------

HRESULT CPDFExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (m_bBegun)
        return E_FAIL;
    // Four permission bits: with all of them set (15) and no password the file is written
    // unprotected.
    m_bProtect = !m_strPassword.isEmpty() || (m_nPermissions & 15) != 15;
    if (m_bProtect && m_nPdfA) {
        // An encrypted file cannot be PDF/A: protection wins, and the user hears why.
        m_nPdfA = 0;
        qx::CurrentPrompt().Ask(
            QStringLiteral("The PDF file is protected by a password or restricted permissions, "
                           "which PDF/A does not allow. It is written without the PDF/A mark."),
            QStringLiteral("Quorvex"), qx::PromptButtons::Ok, qx::PromptIcon::Warning, qx::PromptAnswer::Ok);
    }
    // The output's own file is made now, also for protected output, which the encrypter fills
    // at the end: a folder that takes no file fails the conversion before any work is done.
    Output().Discard();
    if (FAILED(Output().Open(path)))
        return E_FAIL;
    if (m_bProtect) {
        m_Plain = qx::TempFile::Create(QStringLiteral("qxp"), QStringLiteral(".pdf"));
        // Without a private place for the unprotected copy there is no protected file either.
        if (m_Plain.isNull() || !m_Plain.Close()) {
            Output().Discard();
            return E_FAIL;
        }
        m_pFile = std::fopen(QFile::encodeName(m_Plain.Path()).constData(), "wb");
        if (!m_pFile) {
            m_Plain.Remove();
            Output().Discard();
            return E_FAIL;
        }
    } else {
        // Borrowed: Output() closes this stream when it commits or discards the file.
        m_pFile = Output().Stream();
    }
    SetOutput(path, pageCount);
    // A page count of 0 or less still makes a document of one page.
    const int pages = std::max(pageCount, 1);
    try {
        m_Pages.assign(std::size_t(pages), PDFPAGEINFO{});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    m_nImageCapacity = std::max(m_nBitmapCount, 0) + kExtraImages;
    m_MediaBox[0] = x0;
    m_MediaBox[1] = y0;
    m_MediaBox[2] = x1;
    m_MediaBox[3] = y1;
    if (!m_bTransparencyAllowed || m_bRasterLayout)
        m_bTransparency = 0;
    // A raster page holds one picture, put there by AddImage. With a capacity of 1, Image and a
    // switched-on SetFill refuse with S_FALSE, as they stop one short of the capacity.
    if (m_bRasterLayout) {
        m_nImageCapacity = 1;
        m_bUserUnit = 0;
    }
    // The fixed objects take 1 to 8. Transparency adds its two graphics states as 9 and 10, so
    // pages start at 11; the raster layout has no reserved object 6, so its pages start at 8.
    m_nFirstPageObject = m_bRasterLayout ? 8 : TransparencyInUse() ? 11 : 9;
    m_Created = QDateTime::currentDateTimeUtc();
    m_nOffset = 0;
    // Entry 0 stands for the table's free entry; real objects begin at 1.
    m_Offsets.assign(1, 0);

    Put("%PDF-1.4 \r\n");
    // A comment with bytes above 127 near the top tells programs that move the file to treat it as
    // binary.
    Put("%\xE2\xE3\xCF\xD3\r\n");
    Put(" \r\n");

    StartObject(1);
    Put("<<\r\n");
    // Without the reserved object the metadata and the profile come one number earlier.
    const int xmpObject = m_bRasterLayout ? 6 : 7;
    if (m_nPdfA)
        Put(qx::CFormat("/Type /Catalog/Metadata %d 0 R/OutputIntents[<</Type/OutputIntent/S/GTS_PDFA1"
                        "/OutputCondition(sRGB IEC61966-2.1)/OutputConditionIdentifier(sRGB IEC61966-2.1)"
                        "/RegistryName(http://www.color.org)/Info(sRGB)/DestOutputProfile %d 0 R>>]\r\n",
                        xmpObject, xmpObject + 1));
    else
        Put("/Type /Catalog\r\n");
    if (m_bRasterLayout)
        Put("/Pages 3 0 R\r\n/Outlines 2 0 R\r\n>>\r\nendobj\r\n");
    else
        Put("/Outlines 2 0 R\r\n/Pages 3 0 R\r\n>>\r\nendobj\r\n");

    StartObject(2);
    Put("<<\r\n/Type /Outlines\r\n/Count 0\r\n>>\r\nendobj\r\n");

    StartObject(3);
    Put(qx::CFormat("<<\r\n/Type /Pages \r\n/Count %d\r\n/Kids [", pages));
    for (int k = 0; k < pages; ++k) {
        // The page tree is written before the pages exist, which works because their numbers
        // follow from the page count. That is why the count must be known here.
        m_Pages[std::size_t(k)].pageObject = m_nFirstPageObject + 3 * k;
        Put(qx::CFormat("%d 0 R ", m_Pages[std::size_t(k)].pageObject));
    }
    Put("]\r\n>>\r\nendobj\r\n");
    // Numbers for pictures, palettes and patterns are handed out from here on: with two pages
    // starting at 9, the first free one is 15.
    m_nNextObject = m_nFirstPageObject + 3 * pages;

    StartObject(4);
    Put("[/PDF /ImageC ]\r\nendobj\r\n");

    const QDate d = m_Created.date();
    const QTime t = m_Created.time();
    StartObject(5);
    // The producer is the program that wrote the file, with its version.
    Put(qx::CFormat("<<\r\n/Producer (%s %s)\r\n"
                    "/CreationDate (D:%04d%02d%02d%02d%02d%02d+00'00')\r\n>>\r\nendobj\r\n",
                    qx::kProgramName, qx::kProgramVersion, d.year(), d.month(), d.day(), t.hour(), t.minute(),
                    t.second()));

    if (!m_bRasterLayout) {
        // Reserved: every object needs a body, so it holds null.
        StartObject(6);
        Put("null\r\nendobj\r\n");
    }

    if (m_nPdfA) {
        WriteXmp(xmpObject);
    } else {
        // The number is filled even without PDF/A, so that the objects after it keep their places
        // and the table has no gap.
        StartObject(xmpObject);
        Put("<</Subject ()>>\r\nendobj\r\n");
    }

    // The profile comes deflated already, so it is written with Put and its size can stand in the
    // dictionary directly.
    const std::vector<BYTE>& profile = qx::exporter::DeflatedSrgbIccProfile();
    StartObject(xmpObject + 1);
    Put(qx::CFormat("<</Filter/FlateDecode/Length %zu/N 3>>stream\r\n", profile.size()));
    Put(profile);
    Put("\r\nendstream\r\nendobj\r\n");

    if (TransparencyInUse()) {
        // Objects 9 and 10 are the states that pages name GS1 and GS2: with Darken the darker of
        // new and existing colour stays, per channel; Normal paints over.
        StartObject(9);
        Put("<< /Type /ExtGState\r\n/BM /Darken\r\n>>\r\nendobj\r\n");
        StartObject(10);
        Put("<< /Type /ExtGState\r\n/BM /Normal\r\n>>\r\nendobj\r\n");
    }

    m_nCurrentPage = 0;
    OpenContentStream();
    m_bBegun = true;
    return S_OK;
}

void CPDFExport::WriteXmp(int number)
{
    // The title is the name of the file being written (the private copy when protected).
    const QString written = m_bProtect ? m_Plain.Path() : GetOutputPath();
    // The packet is built first because its length goes into the dictionary ahead of it.
    const std::string xmp = qx::exporter::PdfXmpPacket(m_nPdfA, m_Created, QFileInfo(written).fileName(),
                                                       QUuid::createUuid(), QUuid::createUuid());
    StartObject(number);
    Put(qx::CFormat("<</Length %zu/Subtype/XML/Type/Metadata>>stream\r\n", xmp.size()));
    Put(xmp);
    Put("\r\nendstream\r\nendobj\r\n");
}

HRESULT CPDFExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    // The box is written by NewPage together with the page object, so a change made while a page
    // is being drawn applies to that page and to those after it.
    m_MediaBox[0] = x0;
    m_MediaBox[1] = y0;
    m_MediaBox[2] = x1;
    m_MediaBox[3] = y1;
    return S_OK;
}

HRESULT CPDFExport::NewPage()
{
    if (!m_bBegun || m_nCurrentPage >= int(m_Pages.size()))
        return E_FAIL;
    const int k = m_nCurrentPage;
    PDFPAGEINFO& page = m_Pages[std::size_t(k)];
    // The content stream has to be closed before another object starts, as PDF objects do not
    // nest. Its length object, promised when the stream was opened, can be written now.
    FinishStream();
    Put("\r\nendstream\r\nendobj\r\n");
    StartObject(m_nFirstPageObject + 3 * k + 2);
    Put(qx::CFormat("%lld\r\nendobj\r\n", static_cast<long long>(m_nStreamLength)));

    const HRESULT hr = WriteImages(page);
    if (FAILED(hr))
        return hr;
    // The order matters: pictures get their object numbers first, the patterns refer to those
    // pictures, and the page object refers to both. This number is read after WriteImages has
    // moved it on.
    const int firstPattern = m_nNextObject;
    WritePatterns(page, firstPattern);
    WritePageObject(page, k, firstPattern);

    // Moved on only after the page object is written; a page that failed above keeps its place and
    // is tried again by End.
    ++m_nCurrentPage;
    if (m_nCurrentPage < int(m_Pages.size()))
        OpenContentStream();
    return S_OK;
}

void CPDFExport::WritePageObject(PDFPAGEINFO& page, int k, int firstPattern)
{
    StartObject(page.pageObject);
    Put("<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/Resources <<\r\n");
    if (!page.patterns.empty()) {
        Put("/Pattern <<\r\n");
        // A pattern has two objects, its resources and then the pattern itself: with firstPattern
        // 20, P1 is object 21 and P2 is 23. The names count from 1, as SetFill writes them.
        for (std::size_t j = 0; j < page.patterns.size(); ++j)
            Put(qx::CFormat("/P%d %d 0 R\r\n", int(j) + 1, firstPattern + 2 * int(j) + 1));
        Put(">>\r\n");
    }
    Put("/ProcSet 4 0 R\r\n");
    if (!page.images.empty()) {
        Put("/XObject <<\r\n");
        // Picture names count from 0 and must match the /im numbers that PlaceImage puts into the
        // content.
        for (std::size_t i = 0; i < page.images.size(); ++i)
            Put(qx::CFormat("/im%d %d 0 R\r\n", int(i), page.images[i].objectNumber));
        Put(">>\r\n");
    }
    if (TransparencyInUse())
        Put("/ExtGState << /GS1 9 0 R\r\n              /GS2 10 0 R\r\n>>\r\n");
    Put(">>\r\n");
    if (m_bRasterLayout) {
        // Whole points, the far corner rounded up unless it lies within a tenth below a point.
        const auto whole = [](double v) { return qx::model::ClampToInt(std::trunc(v)); };
        // With 0.9 added before the cut, a far edge of 612.05 becomes 612 and one of 612.5 becomes
        // 613.
        const std::string box = qx::CFormat("[ %d %d %d %d ]\r\n", whole(m_MediaBox[0]), whole(m_MediaBox[1]),
                                            whole(m_MediaBox[2] + 0.9), whole(m_MediaBox[3] + 0.9));
        Put("/MediaBox " + box);
        Put("/CropBox " + box);
    } else {
        Put(qx::CFormat("/MediaBox [ %4.2f %4.2f %4.2f %4.2f ]\r\n", m_MediaBox[0], m_MediaBox[1],
                        m_MediaBox[2], m_MediaBox[3]));
        Put(qx::CFormat("/CropBox [ %4.2f %4.2f %4.2f %4.2f ]\r\n", m_MediaBox[0], m_MediaBox[1],
                        m_MediaBox[2], m_MediaBox[3]));
    }
    if (m_bUserUnit)
        Put(qx::CFormat("/UserUnit %d\r\n", m_nUserUnit));
    if (TransparencyInUse())
        Put("/Group << /S /Transparency /CS /DeviceRGB /I true >>\r\n");
    Put(qx::CFormat("/Contents %d 0 R\r\n>>\r\nendobj\r\n", m_nFirstPageObject + 3 * k + 1));
}

HRESULT CPDFExport::End()
{
    if (!m_bBegun)
        return E_FAIL;
    // A page the replay could not finish makes the whole file incomplete.
    if (FAILED(OutputFailure()))
        m_bFailed = true;
    // Every page the page tree names must exist, or the file does not open.
    while (m_nCurrentPage < int(m_Pages.size()))
        if (FAILED(NewPage()))
            break;

    // Taken before the table is written, because startxref must give the position where the table
    // begins.
    const std::int64_t xref = m_nOffset;
    const int size = m_nNextObject;
    Put(qx::CFormat("xref\r\n0 %d\r\n0000000000 65535 f\r\n", size));
    for (int n = 1; n < size; ++n) {
        // A number without an offset belongs to an object that was not written, for instance the
        // page object of a page that NewPage gave up on. The file then counts as failed.
        const std::int64_t at = std::size_t(n) < m_Offsets.size() ? m_Offsets[std::size_t(n)] : -1;
        if (at < 0)
            m_bFailed = true;
        // An entry is exactly 20 bytes including its line end, since readers find an entry by
        // multiplying its number.
        Put(qx::CFormat("%010lld 00000 n\r\n", static_cast<long long>(std::max<std::int64_t>(at, 0))));
    }
    const std::string id = qx::exporter::PdfIdString(QUuid::createUuid());
    Put(qx::CFormat("trailer\r\n<<\r\n/Size %d\r\n/Root 1 0 R\r\n/Info 5 0 R\r\n"
                    "/ID [ <%s> <%s> ]\r\n>>\r\nstartxref\r\n%lld\r\n%%%%EOF\r\n",
                    size, id.c_str(), id.c_str(), static_cast<long long>(xref)));
    m_Pages.clear();
    m_bBegun = false;

    if (!m_bProtect) {
        // The stream is let go without closing, as Output() owns it; a failure is reported there
        // before the commit.
        m_pFile = nullptr;
        if (m_bFailed)
            Output().SetFailed();
        return Output().Commit();
    }
    // Buffered bytes can still fail to reach the disk, so the flush, the error flag and the close
    // are checked before the copy is handed to the encrypter.
    bool written = !m_bFailed && std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
    // The close stands first in the expression so that it runs even when the file has already
    // failed.
    written = (std::fclose(m_pFile) == 0) && written;
    m_pFile = nullptr;
    const HRESULT hr = written ? Encrypt() : E_FAIL;
    if (FAILED(hr))
        Output().Discard();
    // The unprotected copy is removed whether or not the encryption succeeded.
    m_Plain.Remove();
    return hr;
}

HRESULT CPDFExport::Encrypt()
{
    QString program = m_strEncrypter;
    if (program.isEmpty()) {
        program = ExportSettings().pdfEncrypterPath;
        // Before the start-up settings are read the path is not set: the program's folder.
        if (program.isEmpty() || !QFileInfo(program).isExecutable())
            program = qx::ProgramFolder() + QStringLiteral("/vaVEDOrizivava");
    }
    // The encrypter writes into the output's unfinished file; the name is only given when it
    // succeeded.
    COutputFile& out = Output();
    const int p = m_nPermissions;
    // One digit per permission, with bits 4 and 2 in exchanged places: permissions 3 (bits 1 and
    // 2) give "1010".
    const QString permissions =
        QString::fromLatin1(qx::CFormat("%c%c%c%c", (p & 1) ? '1' : '0', (p & 4) ? '1' : '0',
                                        (p & 2) ? '1' : '0', (p & 8) ? '1' : '0')
                                .c_str());
    qx::ProcessOptions options;
    // The password goes in through standard input, so it is not part of the program's argument
    // list.
    options.standardInput = m_strPassword.toUtf8();
    options.timeoutMs = kEncrypterTimeoutMs;
    const qx::ProcessResult run =
        qx::RunProgram(program, {m_Plain.Path(), out.TempPath(), permissions}, options);
    options.standardInput.fill('\0');
    if (!run.Succeeded()) {
        out.Discard();
        return E_FAIL;
    }
    return out.Commit();
}

// ---- images and patterns -------------------------------------------------------------------

HRESULT CPDFExport::WriteImages(PDFPAGEINFO& page)
{
    // Raster pages keep to Flate even where Group 4 is enabled.
    const bool g4 = ExportSettings().pdfG4Enable != 0 && !m_bRasterLayout;
    for (std::size_t i = 0; i < page.images.size(); ++i) {
        // Writing takes the page's copy of the picture: it is not needed again.
        const HRESULT hr = WriteImage(page, int(i), g4);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CPDFExport::WriteImage(PDFPAGEINFO& page, int index, bool g4Enabled)
{
    PDFIMAGEINFO& info = page.images[std::size_t(index)];
    const qx::PackedDib dib = qx::PackedDib::FromBytes(std::move(info.dib));
    // Coded bytes are there when CodeMonochrome has done the work. The DIB then supplies only the
    // depth of 1 and the two palette colours.
    const bool precoded = !info.coded.empty();
    // The picture takes n, its length n + 1 and a palette, if it has one, n + 2. These numbers go
    // into the dictionary before the objects exist, so the writing order below must keep to them.
    const int n = m_nNextObject;
    const int depth = dib.BitCount();
    const int width = precoded ? info.codedWidth : dib.Width();
    const int height = precoded ? info.codedHeight : dib.RowCount();
    const bool g4 =
        precoded ? info.codedG4 != 0 : depth == 1 && g4Enabled && width <= CCITTG4Compressor::kMaxWidth;
    // The fill patterns of SetFill have black as entry 0 and white as entry 1, so their bits go
    // out unturned. For rows that were coded earlier, the inversion was settled in CodeMonochrome.
    const Rgb p0 = PaletteRgb(dib, 0), p1 = PaletteRgb(dib, 1);
    // A stencil paints its 0 samples; flip the bits where the picture's dark colour is entry 1.
    // A raster page in grey is inverted where its entry 1 is the darker one, so 0 stays black.
    const bool invert =
        m_bRasterLayout ? Darker(p1, p0) : (info.mask && Darker(p1, p0)) || (IsWhite(p0) && IsWhite(p1));

    StartObject(n);
    Put(qx::CFormat("<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Name /im%d\r\n", index));
    if (g4) {
        // The coder writes set bits (palette index 1) as black runs; with /BlackIs1 the decoded
        // samples are the picture's own bits again, whatever its palette.
        Put("/Filter /CCITTFaxDecode\r\n");
        // K of -1 stands for Group 4. Without an end-of-block code the decoder stops by the row
        // count, so /Rows must be given and be right.
        Put(qx::CFormat("/DecodeParms<< /K -1 /EndOfBlock false /BlackIs1 true /Columns %d "
                        "/Rows %d>>\r\n",
                        width, height));
    } else {
        Put("/Filter /FlateDecode\r\n");
    }
    Put(qx::CFormat("/Width %d\r\n/Height %d\r\n", width, height));

    // Stays 0 for colour spaces without a palette. Where the dictionary names object n + 2 this
    // must be set as well, or that object is not written.
    int paletteEntries = 0;
    const auto firstWhite = [&](int entries) {
        for (int i = 0; i < entries; ++i)
            if (IsWhite(PaletteRgb(dib, i)))
                return i;
        return -1;
    };
    if (depth == 1 && info.mask) {
        Put("/BitsPerComponent 1\r\n/ImageMask true\r\n");
        // The stencil of Flate-written masks is inverted as written; keep the same pixels.
        if (g4 && invert)
            Put("/Decode [1 0]\r\n");
    } else if (depth == 1 && m_bRasterLayout) {
        // Grey needs no palette: sample 0 is black and 1 is white, which is why the inversion
        // above is decided by the darker entry.
        Put("/BitsPerComponent 1\r\n/ColorSpace /DeviceGray\r\n");
    } else if (depth == 1) {
        Put(qx::CFormat("/BitsPerComponent 1\r\n/ColorSpace [ /Indexed /DeviceRGB 1 %d 0 R ]\r\n", n + 2));
        paletteEntries = 2;
        // A colour key names palette indexes, which are 0 or 1 here.
        const int w = firstWhite(2);
        if (info.whiteKey && w >= 0)
            Put(qx::CFormat("/Mask [%d %d]\r\n", w, w));
    } else if (depth == 4) {
        Put(qx::CFormat("/BitsPerComponent 4\r\n/ColorSpace [ /Indexed /DeviceRGB 15 %d 0 R ]\r\n", n + 2));
        paletteEntries = 16;
    } else if (depth == 8) {
        // A palette whose entry i is the grey i,i,i says nothing beyond the sample itself, so the
        // picture goes out as plain grey without a palette object.
        bool ramp = true;
        for (int i = 0; i < 256 && ramp; ++i) {
            const Rgb c = PaletteRgb(dib, i);
            ramp = c.r == i && c.g == i && c.b == i;
        }
        if (ramp) {
            Put("/BitsPerComponent 8\r\n/ColorSpace /DeviceGray\r\n");
        } else {
            Put(qx::CFormat("/BitsPerComponent 8\r\n/ColorSpace [ /Indexed /DeviceRGB 255 %d 0 R ]\r\n",
                            n + 2));
            paletteEntries = 256;
        }
        if (info.whiteKey) {
            const int w = firstWhite(256);
            Put(qx::CFormat("/Mask [%d %d]\r\n", w < 0 ? 255 : w, w < 0 ? 255 : w));
        }
    } else {
        Put("/BitsPerComponent 8\r\n/ColorSpace /DeviceRGB\r\n");
        // A lowest and highest value for red, green and blue in turn: only pure white is left out.
        if (info.whiteKey)
            Put("/Mask [255 255 255 255 255 255]\r\n");
    }
    Put(qx::CFormat("/Length %d 0 R\r\n>>\r\nstream\r\n", n + 1));
    info.objectNumber = n;

    // Starts a new stream's state. The dictionary was sent with Put, which does not count towards
    // the stream length.
    m_Buffer.clear();
    m_nStreamLength = 0;
    m_bStreamCompressed = false;
    if (precoded) {
        if (!g4)
            m_bCompress = 1;
        // Written directly, since Content could run the finished bytes through the compressor
        // again.
        Put(std::string_view(reinterpret_cast<const char*>(info.coded.data()), info.coded.size()));
        m_nStreamLength = std::int64_t(info.coded.size());
        // Swapping with an empty vector frees the memory at once, where clear would keep the
        // capacity until the page's record goes.
        std::vector<std::uint8_t>().swap(info.coded);
    } else if (g4) {
        // The coder hands its bytes on whenever its buffer fills: 64 rows' worth, within bounds
        // that keep a very wide scan from asking for a huge block.
        const std::size_t bufferSize =
            std::clamp<std::size_t>(std::size_t(dib.Stride()) * 64, 4096, std::size_t(4) << 20);
        std::vector<BYTE> work;
        try {
            work.resize(bufferSize);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        pdfCCITTG4Comp coder(
            [&dib](int y) { return dib.ScanLineFromTop(y); }, dib.Stride(),
            [this](const BYTE* bytes, int count) {
                Put(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(count)));
            });
        if (coder.Compress(work.data(), int(work.size()), width, height) != 0)
            return E_OUTOFMEMORY;
        // The coder's bytes went out through Put, which leaves the stream length alone, so the
        // coder's own count is used.
        m_nStreamLength = coder.GetOutputSize();
    } else {
        // Once an image is deflated, every later stream of the document is too.
        m_bCompress = 1;
        StartDeflate();
        std::string row;
        for (int y = 0; y < height; ++y) {
            const BYTE* src = dib.ScanLineFromTop(y);
            row.clear();
            if (depth == 24 || depth == 32) {
                // DIB pixels are stored blue, green, red, and PDF wants red first. The fourth byte
                // of a 32-bit pixel is dropped.
                const int bpp = depth / 8;
                row.resize(std::size_t(width) * 3);
                for (int x = 0; x < width; ++x) {
                    row[std::size_t(x) * 3] = char(src[x * bpp + 2]);
                    row[std::size_t(x) * 3 + 1] = char(src[x * bpp + 1]);
                    row[std::size_t(x) * 3 + 2] = char(src[x * bpp]);
                }
            } else {
                // Bytes that hold pixels, without the DIB's padding: 5 pixels of 4 bits are 20
                // bits and take 3 bytes.
                const std::size_t bytes = std::size_t((std::int64_t(width) * depth + 7) / 8);
                row.assign(reinterpret_cast<const char*>(src), bytes);
                if (depth == 1 && invert)
                    for (char& c : row)
                        c = char(~c);
            }
            Content(row);
        }
    }
    // Ends the compressor's data for a deflated picture. For coded ones the buffer is empty and no
    // compressor is active, so nothing is added.
    FinishStream();
    Put("\r\nendstream\r\nendobj\r\n");
    StartObject(n + 1);
    Put(qx::CFormat("%lld\r\nendobj\r\n", static_cast<long long>(m_nStreamLength)));
    if (paletteEntries) {
        StartObject(n + 2);
        Put(qx::CFormat("<</Length %d>>\r\nstream\r\n", 3 * paletteEntries));
        std::string rgb;
        // Runs over the full entry count even where the DIB's table is shorter; the missing
        // colours come out black, so the data matches the length stated above.
        for (int i = 0; i < paletteEntries; ++i) {
            const Rgb c = PaletteRgb(dib, i);
            rgb += char(c.r);
            rgb += char(c.g);
            rgb += char(c.b);
        }
        Put(rgb);
        Put("\r\nendstream\r\nendobj\r\n");
        m_nNextObject = n + 3;
    } else {
        m_nNextObject = n + 2;
    }
    return S_OK;
}

void CPDFExport::WritePatterns(PDFPAGEINFO& page, int first)
{
    for (std::size_t j = 0; j < page.patterns.size(); ++j) {
        const PDFPATTERNINFO& pat = page.patterns[j];
        const int resources = first + 2 * int(j);
        const int image = pat.imageIndex;
        // Valid only after WriteImages has run for this page, since that is where the picture gets
        // its number.
        const int imageObject = page.images[std::size_t(image)].objectNumber;
        // A tile is half as many units wide and high as the pattern has pixels: 32 x 32 pixels
        // cover 16 x 16.
        const int pw = pat.width / 2, ph = pat.height / 2;
        StartObject(resources);
        Put(qx::CFormat("<<\r\n/ProcSet [/PDF /ImageB ]\r\n/XObject<<\r\n/Im%d %d 0 R\r\n>>\r\n"
                        ">>\r\nendobj\r\n",
                        image, imageObject));
        // The picture fills a unit square, which the matrix stretches to the tile. It is a
        // stencil, so the black set here is the colour its dots are painted in. The text is built
        // first because its length goes into the dictionary.
        const std::string stream = qx::CFormat(
            "q\r\n/DeviceRGB cs 0 0 0 scn\r\n%d 0 0 %d 0 0 cm\r\n/Im%d Do\r\nQ\r\n", pw, ph, image);
        StartObject(resources + 1);
        Put(qx::CFormat("<<\r\n/Type /Pattern\r\n/PatternType 1\r\n/Resources %d 0 R\r\n"
                        "/PaintType 1\r\n/TilingType 1\r\n/BBox [ 0 0 %d %d ]\r\n"
                        "/XStep %d\r\n/YStep %d\r\n/Length %zu\r\n>>\r\nstream\r\n",
                        resources, pw, ph, pw, ph, stream.size()));
        Put(stream);
        Put("endstream\r\nendobj\r\n");
    }
    m_nNextObject = first + 2 * int(page.patterns.size());
}

// ---- page content --------------------------------------------------------------------------

int CPDFExport::AdjustColor(BYTE& red, BYTE& green, BYTE& blue) const
{
    if (!m_bAdjustColors)
        return 0;
    // The three distances from white are added up: 250,250,250 gives 15 and becomes black,
    // 245,245,245 gives 30 and stays.
    if (std::abs(red - 255) + std::abs(green - 255) + std::abs(blue - 255) < 30) {
        red = green = blue = 0;
        return 1;
    }
    return 0;
}

HRESULT CPDFExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    AdjustColor(red, green, blue);
    // PDF colours run from 0 to 1: 128 is written as 0.502. The colour is set twice below, as PDF
    // keeps separate colours for lines (RG) and fills (rg).
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    std::string& text = Scratch();
    AppendNumbers(text, {r, g, b}, 3, " RG\r\n");
    AppendNumbers(text, {r, g, b}, 3, " rg\r\n");
    Content(text);
    return S_OK;
}

HRESULT CPDFExport::SetLineWidth(double width)
{
    std::string& text = Scratch();
    AppendNumbers(text, {width}, 3, " w\r\n");
    Content(text);
    return S_OK;
}

HRESULT CPDFExport::SetLineAttributes(int lineEnd, int lineJoin, int miterLimit)
{
    CExport::SetLineAttributes(lineEnd, lineJoin, miterLimit);
    // PDF numbers its caps 0 for butt, 1 for round and 2 for square: line end 2 becomes square, 4
    // round, and other values butt. Join and miter limit are passed to the base class and add
    // nothing to the content.
    const int cap = lineEnd == 2 ? 2 : lineEnd == 4 ? 1 : 0;
    Content(qx::CFormat("%d J\r\n", cap));
    return S_OK;
}

HRESULT CPDFExport::SetFillMode(int mode)
{
    // Nothing is written now; PolyPolygon reads the mode when it picks its paint operator.
    m_nFillMode = mode;
    return S_OK;
}

HRESULT CPDFExport::SetRop2(int rop2)
{
    // Without transparency the page has no GS1 and GS2 in its resources, so naming them in the
    // content would refer to nothing.
    if (!m_bTransparencyAllowed || !TransparencyInUse())
        return S_OK;
    Content(rop2 == R2_MASKPEN ? "/GS1 gs\r\n" : "/GS2 gs\r\n");
    return S_OK;
}

HRESULT CPDFExport::SetLineType(int lineType)
{
    // A pattern length set by the drawing stretches the dashed types as on every other output;
    // the dotted types keep a dot per pattern length below.
    int elements[USERLINETYPE::kMaxElements];
    // A dash defined by the user comes first, then the stretched one for types from 2 up. When
    // neither gives elements, the fixed table below decides.
    int n = UserDash(lineType, elements);
    if (n == 0 && lineType >= 2)
        n = StretchedDash(lineType, elements);
    if (n > 0) {
        Content("[" + DashText(elements, n, ' ') + "] 0 d\r\n");
        return S_OK;
    }
    // Line types outside 0 to 8 have no entry in the table; they count as length 0 and end up
    // solid.
    const double length =
        (lineType >= 0 && lineType < 9) ? m_UserLineTypes[std::size_t(lineType)].length : 0.0;
    std::string dash;
    switch (lineType) {
    case 0:
        dash = "[1 4] 0 d\r\n";
        break;
    case 1:
        // The drawn part is only 0.1 long and shows as a dot through the round caps set at the
        // start of the page.
        dash = length != 0.0 ? qx::CFormat("[0.1 %d] 0 d\r\n", qx::model::ClampToInt(length + 0.5))
                             : "[1 4] 0 d\r\n";
        break;
    case 2:
    case 3:
        dash = "[8] 0 d\r\n";
        break;
    case 4:
        dash = "[8 4 1 4] 0 d\r\n";
        break;
    case 5:
        dash = "[8 4 4 4] 0 d\r\n";
        break;
    case 6:
        dash = "[8 4 4 4 4 4] 0 d\r\n";
        break;
    case 7:
        dash = "[8 4 1 4 1 4] 0 d\r\n";
        break;
    case 8:
        dash = "[8 4 1 4 4 4 1 4] 0 d\r\n";
        break;
    default:
        dash = "[] 0 d\r\n";
        break;
    }
    Content(dash);
    return S_OK;
}

HRESULT CPDFExport::Line(double x1, double y1, double x2, double y2)
{
    // A dot still shows with round caps once it has a length.
    if (x1 == x2 && y1 == y2)
        x2 += 0.1;
    std::string& path = Scratch();
    AppendPoint(path, x1, y1, " m\r\n");
    AppendPoint(path, x2, y2, " l\r\nS\r\n");
    Content(path);
    return S_OK;
}

HRESULT CPDFExport::Polyline(const DPOINT* points, int count)
{
    if (!points || count <= 0)
        return S_OK;
    std::string& path = Scratch();
    AppendPoint(path, points[0].x, points[0].y, " m\r\n");
    for (int i = 1; i < count; ++i) {
        double x = points[i].x;
        // Coordinates are written with two decimals, so 0.01 is the smallest step that still gives
        // the line a length.
        if (count == 2 && points[1] == points[0])
            x += 0.01;
        AppendPoint(path, x, points[i].y, " l\r\n");
    }
    path += "S\r\n";
    Content(path);
    return S_OK;
}

HRESULT CPDFExport::Polygon(const DPOINT* points, int count)
{
    if (!points || count <= 0)
        return S_OK;
    std::string& path = Scratch();
    AppendPoint(path, points[0].x, points[0].y, " m\r\n");
    for (int i = 1; i < count; ++i)
        AppendPoint(path, points[i].x, points[i].y, " l\r\n");
    // The operator f closes the outline by itself and fills it without drawing its edge.
    path += "f\r\n";
    Content(path);
    return S_OK;
}

HRESULT CPDFExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    if (!points || !counts || polygonCount <= 0)
        return S_OK;
    std::string& path = Scratch();
    const DPOINT* p = points;
    for (int k = 0; k < polygonCount; ++k) {
        if (counts[k] <= 0)
            continue;
        AppendPoint(path, p[0].x, p[0].y, " m\r\n");
        for (int i = 1; i < counts[k]; ++i)
            AppendPoint(path, p[i].x, p[i].y, " l\r\n");
        // The points of the rings lie one after another. A ring with a count of 0 or less is
        // skipped and takes up no points.
        p += counts[k];
        // Flush long outlines piece by piece; the buffer takes them in any size.
        if (path.size() > 16384) {
            Content(path);
            path.clear();
        }
    }
    // Mode 1 fills by the even-odd rule, so a ring inside another leaves a hole; other modes use
    // the winding rule. Both operators also draw the outline.
    path += m_nFillMode == 1 ? "B*\r\n" : "B\r\n";
    Content(path);
    return S_OK;
}

HRESULT CPDFExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // A filled rectangle goes out as a polygon and so gets no outline; the other branch draws the
    // outline only.
    if (filled) {
        const DPOINT ring[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
        return Polygon(ring, 5);
    }
    std::string& path = Scratch();
    AppendNumbers(path, {x1, y1, x2 - x1, y2 - y1}, 2, " re S\r\n");
    Content(path);
    return S_OK;
}

HRESULT CPDFExport::Circle(double cx, double cy, double r, BYTE filled)
{
    // Four Bezier curves make the circle, one per quarter, starting at the leftmost point and
    // going over the top. The control points lie 0.552 of the radius along the tangent: 55.2 for a
    // radius of 100.
    const double k = 0.552 * r;
    std::string& path = Scratch();
    AppendPoint(path, cx - r, cy, " m\r\n");
    const double curves[4][6] = {
        {cx - r, cy + k, cx - k, cy + r, cx, cy + r},
        {cx + k, cy + r, cx + r, cy + k, cx + r, cy},
        {cx + r, cy - k, cx + k, cy - r, cx, cy - r},
        {cx - k, cy - r, cx - r, cy - k, cx - r, cy},
    };
    for (const auto& c : curves)
        AppendNumbers(path, {c[0], c[1], c[2], c[3], c[4], c[5]}, 2, " c\r\n");
    // A filled circle is painted with its outline, an unfilled one as the outline alone.
    Content(path + (filled ? "B\r\n" : "S\r\n"));
    return S_OK;
}

HRESULT CPDFExport::SetFill(int on, COLORREF background, COLORREF foreground, int patternWidth,
                            int patternHeight, const BYTE* patternBits)
{
    CExport::SetFill(on, background, foreground, patternWidth, patternHeight, patternBits);
    // Choosing a colour space also resets the fill colour to black in PDF, so a different colour
    // has to be set again after this.
    if (!on) {
        Content("/DeviceRGB cs\r\n");
        return S_OK;
    }
    if (!m_bBegun || m_Pages.empty())
        return E_FAIL;
    PDFPAGEINFO& page = m_Pages[std::size_t(m_nCurrentPage)];
    // A full table is answered with S_FALSE, which is not a failure code: the page goes on, but no
    // pattern is set.
    if (int(page.patterns.size()) >= kMaxPatterns - 1 || int(page.images.size()) >= m_nImageCapacity - 1)
        return S_FALSE;
    // A pattern too large to be a tile or without bits is refused like a full table.
    if (!patternBits || patternWidth <= 0 || patternHeight <= 0 || patternWidth > 65535 ||
        patternHeight > 65535)
        return S_FALSE;
    qx::PackedDib dib = qx::PackedDib::Create(patternWidth, patternHeight, 1, 2);
    if (dib.isNull())
        return E_OUTOFMEMORY;
    // Entry 0 is black because a stencil paints its 0 samples; the 1 samples leave the page as it
    // is.
    dib.SetPaletteEntry(0, 0, 0, 0);
    dib.SetPaletteEntry(1, 255, 255, 255);
    dib.SetClrImportant(2);
    // Source rows: whole bytes, rounded up to an even count, top row first.
    const std::size_t sourceStride = std::size_t(((patternWidth + 7) / 8 + 1) & ~1);
    const std::size_t copy = std::size_t((patternWidth + 7) / 8);
    for (int y = 0; y < patternHeight; ++y)
        std::memcpy(dib.ScanLineFromTop(y), patternBits + std::size_t(y) * sourceStride, copy);
    PDFPATTERNINFO pattern;
    pattern.width = patternWidth;
    pattern.height = patternHeight;
    // The index the picture will have once it is added below. WritePatterns uses it to find the
    // picture's object.
    pattern.imageIndex = int(page.images.size());
    PDFIMAGEINFO image;
    image.dib = dib.Release();
    image.mask = 1;
    page.images.push_back(std::move(image));
    page.patterns.push_back(pattern);
    // The count after adding is the pattern's name: the first one on a page is P1.
    Content(qx::CFormat("/Pattern cs\r\n/P%d scn\r\n", int(page.patterns.size())));
    return S_OK;
}

HRESULT CPDFExport::Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize,
                          DWORD rop, int transparent)
{
    if (!m_bBegun || m_Pages.empty())
        return E_FAIL;
    if (!dib)
        return S_OK;
    // A 1-bit picture is coded straight from the caller's rows: a page of large scans keeps no
    // copy of them. Other pictures are kept as a copy until the page is written.
    MonoRows mono;
    const bool monochrome = ViewMonochrome(dib, dibSize, mono);
    qx::PackedDib copy;
    if (!monochrome) {
        copy = qx::PackedDib::FromBytes(dib, dibSize);
        // A picture that cannot be read is left out without an error, so the rest of the page is
        // still drawn.
        if (copy.isNull())
            return S_OK;
        const int depth = copy.BitCount();
        const bool plain =
            copy.Compression() == BI_RGB || (depth == 32 && copy.Compression() == BI_BITFIELDS);
        // Depth 1 is missing from this list on purpose of the branch above: a 1-bit picture
        // arrives here only when ViewMonochrome refused it, and it is then left out too.
        if (!plain || (depth != 4 && depth != 8 && depth != 24 && depth != 32))
            return S_OK;
    }
    PDFPAGEINFO& page = m_Pages[std::size_t(m_nCurrentPage)];
    if (int(page.images.size()) >= m_nImageCapacity - 1)
        return S_FALSE;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int index = int(page.images.size());
    PDFIMAGEINFO info;
    try {
        if (monochrome) {
            // The page's list has not been touched yet, so a failure leaves the page as it was.
            // Other coding failures are reported as lack of memory as well.
            if (FAILED(CodeMonochrome(mono, ExportSettings().pdfG4Enable != 0, info)))
                return E_OUTOFMEMORY;
        } else {
            info.dib = copy.Release();
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // White is either keyed out or blended away, not both: with transparency in use the Darken
    // state below does the work and no key is set.
    info.whiteKey = (WhiteKeyAllowed() && !TransparencyInUse()) ? (transparent ? 1 : 0) : 0;
    page.images.push_back(std::move(info));

    // Under Darken a white pixel leaves what is below it, which serves a transparent copy as well
    // as the AND operation.
    const bool darken =
        TransparencyInUse() && WhiteKeyAllowed() && ((rop == SRCCOPY && transparent) || rop == SRCAND);
    if (rop == SRCPAINT)
        return S_OK;
    PlaceImage(x1, y1, x2, y2, index, darken);
    return S_OK;
}

void CPDFExport::PlaceImage(double x1, double y1, double x2, double y2, int index, bool darken)
{
    // A PDF picture fills the unit square, so size and position go into the matrix: corners 10,20
    // and 110,70 give 100 0 0 50 10 20. The q and Q around it keep the matrix from reaching later
    // drawing. Callers have put the corners in order, so both sizes are non-negative.
    const double w = x2 - x1, h = y2 - y1;
    if (darken)
        Content(qx::CFormat("q\r\n/GS1 gs\r\n%4.2f 0 0 %4.2f %4.2f %4.2f cm\r\n/im%d Do\r\n"
                            "/GS2 gs\r\nQ\r\n",
                            w, h, x1, y1, index));
    else
        Content(qx::CFormat("q\r\n%4.2f 0 0 %4.2f %4.2f %4.2f cm\r\n/im%d Do\r\nQ\r\n", w, h, x1, y1, index));
}

HRESULT CPDFExport::AddImage(double x1, double y1, double x2, double y2, qx::PackedDib&& dib)
{
    if (!m_bBegun || m_nCurrentPage >= int(m_Pages.size()))
        return E_FAIL;
    if (dib.isNull())
        return E_OUTOFMEMORY;
    PDFPAGEINFO& page = m_Pages[std::size_t(m_nCurrentPage)];
    // Uses the full capacity, unlike Image: the single place of a raster page must be available
    // here.
    if (int(page.images.size()) >= m_nImageCapacity)
        return S_FALSE;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    PDFIMAGEINFO info;
    // The picture is taken over only now; when one of the checks above returns, the caller still
    // has it.
    info.dib = dib.Release();
    const int index = int(page.images.size());
    try {
        page.images.push_back(std::move(info));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    PlaceImage(x1, y1, x2, y2, index, false);
    return S_OK;
}
