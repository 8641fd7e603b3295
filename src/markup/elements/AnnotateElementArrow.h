// An arrow (element type 5): a solid polyline shaft with a head at its first point, pointing
// away from the second. The head is built after mapping, so it turns, flips and scales with the
// view.
#pragma once

#include "markup/elements/AnnotateElementPoints.h"

class CAnnotateElementArrow : public CAnnotateElementPoints {
public:
    // Head style and size come before the point list in the packed record.
    static constexpr std::size_t kHeadSize = 12;
    enum : int { kOpenHead = 0, kClosedHead = 1, kFilledHead = 2 };

    CAnnotateElementArrow(int count, const DPOINT* points, int headStyle, double headSize);
    explicit CAnnotateElementArrow(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementArrow(const CAnnotateElementArrow* source);

    void SetPoints(int count, const DPOINT* points, int headStyle, double headSize);
    int GetHeadStyle() const { return m_nArrowStyle; }
    double GetHeadSize() const { return m_dArrowSize; }
    // The head as the property pages name it: terminator style and size (plotter units).
    int GetTerminatorType() const { return m_nArrowStyle; }
    void SetTerminatorType(int type) { m_nArrowStyle = type; }
    double GetTerminatorSize() const { return m_dArrowSize; }
    void SetTerminatorSize(double size) { m_dArrowSize = size; }

    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

    // The head from the mapped tip p0 and next point p1: barb ends `length` away at 11.25
    // degrees either side of the shaft, and the shaft's start moved `inset` into the head.
    struct Head {
        DPOINT barb1;
        DPOINT barb2;
        DPOINT shaftStart;
    };
    static Head HeadGeometry(const DPOINT& p0, const DPOINT& p1, double length, double inset);
    // A shaft of device points (its first point the tip) with its head, in the colour and line
    // width; the shaft's start moves under a closed or filled head.
    static int DrawShaftAndHead(const MARKUPDRAWCONTEXT& c, std::vector<POINT>& shaft, int style, double size,
                                int lineWidth, COLORREF color);
    // The shaft as one Polyline, then the head of the given length.
    static void ExportShaftAndHead(CExport* exporter, const std::vector<DPOINT>& points, int style,
                                   double length);
};
