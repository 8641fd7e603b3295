#include "export/dwf/DWFExport.h"

#include "platform/PackedDib.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <png.h>
#include <utility>

namespace {

// Dash patterns of the fixed line types 0-8 in 1/1000 inch, dash first; 9 is solid.
struct DashPattern {
    int count;
    std::int32_t elements[8];
};
constexpr DashPattern kDashPatterns[9] = {
    {2, {1, 160}},
    {2, {1, 80}},
    {2, {80, 80}},
    {2, {100, 60}},
    {4, {100, 40, 1, 40}},
    {4, {80, 40, 40, 40}},
    {6, {60, 30, 30, 30, 30, 30}},
    {6, {80, 30, 1, 30, 1, 30}},
    {8, {60, 30, 1, 30, 30, 30, 1, 30}},
};

constexpr int kRopMerge = 9; // R2_MERGEPEN: pen colour ORed with what is there
constexpr double kPatternScale = 50.0;

W2dPoint Pt(double x, double y)
{
    return {CW2dWriter::Clamp(x), CW2dWriter::Clamp(y)};
}

std::vector<W2dPoint> ToStream(const DPOINT* points, std::size_t count)
{
    std::vector<W2dPoint> pts(count);
    for (std::size_t i = 0; i < count; ++i)
        pts[i] = Pt(points[i].x, points[i].y);
    return pts;
}

void PngIgnore(png_structp, png_const_charp) {}
void PngFail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void PngAppend(png_structp png, png_bytep data, png_size_t size)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), qsizetype(size));
}
void PngFlush(png_structp) {}

