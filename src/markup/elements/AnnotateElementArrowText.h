// A label with a leader (element type 8): a text at the element origin, turned in steps of 90
// degrees, and a polyline whose first point carries an arrowhead. The leader's first point is
// absolute, the others relative to the origin, so moving the label leaves the tip on its feature.
#pragma once

#include "markup/elements/AnnotateElementText.h"

class CAnnotateElementArrowText : public CAnnotateElementText {
public:
    static constexpr std::size_t kStyleOffset = kTextOffset;       // 1529
    static constexpr std::size_t kCountOffset = kStyleOffset + 4;  // 1533
    static constexpr std::size_t kPointsOffset = kCountOffset + 4; // 1537

    // Two points (tip, label end of the leader) build the leader; other counts give none.
    CAnnotateElementArrowText(double x, double y, double textHeight, double rotation, const LOGFONTW* font,
                              const char16_t* text, int count, const DPOINT* points, int headStyle,
                              double headLength);
    // The record holds no head length: a rebuilt label takes the current default.
    explicit CAnnotateElementArrowText(const MARKUPELEMENTRECORD* record);
    // Stands on the source's origin.
    explicit CAnnotateElementArrowText(const CAnnotateElementArrowText* source);
    static bool RecordFits(const MARKUPELEMENTRECORD& record);

    void Init(double x, double y, double textHeight, double rotation, const LOGFONTW* font,
              const char16_t* text, int count, const DPOINT* points, int headStyle, double headLength);
    // Replaces the font; the text height follows the ratio of the new height to the old.
    HRESULT SetFont(const LOGFONTW* font) override;
    void UpdateBoundary() override;
    // The leader as held: the first point absolute, the others relative to the origin.
    std::span<const DPOINT> GetLeaderPoints() const { return m_points; }
    // Takes a leader as it is held (a saved one), without building it anew from tip and label end.
    void SetLeaderPoints(std::vector<DPOINT> points) { m_points = std::move(points); }
    int GetHeadStyle() const { return m_nArrowStyle; }
    double GetHeadLength() const { return m_dArrowSize; }
    // The leader's terminator: its style and its size in plotter units.
    int GetTerminatorType() const { return m_nArrowStyle; }
    void SetTerminatorType(int type) { m_nArrowStyle = type; }
    double GetTerminatorSize() const { return m_dArrowSize; }
    void SetTerminatorSize(double size) { m_dArrowSize = size; }
    // As the text's; an unturned label on a three-point leader also moves the leader's end.
    HRESULT SetText(const QString& text) override;

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int RotateStep() override;
    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

    DPOINT PlaceLabelPoint(double px, double py) const;

private:
    // An upright label's leader stroke under the text spans the text's new width.
    void FollowLabelWidth();
    // The leader points absolute: the first as held, the others plus the origin.
    std::vector<DPOINT> AbsoluteLeader() const;
};
