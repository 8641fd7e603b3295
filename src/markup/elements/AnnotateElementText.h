// A block of text lines in an outline font (element type 6) at the element origin, turned in
// steps of 45 degrees. It draws and exports as filled glyph outlines; an output device that
// takes markup as real text gets the text itself. The arrowed text shares its fields and records.
#pragma once

#include "markup/AnnotateElement.h"
#include "markup/TrueTypeVectorize.h"
#include "markup/elements/ElementDrawing.h"

#include <functional>
#include <string>

class CAnnotateElementText : public CAnnotateElement, public CTrueTypeVectorize {
public:
    // Offsets of the packed record.
    static constexpr std::size_t kFontOffset = MARKUPELEMENTRECORD::kCommonSize; // 1405
    static constexpr std::size_t kInsertXOffset = kFontOffset + 92;              // 1497
    static constexpr std::size_t kTextOffset = kInsertXOffset + 32;              // 1529

    // A null text makes an empty element, for the markup file readers to load.
    CAnnotateElementText(double x, double y, double textHeight, double rotation, const LOGFONTW* font,
                         const char16_t* text);
    explicit CAnnotateElementText(const MARKUPELEMENTRECORD* record);
    explicit CAnnotateElementText(const CAnnotateElementText* source);
    static bool RecordFits(const MARKUPELEMENTRECORD& record);

    // Copies the font, takes the text height from its height, measures and updates the
    // boundary. E_POINTER for null.
    virtual HRESULT SetFont(const LOGFONTW* font);
    int SetRotation(double angle);
    int GetText(QString* text) const;
    // Replaces the text, measures it at the text height and fits the boundary.
    virtual HRESULT SetText(const QString& text);
    // The font record with its height set to the text height (truncated). E_POINTER for null.
    HRESULT GetFont(LOGFONTW* font);
    const std::u16string& Text() const { return m_text; }
    const LOGFONTW& GetFont() const { return m_lf; }
    double GetTextHeight() const { return m_dTextHeight; }
    double GetRotation() const { return m_dRotation; }
    void GetInsertPoint(double* x, double* y) const;
    double GetMeasuredWidth() const { return m_dMeasuredWidth; }
    double GetMeasuredHeight() const { return m_dMeasuredHeight; }
    virtual void UpdateBoundary();

    void SetBoundary(double x1, double y1, double x2, double y2) override;
    int RotateStep() override;
    int Draw(MARKUPDRAWCONTEXT* context) override;
    int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
               int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const override;
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override;
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override;
    int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName) override;
    HRESULT Pack(MarkupRecordPtr* record) const override;

    // A glyph point relative to the block placed on the page.
    DPOINT PlaceGlyphPoint(double px, double py) const;

protected:
    // The kind only; the derived kind fills the rest.
    explicit CAnnotateElementText(int type);
    void Measure();
    // The font, the four doubles and the text at the record's offsets, with the height taken
    // into the font.
    void UnpackText(const MARKUPELEMENTRECORD& record, std::size_t textOffset);
    void PackText(MarkupRecordPtr& record, std::size_t textOffset) const;
    // The font and text of a file record: wide from version 10, else narrow in the code page
    // of the font's character set.
    void SaveFontAndText(qx::markup::CMarkupWriter& file, int version) const;
    bool LoadFontAndText(qx::markup::CMarkupReader& file, int version);
    // The opaque box and the glyphs of Draw; rotated glyph points through the placer.
    using Placer = std::function<DPOINT(double px, double py)>;
    void DrawGlyphs(const MARKUPDRAWCONTEXT& c, const Placer& place, bool opaque) const;
    void ExportGlyphs(CExport* exporter, const qx::markup::PageMapping& m, const Placer& place) const;

    LOGFONTW m_lf;
    std::u16string m_text;
    double m_dInsertX = 0.0;
    double m_dInsertY = 0.0;
    double m_dTextHeight = 0.0;
    double m_dMeasuredHeight = 0.0;
    double m_dMeasuredWidth = 0.0;
    double m_dRotation = 0.0;
};
