// The kinds made of a point list (freehand, polygon, polyline, arrow, both point erasers): the
// list relative to the position, placed by SetPoints, and its count-and-points form in the
// binary markup file and the packed record. The arrow puts its head before the list.
#pragma once

#include "markup/AnnotateElement.h"
#include "markup/elements/ElementDrawing.h"

#include <span>

class CAnnotateElementPoints : public CAnnotateElement {
public:
    // Replaces the point list by absolute points: the position becomes the smallest x and y,
    // the boundary the points' box. No points (count 0 or no array) leaves everything as it was.
    void SetPoints(int count, const DPOINT* points);
    int GetPointCount() const { return static_cast<int>(m_points.size()); }
    std::span<const DPOINT> GetPoints() const { return m_points; }
    // A record whose point count, read at countOffset, fits the record.
    static bool RecordFits(const MARKUPELEMENTRECORD& record, std::size_t countOffset);

    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

protected:
    CAnnotateElementPoints(int type, int count, const DPOINT* points);
    // Common part, then the count at countOffset and the points after it.
    CAnnotateElementPoints(int type, const MARKUPELEMENTRECORD* record, std::size_t countOffset);
    // The source's list as stored, through SetPoints: the copy stands at the smallest relative
    // coordinate until it is moved.
    CAnnotateElementPoints(int type, const CAnnotateElementPoints* source);

    void SavePointList(qx::markup::CMarkupWriter& file) const;
    // A count that the bytes left cannot hold fails the reader and leaves no points.
    HRESULT LoadPointList(qx::markup::CMarkupReader& file);
    // A record with headSize bytes of the kind's own before the count; the caller writes them.
    HRESULT PackPointList(MarkupRecordPtr* record, std::size_t headSize) const;
    // Reads the count and points at the reader's position; no points when they do not fit.
    void UnpackPointList(qx::markup::CMarkupReader& r);

    // The list drawn and exported as an open polyline in the line style, or as a closed shape
    // with the fill style.
    int DrawOpen(MARKUPDRAWCONTEXT* c) const;
    int DrawClosed(MARKUPDRAWCONTEXT* c) const;
    int ExportOpen(CExport* exporter, const qx::markup::PageMapping& m) const;
    int ExportClosed(CExport* exporter, const qx::markup::PageMapping& m) const;
    // Length of the path in inches or millimetres, times the scale when not 0.
    double PathLength(BOOL metric, double scale) const;
    // Area and perimeter of the closed list in inches or millimetres. With a scale other than 0
    // the area is in the user unit, whose name (when given) replaces the area unit; the
    // perimeter is never scaled. The area unit keeps the square sign in millimetres only.
    void AreaAndPerimeter(BOOL metric, double scale, const char16_t* unitName, double* area,
                          double* perimeter, QString* areaUnit) const;
    // The points mapped for an export; false without an exporter or memory.
    bool MapForExport(CExport* exporter, const qx::markup::PageMapping& m, std::vector<DPOINT>* points) const;
};
