// The pieces the text-bearing kinds share in their file records and packed records: the font in
// its wide (92-byte) and older narrow (60-byte) layout, counted texts, the NUL-terminated text
// at the end of a packed record, and the glyph outlines of a text handed to a function.
#pragma once

#include "markup/AnnotateElement.h"
#include "markup/TrueTypeVectorize.h"
#include "markup/elements/ElementDrawing.h"

#include <QByteArray>
#include <QColor>
#include <functional>
#include <string>
#include <string_view>

namespace qx::markup {

constexpr std::size_t kFontSizeW = LOGFONTW::kStoredSize; // 92
constexpr std::size_t kFontSizeA = 60;
// Numeric fields of the font, the same in both layouts.
constexpr std::size_t kFontNumericSize = 28;

void WriteFontW(CMarkupWriter& w, const LOGFONTW& font);
bool ReadFontW(CMarkupReader& r, LOGFONTW* font);
// The numeric fields, then the face name in Windows-1252 in 32 bytes (at most 31 of them).
void WriteFontA(CMarkupWriter& w, const LOGFONTW& font);
// Overwrites the numeric fields and the face name; the rest of the font stays.
bool ReadFontA(CMarkupReader& r, LOGFONTW* font);

// int32 count of units including the NUL, then the units with their NUL.
void WriteCountedW(CMarkupWriter& w, std::u16string_view text);
void WriteCountedBytes(CMarkupWriter& w, const QByteArray& bytes);
// A count that the bytes left cannot hold (or a negative one) fails the reader and reads
// nothing. The text ends at its first NUL.
bool ReadCountedW(CMarkupReader& r, std::u16string* text);
bool ReadCountedBytes(CMarkupReader& r, QByteArray* bytes);

// A font and its text as the file records keep them: from version 10 the wide font and UTF-16,
// before it the narrow font and the text in the code page of the font's character set
// (fontCodePage) or in Windows-1252.
void WriteFontAndText(CMarkupWriter& w, const LOGFONTW& font, std::u16string_view text, int version,
                      bool fontCodePage);
bool ReadFontAndText(CMarkupReader& r, LOGFONTW* font, std::u16string* text, int version, bool fontCodePage);

// int32 count, then the points as pairs of doubles. A count that the bytes left cannot hold
// fails the reader and leaves no points.
void WritePointList(CMarkupWriter& w, std::span<const DPOINT> points);
bool ReadPointList(CMarkupReader& r, std::vector<DPOINT>* points);

// A text as the packed records end with it: UTF-16 with its NUL.
void WriteRecordText(CMarkupWriter& w, std::u16string_view text);
// The text from offset to its NUL (or the record's end).
std::u16string ReadRecordText(const MARKUPELEMENTRECORD& record, std::size_t offset);
// Room for at least the NUL at offset, and whole UTF-16 units after it.
bool RecordTextFits(const MARKUPELEMENTRECORD& record, std::size_t offset);

// Text of the element kinds as plain wide text, and back.
QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);

// Glyph outlines of a text: each glyph's contours (plotter units relative to the text block)
// handed to the function. The cell form takes the height as the cell height.
using GlyphFunction = std::function<void(const DPOINT* points, const int* counts, int contours)>;
void VectorizeText(const LOGFONTW& font, std::u16string_view text, double height, bool cell,
                   const GlyphFunction& glyph);

// The glyph contours filled on the device: the plain path draws with the pen and brush
// selected; the anti-aliased path fills and outlines in the colour with a 1-pixel pen.
void DrawGlyphContours(const MARKUPDRAWCONTEXT& c, const std::vector<POINT>& points, const int* counts,
                       int contours, const QColor& color);

// Vectorises the text and draws each glyph: its points placed on the page by place(px, py),
// mapped to device pixels, filled in the colour. A run of points on one pixel is kept once: a
// small text's flattened curves fall on few pixels, and the fill is the same.
template <class Place>
void DrawTextGlyphs(const MARKUPDRAWCONTEXT& c, const LOGFONTW& font, std::u16string_view text, double height,
                    bool cell, const Place& place, const QColor& color)
{
    std::vector<POINT> device;
    std::vector<int> kept;
    VectorizeText(font, text, height, cell, [&](const DPOINT* points, const int* counts, int contours) {
        device.clear();
        kept.clear();
        const DPOINT* p = points;
        for (int k = 0; k < contours; ++k) {
            const std::size_t start = device.size();
            for (int i = 0; i < counts[k]; ++i, ++p) {
                const DPOINT q = place(p->x, p->y);
                const POINT d = DeviceIntPoint(ModelToDevice(c, q.x, q.y));
                if (device.size() == start || device.back().x != d.x || device.back().y != d.y)
                    device.push_back(d);
            }
            kept.push_back(static_cast<int>(device.size() - start));
        }
        DrawGlyphContours(c, device, kept.data(), contours, color);
    });
}

// The same through an output device: each glyph one PolyPolygon of the mapped points.
template <class Place>
void ExportTextGlyphs(CExport* exporter, const PageMapping& m, const LOGFONTW& font, std::u16string_view text,
                      double height, bool cell, const Place& place)
{
    std::vector<DPOINT> mapped;
    VectorizeText(font, text, height, cell, [&](const DPOINT* points, const int* counts, int contours) {
        int total = 0;
        for (int k = 0; k < contours; ++k)
            total += counts[k];
        mapped.resize(static_cast<std::size_t>(total));
        for (int i = 0; i < total; ++i) {
            const DPOINT q = place(points[i].x, points[i].y);
            mapped[static_cast<std::size_t>(i)] = m(q.x, q.y);
        }
        exporter->PolyPolygon(mapped.data(), counts, contours);
    });
}

} // namespace qx::markup
