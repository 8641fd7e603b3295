// The measuring kinds: the dimension line (element type 16) measures the distance between two
// points, the area (element type 17) the area and perimeter of an outline. Both show the value as
// a text in a unit of the unit table at the drawing scale; the text is their boundary, so they
// are selected and moved by it while what they measure stays. Neither has a packed record: they
// are never copied to the clipboard and a deleted one cannot come back by undo.
#pragma once

#include "markup/AnnotateElement.h"
#include "markup/TrueTypeVectorize.h"
#include "markup/elements/ElementDrawing.h"

#include <array>
#include <string>
#include <vector>

namespace qx::markup {

// The measurement units, by code: metric codes scale millimetres, the others inches.
struct MeasureUnit {
    const char16_t* unit;
    const char16_t* areaUnit;
    double factor;
    bool metric;
    // The unit's name in the unit lists of the dialogs.
    const char16_t* name;
};
inline constexpr std::array<MeasureUnit, 9> kMeasureUnits{{
    {u"mm", u"mm\u00B2", 1.0, true, u"Millimeter"},
    {u"cm", u"cm\u00B2", 0.1, true, u"Centimeter"},
    {u"dm", u"dm\u00B2", 0.01, true, u"Decimeter"},
    {u"m", u"m\u00B2", 0.001, true, u"Meter"},
    {u"km", u"km\u00B2", 0.000001, true, u"Kilometer"},
    {u"in.", u"sq.in.", 1.0, false, u"Inch"},
    {u"ft.", u"sq.ft.", 1.0 / 12.0, false, u"Feet"},
    {u"yd.", u"sq.yd.", 1.0 / 36.0, false, u"Yard"},
    {u"mi.", u"sq.mi.", 1.0 / 63360.0, false, u"Mile"},
}};
// The unit of a code; a code outside the table (a damaged file) reads as millimetres.
const MeasureUnit& MeasureUnitOf(int code);

// The terminators at the ends of a dimension line, by code.
inline constexpr std::array<const char16_t*, 6> kTerminatorNames{
    u"None", u"Open Arrow", u"Closed Arrow", u"Filled Arrow", u"Filled Circle", u"Slash"};

// "value unit" with the number of decimals, '.' whatever the locale.
QString FormatMeasure(double value, int decimals, const char16_t* unit);

} // namespace qx::markup

// What both kinds share: the text, its font and centre, the unit and the text's own layout.
class CAnnotateElementMeasure : public CAnnotateElement, public CTrueTypeVectorize {
public:
    int GetText(QString* text) const;
    const std::u16string& Text() const { return m_text; }
    // Replaces the text (typed by the user), measures it and updates the boundary.
    HRESULT SetText(const char16_t* text);
    const LOGFONTW& GetFont() const { return m_lf; }
    double GetTextHeight() const { return m_dTextHeight; }
    double GetTextWidth() const { return m_dTextWidth; }
    double GetTextExtent() const { return m_dTextExtent; }
    void GetTextOrigo(double* x, double* y) const;
    int GetMeasureUnit() const { return m_nMeasureUnit; }
    BOOL GetCustomText() const { return m_bCustomText; }
    void SetCustomText(BOOL custom) { m_bCustomText = custom; }

    // Only the text moves: what was measured stays.
    void MoveTo(double x, double y) override;
    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int RotateStep() override;
    // No record: the kind is not copied, duplicated or restored by undo.
    HRESULT Pack(MarkupRecordPtr* record) const override;
    virtual void UpdateBoundary();

protected:
    explicit CAnnotateElementMeasure(int type);
    // Width and height extent of the text at the text height.
    void Measure();
    // A glyph point of the text block placed on the page: about its centre, turned.
    DPOINT PlaceGlyphPoint(double px, double py, double rotation) const;
    void DrawText(const MARKUPDRAWCONTEXT& c, double rotation) const;
    void ExportText(CExport* exporter, const qx::markup::PageMapping& m, double rotation) const;
    // Font and text: wide from version 10, else the narrow font and Windows-1252 text.
    void SaveFontAndText(qx::markup::CMarkupWriter& file, int version) const;
    bool LoadFontAndText(qx::markup::CMarkupReader& file, int version);
    // The new text height when the font changes: the old height scaled by the ratio of the
    // font heights; a font of height 0 has no ratio, so its successor's height is taken.
    double ScaledHeight(const LOGFONTW& font) const;

    std::u16string m_text;
    LOGFONTW m_lf;
    double m_dTextHeight = 0.0;
    double m_dTextWidth = 0.0;
    double m_dTextExtent = 0.0;
    double m_dTextOrigoX = 0.0;
    double m_dTextOrigoY = 0.0;
    int m_nMeasureUnit = 0;
    BOOL m_bCustomText = FALSE;
};

