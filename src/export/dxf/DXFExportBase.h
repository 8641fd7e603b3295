// What the two DXF writers share: the state the replay sets between entities (colour index, width,
// layer, line type) and the map of used pens to layer numbers. Both write inches, or millimetres
// when the program measures in metric units.
#pragma once

#include "export/Export.h"

#include <array>
#include <string>
#include <string_view>

class CDXFExportBase : public CExport {
public:
    bool DropsImages() const override { return true; }
    // The replay hands over inches, a length and no resolution: the drawing's own plotter unit
    // is the step kept apart.
    double GetFinestStep() const override { return 1.0 / 1016.0; }
    HRESULT SetColor(BYTE red, BYTE green, BYTE blue) override;
    HRESULT SetLineWidth(double width) override;
    HRESULT SetLineType(int lineType) override;
    HRESULT SelectPen(int pen) override;

    int GetColorIndex() const { return m_nColorIndex; }
    int GetCurrentLayer() const { return m_nCurrentLayer; }
    int GetLayerOfPen(int pen) const;

protected:
    // lineTypeNames holds the names of line types 1 to 8; others draw solid.
    CDXFExportBase(int metric, const std::array<const char*, 8>& lineTypeNames);

    // Numbers the used pens 0, 1, 2, ... in ascending order; returns how many got a layer.
    // A pen that is not flagged keeps layer 0.
    int BuildLayerMap();
    // A length in output units: inches, or millimetres when metric.
    double Scale(double inches) const { return m_bMetric ? inches * 25.4 : inches; }
    // "%4.4f" in the C locale; a value that is not finite is written as 0 so that no reader
    // meets "inf" or "nan".
    static std::string Real(double value);
    // A group whose code and value are formatted as given, e.g. (" 10", x) -> " 10\n1.0000\n".
    static std::string RealGroup(std::string_view code, double value, std::string_view eol = "\n");
    // The arc's start and end in degrees, exchanged for a clockwise sweep so that the arc always
    // runs counter-clockwise from the first to the second.
    static void ArcAngles(double start, double sweep, double& from, double& to);
    void Write(std::string_view text) { WriteOutput(text); }
    // " 8" with the current layer and, when one is set, " 6" with the line type.
    std::string LayerAndLineType() const;
    // The four corners of a filled rectangle in a SOLID's zig-zag order (bottom pair, then top
    // pair), so the quadrilateral is not twisted.
    std::string SolidCorners(double x1, double y1, double x2, double y2) const;
    // The $EXTMIN, $EXTMAX, $LIMMIN and $LIMMAX header variables of a page in output units.
    static std::string ExtentVariables(double x0, double y0, double x1, double y1);
    // An unfilled rectangle goes out as this closed five-point polyline.
    HRESULT RectangleOutline(double x1, double y1, double x2, double y2);

    int m_nColorIndex = 0;
    double m_dLineWidth = 0.0;
    int m_nCurrentLayer = 0;
    const char* m_pLineTypeName = nullptr;
    std::array<int, kPens> m_LayerMap{};
    int m_bMetric = 0;

private:
    std::array<const char*, 8> m_LineTypeNames;
};
