// A single straight line between two end points (element type 0).
#pragma once

#include "markup/elements/AnnotateElementCorners.h"

// A segment that inherits its storage, file format and placement from the corners class and adds
// drawing, export and an info text; the order of its end points is kept, so x1, y1 stays the first
// end.
class CAnnotateElementLine : public CAnnotateElementCorners {
public:
    CAnnotateElementLine(double x1, double y1, double x2, double y2);
    explicit CAnnotateElementLine(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementLine(const CAnnotateElementLine* source);

    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
};
