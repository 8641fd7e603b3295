// The drawing sink every reader writes into: primitives, pen and fill attributes, bitmaps, text
// groups, page boundaries, page descriptions and properties, and progress.
//
// The reader plug-ins are separate libraries built against this class, so the order of the 35
// virtual operations, their parameter types and the five data members form a binary interface:
// keep the slot order exactly, and add no virtual destructor and no other virtual operation
// before or between them. The owner destroys the concrete object as its own type.
//
// Conventions: coordinates are signed drawing units (1016 per inch), x to the right, y upwards;
// colours are COLORREF values with a zero high byte; angles are radians, counter-clockwise.
// Results are 0 on success, E_OUTOFMEMORY when the sink cannot grow, E_FAIL (Progress only) when
// the user cancelled. Wide texts are NUL-terminated UTF-16 strings.
#pragma once

#include "platform/Types.h"

#include <cstddef>

namespace qx {
class PackedDib;
}

class CParserInterface {
public:
    CParserInterface() = default;

    // slot 0-4: primitives in the current pen
    virtual HRESULT Line(int x1, int y1, int x2, int y2) = 0;
    virtual HRESULT Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual HRESULT FilledRectangle(int x1, int y1, int x2, int y2) = 0;
    virtual HRESULT Circle(int cx, int cy, int radius) = 0;
    virtual HRESULT Arc(int cx, int cy, int radius, double start, double sweep) = 0;

    // slot 5-8: pen state; applies to every following primitive
    virtual HRESULT SetPenColor(int color) = 0;
    virtual HRESULT SetPenWidth(int width) = 0;
    // 9 is solid; 0-8 and negative types are dash patterns of the given length
    virtual HRESULT SetLineType(int type, int length) = 0;
    // pens 0-255; other numbers keep the current pen
    virtual HRESULT SelectPen(int pen) = 0;

    // slot 9-11: point arrays are (x, y) pairs of 32-bit integers
    virtual HRESULT PolyPolygon(const POINT* points, const int* counts, int polygonCount) = 0;
    virtual HRESULT Polyline(int count, const POINT* points) = 0;
    virtual HRESULT Polygon(int count, const POINT* points) = 0;

    // slot 12-13: the sink takes the bitmap over. Bitmap takes a Windows ternary raster
    // operation; CompressedBitmap takes an HP raster operation number (136, 226, 238, other).
    virtual HRESULT Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop, int transparent) = 0;
    virtual HRESULT CompressedBitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop,
                                     int transparent) = 0;

    // slot 14-21: fills, raster operations, line attributes
    virtual HRESULT SetFillType(int type, int option1, int option2) = 0;
    virtual HRESULT SetRop2(int rop2) = 0;
    virtual HRESULT SetAnchorCorner(int x, int y) = 0;
    virtual HRESULT DefineFillPattern(int index, int width, int height, int length, const BYTE* data) = 0;
    virtual HRESULT DefineFillPatternEx(int index, int width, int height, int bitsPerPixel, int length,
                                        const BYTE* data) = 0;
    virtual HRESULT SetLineAttributes(int cap, int join, int miterLimit) = 0;
    // index -1 resets all user line types
    virtual HRESULT DefineUserLineType(int index, int count, const int* elements) = 0;
    // nonzero: winding; 0: alternate (even-odd)
    virtual HRESULT SetFillMode(int winding) = 0;

    // slot 22: 0-100; E_FAIL tells the reader to stop
    virtual HRESULT Progress(int percent) = 0;

    // slot 23-26: pages
    virtual HRESULT NewPage() = 0;
    virtual HRESULT EndDocument() = 0;
    virtual HRESULT EndPage(int page) = 0;
    virtual HRESULT SetPageCount(int count) = 0;

    // slot 27-28: a text group; the strokes that draw the text come in between
    virtual HRESULT BeginText(const char* text, int length, int x, int y, double angle, double width,
                              double height, int origin) = 0;
    virtual HRESULT EndText() = 0;

    // slot 29-34: descriptions and properties
    virtual HRESULT SetPageDescription(int page, const char16_t* description) = 0;
    virtual HRESULT SetPaperSize(int page, int width, int height) = 0;
    virtual HRESULT SetDocumentNote(const char16_t* note) = 0;
    virtual HRESULT SetPagePropertyDouble(int page, const char16_t* key, double value) = 0;
    virtual HRESULT SetPagePropertyInt(int page, const char16_t* key, int value) = 0;
    virtual HRESULT SetPagePropertyString(int page, const char16_t* key, const char16_t* value) = 0;

    // The five data members: plug-ins may read them directly, so their order and width stay.
    std::int32_t interfaceFlag = 1;
    // drawing units per inch; raster readers size a page as pixels / dpi * units per inch
    std::int32_t unitsPerInchX = 1016;
    std::int32_t unitsPerInchY = 1016;
    // dots per inch of the data just read
    std::int32_t resolutionX = 1016;
    std::int32_t resolutionY = 1016;

protected:
    // Not deleted through this type: owners destroy the concrete sink.
    ~CParserInterface() = default;
    CParserInterface(const CParserInterface&) = default;
    CParserInterface& operator=(const CParserInterface&) = default;
};

// The plug-ins read the five members where their compiler put them: right after the table
// pointer, 32 bits each, in order, and nothing after them but padding to the pointer's width.
// A member added, moved or widened breaks every plug-in, so the layout is pinned here. The
// class is not standard-layout (it has a table), hence the warning this use of offsetof gives.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(CParserInterface::interfaceFlag) == 4 && sizeof(CParserInterface::unitsPerInchX) == 4 &&
              sizeof(CParserInterface::unitsPerInchY) == 4 && sizeof(CParserInterface::resolutionX) == 4 &&
              sizeof(CParserInterface::resolutionY) == 4);
static_assert(offsetof(CParserInterface, interfaceFlag) == sizeof(void*));
static_assert(offsetof(CParserInterface, unitsPerInchX) == sizeof(void*) + 4);
static_assert(offsetof(CParserInterface, unitsPerInchY) == sizeof(void*) + 8);
static_assert(offsetof(CParserInterface, resolutionX) == sizeof(void*) + 12);
static_assert(offsetof(CParserInterface, resolutionY) == sizeof(void*) + 16);
static_assert(sizeof(CParserInterface) ==
              (sizeof(void*) + 20 + alignof(void*) - 1) / alignof(void*) * alignof(void*));
#pragma GCC diagnostic pop
