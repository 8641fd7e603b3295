#include "export/GerberExport.h"

#include "model/RecordFormat.h"
#include "platform/Format.h"

#include <QFile>
#include <cstdlib>

namespace {

using qx::model::ClampToInt;

// Drawing commands end with LF CR, the header and aperture selections with CR LF: photoplotter
// readers take both, and files written by earlier versions compare byte for byte.
std::string MoveTo(double x, double y)
{
    return qx::CFormat("X%dY%dD02*\n\r", ClampToInt(x), ClampToInt(y));
}

std::string DrawTo(double x, double y)
{
    return qx::CFormat("X%dY%dD01*\n\r", ClampToInt(x), ClampToInt(y));
}

} // namespace

CGerberExport::CGerberExport()
{
    m_nUnitsPerInch = kUnitsPerInch;
}

HRESULT CGerberExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (FAILED(CExport::Begin(path, x0, y0, x1, y1, pageCount)))
        return E_FAIL;
    m_Body = qx::TempFile::Create(QStringLiteral("QXG"));
    m_bBodyFailed = false;
    if (m_Body.isNull()) {
        Output().Discard();
        return E_FAIL;
    }
    return S_OK;
}

void CGerberExport::WriteBody(const std::string& text)
{
    if (m_Body.isNull() || !m_Body.Write(QByteArray(text.data(), qsizetype(text.size()))))
        m_bBodyFailed = true;
}

HRESULT CGerberExport::End()
{
    if (!OutputStream()) {
        m_Body.Remove();
        return E_FAIL;
    }
    std::string head = "G04 Created by Quorvex by Oltrane Systemworks*\r\n%FSLAX44Y44*%\r\n%MOIN*%\r\n";
    for (int i = 0; i < m_nApertures; ++i)
        head += qx::CFormat("%%ADD%dC,%2.3f*%%\r\n", i + kFirstDCode, m_Apertures[std::size_t(i)] / 10000.0);
    head += "%LNEXPORT*%\r\nD02*\r\n";
    WriteOutput(head);

    // The body is copied as it was written; a body that cannot be read back loses the drawing,
    // so the conversion fails instead of leaving a file with only the header.
    bool bodyRead = !m_bBodyFailed && m_Body.Close();
    if (bodyRead) {
        QFile body(m_Body.Path());
        bodyRead = body.open(QIODevice::ReadOnly);
        while (bodyRead && !body.atEnd()) {
            const QByteArray piece = body.read(1 << 16);
            if (piece.isEmpty() && !body.atEnd())
                bodyRead = false;
            WriteOutput(std::string_view(piece.constData(), std::size_t(piece.size())));
        }
    }
    m_Body.Remove();
    if (!bodyRead) {
        Output().Discard();
        return E_FAIL;
    }
    WriteOutput("D02M02*\r\n");
    return CExport::End();
}

HRESULT CGerberExport::SetLineWidth(double width)
{
    int diameter = ClampToInt(width);
    // A hairline still needs a visible aperture: 0.001 inch.
    if (diameter == 0)
        diameter = 10;
    int index = -1;
    for (int i = 0; i < m_nApertures && index < 0; ++i)
        if (m_Apertures[std::size_t(i)] == diameter)
            index = i;
    if (index < 0 && m_nApertures < kMaxApertures) {
        index = m_nApertures++;
        m_Apertures[std::size_t(index)] = diameter;
    }
    if (index < 0) {
        // The table is full: the nearest width already defined draws it.
        index = 0;
        for (int i = 1; i < m_nApertures; ++i)
            if (std::llabs(std::int64_t(m_Apertures[std::size_t(i)]) - diameter) <
                std::llabs(std::int64_t(m_Apertures[std::size_t(index)]) - diameter))
                index = i;
    }
    if (index != m_nCurrentAperture) {
        WriteBody(qx::CFormat("D%d*\r\n", index + kFirstDCode));
        m_nCurrentAperture = index;
    }
    return S_OK;
}

HRESULT CGerberExport::Line(double x1, double y1, double x2, double y2)
{
    WriteBody(MoveTo(x1, y1) + DrawTo(x2, y2));
    return S_OK;
}

HRESULT CGerberExport::Polyline(const DPOINT* points, int count)
{
    if (count <= 0)
        return S_OK;
    // Modal coordinates: only what changed is written, and a repeated point draws nothing.
    std::string out = MoveTo(points[0].x, points[0].y);
    int lastX = ClampToInt(points[0].x), lastY = ClampToInt(points[0].y);
    for (int i = 1; i < count; ++i) {
        const int x = ClampToInt(points[i].x), y = ClampToInt(points[i].y);
        if (x != lastX)
            out += qx::CFormat("X%d", x);
        if (y != lastY)
            out += qx::CFormat("Y%d", y);
        if (x != lastX || y != lastY)
            out += "D01*\n\r";
        lastX = x;
        lastY = y;
    }
    WriteBody(out);
    return S_OK;
}

HRESULT CGerberExport::Polygon(const DPOINT* points, int count)
{
    if (count <= 0)
        return S_OK;
    WriteBody("G36*\n\r");
    Polyline(points, count);
    // Moving back to the start closes the contour of the region.
    WriteBody(MoveTo(points[0].x, points[0].y) + "G37*\n\r");
    return S_OK;
}

HRESULT CGerberExport::Rectangle(double x1, double y1, double x2, double y2, BYTE filled)
{
    std::string out = filled ? "G36*\n\r" : "";
    out += MoveTo(x1, y1) + DrawTo(x2, y1) + DrawTo(x2, y2) + DrawTo(x1, y2) + DrawTo(x1, y1);
    if (filled)
        out += "G37*\n\r";
    WriteBody(out);
    return S_OK;
}

HRESULT CGerberExport::PolyPolygon(const DPOINT* points, const int* counts, int polygonCount)
{
    if (polygonCount <= 0)
        return S_OK;
    const DPOINT* outer = points;
    const int outerCount = counts[0];
    Polygon(outer, outerCount);
    points += outerCount;
    for (int ring = 1; ring < polygonCount; ++ring) {
        // A ring with a corner inside the first one is a hole in it and is cleared.
        const bool hole = qx::exporter::HasCornerInside(outerCount, outer, counts[ring], points);
        if (hole)
            WriteBody("%LPC*%\n\r");
        Polygon(points, counts[ring]);
        if (hole)
            WriteBody("%LPD*%\n\r");
        points += counts[ring];
    }
    return S_OK;
}
