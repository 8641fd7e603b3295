// What the markup element kinds share when they draw, export, describe and hit-test themselves:
// the mapping of their points to device and output coordinates, the fill styles of the closed
// shapes (outline, solid fill, hatch families) on the plain and the anti-aliased path and in
// export, and the units of the info texts.
#pragma once

#include "markup/AnnotateElement.h"

#include <QColor>
#include <QPen>
#include <QString>
#include <span>
#include <vector>

namespace qx::markup {

// Where Export maps model points: the output transform with its arguments kept together.
struct PageMapping {
    double scale;
    double xOffset;
    double yOffset;
    double rotation;
    int pageWidth;
    int pageHeight;
    BOOL mirrorX;
    BOOL mirrorY;

    DPOINT operator()(double x, double y) const
    {
        return ModelToPage(x, y, scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY);
    }
};

// A device coordinate truncated toward zero; values beyond the int range are clamped, so a
// far-away or broken point never wraps around onto the page.
int DeviceInt(double v);
POINT DeviceIntPoint(const DPOINT& p);

// The points of an element (relative to its position) mapped to the device: as doubles (for
// the hatch functions) and truncated (for everything else). Empty when out of memory.
struct DevicePoints {
    std::vector<DPOINT> exact;
    std::vector<POINT> points;
};
bool MapToDevice(const MARKUPDRAWCONTEXT& c, double x, double y, std::span<const DPOINT> relative,
                 DevicePoints* out);
bool MapToPage(const PageMapping& m, double x, double y, std::span<const DPOINT> relative,
               std::vector<DPOINT>* out);

// The hatch families of a fill style: angle and spacing of each (spacing 0: no family).
struct HatchFamilies {
    double angle1 = 0.0;
    double spacing1 = 0.0;
    double angle2 = 0.0;
    double spacing2 = 0.0;
};
// false for the styles that do not hatch (0, 1 and unknown ones).
bool FillStyleHatch(int fillStyle, double spacing, HatchFamilies* families);

// The anti-aliased path's colours: the ARGB the container handed over, else the plain colour.
QColor LineColorOf(const MARKUPDRAWCONTEXT& c, COLORREF fallback);
QColor FillColorOf(const MARKUPDRAWCONTEXT& c, COLORREF fallback);
// Outline pen of the anti-aliased path: width ceil(line width x zoom), round joins.
QPen OutlinePen(const MARKUPDRAWCONTEXT& c, const CAnnotateElement& e);

// A closed point list (last point = first) drawn with the element's fill style. solidCount is the
// number of points the plain solid fill takes (a rectangle fills its four corners only).
int DrawClosedShape(const MARKUPDRAWCONTEXT& c, const CAnnotateElement& e, const DevicePoints& d,
                    int solidCount);
// The same through an output device; hatch spacing is the element's times the scale.
int ExportClosedShape(CExport* exporter, const CAnnotateElement& e, std::span<const DPOINT> points,
                      double scale);
// An open polyline in the element's line style.
int DrawOpenPolyline(const MARKUPDRAWCONTEXT& c, const CAnnotateElement& e, const DevicePoints& d);

void SetExportColor(CExport* exporter, COLORREF color);

// The arguments of DrawImage as draw parameters, for the point mapping.
MARKUPDRAWCONTEXT ImageContext(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY,
                               COLORREF background);
// Paints over the drawing in the background colour, always copying: an eraser hides what lies
// below even when it is marked transparent. An open stroke of penWidth, or a filled polygon.
void PaintOver(qx::CDeviceContext& dc, const std::vector<POINT>& points, COLORREF background, int penWidth,
               bool filled);

// Numbers of info texts: "%2.4f" with '.' whatever the locale.
QString InfoNumber(double value);
// A label of the element info texts: 40 length, 41 point count, 42 area, 43 perimeter.
QString InfoLabel(int number);
// Plotter units to inches, or to millimetres when metric.
double InfoFactor(BOOL metric);
// The same, times the user-unit scale when it is not 0.
double InfoScale(BOOL metric, double scale);
// "mm" or the inch mark.
QString LengthUnit(BOOL metric);
// "mm²" or "sq.in.".
QString AreaUnit(BOOL metric);

// True when a point lies within the tolerance of one of the segments of the list.
bool NearPolyline(std::span<const DPOINT> points, double x, double y, double tolerance);

} // namespace qx::markup
