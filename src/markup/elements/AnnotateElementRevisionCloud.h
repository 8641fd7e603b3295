// A revision cloud (element type 9): a scalloped outline of elliptic arcs bulging outwards along
// the four sides of the dragged rectangle. Only the rectangle is stored; the arcs are laid out
// again on every draw and export.
#pragma once

#include "markup/elements/AnnotateElementCorners.h"

#include <vector>

class CAnnotateElementRevisionCloud : public CAnnotateElementCorners {
public:
    CAnnotateElementRevisionCloud(double x1, double y1, double x2, double y2);
    explicit CAnnotateElementRevisionCloud(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementRevisionCloud(const CAnnotateElementRevisionCloud* source);

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;

    // The closed outline in absolute plotter coordinates. 0 (and no points) when it cannot be
    // made: out of memory, a flat or broken rectangle, or more arcs than a cloud can sensibly have.
    int GetCloudPoints(std::vector<DPOINT>* points) const;

    // The arc layout: columns, rows and the two steps.
    struct Layout {
        int nx = 0;
        int ny = 0;
        double s = 0.0;
        double r = 0.0;
    };
    static bool CloudLayout(double width, double height, Layout* layout);
};
