/*
 * Keeps the current colour, width, layer and line type, and formats the pieces of DXF text that
 * both writers put into their entities. Widths are scaled when they are set, coordinates only when
 * they are written. BuildLayerMap has to run before SelectPen, which looks the layer up in the map
 * and gets 0 until it is filled.
 */
#include "export/dxf/DXFExportBase.h"

#include "platform/Format.h"

#include <cmath>
#include <numbers>
#include <utility>

CDXFExportBase::CDXFExportBase(int metric, const std::array<const char*, 8>& lineTypeNames)
    : m_bMetric(metric), m_LineTypeNames(lineTypeNames)
{
    // One unit per inch, since coordinates arrive in inches.
    m_nUnitsPerInch = 1;
}

HRESULT CDXFExportBase::SetColor(BYTE red, BYTE green, BYTE blue)
{
    m_nColorIndex = qx::exporter::NearestPaletteIndex(red, green, blue);
    return S_OK;
}

HRESULT CDXFExportBase::SetLineWidth(double width)
{
    m_dLineWidth = Scale(width);
    return S_OK;
}

HRESULT CDXFExportBase::SetLineType(int lineType)
{
    // Any number outside 1 to 8 clears the name, and the writers then leave out group 6.
    m_pLineTypeName = (lineType >= 1 && lineType <= 8) ? m_LineTypeNames[std::size_t(lineType - 1)] : nullptr;
    return S_OK;
}

HRESULT CDXFExportBase::SelectPen(int pen)
{
    m_nCurrentLayer = GetLayerOfPen(pen);
    return S_OK;
}

int CDXFExportBase::GetLayerOfPen(int pen) const
{
    return (pen >= 0 && pen < kPens) ? m_LayerMap[std::size_t(pen)] : 0;
}

int CDXFExportBase::BuildLayerMap()
{
    m_LayerMap.fill(0);
    int layers = 0;
    // Unused pens take no number: if only pens 0, 3 and 7 are used, they get layers 0, 1 and 2.
    for (int pen = 0; pen < GetUsedPenCount(); ++pen)
        if (IsPenUsed(pen))
            m_LayerMap[std::size_t(pen)] = layers++;
    return layers;
}

std::string CDXFExportBase::Real(double value)
{
    return qx::CFormat("%4.4f", std::isfinite(value) ? value : 0.0);
}

std::string CDXFExportBase::RealGroup(std::string_view code, double value, std::string_view eol)
{
    std::string out(code);
    out += eol;
    out += Real(value);
    out += eol;
    return out;
}

void CDXFExportBase::ArcAngles(double start, double sweep, double& from, double& to)
{
    constexpr double kDegree = std::numbers::pi / 180.0;
    from = start / kDegree;
    to = (start + sweep) / kDegree;
    // A start of 90 degrees with a sweep of -30 gives 90 and 60, exchanged to 60 and 90; DXF arcs
    // run counter-clockwise.
    if (sweep < 0.0)
        std::swap(from, to);
}

std::string CDXFExportBase::LayerAndLineType() const
{
    std::string out = qx::CFormat(" 8\n%d\n", m_nCurrentLayer);
    if (m_pLineTypeName)
        out += qx::CFormat(" 6\n%s\n", m_pLineTypeName);
    return out;
}

std::string CDXFExportBase::SolidCorners(double x1, double y1, double x2, double y2) const
{
    std::string out = RealGroup(" 10", Scale(x1)) + RealGroup(" 20", Scale(y1));
    out += RealGroup(" 11", Scale(x2)) + RealGroup(" 21", Scale(y1));
    out += RealGroup(" 12", Scale(x1)) + RealGroup(" 22", Scale(y2));
    out += RealGroup(" 13", Scale(x2)) + RealGroup(" 23", Scale(y2));
    return out;
}

HRESULT CDXFExportBase::RectangleOutline(double x1, double y1, double x2, double y2)
{
    // Polyline is virtual, so each writer draws the outline in its own form. The fifth point
    // repeats the first to close it.
    const DPOINT outline[5] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    return Polyline(outline, 5);
}

std::string CDXFExportBase::ExtentVariables(double x0, double y0, double x1, double y1)
{
    std::string out = "  9\n$EXTMIN\n" + RealGroup(" 10", x0) + RealGroup(" 20", y0) + RealGroup(" 30", 0.0);
    out += "  9\n$EXTMAX\n" + RealGroup(" 10", x1) + RealGroup(" 20", y1) + RealGroup(" 30", 0.0);
    out += "  9\n$LIMMIN\n" + RealGroup(" 10", x0) + RealGroup(" 20", y0);
    out += "  9\n$LIMMAX\n" + RealGroup(" 10", x1) + RealGroup(" 20", y1);
    return out;
}
