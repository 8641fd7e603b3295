// A binary CGM encoder: an encoder context that appends encoded elements to a growing memory
// buffer and writes the whole metafile at the end. Integer VDC of 16 bits, colour index and
// direct colour precision of 8 bits, line and edge widths as 16.16 fixed point. Every operation
// answers non-zero when the element was written and 0 when it was not (a value out of range, an
// undefined colour, a coordinate outside the picture, or no memory); the metafile stays valid
// either way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

struct CGMPOINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct CGMWRITER {
    std::vector<std::uint8_t> buffer;
    std::int32_t vdcWidth = 0;
    std::int32_t vdcHeight = 0;
    int colourCount = 0;
    std::int32_t red[256] = {};
    std::int32_t green[256] = {};
    std::int32_t blue[256] = {};
    // The attributes last written; -1 until the first one. Repeating a value writes nothing.
    std::int32_t lineType = 1;
    std::int32_t lineWidth = 0;
    std::int32_t lineColour = 1;
    std::int32_t interiorStyle = -1;
    std::int32_t fillColour = 1;
    std::int32_t hatchIndex = 1;
    std::int32_t edgeType = 1;
    std::int32_t edgeWidth = -1;
    std::int32_t edgeColour = -1;
    std::int32_t edgeVisibility = -1;
    std::int32_t textColour = 1;
    std::int32_t characterHeight = -1;
    std::int32_t textFontIndex = 1;
};

// The metafile's header and the opening of its one picture with a VDC extent of width x height.
// Null when memory fails.
std::unique_ptr<CGMWRITER> CreateCgmWriter(std::int32_t width, std::int32_t height);
void DestroyCgmWriter(std::unique_ptr<CGMWRITER>& writer);

// Defines the next colour table entry; its index, or -1 when 256 exist.
int CgmAddColour(CGMWRITER& w, int red, int green, int blue);
int CgmSetLineType(CGMWRITER& w, int type);
int CgmSetLineWidth(CGMWRITER& w, int width);
int CgmSetLineColour(CGMWRITER& w, int index);
int CgmSetInteriorStyle(CGMWRITER& w, int style);
int CgmSetFillColour(CGMWRITER& w, int index);
int CgmSetHatchIndex(CGMWRITER& w, int hatch);
int CgmSetEdgeType(CGMWRITER& w, int type);
int CgmSetEdgeWidth(CGMWRITER& w, int width);
int CgmSetEdgeColour(CGMWRITER& w, int index);
int CgmSetEdgeVisibility(CGMWRITER& w, int visible);
int CgmSetTextFontIndex(CGMWRITER& w, int font);
int CgmSetTextColour(CGMWRITER& w, int index);
int CgmSetCharacterHeight(CGMWRITER& w, int height);

int CgmSetLineAttributes(CGMWRITER& w, int type, int width, int colour);
int CgmSetFillAttributes(CGMWRITER& w, int style, int colour, int hatch);
int CgmSetEdgeAttributes(CGMWRITER& w, int type, int width, int colour, int visible);
int CgmSetTextAttributes(CGMWRITER& w, int font, int colour, int height);

// The first entry of exactly this colour, or -1.
int CgmFindColour(const CGMWRITER& w, int red, int green, int blue);
// The entry of the smallest sum of squared differences, the first of equals; -1 when none exist.
int CgmFindNearestColour(const CGMWRITER& w, int red, int green, int blue);
// The sixteen standard colours, white and black first.
int CgmAddStandardColours(CGMWRITER& w);

int CgmLine(CGMWRITER& w, int x1, int y1, int x2, int y2);
int CgmPolyline(CGMWRITER& w, const CGMPOINT* points, int count);
int CgmPolygon(CGMWRITER& w, const CGMPOINT* points, int count);
int CgmPolygonSet(CGMWRITER& w, int ringCount, const CGMPOINT* points, const int* counts);
int CgmRectangle(CGMWRITER& w, int x1, int y1, int x2, int y2);
int CgmCircle(CGMWRITER& w, int cx, int cy, int radius);
int CgmArc3Point(CGMWRITER& w, int x1, int y1, int x2, int y2, int x3, int y3);
int CgmArc3PointClose(CGMWRITER& w, int x1, int y1, int x2, int y2, int x3, int y3, int closeType);
int CgmEllipse(CGMWRITER& w, int cx, int cy, int x1, int y1, int x2, int y2);
int CgmText(CGMWRITER& w, int x, int y, std::string_view text);

int CgmColouredLine(CGMWRITER& w, int colour, int x1, int y1, int x2, int y2);
int CgmSolidLine(CGMWRITER& w, int colour, int x1, int y1, int x2, int y2);
int CgmFrame(CGMWRITER& w, int colour, int x1, int y1, int x2, int y2);

// Appends END PICTURE and END METAFILE and hands the whole metafile to the sink.
int CgmWriteEnd(CGMWRITER& w, std::FILE* file);
