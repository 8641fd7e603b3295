// The DXF reader: an ASCII DXF file is parsed by dxflib into a drawing (layers, line types,
// blocks and the model space entities), which is then drawn into a CParserInterface sink in
// plotter units (1016 per inch).
//
// A DXF is outside input, also after dxflib has read it: every count that grows with the file is
// bounded, block nesting and array copies are limited, coordinates are clamped to the sink's
// integers and non-finite values are dropped. A sink call that fails ends the drawing.
#pragma once

#include "platform/Types.h"
#include "platform/PluginInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CParserInterface;

namespace qx::dxf {

// Drawing units: 1 reads a unit as one millimetre, 0 as one inch.
constexpr int kUnitMetric = 1;
constexpr int kUnitImperial = 0;

// Limits on what a file can make the reader do.
constexpr int kMaxBlockDepth = 16;              // INSERT nesting
constexpr long long kMaxArrayCopies = 10000;    // columns x rows of one INSERT
constexpr std::size_t kMaxVertices = 1000000;   // vertices of one polyline, all loops of one hatch
constexpr std::size_t kMaxSplinePoints = 10000; // control points, knots or fit points of a spline
constexpr std::size_t kMaxTextBytes = 65536;    // text of one TEXT or MTEXT
// Entities kept from one file, and entities drawn with inserts expanded.
constexpr std::size_t kMaxEntities = qx::plugins::kDxfMaxEntities;
constexpr long long kMaxDrawnEntities = qx::plugins::kDxfMaxDrawnEntities;

// Sink units per drawing unit.
double SinkUnitsPerDrawingUnit(int unit);

// A file that ends before its EOF: what was read is drawn, and the host is told.
using qx::plugins::kReadTruncated;

// A file that would draw more entities than it may: nothing is drawn.
using qx::plugins::kReadOverWork;

// A drawing cut at kMaxEntities or kMaxDrawnEntities: what was kept is drawn, and the host is told.
using qx::plugins::kReadOverCap;

// Reads the DXF file at path (in the file system's encoding) and draws its model space into the sink. S_OK
// when it was read (a drawing cut short at another limit is still S_OK); kReadOverCap when it was cut
// at an entity cap; kReadTruncated when the file ends early;
// E_FAIL when it is no ASCII DXF; the failing result of a sink call ends the read and is returned.
// maxEntities above 0: the model space expands (inserts counted copy by copy, as they are drawn) to
// at most that many entities on shown layers, or nothing is drawn and the result is kReadOverWork.
HRESULT DrawDxf(const std::string& path, CParserInterface& sink, int unit, long long maxEntities = 0);

// True when the start of a file is an ASCII DXF: after any 999 comments, the first group pair is
// 0 / SECTION (white space around codes and values allowed).
bool LooksLikeDxf(const char* data, std::size_t size);
// How much of a file LooksLikeDxf needs at most.
constexpr std::size_t kProbeBytes = 4096;

// Text as the sink's text groups carry it: Windows-1252. utf8 says the file's strings are UTF-8
// (R2007 and later); \U+XXXX escapes and the %%d, %%p, %%c codes are converted either way,
// characters without a Windows-1252 form become '?'.
std::string DxfTextTo1252(const std::string& text, bool utf8);

// The plain lines of an MTEXT's text: paragraph breaks split lines, formatting codes are dropped,
// stacked fractions become a/b.
std::string StripMText(const std::string& text);

} // namespace qx::dxf
