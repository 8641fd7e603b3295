// A W2D graphics stream in the readable opcode forms: the header "(W2D V06.00)", attribute
// opcodes written only when the rendition changed before the next drawable, drawables with
// absolute integer coordinates, and "(EndOfDWF)". Coordinates are clamped to 32 bits.
// The stream goes into a private temporary file (prefix qxt) that lives until Discard or the
// writer goes.
#pragma once

#include "platform/TempFile.h"
#include "platform/Types.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct W2dPoint {
    std::int32_t x;
    std::int32_t y;
};

class CW2dWriter {
public:
    enum class ImageKind { Rgb, Mapped, Bitonal };

    // Creates the temporary file and writes the header; false when the file cannot be made.
    bool Open();
    // Writes the end opcode and the rest of the stream; the bytes of the whole stream, or an
    // empty array when a write failed.
    QByteArray Close();
    void Discard();

    void View(W2dPoint min, W2dPoint max, const char* name);
    void RoundLineStyle(double patternScale);

    void SetColor(BYTE r, BYTE g, BYTE b, BYTE a);
    void SetLineWeight(std::int32_t weight);
    void SetMerge(bool merge);

    void Polyline(const W2dPoint* points, int count);
    void Polygon(const W2dPoint* points, int count);
    void Ellipse(W2dPoint centre, std::int32_t rx, std::int32_t ry, bool filled);
    void ContourSet(const W2dPoint* points, const int* counts, int contours);
    // colourMap holds RGBA quadruples (empty for RGB images). The rows, top row first, rowBytes
    // each, are written as row(y, out) fills them in, so no copy of the whole picture is made.
    void Image(ImageKind kind, int columns, int rows, W2dPoint min, W2dPoint max,
               const std::vector<BYTE>& colourMap, std::size_t rowBytes,
               const std::function<void(int y, BYTE* out)>& row);

    static std::int32_t Clamp(double v);

private:
    void FlushRendition();
    void Points(const W2dPoint* points, int count);
    void Put(const std::string& text);
    void Spill();

    qx::TempFile m_File;
    std::string m_Buffer;
    bool m_bFailed = false;
    int m_nImageId = 0;

    // What the stream shows now and what the next drawable must show.
    struct Rendition {
        BYTE rgba[4] = {255, 255, 255, 255};
        std::int32_t weight = 0;
        int merge = -1; // -1 before the first merge control, else 0 opaque, 1 merge
        bool operator==(const Rendition&) const = default;
    };
    Rendition m_Written;
    Rendition m_Wanted;
    bool m_bColourWritten = false;
};
