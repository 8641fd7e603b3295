#include "export/raster/RasterExport.h"

#include "model/Dither.h"
#include "model/GreyScale.h"
#include "platform/LargeImage.h"
#include "platform/Prompt.h"
#include "util/ColorHelpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include <sys/mman.h>

#include <emmintrin.h>

namespace {

// A table of 16-bit entries mapped straight from the system, all zero; no entries when the
// system has no room for it.
struct AnswerTable {
    std::uint16_t* entries = nullptr;
    std::size_t bytes = 0;

    explicit AnswerTable(std::size_t count) : bytes(count * sizeof(std::uint16_t))
    {
        if (!count)
            return;
        void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED)
            entries = static_cast<std::uint16_t*>(mapped);
    }
    ~AnswerTable()
    {
        if (entries)
            ::munmap(entries, bytes);
    }
    AnswerTable(const AnswerTable&) = delete;
    AnswerTable& operator=(const AnswerTable&) = delete;
};

// The answer tables of the 16- and 256-entry palettes, lent to one reading of a page at a time
// and kept between pages: what a colour answers does not change, and a table faulted in afresh
// for every page cost more than all its look-ups.
class AnswerTableLoan {
public:
    explicit AnswerTableLoan(int entries) : m_which(entries == 16 ? 0 : 1)
    {
        {
            const std::lock_guard<std::mutex> hold(Lock());
            auto& kept = Kept()[m_which];
            if (!kept.empty()) {
                m_table = std::move(kept.back());
                kept.pop_back();
            }
        }
        if (!m_table) {
            auto table = std::make_unique<AnswerTable>(std::size_t{1} << 24);
            if (table->entries)
                m_table = std::move(table);
        }
    }
    ~AnswerTableLoan()
    {
        if (!m_table)
            return;
        const std::lock_guard<std::mutex> hold(Lock());
        if (Kept()[m_which].size() < kKept)
            Kept()[m_which].push_back(std::move(m_table));
    }
    AnswerTableLoan(const AnswerTableLoan&) = delete;
    AnswerTableLoan& operator=(const AnswerTableLoan&) = delete;

    std::uint16_t* Entries() const { return m_table ? m_table->entries : nullptr; }

private:
    // Pages read at once by one conversion: one being written, one being drawn.
    static constexpr std::size_t kKept = 2;
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::unique_ptr<AnswerTable>>* Kept()
    {
        static std::vector<std::unique_ptr<AnswerTable>> kept[2];
        return kept;
    }

    int m_which;
    std::unique_ptr<AnswerTable> m_table;
};

using qx::PS_DASH;
using qx::PS_DASHDOT;
using qx::PS_DASHDOTDOT;
using qx::PS_DOT;
using qx::PS_SOLID;

// The pen styles of line types 0-9 when the drawing asks for the system's own dashes.
constexpr int kPenStyleOfLineType[10] = {PS_DOT,     PS_DOT,        PS_DASH,       PS_DASH,    PS_DASHDOT,
                                         PS_DASHDOT, PS_DASHDOTDOT, PS_DASHDOTDOT, PS_DASHDOT, PS_SOLID};

constexpr DWORD kPaletteRelative = 0x02000000;

int TruncToInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return int(v);
}

// A length from a pattern, kept to a count a walk can finish: elements of 0 or less would never
// end their dash.
int DashLength(double v)
{
    return std::clamp(TruncToInt(v), 1, 1 << 24);
}

// Pixels a picture covers along one axis. A device coordinate names the last pixel a picture
// reaches, so a span covers one pixel more than its length; but a span of a whole number of
// pixels ends on a pixel border and reaches no further. Counted as one more, a picture placed at
// its own resolution would be stretched by a pixel and every pixel past its middle shifted.
std::int64_t SpanPixels(double span)
{
    const double whole = std::round(span);
    if (whole >= 1.0 && std::abs(span - whole) < 1e-6)
        return std::int64_t(whole);
    return std::int64_t(TruncToInt(span)) + 1;
}

// Whether a colour-table entry comes out white on a 1-bit page: the nearer of black and white.
bool WhiteOnBilevelPage(DWORD quad)
{
    return int((quad >> 16) & 0xFF) + int((quad >> 8) & 0xFF) + int(quad & 0xFF) > 382;
}

DWORD ReadLE32(const BYTE* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

} // namespace

CRasterExport::CRasterExport(const qx::exporter::ExporterSettings& settings) : CExport(settings)
{
    m_bMultiPage = 1;
    m_bRaster = 1;
    m_nUnitsPerInch = settings.rasterDpi;
    m_nOutputBits = RasterBitsSetting();
}

CRasterExport::~CRasterExport()
{
    ReleasePage();
}

int CRasterExport::RasterBitsSetting() const
{
    const int bits = ExportSettings().rasterBitsPerPixel;
    return (bits == 1 || bits == 4 || bits == 8 || bits == 24) ? bits : 8;
}

std::uint64_t CRasterExport::PageRasterBudget() const
{
    // The page of a conversion may take what one document may (by default a quarter of the
    // machine's memory); without a budget only the allocation itself can refuse it.
    const std::int64_t limit = ExportSettings().pageMemoryBudget;
    return limit > 0 ? std::uint64_t(limit) : std::numeric_limits<std::uint64_t>::max();
}

bool CRasterExport::PageFitsFormat(std::int64_t, std::int64_t, int) const
{
    return true;
}

