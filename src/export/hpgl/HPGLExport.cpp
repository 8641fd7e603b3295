#include "export/hpgl/HPGLExport.h"

#include "export/hpgl/PclRaster.h"
#include "model/DibTransform.h"
#include "model/RecordFormat.h"
#include "platform/Format.h"
#include "platform/PackedDib.h"

#include <algorithm>
#include <cstdlib>

namespace {

using qx::model::ClampToInt;

// "PU%d,%d;" and friends take coordinates truncated toward zero, clamped to 32 bits.
int I(double v)
{
    return ClampToInt(v);
}

} // namespace

std::string HpglPlotHeader(int x0, int y0, int x1, int y1)
{
    return "\x1b%-1B;BP5,1;INTR0;WU0;\r\n" + HpglPageHeader(x0, y0, x1, y1);
}

std::string HpglPageHeader(int x0, int y0, int x1, int y1)
{
    return HpglPageSize(x0, y0, x1, y1) + "SP1;\r\n";
}

std::string HpglPageSize(int x0, int y0, int x1, int y1)
{
    return qx::CFormat("PS%d,%d;\r\nIP%d,%d,%d,%d;SC;\r\n", y1, x1, x0, y0, x1, y1);
}

CHPGLExport::CHPGLExport(const qx::exporter::ExporterSettings& settings) : CHPGLExport(settings.hpglEncoded)
{
}

CHPGLExport::CHPGLExport(int encoded) : m_bEncoded(encoded)
{
    m_nUnitsPerInch = kUnitsPerInch;
    m_bMultiPage = 1;
}

HRESULT CHPGLExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (FAILED(CExport::Begin(path, x0, y0, x1, y1, pageCount)))
        return E_FAIL;
    WriteOutput(HpglPlotHeader(I(x0), I(y0), I(x1), I(y1)));
    m_nCurrentPen = 1;
    m_bPortrait = (y1 - y0) > (x1 - x0);
    m_PageSize = {I(x0), I(y0), I(x1), I(y1)};
    m_bPageAdvanced = false;
    m_WrittenUserTypes = {};
    return S_OK;
}

HRESULT CHPGLExport::End()
{
    if (OutputStream())
        WriteOutput("PU;SP0;PG;\r\n");
    return CExport::End();
}

HRESULT CHPGLExport::NewPage()
{
    WriteOutput("PG;\r\n");
    m_bPageAdvanced = true;
    return S_OK;
}

HRESULT CHPGLExport::SetPageExtent(double x0, double y0, double x1, double y1)
{
    // A later page of another size tells the plotter its own size and scaling points: without
    // them it is plotted on the first page's size and cut. Pen, colour and width carry on.
    const std::array<int, 4> size = {I(x0), I(y0), I(x1), I(y1)};
    if (!m_bPageAdvanced || size == m_PageSize)
        return S_OK;
    WriteOutput(HpglPageSize(size[0], size[1], size[2], size[3]));
    m_PageSize = size;
    m_bPageAdvanced = false;
    m_bPortrait = (y1 - y0) > (x1 - x0);
    return S_OK;
}

HRESULT CHPGLExport::SelectPen(int pen)
{
    if (pen == m_nCurrentPen)
        return S_OK;
    // A newly selected pen takes the colour and the width last set: the drawing goes on in
    // them until they change, whatever pen carries it.
    m_nCurrentPen = pen;
    WriteOutput(qx::CFormat("SP%d;\r\nPC%d,%d,%d,%d;\r\n", pen, pen, m_Red, m_Green, m_Blue));
    if (m_dWidth >= 0.0)
        WriteOutput(qx::CFormat("PW%2.2f,%d;\r\n", m_dWidth / 40.0, pen));
    return S_OK;
}

HRESULT CHPGLExport::SetColor(BYTE red, BYTE green, BYTE blue)
{
    WriteOutput(qx::CFormat("PC%d,%d,%d,%d;\r\n", m_nCurrentPen, red, green, blue));
    m_Red = red;
    m_Green = green;
    m_Blue = blue;
    return S_OK;
}

HRESULT CHPGLExport::SetLineWidth(double width)
{
    // Widths in millimetres (WU0): 40 plotter units to the millimetre.
    WriteOutput(qx::CFormat("PW%2.2f,%d;\r\n", width / 40.0, m_nCurrentPen));
    m_dWidth = width;
    return S_OK;
}

