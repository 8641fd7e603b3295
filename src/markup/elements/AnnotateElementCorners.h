// The kinds whose geometry is four doubles after the common part (line, rectangle, ellipse,
// revision cloud, rectangle eraser): the same file record, packed record and placement from two
// corners. A line keeps its two end points in the order given, so its direction survives.
#pragma once

#include "markup/AnnotateElement.h"

class CAnnotateElementCorners : public CAnnotateElement {
public:
    static constexpr std::size_t kRecordSize = MARKUPELEMENTRECORD::kCommonSize + 32;

    // The four values as stored, relative to the position.
    void GetCorners(double* x1, double* y1, double* x2, double* y2) const;
    // A record long enough for the four values.
    static bool RecordFits(const MARKUPELEMENTRECORD& record);

    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

protected:
    CAnnotateElementCorners(int type, double x1, double y1, double x2, double y2);
    CAnnotateElementCorners(int type, const MARKUPELEMENTRECORD* record);
    // Position, boundary and the four values of the source.
    CAnnotateElementCorners(int type, const CAnnotateElementCorners* source);

    // Position and boundary from two corners in any order; the corners are kept relative to
    // the lower-left corner, in the order given.
    void PlaceCorners(double x1, double y1, double x2, double y2);

    double m_dX1 = 0.0;
    double m_dY1 = 0.0;
    double m_dX2 = 0.0;
    double m_dY2 = 0.0;
};