// The thumbnail as an 8-bit RGB PNG, top row first; empty when it cannot be made (not a
// well-formed 24-bit DIB, or libpng gave up).
QByteArray ThumbnailPng(const BYTE* dibBytes, std::size_t size)
{
    qx::PackedDib dib = qx::PackedDib::FromBytes(dibBytes, size);
    if (dib.isNull() || dib.BitCount() != 24 || dib.Compression() != BI_RGB || dib.Width() <= 0 ||
        dib.RowCount() <= 0)
        return {};
    const int width = dib.Width();
    const int height = dib.RowCount();
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngIgnore);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    std::vector<png_byte> row(std::size_t(width) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngAppend, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const BYTE* src = dib.ScanLineFromTop(y);
        for (int x = 0; x < width; ++x) {
            row[std::size_t(x) * 3] = src[x * 3 + 2];
            row[std::size_t(x) * 3 + 1] = src[x * 3 + 1];
            row[std::size_t(x) * 3 + 2] = src[x * 3];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace

CDWFExport::CDWFExport(const qx::exporter::ExporterSettings& settings)
    : CExport(settings), m_bMetric(settings.metric != 0)
{
    m_nUnitsPerInch = kUnitsPerInch;
    m_bMultiPage = 1;
    m_bWantsThumbnail = 1;
}

CDWFExport::~CDWFExport() = default;

const char* CDWFExport::ConversionNote() const
{
    // The traditional ZIP encryption is what DWF readers understand, and it is easily broken.
    return GetPassword().isEmpty() ? nullptr
                                   : "package protected by a password with the traditional ZIP encryption, "
                                     "which is weak protection";
}

void CDWFExport::OpenStream()
{
    // A stream that cannot be opened simply records nothing; the page then fails when stored.
    m_W2d.Open();
}

HRESULT CDWFExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    SetOutput(path, pageCount);
    m_dX0 = x0;
    m_dY0 = y0;
    m_dX1 = x1;
    m_dY1 = y1;
    m_nPagesStored = 0;
    m_bFailed = false;
    m_pPackage = std::make_unique<CDwfPackage>();
    if (FAILED(m_pPackage->Open(path, GetPassword().toUtf8(), ExportSettings().dwfCompression != 0))) {
        m_pPackage.reset();
        return E_FAIL;
    }
    OpenStream();
    m_W2d.View(Pt(x0, y0), Pt(x1, y1), "Sheet");
    m_W2d.RoundLineStyle(kPatternScale);
    return S_OK;
}

HRESULT CDWFExport::NewPage()
{
    if (!m_pPackage)
        return E_FAIL;
    DwfPage page;
    page.title = QStringLiteral("Sheet %1").arg(m_nPagesStored + 1);
    page.sourceName = QStringLiteral("plot.plt");
    page.width = m_dX1 / kUnitsPerInch;
    page.height = m_dY1 / kUnitsPerInch;
    page.units = QStringLiteral("in");
    page.scale = 1.0 / kUnitsPerInch;
    if (m_bMetric) {
        page.width *= 25.4;
        page.height *= 25.4;
        page.units = QStringLiteral("mm");
        page.scale = 25.4 / kUnitsPerInch;
    }
    DwfResource graphics;
    graphics.role = QStringLiteral("2d streaming graphics");
    graphics.mime = QStringLiteral("application/x-w2d");
    graphics.extension = QStringLiteral(".w2d");
    graphics.bytes = m_W2d.Close();
    graphics.graphic = true;
    HRESULT hr = graphics.bytes.isEmpty() ? E_FAIL : S_OK;
    page.resources.push_back(std::move(graphics));
    if (SUCCEEDED(hr) && GetThumbnail()) {
        DwfResource thumbnail;
        thumbnail.role = QStringLiteral("thumbnail");
        thumbnail.mime = QStringLiteral("image/png");
        thumbnail.extension = QStringLiteral(".png");
        thumbnail.bytes = ThumbnailPng(GetThumbnail(), GetThumbnailSize());
        SetThumbnail(nullptr, 0);
        if (thumbnail.bytes.isEmpty())
            hr = E_FAIL;
        page.resources.push_back(std::move(thumbnail));
    }
    QString sectionName;
    if (SUCCEEDED(hr))
        hr = m_pPackage->AddPage(page, sectionName);
    if (SUCCEEDED(hr) && m_nPagesStored == 0)
        m_pPackage->SetBookmark(page.title, sectionName);
    if (FAILED(hr)) {
        // The package can no longer be complete: End must not give it a name.
        m_bFailed = true;
        SetThumbnail(nullptr, 0);
    }
    OpenStream();
    ++m_nPagesStored;
    return hr;
}

HRESULT CDWFExport::End()
{
    m_W2d.Discard();
    if (!m_pPackage)
        return E_FAIL;
    HRESULT hr = E_FAIL;
    // A page that could not be stored, or a replay that could not finish, leaves no package.
    if (m_bFailed || FAILED(OutputFailure()))
        m_pPackage->Abandon();
    else
        hr = m_pPackage->Finish();
    m_pPackage.reset();
    return hr;
}

HRESULT CDWFExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    m_dX0 = x0;
    m_dY0 = y0;
    m_dX1 = x1;
    m_dY1 = y1;
    return S_OK;
}

HRESULT CDWFExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    m_W2d.SetColor(red, green, blue, 255);
    return S_OK;
}

HRESULT CDWFExport::SetLineWidth(double width)
{
    m_W2d.SetLineWeight(CW2dWriter::Clamp(width));
    return S_OK;
}

HRESULT CDWFExport::SetRop2(int rop2)
{
    if (rop2 == m_nMerge)
        return S_OK;
    m_W2d.SetMerge(rop2 == kRopMerge);
    m_nMerge = rop2;
    return S_OK;
}

HRESULT CDWFExport::SetLineType(int lineType)
{
    if (lineType < 0 || lineType > 8) {
        m_bDashing = false;
        return S_OK;
    }
    // The plot's own user pattern, or the built-in one stretched over its pattern length, as on
    // every other output; without a length the writer's own table.
    int elements[USERLINETYPE::kMaxElements];
    int n = UserDash(lineType, elements);
    if (n > 0 && m_UserLineTypes[std::size_t(lineType)].length <= 0.0) {
        // Without a length the page outputs read a user pattern in points (1/72 inch), as this
        // stream does too: its unit is 1/1000 inch.
        for (int i = 0; i < n; ++i)
            elements[i] = std::max(1, int(std::min(elements[i] * (kUnitsPerInch / 72.0), 1e9)));
    }
    if (n == 0)
        n = StretchedDash(lineType, elements);
    if (n > 0) {
        std::copy(elements, elements + n, m_Dash.begin());
        m_nDashCount = n;
    } else {
        const DashPattern& p = kDashPatterns[lineType];
        std::copy(p.elements, p.elements + p.count, m_Dash.begin());
        m_nDashCount = p.count;
    }
    m_bDashing = true;
    return S_OK;
}

