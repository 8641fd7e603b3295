// Text in an outline font turned into filled glyph contours made of straight segments, in
// plotter units, and the measuring of such texts. The text-bearing markup kinds derive from it
// and receive each glyph's closed contours through OnPolyPolygon.
//
// Fonts are opened unhinted at an em of 1000 units; advances are whole units and ascent and
// descent come from the font's Windows metrics, so a text lays out as it always has on screen and
// in older files. Coordinates handed out grow right and up from the start of the last line's
// baseline; earlier lines lie one line pitch higher each.
#pragma once

#include "app/SettingsTypes.h"
#include "export/Export.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qx::markup {

// One outline as a font file holds it: points in 16.16 glyph units, a tag per point (on-curve,
// quadratic or cubic control, as FreeType tags them) and the index of each contour's last point.
struct GlyphOutlineSource {
    std::span<const std::int64_t> x;
    std::span<const std::int64_t> y;
    std::span<const char> tags;
    std::span<const short> contourEnds;
};

// A glyph decoded into closed integer contours in glyph units: each contour's points, then its
// start point and a copy of its first point. Curves are flattened to 2^(depth - 1) chords.
struct DecodedGlyph {
    std::vector<POINT> points;
    std::vector<int> counts;
};
DecodedGlyph DecodeGlyphOutline(const GlyphOutlineSource& outline, int depth);

} // namespace qx::markup

class CTrueTypeVectorize {
public:
    static constexpr int kFlatteningDepth = 5;
    static constexpr std::int32_t kEm = 1000;

    CTrueTypeVectorize() = default;
    virtual ~CTrueTypeVectorize() = default;
    CTrueTypeVectorize(const CTrueTypeVectorize&) = delete;
    CTrueTypeVectorize& operator=(const CTrueTypeVectorize&) = delete;

    int SetFont(const LOGFONTW& font);
    const LOGFONTW& GetVectorizeFont() const { return m_font; }

    // One OnPolyPolygon call per glyph with an outline. The height is the em height (sign
    // ignored): lines lie |height| apart.
    void Vectorize(const char16_t* text, double height);
    // The same with the cell height: the glyphs are smaller by em / cell, lines |height| apart.
    void VectorizeCell(const char16_t* text, double height);
    // Width of the widest line plus 0.9; height -(lines x |height|) + 0.9 (negative). Returns 1.
    int MeasureText(const char16_t* text, double height, double* width, double* outHeight);
    // Width as above; height the sum of each line's highest glyph top, plus 0.9 (positive).
    int MeasureTextCell(const char16_t* text, double height, double* width, double* outHeight);
    void GetFontMetrics(double height, double* ascent, double* descent, double* cellHeight);
    // Drops the decoded glyphs of every font (the fonts stay open); the next texts decode again.
    static void FlushGlyphCache();

protected:
    // The closed contours of one glyph, in plotter units relative to the text block.
    virtual void OnPolyPolygon(const DPOINT* points, const int* counts, int contourCount);

private:
    void Run(const char16_t* text, double height, bool cell);
    int Measure(const char16_t* text, double height, bool cell, double* width, double* outHeight);

    LOGFONTW m_font;
    double m_dScale = 0.0;
    // Reused for every glyph.
    std::vector<DPOINT> m_glyphPoints;
};