HRESULT CRasterExport::CreatePageRaster(double x0, double y0, double x1, double y1,
                                        const PageVariant& variant)
{
    // A drawing of one dot has no extent: its page is still one pixel, not none.
    const auto pixels = [](double extent) {
        const double n = std::trunc(extent + 0.9);
        return n == 0 ? 1.0 : n;
    };
    // No page can be drawn at a resolution of no dots: the drawing would shrink to the one pixel
    // of an empty page.
    if (m_nUnitsPerInch <= 0)
        return E_FAIL;
    const double w = pixels(x1);
    const double h = pixels(y1);
    if (variant.keepSameSize && m_pDC && w == m_nPageWidth && h == m_nPageHeight &&
        variant.pageBits == m_nPageBits) {
        // The page stays, drawn with the extent given now.
        m_dExtent[0] = x0;
        m_dExtent[1] = y0;
        m_dExtent[2] = x1;
        m_dExtent[3] = y1;
        return S_OK;
    }
    ReleasePage();
    m_dExtent[0] = x0;
    m_dExtent[1] = y0;
    m_dExtent[2] = x1;
    m_dExtent[3] = y1;
    // The drawing surface keeps 32 bits a pixel, and the writer reads the page once more at its
    // own depth: both must fit in the budget before either is made.
    if (!(w >= 1 && h >= 1) || w > double(std::numeric_limits<int>::max() / 4) ||
        h > double(std::numeric_limits<int>::max()))
        return E_OUTOFMEMORY;
    const std::uint64_t width = std::uint64_t(w), height = std::uint64_t(h);
    const std::uint64_t drawn = width * 4 * height;
    const std::uint64_t encoded = qx::DibStride(std::int64_t(width), variant.pageBits) * height;
    if (drawn / 4 / height != width || drawn + encoded < drawn || drawn + encoded > PageRasterBudget()) {
        // Said with the limit that refused it, so that the user knows what to change.
        const std::int64_t limit = ExportSettings().pageMemoryBudget;
        if (limit > 0)
            qx::ShowMessage(
                QStringLiteral("The page is %1 x %2 pixels, more than the memory one document may use "
                               "(%3 MB, setting \"DocumentMemoryMB\") can hold.")
                    .arg(width)
                    .arg(height)
                    .arg(limit / (1024 * 1024)),
                QStringLiteral("Memory limit"), qx::PromptIcon::Warning);
        return E_OUTOFMEMORY;
    }
    if (!PageFitsFormat(std::int64_t(width), std::int64_t(height), variant.outputBits)) {
        // The file's own fields cannot hold the page: said with its size, so that the user knows
        // the resolution or the scale must come down.
        qx::ShowMessage(QStringLiteral("The page is %1 x %2 pixels at %3 dots per inch, more than a file of "
                                       "this format can hold. Lower the resolution or the scale.")
                            .arg(width)
                            .arg(height)
                            .arg(m_nUnitsPerInch),
                        QStringLiteral("Page too large"), qx::PromptIcon::Warning);
        return E_OUTOFMEMORY;
    }

    try {
        m_Page = qx::NewLargeImage(int(width), int(height), QImage::Format_RGB32);
    } catch (const std::bad_alloc&) {
        m_Page = QImage();
    }
    if (m_Page.isNull())
        return E_OUTOFMEMORY;
    m_nPageWidth = int(width);
    m_nPageHeight = int(height);
    m_nPageBits = variant.pageBits;
    m_nOutputBits = variant.outputBits;
    m_variant = variant;
    m_pDC = std::make_unique<qx::CDeviceContext>(m_Page);
    m_pCanvas = std::make_unique<CBandedCanvas>(*m_pDC, m_Page);
    // The page is drawn band by band as the writer reads it while its calls take less memory than
    // a quarter of the page they spare; a page of more strokes is drawn as a whole.
    m_pCanvas->HoldCalls(std::size_t(drawn / 4));
    // Pictures shrunk onto the page keep their one-pixel dark lines, as a bilevel page keeps its
    // ink: a line must not come and go with the column it happens to stand in.
    m_pDC->SetStretchBltMode(qx::BLACKONWHITE);
    ClearPage();
    m_bBlackWhite = 0;
    if (m_nPageBits == 1) {
        m_crColor = kPaletteRelative | ((m_crBackground ^ 0xFFFFFF) & 0xFFFFFF);
        m_bBlackWhite = variant.blackWhite ? 1 : 0;
    }
    UpdatePen();
    UpdateBrush();
    return S_OK;
}

HRESULT CRasterExport::BeginRasterFile(const QString& path, int pageCount, double x0, double y0, double x1,
                                       double y1, const PageVariant& variant)
{
    Output().Discard();
    if (FAILED(Output().Open(path)))
        return E_FAIL;
    SetOutput(path, pageCount);
    const HRESULT hr = CreatePageRaster(x0, y0, x1, y1, variant);
    if (FAILED(hr))
        Output().Discard();
    m_bPageFromBegin = SUCCEEDED(hr);
    return hr;
}

HRESULT CRasterExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    if (!m_bPageFromBegin || !m_pDC)
        return S_OK;
    m_bPageFromBegin = false;
    return RebuildPage(x0, y0, x1, y1);
}

HRESULT CRasterExport::RebuildPage(double x0, double y0, double x1, double y1)
{
    if (!m_pDC)
        return S_OK;
    PageVariant variant = m_variant;
    variant.keepSameSize = true;
    // A page built again keeps the mix mode the replay set before the extent.
    const int rop2 = m_pCanvas->GetROP2();
    const HRESULT hr = CreatePageRaster(x0, y0, x1, y1, variant);
    if (m_pCanvas)
        m_pCanvas->SetROP2(rop2);
    return hr;
}