HRESULT CHPGLExport::SetLineType(int lineType)
{
    // The plot's own pattern of this type goes on before the type is used, so that the file
    // reads back with it; a type drawn with the plotter's pattern again after one was written
    // needs the user types cleared.
    if (lineType >= 0 && lineType < kUserLineTypes) {
        const USERLINETYPE& u = m_UserLineTypes[std::size_t(lineType)];
        USERLINETYPE& written = m_WrittenUserTypes[std::size_t(lineType)];
        const bool same = u.defined == written.defined &&
                          (!u.defined || (u.count == written.count &&
                                          std::equal(u.elements, u.elements + u.count, written.elements)));
        if (!same && u.defined) {
            WriteOutput(qx::CFormat("UL%d,", lineType) + DashText(u.elements, u.count, ',') + ";\r\n");
            written = u;
        } else if (!same) {
            WriteOutput("UL;\r\n");
            m_WrittenUserTypes = {};
        }
    }
    // A pattern length set by the drawing goes on in millimetres, so that the plot reads back
    // with the dash lengths it was drawn with.
    const double length =
        lineType >= 0 && lineType < kUserLineTypes ? m_UserLineTypes[std::size_t(lineType)].length : 0.0;
    if (length > 0.0 && length < 1e9)
        WriteOutput(qx::CFormat("LT%d,%2.2f,1;\r\n", lineType, length / 40.0));
    else
        WriteOutput(lineType == 9 ? std::string("LT;\r\n") : qx::CFormat("LT%d;\r\n", lineType));
    return S_OK;
}

HRESULT CHPGLExport::SetLineAttributes(int lineEnd, int lineJoin, int miterLimit)
{
    CExport::SetLineAttributes(lineEnd, lineJoin, miterLimit);
    // The plot's own ends, joins and miter limit go on as they came; a value no plotter knows
    // is left out rather than written.
    std::string la;
    if (lineEnd >= 1 && lineEnd <= 4)
        la += qx::CFormat("1,%d", lineEnd);
    if (lineJoin >= 1 && lineJoin <= 6)
        la += qx::CFormat(la.empty() ? "2,%d" : ",2,%d", lineJoin);
    if (miterLimit >= 1 && miterLimit <= 32767)
        la += qx::CFormat(la.empty() ? "3,%d" : ",3,%d", miterLimit);
    if (!la.empty())
        WriteOutput("LA" + la + ";\r\n");
    return S_OK;
}

HRESULT CHPGLExport::SetRop2(int rop2)
{
    // Only mask pen (merge with what is there) and copy pen have a merge control of their own.
    if ((rop2 != 9 && rop2 != 13) || rop2 == m_nCurrentRop2)
        return S_OK;
    WriteOutput(rop2 == 9 ? "MC1,168;\r\n" : "MC;\r\n");
    m_nCurrentRop2 = rop2;
    return S_OK;
}

HRESULT CHPGLExport::Line(double x1, double y1, double x2, double y2)
{
    WriteOutput(qx::CFormat("PU%d,%d;\r\nPD%d,%d;\r\n", I(x1), I(y1), I(x2), I(y2)));
    return S_OK;
}

int CHPGLExport::EncodeNumber(std::int32_t value, std::uint8_t* out)
{
    std::uint64_t v = value >= 0 ? 2 * std::uint64_t(value) : 2 * std::uint64_t(-std::int64_t(value)) + 1;
    int n = 0;
    while (v >= 64) {
        out[n++] = std::uint8_t((v & 63) + 63);
        v /= 64;
    }
    out[n++] = std::uint8_t(v + 191);
    return n;
}

std::string CHPGLExport::EncodedPolyline(const DPOINT* points, int count) const
{
    std::string out = "PE<=";
    std::uint8_t digits[16];
    std::int64_t lastX = 0, lastY = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t x = I(points[i].x), y = I(points[i].y);
        // Differences of clamped coordinates can exceed 32 bits; they clamp too.
        const std::int32_t dx = ClampToInt(i == 0 ? x : x - lastX), dy = ClampToInt(i == 0 ? y : y - lastY);
        out.append(reinterpret_cast<const char*>(digits), std::size_t(EncodeNumber(dx, digits)));
        out.append(reinterpret_cast<const char*>(digits), std::size_t(EncodeNumber(dy, digits)));
        lastX = x;
        lastY = y;
    }
    out += ';';
    return out;
}

void CHPGLExport::WriteEncodedPolyline(const DPOINT* points, int count)
{
    WriteOutput(EncodedPolyline(points, count));
}

