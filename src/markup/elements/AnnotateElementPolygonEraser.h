// The polygon eraser (element type 15): a filled polygon in the colour of the drawing's
// background. Only a point inside it hits it.
#pragma once

#include "markup/elements/AnnotateElementPoints.h"

class CAnnotateElementPolygonEraser : public CAnnotateElementPoints {
public:
    // Absolute points.
    CAnnotateElementPolygonEraser(int count, const DPOINT* points);
    explicit CAnnotateElementPolygonEraser(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementPolygonEraser(const CAnnotateElementPolygonEraser* source);

    // Erasers paint only here, over the drawing, in the background colour and opaquely.
    int DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                  int pageWidth, int pageHeight, const RECT* clip, BOOL mirrorX, BOOL mirrorY,
                  COLORREF background) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    BOOL HitTest(double x, double y, int tolerance) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
};