HRESULT CRasterExport::TakePage(qx::PackedDib& page)
{
    if (!Output().IsOpen())
        return E_FAIL;
    page = PageDib();
    ReleasePage();
    if (page.isNull()) {
        Output().Discard();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CRasterExport::ClearPage()
{
    if (!m_pDC)
        return;
    // The fill waits for the first drawing. One under a mixing raster operation combines with
    // what the page showed, so it is made at once.
    const int rop2 = m_pCanvas->SetROP2(R2_COPYPEN);
    m_pCanvas->SetROP2(rop2);
    if (rop2 == R2_COPYPEN) {
        DropHeldPicture();
        m_bSurfaceBlank = true;
        return;
    }
    PaintSurface();
    m_pCanvas->FillRect(RECT{0, 0, m_nPageWidth, m_nPageHeight}, qx::DcBrush::Solid(m_crBackground));
}

void CRasterExport::PaintSurface()
{
    if (!m_bSurfaceBlank || !m_pDC)
        return;
    m_bSurfaceBlank = false;
    // A lent picture is copied only now that the page is drawn on.
    const qx::PackedDib held = m_Held.block && m_Held.copy.isNull()
                                   ? qx::PackedDib::FromBytes(m_Held.block, m_Held.size)
                                   : std::move(m_Held.copy);
    DropHeldPicture();
    // Made as it would have been when it was asked for, whatever raster operation came since.
    const int rop2 = m_pCanvas->SetROP2(R2_COPYPEN);
    // The picture covers every pixel: drawn now, it gives what drawing it at once would have.
    if (!held.isNull()) {
        m_pCanvas->Flush();
        m_pDC->StretchDIBits(0, 0, m_nPageWidth, m_nPageHeight, 0, 0, held.Width(), held.RowCount(), held,
                             SRCCOPY);
    } else {
        m_pCanvas->FillRect(RECT{0, 0, m_nPageWidth, m_nPageHeight}, qx::DcBrush::Solid(m_crBackground));
    }
    m_pCanvas->SetROP2(rop2);
}

void CRasterExport::ReleasePage()
{
    m_pCanvas.reset();
    m_pDC.reset();
    m_Page = QImage();
    DropHeldPicture();
    m_bSurfaceBlank = false;
    m_nPageWidth = 0;
    m_nPageHeight = 0;
}

bool CRasterExport::CanHoldPagePicture(const BYTE* dib, const qx::DibLayout& layout, int x, int y,
                                       std::int64_t width, std::int64_t height, DWORD rop,
                                       int transparent) const
{
    // A picture that is the whole page pixel for pixel (a scanned sheet, a page rasterised at the
    // output's resolution): the writer reads its rows as they are, without a 32-bit page in
    // between. Colour pictures on a black-and-white page are dithered instead, and an 8-bit one
    // must bring its whole colour table.
    const int bits = int(dib[14]) | int(dib[15]) << 8;
    const bool kept = bits == 1 || (bits == 8 && layout.paletteSize == 256 * 4) || bits == 24;
    if (!m_bSurfaceBlank || m_Held.block || !kept || (bits != 1 && m_nOutputBits == 1) ||
        ReadLE32(dib + 16) != BI_RGB || rop != SRCCOPY ||
        (ExportSettings().transparentRasterExport && transparent))
        return false;
    return x == 0 && y == 0 && width == m_nPageWidth && height == m_nPageHeight &&
           LONG(ReadLE32(dib + 4)) == width && layout.rows == height;
}

void CRasterExport::HoldPagePicture(const BYTE* dib, std::size_t size, const qx::DibLayout& layout,
                                    qx::PackedDib owned)
{
    m_Held.bits = int(dib[14]) | int(dib[15]) << 8;
    m_Held.copy = std::move(owned);
    m_Held.block = dib;
    m_Held.size = size;
    m_Held.layout = layout;
}

void CRasterExport::DropHeldPicture()
{
    m_Held = {};
}

void CRasterExport::EndImageLoans()
{
    // The replay's picture may go with its drawing: the page keeps a copy of its own.
    if (!m_Held.block || !m_Held.copy.isNull())
        return;
    qx::PackedDib copy = qx::PackedDib::FromBytes(m_Held.block, m_Held.size);
    if (copy.isNull()) {
        // Without memory for the copy the page is what an undrawable picture leaves: blank.
        DropHeldPicture();
        return;
    }
    const BYTE* block = copy.data();
    HoldPagePicture(block, m_Held.size, m_Held.layout, std::move(copy));
}

bool CRasterExport::TakeHeldPage(HeldPage& page)
{
    if (!m_pDC || FAILED(OutputFailure()) || !m_bSurfaceBlank || !m_Held.block)
        return false;
    // A lent picture stays lent: whoever reads it must be done before the loans end.
    page.picture = std::move(m_Held);
    page.width = m_nPageWidth;
    page.height = m_nPageHeight;
    page.background = m_crBackground;
    DropHeldPicture();
    return true;
}

DWORD CRasterExport::HeldPicture::PaletteEntry(int index) const
{
    if (!block || index < 0 || std::size_t(index) >= layout.paletteSize / 4)
        return 0;
    return ReadLE32(block + layout.paletteOffset + 4 * std::size_t(index));
}

void CRasterExport::HeldPicture::BilevelRow(int y, int width, BYTE* row) const
{
    // Page bits hold 1 for white: the picture's bits as they are, inverted, or all one colour.
    const bool white0 = WhiteOnBilevelPage(PaletteEntry(0)), white1 = WhiteOnBilevelPage(PaletteEntry(1));
    const int w = width;
    const std::size_t bytes = (std::size_t(w) + 7) / 8;
    const std::size_t stride = std::size_t(qx::DibStride(w, 1));
    const BYTE lastMask = BYTE(0xFF << ((8 - w % 8) % 8));
    const BYTE* src = layout.RowFromTop(block, y);
    for (std::size_t i = 0; i < bytes; ++i) {
        const BYTE b = src[i];
        row[i] = white1 ? (white0 ? BYTE(0xFF) : b) : (white0 ? BYTE(~b) : BYTE(0));
    }
    row[bytes - 1] &= lastMask;
    std::fill(row + bytes, row + stride, BYTE(0));
}

void CRasterExport::HeldPicture::Colours(int y, int width, QRgb* out) const
{
    const BYTE* src = layout.RowFromTop(block, y);
    const int w = width;
    if (bits == 24) {
        for (int x = 0; x < w; ++x, src += 3)
            out[x] = qRgb(src[2], src[1], src[0]);
        return;
    }
    QRgb table[256];
    const int entries = bits == 1 ? 2 : 256;
    for (int i = 0; i < entries; ++i) {
        const DWORD quad = PaletteEntry(i);
        table[i] = qRgb(int((quad >> 16) & 0xFF), int((quad >> 8) & 0xFF), int(quad & 0xFF));
    }
    if (bits == 8) {
        for (int x = 0; x < w; ++x)
            out[x] = table[src[x]];
        return;
    }
    for (int x = 0; x < w; ++x)
        out[x] = table[(src[x >> 3] >> (7 - (x & 7))) & 1];
}

bool CRasterExport::HeldPicture::IndexedRows(int width, int height,
                                             const std::function<bool(int, BYTE*)>& take, BYTE* row) const
{
    // Every pixel is one of the picture's table colours: each is matched to the export palette
    // once, and a byte of bilevel bits becomes its eight page bytes at once.
    BYTE index[256];
    const int entries = bits == 1 ? 2 : 256;
    for (int i = 0; i < entries; ++i) {
        const DWORD quad = PaletteEntry(i);
        index[i] = BYTE(qx::exporter::NearestPaletteIndex(int((quad >> 16) & 0xFF), int((quad >> 8) & 0xFF),
                                                          int(quad & 0xFF)));
    }
    std::uint64_t spread[256];
    if (bits == 1) {
        for (int v = 0; v < 256; ++v) {
            BYTE eight[8];
            for (int k = 0; k < 8; ++k)
                eight[k] = index[(v >> (7 - k)) & 1];
            std::memcpy(&spread[v], eight, 8);
        }
    }
    const int w = width;
    for (int y = 0; y < height; ++y) {
        const BYTE* src = layout.RowFromTop(block, y);
        if (bits == 8) {
            for (int x = 0; x < w; ++x)
                row[x] = index[src[x]];
        } else {
            const int whole = w / 8;
            for (int i = 0; i < whole; ++i)
                std::memcpy(row + 8 * i, &spread[src[i]], 8);
            for (int x = 8 * whole; x < w; ++x)
                row[x] = index[(src[x >> 3] >> (7 - (x & 7))) & 1];
        }
        if (!take(y, row))
            return false;
    }
    return true;
}

DWORD CRasterExport::PagePaletteEntry(int bits, int index)
{
    if (bits == 1)
        return index == 0 ? 0 : 0xFFFFFF;
    const auto& e = qx::exporter::ExportPalette[std::size_t(index)];
    return DWORD(e.red) << 16 | DWORD(e.green) << 8 | DWORD(e.blue);
}

qx::PackedDib CRasterExport::PageDib(int bits, bool deferredMono) const
{
    if (!m_pDC || FAILED(OutputFailure()))
        return {};
    qx::PackedDib dib = qx::PackedDib::Create(m_nPageWidth, m_nPageHeight, bits);
    if (dib.isNull())
        return {};
    if (bits != 24) {
        for (int i = 0; i < (1 << bits); ++i) {
            const DWORD quad = PagePaletteEntry(bits, i);
            dib.SetPaletteEntry(i, BYTE(quad >> 16), BYTE(quad >> 8), BYTE(quad));
        }
    }
    const std::size_t stride = dib.Stride();
    if (!PageRows(bits, deferredMono, [&dib, stride](int y, BYTE* row) {
            std::memcpy(dib.ScanLineFromTop(y), row, stride);
            return true;
        }))
        return {};
    return dib;
}

bool CRasterExport::PageRows(int bits, bool deferredMono, const std::function<bool(int, BYTE*)>& take) const
{
    // An output that failed is not written: what the canvas still holds is not drawn.
    if (!m_pDC || FAILED(OutputFailure()))
        return false;
    const HeldPicture* held = m_Held.block ? &m_Held : nullptr;
    if (m_pCanvas->Settle()) {
        // A page still held as its calls is drawn band by band as its rows are read, never as a
        // whole; a blank one is not read at all.
        std::optional<CBandedCanvas::Rows> rows;
        if (!m_bSurfaceBlank)
            rows.emplace(*m_pCanvas);
        return ReadRows([&rows](int y) { return rows ? rows->Row(y) : nullptr; }, m_bSurfaceBlank, held,
                        m_crBackground, m_nPageWidth, m_nPageHeight, bits, deferredMono, take);
    }
    m_pCanvas->Flush();
    const QImage& page = m_Page;
    return ReadRows([&page](int y) { return reinterpret_cast<const QRgb*>(page.constScanLine(y)); },
                    m_bSurfaceBlank, held, m_crBackground, m_nPageWidth, m_nPageHeight, bits, deferredMono,
                    take);
}

bool CRasterExport::HeldPageRows(const HeldPage& page, int bits, bool deferredMono,
                                 const std::function<bool(int, BYTE*)>& take)
{
    return page.picture.block && ReadRows(nullptr, true, &page.picture, page.background, page.width,
                                          page.height, bits, deferredMono, take);
}

namespace {

// The end of the run of pixels equal to row[x] from x on, four compared at once.
int RunEnd(const QRgb* row, int x, int width)
{
    const QRgb colour = row[x];
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    int end = x + 1;
    for (; end + 4 <= width; end += 4) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + end));
        const unsigned same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi32(next, four)));
        if (same != 0xFFFFu)
            return end + std::countr_one(same) / 4;
    }
    while (end < width && row[end] == colour)
        ++end;
    return end;
}

} // namespace

