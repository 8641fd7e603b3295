// The freehand eraser (element type 13): a stroke of the line width along its points, painted
// in the colour of the drawing's background.
#pragma once

#include "markup/elements/AnnotateElementPoints.h"

class CAnnotateElementEraser : public CAnnotateElementPoints {
public:
    // Absolute points.
    CAnnotateElementEraser(int count, const DPOINT* points);
    explicit CAnnotateElementEraser(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementEraser(const CAnnotateElementEraser* source);

    // Erasers paint only here, over the drawing, in the background colour and opaquely.
    int DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                  int pageWidth, int pageHeight, const RECT* clip, BOOL mirrorX, BOOL mirrorY,
                  COLORREF background) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
};
