// A rubber stamp (element type 12): a short text such as an approval mark inside a frame with
// rounded corners, filled in the back colour and outlined in the text colour, the text as large
// as the frame allows and centred in it. It turns in steps of 45 degrees about its middle.
#pragma once

#include "markup/AnnotateElement.h"
#include "markup/TrueTypeVectorize.h"
#include "markup/elements/ElementDrawing.h"

#include <string>
#include <vector>

class CAnnotateElementStamp : public CAnnotateElement, public CTrueTypeVectorize {
public:
    static constexpr std::size_t kCornersOffset = MARKUPELEMENTRECORD::kCommonSize; // 1405
    static constexpr std::size_t kColorsOffset = kCornersOffset + 40;               // 1445
    static constexpr std::size_t kFontOffset = kColorsOffset + 8;                   // 1453
    static constexpr std::size_t kTextOffset = kFontOffset + 92;                    // 1545
    static constexpr int kFramePointCount = 81;

    // Without a font the font is left for the markup file readers to load.
    CAnnotateElementStamp(double rotation, double x1, double y1, double x2, double y2, COLORREF textColor,
                          COLORREF backColor, const LOGFONTW* font, const char16_t* text);
    explicit CAnnotateElementStamp(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementStamp(const CAnnotateElementStamp* source);
    static bool RecordFits(const MARKUPELEMENTRECORD& record);

    int GetText(QString* text) const;
    const std::u16string& Text() const { return m_text; }
    const LOGFONTW& GetFont() const { return m_lf; }
    void GetCorners(double* x1, double* y1, double* x2, double* y2) const;
    double GetRotation() const { return m_dRotation; }
    COLORREF GetTextColor() const { return m_crTextColor; }
    COLORREF GetBackColor() const { return m_crBackColor; }
    void SetText(const char16_t* text) { m_text = text ? text : u""; }
    void SetColors(COLORREF text, COLORREF fill)
    {
        m_crTextColor = text;
        m_crBackColor = fill;
    }
    // The boundary is not fitted to a new font here.
    HRESULT SetFont(const LOGFONTW* font);
    // 360 degrees and more are 0; the boundary follows.
    void SetRotation(double degrees);
    void UpdateBoundary();

    // The closed outline of the frame, clockwise from the top edge with y up: 81 points.
    static std::vector<DPOINT> GetFramePoints(double left, double top, double right, double bottom, double rx,
                                              double ry);
    // The text height that makes a text measured textWidth wide at height fit 90 % of the
    // frame width; the height itself when it fits.
    static double FitHeight(double height, double frameWidth, double textWidth);

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int RotateStep() override;
    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

private:
    CAnnotateElementStamp();
    // Frame corners, centres and the fitted text of one Draw or Export. Drawing a stamp turned a
    // quarter takes radius and text height from the frame's width.
    struct Layout {
        std::vector<DPOINT> frame; // model coordinates, turned
        double textHeight = 0.0;
        double textWidth = 0.0;
        double textBoxHeight = 0.0;
        DPOINT textCentre;
    };
    Layout MakeLayout(bool drawing) const;
    DPOINT PlaceGlyphPoint(const Layout& l, double px, double py) const;

    double m_dX1 = 0.0;
    double m_dY1 = 0.0;
    double m_dX2 = 0.0;
    double m_dY2 = 0.0;
    double m_dRotation = 0.0;
    LOGFONTW m_lf;
    std::u16string m_text;
    COLORREF m_crTextColor = 0;
    COLORREF m_crBackColor = 0xFFFFFF;
};
