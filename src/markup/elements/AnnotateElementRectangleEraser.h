// The rectangle eraser (element type 14): a filled box in the colour of the drawing's
// background, parallel to the device axes whatever the view rotation.
#pragma once

#include "markup/elements/AnnotateElementCorners.h"

class CAnnotateElementRectangleEraser : public CAnnotateElementCorners {
public:
    CAnnotateElementRectangleEraser(double x1, double y1, double x2, double y2);
    explicit CAnnotateElementRectangleEraser(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementRectangleEraser(const CAnnotateElementRectangleEraser* source);

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                  int pageWidth, int pageHeight, const RECT* clip, BOOL mirrorX, BOOL mirrorY,
                  COLORREF background) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
};
