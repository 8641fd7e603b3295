// A closed, fillable ellipse with axes parallel to the markup axes (element type 3). Its four
// stored values are the centre (relative to the position) and the two radii.
#pragma once

#include "markup/elements/AnnotateElementCorners.h"

#include <vector>

class CAnnotateElementEllipse : public CAnnotateElementCorners {
public:
    static constexpr int kOutlinePoints = 60;

    // Two opposite corners of the bounding box.
    CAnnotateElementEllipse(double x1, double y1, double x2, double y2);
    explicit CAnnotateElementEllipse(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementEllipse(const CAnnotateElementEllipse* source);

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;

    // The closed outline relative to the position: 59 vertices 6 degrees apart, the last point
    // repeating the first.
    std::vector<DPOINT> Outline() const;

private:
    void PlaceBox(double x1, double y1, double x2, double y2);
};