// The stored values of a dimension line, as the markup files keep them.
struct DimensionLineFields {
    double textHeight = 0.0;
    double rotation = 0.0;
    DPOINT first;
    DPOINT second;
    int terminatorType = 0;
    double terminatorSize = 0.0;
    int measureUnit = 0;
    double extensionLine = 0.0;
    double extensionLineOffset = 0.0;
    double extensionLineExtension = 0.0;
    double dimTextOffset = 0.0;
    double textOrigoX = 0.0;
    double textOrigoY = 0.0;
    double textAdjustHeight = 0.0;
    BOOL customText = FALSE;
};

class CAnnotateElementDimensionLine : public CAnnotateElementMeasure {
public:
    enum : int { kNone = 0, kOpenArrow, kClosedArrow, kFilledArrow, kFilledCircle, kSlash };

    // Without a font or either point the element stays empty, for the markup file readers.
    CAnnotateElementDimensionLine(double textHeight, const LOGFONTW* font, const DPOINT* first,
                                  const DPOINT* second, int terminatorType, double terminatorSize,
                                  double scale, int decimals, int measureUnit);

    void Init(double textHeight, const LOGFONTW& font, DPOINT a, DPOINT b, int terminatorType,
              double terminatorSize, double scale, int decimals, int measureUnit);
    // Scales the text height with the font and puts the text at its default place.
    HRESULT SetFont(const LOGFONTW* font);
    // A new unit: the measurement text is built again; the text keeps its centre.
    void SetMeasureUnit(int measureUnit, int decimals, double scale);
    QString BuildMeasureText(int decimals, double scale) const;
    void UpdateBoundary() override;

    void GetPoints(double* x1, double* y1, double* x2, double* y2) const;
    double GetRotation() const { return m_dRotation; }
    int GetTerminatorType() const { return m_nTerminatorType; }
    double GetTerminatorSize() const { return m_dTerminatorSize; }
    double GetExtensionLine() const { return m_dExtensionLine; }
    double GetExtensionLineExtension() const { return m_dExtensionLineExtension; }
    double GetExtensionLineOffset() const { return m_dExtensionLineOffset; }
    double GetDimTextOffset() const { return m_dDimTextOffset; }
    double GetTextAdjustHeight() const { return m_dTextAdjustHeight; }
    DimensionLineFields GetFields() const;
    // Takes the values as they are (a file's); the text is measured and the boundary updated.
    void SetFields(const DimensionLineFields& fields);
    // The property page's values; the text keeps its place and the extension line follows.
    void SetLayout(double extensionLineExtension, double extensionLineOffset, double dimTextOffset,
                   int terminatorType, double terminatorSize);

    void MoveTo(double x, double y) override;
    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;

    // The figure in model units: for A then B the point, the start of its extension line, the
    // dimension line's end and the extension line's end.
    std::array<DPOINT, 8> FigurePoints() const;

private:
    void PlaceText(bool vertical);

    double m_dX1 = 0.0;
    double m_dY1 = 0.0;
    double m_dX2 = 0.0;
    double m_dY2 = 0.0;
    int m_nTerminatorType = 0;
    double m_dTerminatorSize = 0.0;
    double m_dExtensionLine = 0.0;
    double m_dExtensionLineExtension = 0.0;
    double m_dExtensionLineOffset = 0.0;
    double m_dDimTextOffset = 0.0;
    double m_dTextAdjustHeight = 0.0;
    double m_dRotation = 0.0;
};

class CAnnotateElementArea : public CAnnotateElementMeasure {
public:
    // Without a font or points the element stays empty, for the markup file readers.
    CAnnotateElementArea(double textHeight, const LOGFONTW* font, int count, const DPOINT* points,
                         int measureUnit, double scale, int decimals);

    void Init(double textHeight, const LOGFONTW& font, int count, const DPOINT* points, int measureUnit,
              double scale, int decimals);
    // Scales the text height with the font; the text keeps its centre.
    HRESULT SetFont(const LOGFONTW* font);
    void SetMeasureUnit(int measureUnit, int decimals, double scale);
    QString BuildAreaText(int decimals, double scale) const;
    BOOL GetIncludePerimeter() const { return m_bIncludePerimeter; }
    // The values a file keeps besides font, text and outline; the text is measured and the
    // boundary updated.
    void SetFields(double textHeight, double textOrigoX, double textOrigoY, int measureUnit, BOOL customText,
                   BOOL includePerimeter);
    void SetOutline(int count, const DPOINT* points);
    void SetIncludePerimeter(BOOL include) { m_bIncludePerimeter = include; }
    std::span<const DPOINT> GetPoints() const { return m_points; }

    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    BOOL HitTest(double x, double y, int tolerance) const override;
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;

private:
    BOOL m_bIncludePerimeter = FALSE;
};