bool CRasterExport::ReadRows(const std::function<const QRgb*(int)>& surfaceRow, bool blank,
                             const HeldPicture* held, COLORREF background, int width, int height, int bits,
                             bool deferredMono, const std::function<bool(int, BYTE*)>& take)
{
    const int w = width, h = height;
    // A page not drawn on yet is its background, or the picture it holds.
    const HeldPicture* heldPage = blank ? held : nullptr;
    std::vector<BYTE> row;
    try {
        row.resize(std::size_t(qx::DibStride(w, bits)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (heldPage && heldPage->bits == 1 && bits == 1 && !deferredMono) {
        for (int y = 0; y < h; ++y) {
            heldPage->BilevelRow(y, w, row.data());
            if (!take(y, row.data()))
                return false;
        }
        return true;
    }
    if (heldPage && bits == 8 && heldPage->bits != 24)
        return heldPage->IndexedRows(w, h, take, row.data());
    const auto& palette = qx::exporter::ExportPalette;
    // Pages hold few colours in long runs, so the last answer is kept; pictures on the page can
    // bring many colours, so every colour's answer is remembered once found.
    QRgb lastColor = 0;
    int lastIndex = -1;
    const int entries = bits == 4 ? 16 : 256;
    const bool indexed = bits != 24 && (bits != 1 || deferredMono);
    // One entry a colour, 0 until answered, else the index plus one. Mapped from the system as
    // untouched zero pages: a page of few colours touches few of them.
    std::optional<AnswerTableLoan> answers;
    if (indexed) {
        answers.emplace(entries);
        if (!answers->Entries())
            return false;
    }
    // The colours answered last, by a hash of the colour: the edges of drawn lines blend a few
    // colours over and over, and the table above is too large to stay in the cache.
    constexpr int kRecentBits = 12;
    std::uint32_t recentColour[1 << kRecentBits];
    BYTE recentIndex[1 << kRecentBits];
    std::fill(std::begin(recentColour), std::end(recentColour), 0xFFFFFFFFu);
    const auto nearest = [&](QRgb c) {
        if (lastIndex >= 0 && c == lastColor)
            return lastIndex;
        const std::uint32_t key = c & 0xFFFFFF;
        const std::uint32_t slot = (key * 0x9E3779B1u) >> (32 - kRecentBits);
        if (recentColour[slot] == key) {
            lastColor = c;
            lastIndex = recentIndex[slot];
            return lastIndex;
        }
        if (const int known = answers->Entries()[key]) {
            recentColour[slot] = key;
            recentIndex[slot] = BYTE(known - 1);
            lastColor = c;
            lastIndex = known - 1;
            return lastIndex;
        }
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        int best = 0, bestDistance = std::numeric_limits<int>::max();
        if (entries == 256) {
            best = qx::exporter::NearestPaletteIndex(r, g, b);
        } else {
            for (int i = 0; i < entries && bestDistance > 0; ++i) {
                const auto& e = palette[std::size_t(i)];
                const int d = std::abs(e.red - r) + std::abs(e.green - g) + std::abs(e.blue - b);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
        }
        answers->Entries()[key] = std::uint16_t(best + 1);
        recentColour[slot] = key;
        recentIndex[slot] = BYTE(best);
        lastColor = c;
        lastIndex = best;
        return best;
    };
    const int backgroundIndex = qx::exporter::NearestPaletteIndex(
        GetRValue(background), GetGValue(background), GetBValue(background));
    std::vector<QRgb> unpainted;
    if (blank) {
        try {
            unpainted.assign(std::size_t(w),
                             qRgb(GetRValue(background), GetGValue(background), GetBValue(background)));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    if (heldPage && heldPage->bits == 24 && bits == 8) {
        // A rasterised page: long runs of one colour, so a pixel like the one before it takes
        // that one's entry without a look-up, and eight of them (three words of the colour
        // repeated) take it at once.
        for (int y = 0; y < h; ++y) {
            const BYTE* src = heldPage->layout.RowFromTop(heldPage->block, y);
            BYTE* dst = row.data();
            std::uint32_t before = 0xFFFFFFFF;
            BYTE index = 0;
            BYTE eight[24];
            int x = 0;
            while (x < w) {
                if (before != 0xFFFFFFFF && x + 8 <= w && std::memcmp(src, eight, sizeof eight) == 0) {
                    std::memset(dst + x, index, 8);
                    x += 8;
                    src += 24;
                    continue;
                }
                const std::uint32_t bgr =
                    std::uint32_t(src[0]) | std::uint32_t(src[1]) << 8 | std::uint32_t(src[2]) << 16;
                if (bgr != before) {
                    before = bgr;
                    index = BYTE(nearest(qRgb(src[2], src[1], src[0])));
                    for (int k = 0; k < 8; ++k)
                        std::memcpy(eight + 3 * k, src, 3);
                }
                dst[x++] = index;
                src += 3;
            }
            if (!take(y, dst))
                return false;
        }
        return true;
    }
    for (int y = 0; y < h; ++y) {
        const QRgb* src = blank ? unpainted.data() : surfaceRow(y);
        if (!src)
            return false;
        if (heldPage)
            heldPage->Colours(y, w, unpainted.data());
        BYTE* dst = row.data();
        if (bits == 4 || bits == 1)
            std::fill(row.begin(), row.end(), BYTE(0));
        switch (bits) {
        case 24:
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = BYTE(qBlue(src[x]));
                dst[3 * x + 1] = BYTE(qGreen(src[x]));
                dst[3 * x + 2] = BYTE(qRed(src[x]));
            }
            break;
        case 8:
            // Drawn pages are mostly long runs of one colour: a run takes its colour's entry at
            // once.
            for (int x = 0; x < w;) {
                const int end = RunEnd(src, x, w);
                std::memset(dst + x, nearest(src[x]), std::size_t(end - x));
                x = end;
            }
            break;
        case 4:
            for (int x = 0; x < w; ++x)
                dst[x >> 1] |= BYTE(nearest(src[x]) << ((x & 1) ? 0 : 4));
            break;
        default:
            for (int x = 0; x < w; ++x) {
                const QRgb c = src[x];
                // The nearer of black and white; a page drawn in colour for a later reduction
                // keeps only its background white.
                const bool white =
                    deferredMono ? nearest(c) == backgroundIndex : qRed(c) + qGreen(c) + qBlue(c) > 382;
                if (white)
                    dst[x >> 3] |= BYTE(0x80 >> (x & 7));
            }
            break;
        }
        if (!take(y, dst))
            return false;
    }
    return true;
}

COLORREF CRasterExport::AdjustColor(COLORREF color) const
{
    color &= 0xFFFFFF;
    if (!m_bAdjustColors)
        return color;
    return qx::util::AdjustColorToBackground(m_crBackground, color) & 0xFFFFFF;
}

void CRasterExport::UpdatePen()
{
    if (!m_pDC)
        return;
    const int width = m_nPenWidth < 0 ? 1 : m_nPenWidth;
    const int style = m_bDashing ? PS_SOLID : m_nPenStyle;
    m_pCanvas->SelectPen(qx::DcPen::CreateExt(qx::PS_GEOMETRIC | m_nLineCap | m_nLineJoin | style, width,
                                              AdjustColor(m_crColor)));
}

void CRasterExport::UpdateBrush()
{
    if (m_pDC)
        m_pCanvas->SelectBrush(qx::DcBrush::Solid(AdjustColor(m_crColor)));
}

HRESULT CRasterExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    const DWORD value = DWORD(red) + 256u * green + 65536u * blue + kPaletteRelative;
    if (m_bBlackWhite && value != kPaletteRelative && value != (kPaletteRelative | 0xFFFFFF))
        return S_OK;
    if (value != m_crColor) {
        m_crColor = value;
        UpdatePen();
        UpdateBrush();
    }
    return S_OK;
}

HRESULT CRasterExport::SetLineWidth(double width)
{
    const int pixels = TruncToInt(width + 0.9);
    if (pixels != m_nPenWidth) {
        m_nPenWidth = pixels;
        UpdatePen();
    }
    return S_OK;
}

HRESULT CRasterExport::SetRop2(int rop2)
{
    if (m_pDC)
        m_pCanvas->SetROP2(rop2);
    return S_OK;
}

HRESULT CRasterExport::SetLineType(int lineType)
{
    if (m_bWindowsLineStyles) {
        // Types the table does not know draw solid.
        const int style = (lineType >= 0 && lineType <= 9) ? kPenStyleOfLineType[lineType] : PS_SOLID;
        if (style != m_nPenStyle) {
            m_nPenStyle = style;
            UpdatePen();
        }
        return S_OK;
    }
    m_bDashing = 0;
    m_nDashCount = 0;
    const bool known = lineType >= 0 && lineType < kUserLineTypes;
    if (known && m_UserLineTypes[std::size_t(lineType)].defined) {
        const USERLINETYPE& u = m_UserLineTypes[std::size_t(lineType)];
        const double factor = (u.length != 0.0 && u.sum != 0) ? u.length / u.sum : 1.0;
        m_nDashCount = std::clamp(u.count, 0, USERLINETYPE::kMaxElements);
        for (int i = 0; i < m_nDashCount; ++i)
            m_nDash[i] = DashLength(u.elements[i] * factor);
        m_bDashing = m_nDashCount > 0;
    } else if (known) {
        // Built-in patterns stretch to the drawing's pattern length, or else grow with the pen
        // so that wide dashed lines keep their look; single-pixel dots stay dots.
        m_nDashCount = StretchedDash(lineType, m_nDash);
        if (m_nDashCount == 0) {
            const LineTypeDash& p = kLineTypeDashes[lineType];
            const int w = std::max(m_nPenWidth, 1);
            m_nDashCount = p.count;
            for (int i = 0; i < p.count; ++i)
                m_nDash[i] = p.elements[i] <= 1 ? p.elements[i] : DashLength(p.elements[i] * 1.5 * w);
        }
        m_bDashing = 1;
    }
    // Type 9 and types the device does not know draw solid.
    UpdatePen();
    return S_OK;
}

HRESULT CRasterExport::SetFill(int on, COLORREF background, COLORREF foreground, int patternWidth,
                               int patternHeight, const BYTE* patternBits)
{
    CExport::SetFill(on, background, foreground, patternWidth, patternHeight, patternBits);
    m_pPatternBrush.reset();
    if (!on)
        return S_OK;
    if (patternWidth <= 0 || patternHeight <= 0 || patternWidth > 4096 || patternHeight > 4096 ||
        !patternBits)
        return E_FAIL;
    const std::size_t stride = ((std::size_t(patternWidth) + 15) / 16) * 2;
    QImage mono =
        qx::CreateMonoBitmap(patternWidth, patternHeight, patternBits, stride * std::size_t(patternHeight));
    if (mono.isNull())
        return E_FAIL;
    m_pPatternBrush = std::make_shared<const QImage>(std::move(mono));
    return S_OK;
}

POINT CRasterExport::ToPixel(double x, double y) const
{
    return POINT{TruncToInt(x), TruncToInt(m_dExtent[3] - y)};
}

bool CRasterExport::ToPixels(const DPOINT* points, std::size_t count)
{
    try {
        m_Points.resize(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        m_Points[i] = ToPixel(points[i].x, points[i].y);
    return true;
}

HRESULT CRasterExport::Line(double x1, double y1, double x2, double y2)
{
    if (!m_pDC)
        return S_OK;
    PaintSurface();
    POINT p[2] = {ToPixel(x1, y1), ToPixel(x2, y2)};
    DrawPolyline(p, 2);
    return S_OK;
}

HRESULT CRasterExport::Polyline(const DPOINT* points, int count)
{
    if (!m_pDC || count <= 0)
        return S_OK;
    if (!points)
        return E_INVALIDARG;
    if (!ToPixels(points, std::size_t(count)))
        return E_OUTOFMEMORY;
    PaintSurface();
    DrawPolyline(m_Points.data(), count);
    return S_OK;
}

void CRasterExport::DrawPolyline(POINT* points, int count)
{
    if (count < 1)
        return;
    // A line of no length still marks its pixel, one to the right.
    if (count == 2 && points[0] == points[1])
        points[1].x = points[1].x == std::numeric_limits<int>::max() ? points[1].x : points[1].x + 1;
    if (!m_bDashing) {
        m_pCanvas->Polyline(points, count);
        return;
    }
    DashMoveTo(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i)
        DashPolylineTo(points[i].x, points[i].y);
}

void CRasterExport::DashMoveTo(int x, int y)
{
    m_nDashIndex = 0;
    if (m_nDashCount != 0)
        m_nDashLeft = m_nDash[0];
    m_nDashX = x;
    m_nDashY = y;
    m_pCanvas->MoveTo(x, y);
}

void CRasterExport::DashPolylineTo(int x, int y)
{
    if (m_nDashCount != 0) {
        DashLineTo(x, y);
        return;
    }
    m_pCanvas->LineTo(x, y);
    m_nDashX = x;
    m_nDashY = y;
}

// A Bresenham walk from the current position that counts the pattern down pixel by pixel, so
// the pattern runs on across the corners of a polyline. Each dash is drawn as one line.
void CRasterExport::DashLineTo(int x, int y)
{
    const std::int64_t dx = std::int64_t(x) - m_nDashX, dy = std::int64_t(y) - m_nDashY;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const std::int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const std::int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    std::int64_t error = major;
    for (std::int64_t step = 0; step < major; ++step) {
        error -= minor;
        if (error <= 0) {
            if (xMajor)
                m_nDashY += sy;
            else
                m_nDashX += sx;
            error += major;
        }
        if (xMajor)
            m_nDashX += sx;
        else
            m_nDashY += sy;
        if (--m_nDashLeft == 0) {
            m_nDashIndex = (m_nDashIndex + 1) % m_nDashCount;
            m_nDashLeft = m_nDash[m_nDashIndex];
            if (m_nDashIndex & 1)
                m_pCanvas->LineTo(m_nDashX, m_nDashY);
            else
                m_pCanvas->MoveTo(m_nDashX, m_nDashY);
            if (step == major - 1)
                return;
        }
    }
    if ((m_nDashIndex & 1) == 0)
        m_pCanvas->LineTo(x, y);
    m_nDashX = x;
    m_nDashY = y;
}

HRESULT CRasterExport::Polygon(const DPOINT* points, int count)
{
    if (!m_pDC || count <= 0)
        return S_OK;
    if (!points)
        return E_INVALIDARG;
    if (!ToPixels(points, std::size_t(count)))
        return E_OUTOFMEMORY;
    PaintSurface();
    if (m_pPatternBrush && m_bFill) {
        m_pCanvas->SetTextColor(m_crFillForeground);
        const qx::DcBrush old = m_pCanvas->SelectBrush(qx::DcBrush::Pattern(m_pPatternBrush));
        m_pCanvas->Polygon(m_Points.data(), count);
        m_pCanvas->SelectBrush(old);
    } else {
        m_pCanvas->Polygon(m_Points.data(), count);
    }
    return S_OK;
}

HRESULT CRasterExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    if (!m_pDC)
        return S_OK;
    PaintSurface();
    const double h = m_dExtent[3];
    const qx::DcBrush old = filled ? m_pCanvas->GetBrush() : m_pCanvas->SelectBrush(qx::DcBrush::Null());
    m_pCanvas->Ellipse(TruncToInt(cx - radius), TruncToInt(h - cy - radius), TruncToInt(cx + radius),
                       TruncToInt(h - cy + radius));
    if (!filled)
        m_pCanvas->SelectBrush(old);
    return S_OK;
}

HRESULT CRasterExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    if (!m_pDC)
        return S_OK;
    PaintSurface();
    const double h = m_dExtent[3];
    const double top = std::min(h - y1, h - y2), bottom = std::max(h - y1, h - y2);
    const qx::DcBrush old = filled ? m_pCanvas->GetBrush() : m_pCanvas->SelectBrush(qx::DcBrush::Null());
    m_pCanvas->Rectangle(TruncToInt(std::min(x1, x2)), TruncToInt(top), TruncToInt(std::max(x1, x2)),
                         TruncToInt(bottom));
    if (!filled)
        m_pCanvas->SelectBrush(old);
    return S_OK;
}

HRESULT CRasterExport::DrawOutlines(const DPOINT* points, const int* counts, int outlineCount,
                                    void (CBandedCanvas::*draw)(const POINT*, const int*, int))
{
    if (!m_pDC || outlineCount <= 0)
        return S_OK;
    if (!points || !counts)
        return E_INVALIDARG;
    std::size_t total = 0;
    for (int i = 0; i < outlineCount; ++i)
        total += std::size_t(std::max(counts[i], 0));
    if (!ToPixels(points, total))
        return E_OUTOFMEMORY;
    PaintSurface();
    (m_pCanvas.get()->*draw)(m_Points.data(), counts, outlineCount);
    return S_OK;
}

HRESULT CRasterExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    return DrawOutlines(points, counts, polygonCount, &CBandedCanvas::PolyPolygon);
}

HRESULT CRasterExport::PolyPolyline(const DPOINT* points, const int* counts, int polylineCount)
{
    return DrawOutlines(points, counts, polylineCount, &CBandedCanvas::PolyPolyline);
}

HRESULT CRasterExport::SetFillMode(int mode)
{
    if (m_pDC)
        m_pCanvas->SetPolyFillMode(mode);
    return S_OK;
}

HRESULT CRasterExport::Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize,
                             DWORD rop, int transparent)
{
    if (!m_pDC || !dib)
        return S_OK;
    // The layout (colour table by its used-colour count, then the rows) is taken from the
    // header itself; a block it does not fit draws nothing.
    qx::DibLayout layout;
    if (!layout.Read(dib, dibSize))
        return S_OK;
    const double h = m_dExtent[3];
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::min(h - y1, h - y2), bottom = std::max(h - y1, h - y2);
    const std::int64_t width = SpanPixels(right - left);
    const std::int64_t height = SpanPixels(bottom - top);
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return S_OK;
    const int x = TruncToInt(left), y = TruncToInt(top);
    if (CanHoldPagePicture(dib, layout, x, y, width, height, rop, transparent)) {
        if (m_bImageLent) {
            HoldPagePicture(dib, dibSize, layout, {});
        } else {
            qx::PackedDib copy = qx::PackedDib::FromBytes(dib, dibSize);
            const BYTE* block = copy.data();
            if (!copy.isNull())
                HoldPagePicture(block, dibSize, layout, std::move(copy));
        }
        return S_OK;
    }
    const qx::PackedDib source = qx::PackedDib::FromBytes(dib, dibSize);
    if (source.isNull())
        return S_OK;
    const int bits = source.BitCount();
    PaintSurface();
    // Pictures are drawn on the context itself, after what the canvas kept.
    m_pCanvas->Flush();

    if (m_nOutputBits == 1 && (bits == 24 || bits == 8)) {
        // Colour pictures on a black-and-white page are dithered at the size they take there, so
        // the dots are page pixels; a grey copy too large for memory is dithered as it is.
        qx::PackedDib grey;
        if (bits == 24 && std::uint64_t(width) * std::uint64_t(height) <= PageRasterBudget())
            grey = qx::model::ScalePackedDibToGray(source, double(width) / source.Width(),
                                                   double(height) / source.RowCount());
        const qx::PackedDib dithered = qx::model::DitherDib(grey.isNull() ? source : grey, 1);
        if (!dithered.isNull()) {
            // Dither dots are no lines: keeping the darkest of them would blacken the greys.
            const int mode = m_pDC->SetStretchBltMode(qx::COLORONCOLOR);
            m_pDC->StretchDIBits(x, y, int(width), int(height), 0, 0, dithered.Width(), dithered.RowCount(),
                                 dithered, rop);
            m_pDC->SetStretchBltMode(mode);
        }
        return S_OK;
    }
    if (ExportSettings().transparentRasterExport && transparent) {
        const HRESULT hr = DrawTransparentDib(*m_pDC, x1, h - y1, x2, h - y2, dib, dibSize, rop);
        if (hr >= 0)
            return hr;
    }
    m_pDC->StretchDIBits(x, y, int(width), int(height), 0, 0, source.Width(), source.RowCount(), source, rop);
    return S_OK;
}