HRESULT CDWFExport::Line(double x1, double y1, double x2, double y2)
{
    const DPOINT points[2] = {{x1, y1}, {x2, y2}};
    return DrawPolyline(points, 2);
}

HRESULT CDWFExport::Polyline(const DPOINT* points, int count)
{
    return DrawPolyline(points, count);
}

HRESULT CDWFExport::DrawPolyline(const DPOINT* points, int count)
{
    if (!points || count < 1)
        return S_OK;
    if (m_bDashing) {
        DashMoveTo(CW2dWriter::Clamp(points[0].x), CW2dWriter::Clamp(points[0].y));
        for (int i = 1; i < count; ++i)
            DashLineTo(CW2dWriter::Clamp(points[i].x), CW2dWriter::Clamp(points[i].y));
        return S_OK;
    }
    m_W2d.Polyline(ToStream(points, std::size_t(count)).data(), count);
    return S_OK;
}

void CDWFExport::Segment(W2dPoint from, W2dPoint to)
{
    const W2dPoint pts[2] = {from, to};
    m_W2d.Polyline(pts, 2);
}

void CDWFExport::DashMoveTo(std::int32_t x, std::int32_t y)
{
    m_nDashIndex = 0;
    m_nDashLeft = m_nDashCount > 0 ? m_Dash[0] : 0;
    m_DashPoint = {x, y};
    m_DashStart = {x, y};
}

// Walks the line as a unit-step Bresenham walk would (the longer axis leads, x on a tie, the
// other coordinate follows an error term starting at half the major length), but jumps from one
// dash end to the next: the point after i steps has a closed form, so huge lines cost nothing.
void CDWFExport::DashLineTo(std::int32_t x, std::int32_t y)
{
    const std::int64_t x0 = m_DashPoint.x, y0 = m_DashPoint.y;
    const std::int64_t dx = std::int64_t(x) - x0, dy = std::int64_t(y) - y0;
    const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xMajor = adx >= ady;
    const std::int64_t major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    const std::int64_t half = major / 2;
    auto at = [&](std::int64_t i) -> W2dPoint {
        // Minor steps taken after i major steps: the least k with half - i*minor + k*major >= 0.
        __int128 need = __int128(i) * minor - half;
        std::int64_t k = 0;
        if (need > 0)
            k = std::int64_t((need + major - 1) / major);
        const std::int64_t mx = xMajor ? x0 + sx * i : x0 + sx * k;
        const std::int64_t my = xMajor ? y0 + sy * k : y0 + sy * i;
        return {std::int32_t(mx), std::int32_t(my)};
    };
    if (m_nDashCount == 0)
        return;
    std::int64_t done = 0;
    while (done < major) {
        if (m_nDashLeft > 0 && m_nDashLeft <= major - done) {
            done += m_nDashLeft;
            m_nDashLeft = 0;
        } else {
            // The element outlasts the line (or was used up without reaching 0: a zero-length
            // element, which the unit walk never ends).
            m_nDashLeft -= major - done;
            done = major;
            break;
        }
        m_nDashIndex = (m_nDashIndex + 1) % m_nDashCount;
        m_nDashLeft = m_Dash[std::size_t(m_nDashIndex)];
        const W2dPoint here = at(done);
        if (m_nDashIndex % 2 == 1)
            Segment(m_DashStart, here);
        m_DashStart = here;
        if (done == major) {
            m_DashPoint = {x, y};
            return;
        }
    }
    m_DashPoint = {x, y};
    if (m_nDashIndex % 2 == 0) {
        Segment(m_DashStart, m_DashPoint);
        m_DashStart = m_DashPoint;
    }
}

