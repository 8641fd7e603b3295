// A closed, fillable polygon (element type 4); its last point repeats its first.
#pragma once

#include "markup/elements/AnnotateElementPoints.h"

class CAnnotateElementPolygon : public CAnnotateElementPoints {
public:
    // Absolute points.
    CAnnotateElementPolygon(int count, const DPOINT* points);
    // A null or unreadable record gives a polygon without points.
    explicit CAnnotateElementPolygon(const MARKUPELEMENTRECORD* record);
    // A null source gives an empty polygon that has only its type.
    explicit CAnnotateElementPolygon(const CAnnotateElementPolygon* source);

    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    // Takes absolute coordinates; the tolerance plays no part once the polygon has a fill style.
    BOOL HitTest(double x, double y, int tolerance) const override;
    // Appends to the text and returns 0 in either case.
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
};
