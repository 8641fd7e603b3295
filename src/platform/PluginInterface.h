// The binary interface between the program and its reader and image plug-ins: the libraries'
// file names, their exported entry points and the signatures the host calls them with.
//
// A plug-in is a shared library built in this tree with the same compiler. It exports its entry
// points with C linkage under the names below. Paths are NUL-terminated UTF-16 strings, every
// result is a signed 32-bit integer, the plug-in's reader handle is an opaque pointer-sized value.
// The vector plug-ins draw into the model through CParserInterface, whose slot order is fixed;
// the image plug-in exchanges bitmaps as qx::PackedDib objects: it moves the bitmap it read into
// the one the host passes, and borrows the one the host writes without taking it over.
//
// Everything a plug-in hands back is outside input: the host checks a bitmap's layout before it
// places it, and the model keeps checking what a plug-in draws.
#pragma once

#include <cstdint>

class CParserInterface;

namespace qx {
class PackedDib;
}

namespace qx::plugins {

// Loaded by these file names from the program's plugins/ folder only.
inline constexpr char kCgmPluginName[] = "olrdCGM.so";
inline constexpr char kDxfPluginName[] = "olrdDXF.so";
inline constexpr char kJpeg2000PluginName[] = "olrwJPEG2000.so";

// The DXF unit the model's options give: 1 metric, 0 imperial.
constexpr std::int32_t kDxfUnitMetric = 1;
constexpr std::int32_t kDxfUnitImperial = 0;

// Results of olReadImageW: the Windows codes for an early end of file and for no memory.
constexpr std::int32_t kImageTruncated = static_cast<std::int32_t>(0x80070026u);
constexpr std::int32_t kImageOverBound = static_cast<std::int32_t>(0x8007000Eu);
// Results of olReadFileW for a drawing read only in part: the same codes. What was drawn stays.
constexpr std::int32_t kReadTruncated = kImageTruncated;
constexpr std::int32_t kReadOverBound = kImageOverBound;
// Result of olReadFileW for a drawing that would draw more than olSetWorkLimit allows: nothing
// was drawn (Windows' code for a quota that does not suffice).
constexpr std::int32_t kReadOverWork = static_cast<std::int32_t>(0x80070718u);
// Result of olReadFileW for a drawing that holds more than the plug-in keeps or draws: what was
// kept is drawn and the rest is left out (Windows' code for a file too large).
constexpr std::int32_t kReadOverCap = static_cast<std::int32_t>(0x800700DFu);

// The DXF plug-in's caps: the entities it keeps from one file, and the entities it draws with
// every insert expanded copy by copy. What lies beyond either is left out, with kReadOverCap.
constexpr std::int64_t kDxfMaxEntities = 2000000;
constexpr std::int64_t kDxfMaxDrawnEntities = 20000000;
// Result of olReadImageW for a picture declaring more samples than olSetImageWorkLimit allows:
// nothing was decoded.
constexpr std::int32_t kImageOverWork = kReadOverWork;

extern "C" {

// Vector reader plug-ins (CGM, DXF).
// Writes the plug-in's handle; the sink is given only here and is kept for olReadFileW.
using olInitReaderFn = std::int32_t (*)(void** handle, CParserInterface* sink);
// DXF: 1 metric, 0 imperial; before olReadFileW.
using olSetUnitFn = std::int32_t (*)(void* handle, std::int32_t unit);
// DXF: the folder of the drawing's fonts; before olReadFileW.
using olSetFontFolderWFn = std::int32_t (*)(void* handle, const char16_t* folder);
// DXF: how many entities the reading may draw, inserts expanded (0: no limit); before
// olReadFileW. A drawing that would draw more is not drawn at all: olReadFileW answers
// kReadOverWork as soon as it has counted them.
using olSetWorkLimitFn = std::int32_t (*)(void* handle, std::int64_t entities);
// Draws the file into the sink in its units (1016 per inch) as one page; the host ends the
// document itself afterwards.
using olReadFileWFn = std::int32_t (*)(void* handle, const char16_t* path);
using olTerminateReaderFn = std::int32_t (*)(void* handle);
// 0 or more when the plug-in reads the file; the second argument is 0.
using olIsLoadableWFn = std::int32_t (*)(const char16_t* path, std::int32_t reserved);

// The image plug-in (JPEG 2000).
// Nonzero when the plug-in reads the file.
using olCanReadFileWFn = std::int32_t (*)(const char16_t* path);
// Moves the image into *dib (left null on failure) and may overwrite the preset resolution in
// dots per inch with the image's own. The result tells why an image is missing or incomplete:
// kImageTruncated when the file ends early (a cut picture may still come back), kImageOverBound
// for a picture larger than any page is allowed to be, another failure for a file it cannot read.
using olReadImageWFn = std::int32_t (*)(const char16_t* path, qx::PackedDib* dib, std::int32_t* xDpi,
                                        std::int32_t* yDpi);
// How many samples, all components together, the pictures of the following reads may declare
// (0: no limit): decoding transforms every declared sample. Optional; a plug-in without it
// decodes whatever a picture declares within the bitmap bound.
using olSetImageWorkLimitFn = std::int32_t (*)(std::int64_t samples);
// The compression rate of the following writes: 0 lossless, r > 0 a ratio of r:1.
using olSetCompressionRateFn = std::int32_t (*)(std::int32_t rate);
// Encodes a bottom-up 24-bit bitmap into the file at path; the bitmap stays the caller's.
using olWriteImageFn = std::int32_t (*)(const char16_t* path, const qx::PackedDib* image, std::int32_t xDpi,
                                        std::int32_t yDpi);

} // extern "C"

} // namespace qx::plugins