HRESULT CDWFExport::Polygon(const DPOINT* points, int count)
{
    if (!points || count < 1)
        return S_OK;
    m_W2d.Polygon(ToStream(points, std::size_t(count)).data(), count);
    return S_OK;
}

HRESULT CDWFExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    const W2dPoint pts[5] = {Pt(x1, y1), Pt(x2, y1), Pt(x2, y2), Pt(x1, y2), Pt(x1, y1)};
    if (filled)
        m_W2d.Polygon(pts, 5);
    else
        m_W2d.Polyline(pts, 5);
    return S_OK;
}

HRESULT CDWFExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    const std::int32_t r = CW2dWriter::Clamp(radius);
    m_W2d.Ellipse(Pt(cx, cy), r, r, filled != 0);
    return S_OK;
}

HRESULT CDWFExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    if (!points || !counts || polygonCount < 1)
        return S_OK;
    std::size_t total = 0;
    for (int i = 0; i < polygonCount; ++i) {
        if (counts[i] < 0)
            return S_OK;
        total += std::size_t(counts[i]);
    }
    m_W2d.ContourSet(ToStream(points, total).data(), counts, polygonCount);
    return S_OK;
}

HRESULT CDWFExport::Image(double x1, double y1, double x2, double y2, const BYTE* dibBytes,
                          std::size_t dibSize, DWORD, int)
{
    if (!dibBytes)
        return S_OK;
    // The picture is read where it lies: the stream takes its rows one at a time.
    const qx::DibView dib = qx::DibView::Of(dibBytes, dibSize);
    if (dib.isNull() || dib.Compression() != BI_RGB || dib.Width() <= 0 || dib.RowCount() <= 0)
        return S_OK;
    const int bits = dib.BitCount();
    if (bits != 24 && bits != 8 && bits != 4 && bits != 1)
        return S_OK;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const int width = dib.Width();
    const int height = dib.RowCount();
    // A 16-colour picture goes out as a mapped image of one byte a pixel.
    const std::size_t rowBytes = bits == 24 ? std::size_t(width) * 3
                                 : bits > 1 ? std::size_t(width)
                                            : (std::size_t(width) + 7) / 8;
    std::vector<BYTE> map(bits == 24 ? 0 : bits > 1 ? 256 * 4 : 2 * 4);
    const auto row = [&dib, bits, width, rowBytes](int y, BYTE* dst) {
        const BYTE* src = dib.ScanLineFromTop(y);
        if (bits == 24) {
            for (int x = 0; x < width; ++x) {
                dst[x * 3] = src[x * 3 + 2];
                dst[x * 3 + 1] = src[x * 3 + 1];
                dst[x * 3 + 2] = src[x * 3];
            }
        } else if (bits == 4) {
            for (std::size_t x = 0; x < rowBytes; ++x)
                dst[x] = (x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4;
        } else {
            std::copy(src, src + rowBytes, dst);
        }
    };
    // Entries the DIB's table does not hold stay black.
    for (std::size_t i = 0; i < map.size() / 4; ++i) {
        const DWORD quad = int(i) < dib.PaletteEntries() ? dib.PaletteEntry(int(i)) : 0;
        map[i * 4] = BYTE((quad >> 16) & 0xFF);
        map[i * 4 + 1] = BYTE((quad >> 8) & 0xFF);
        map[i * 4 + 2] = BYTE(quad & 0xFF);
        map[i * 4 + 3] = 255;
    }
    const auto kind = bits == 24 ? CW2dWriter::ImageKind::Rgb
                      : bits > 1 ? CW2dWriter::ImageKind::Mapped
                                 : CW2dWriter::ImageKind::Bitonal;
    m_W2d.Image(kind, width, height, Pt(x1, y1), Pt(x2, y2), map, rowBytes, row);
    return S_OK;
}