HRESULT CHPGLExport::Polyline(const DPOINT* points, int count)
{
    if (count <= 0)
        return S_OK;
    if (m_bEncoded) {
        WriteEncodedPolyline(points, count);
        return S_OK;
    }
    std::string out = qx::CFormat("PU%d,%d;PD;", I(points[0].x), I(points[0].y));
    for (int i = 1; i < count; ++i)
        out += qx::CFormat("PA%d,%d;\r\n", I(points[i].x), I(points[i].y));
    WriteOutput(out);
    return S_OK;
}

HRESULT CHPGLExport::Polygon(const DPOINT* points, int count)
{
    if (count <= 0)
        return S_OK;
    const int x0 = I(points[0].x), y0 = I(points[0].y);
    std::string out;
    if (m_bEncoded) {
        out = qx::CFormat("PU%d,%d;PM0;PD;", x0, y0) + EncodedPolyline(points, count);
    } else {
        out = qx::CFormat("PU%d,%d;PD;PM0\r\n", x0, y0);
        for (int i = 1; i < count; ++i)
            out += qx::CFormat("PA%d,%d;\r\n", I(points[i].x), I(points[i].y));
    }
    out += qx::CFormat("PA%d,%d;PM2;FP;\r\n", x0, y0);
    WriteOutput(out);
    return S_OK;
}

HRESULT CHPGLExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    if (polygonCount <= 0)
        return S_OK;
    std::string out;
    for (int ring = 0; ring < polygonCount; ++ring) {
        const int n = counts[ring];
        if (n > 0) {
            const int x0 = I(points[0].x), y0 = I(points[0].y);
            if (ring == 0)
                out += qx::CFormat(m_bEncoded ? "PU%d,%d;PM0;PD;" : "PU%d,%d;PD;PM0\r\n", x0, y0);
            else
                out += qx::CFormat(m_bEncoded ? "PM1;PU%d,%d;PD;" : "PM1;PU%d,%d;PD\r\n", x0, y0);
            if (m_bEncoded)
                out += EncodedPolyline(points, n);
            else
                for (int i = 1; i < n; ++i)
                    out += qx::CFormat("PA%d,%d;\r\n", I(points[i].x), I(points[i].y));
        }
        points += std::max(n, 0);
    }
    out += "PM2;FP;\r\n";
    WriteOutput(out);
    return S_OK;
}

HRESULT CHPGLExport::Circle(double cx, double cy, double radius, BYTE filled)
{
    WriteOutput(
        qx::CFormat(filled ? "PU%d,%d;PM0;CI%d;PM2;FP;\r\n" : "PU%d,%d;CI%d;\r\n", I(cx), I(cy), I(radius)));
    return S_OK;
}

HRESULT CHPGLExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    WriteOutput(
        qx::CFormat(filled ? "PU%d,%d;RA%d,%d;\r\n" : "PU%d,%d;EA%d,%d;\r\n", I(x1), I(y1), I(x2), I(y2)));
    return S_OK;
}

HRESULT CHPGLExport::Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize,
                           DWORD, int)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    const double width = double(I(x2 - x1)) + 1.0;
    const double height = double(I(y2 - y1)) + 1.0;
    // The pen goes to the corner where the PCL cursor will put the picture's first row.
    WriteOutput(qx::CFormat("PU;PA%d,%d;", m_bPortrait ? I(x1) : I(x1 + width), I(y1)));

    // The picture is checked whole (header, colours, rows against its size) before anything of
    // it is written.
    // It is read where it lies: only its turned copy is made.
    const qx::DibView source = qx::DibView::Of(dib, dibSize);
    if (source.isNull() || source.HeaderSize() != 40 || source.Compression() != 0 || source.IsTopDown())
        return E_FAIL;
    // Turned pixel for pixel: a turn by angle would lose or double an edge row or column.
    const qx::PackedDib turned =
        qx::model::TurnDibBits(source.data(), source.Bits(), source.ImageSize(), m_bPortrait ? 1 : 2);
    if (turned.isNull())
        return E_FAIL;
    const int dw = I(width / 1016.0 * 720.0), dh = I(height / 1016.0 * 720.0);
    const std::string block = m_bPortrait ? qx::exporter::PclRasterBlock(turned, dh, dw)
                                          : qx::exporter::PclRasterBlock(turned, dw, dh);
    if (block.empty())
        return 1;
    WriteOutput(block);
    return S_OK;
}
