// A freehand stroke (element type 1): an open polyline in the element's line style.
#pragma once

#include "markup/elements/AnnotateElementPoints.h"

class CAnnotateElementFreeHand : public CAnnotateElementPoints {
public:
    // Absolute points.
    CAnnotateElementFreeHand(int count, const DPOINT* points);
    explicit CAnnotateElementFreeHand(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementFreeHand(const CAnnotateElementFreeHand* source);

    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
};
