// An open polyline (element type 18). It is hit near its segments, not anywhere in its box.
#pragma once

#include "markup/elements/AnnotateElementPoints.h"

class CAnnotateElementPolyline : public CAnnotateElementPoints {
public:
    // Absolute points.
    CAnnotateElementPolyline(int count, const DPOINT* points);
    explicit CAnnotateElementPolyline(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementPolyline(const CAnnotateElementPolyline* source);

    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    BOOL HitTest(double x, double y, int tolerance) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
};
