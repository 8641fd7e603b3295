// A closed, fillable rectangle between two opposite corners (element type 2). It stays parallel
// to the device or output axes whatever the view rotation: only its two corners are mapped.
#pragma once

#include "markup/elements/AnnotateElementCorners.h"

#include <array>

class CAnnotateElementRectangle : public CAnnotateElementCorners {
public:
    CAnnotateElementRectangle(double x1, double y1, double x2, double y2);
    explicit CAnnotateElementRectangle(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementRectangle(const CAnnotateElementRectangle* source);

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;

    // The closed five-point box between two mapped corners A and B.
    static std::array<DPOINT, 5> BoxOutline(const DPOINT& a, const DPOINT& b);
    // The rectangle's area text value: the corners converted to inches or millimetres (times the
    // scale when not 0), the product of the absolute side lengths.
    static double CornerArea(double x1, double y1, double x2, double y2, BOOL metric, double scale);
};
