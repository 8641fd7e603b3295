// The HP-RTL / PCL escape interpreter of the plot-file reader. The parser frame hands it every
// escape sequence of the raster family; it reads on through the reader's stream until a sequence
// returns to HPGL, keeps the raster state (resolution, sizes, palette, cursor, soft fonts), builds
// raster images row by row and emits them, and the printed soft-font characters, through the
// reader's Bitmap slot.
//
// The state lives as long as the reader: resolution, palette, cursor and fonts carry over from
// one PCL section of a file to the next.
#pragma once

#include "platform/Types.h"
#include "readers/hpgl/rtl/RTLRaster.h"
#include "readers/hpgl/rtl/SoftFont.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

class HPGLRead;

class CRtlInterpreter {
public:
    CRtlInterpreter();

    // Runs from the current input position (the escape character, or the byte after
    // ESC % # A) until a sequence leaves the escape family, the input ends or is aborted.
    void InterpretRtl(HPGLRead& reader, bool cursorFromPen);

    // ---- state (public for the reader's own tests and diagnostics) -------------------------
    int destWidth = 0, destHeight = 0; // decipoints
    int sourceWidth = 0, sourceHeight = 0;
    int bitsPerIndex = 1;
    int pixelEncoding = 0;
    int planeIndex = 0;
    int planeBytes = 0;
    int rowIndex = 0;
    bool rasterEnabled = false;
    BYTE componentA = 0, componentB = 0, componentC = 0;
    BYTE foreground[3] = {0, 0, 0}; // red, green, blue
    bool foregroundSet = false;
    hpgl::rtl::Palette palette{};
    bool paletteDefined = false;
    bool scaleMode = false;
    bool turned = false;
    bool portraitOrientation = true;
    bool reverseOrientation = false;
    bool reversePortraitSeen = false;
    bool sourceTransparent = false;
    int logicalOperation = 0;
    int patternId = 0;

    struct PaletteStackEntry {
        int bitsPerIndex = 1;
        hpgl::rtl::Palette palette{};
    };
    static constexpr int kPaletteStackDepth = 64;
    std::vector<PaletteStackEntry> paletteStack;

    hpgl::rtl::StripContinuity strip;

    // soft fonts
    static constexpr int kMaxFonts = 200;
    int fontId = 0;
    int charCode = -1;
    std::vector<std::unique_ptr<SoftFont>> fonts;
    int currentFont = -1;

    const CRTLRaster* Raster() const { return raster.get(); }

private:
    enum class Group {
        Ignored,
        Orientation,
        TransparentPrint,
        FontSelect,
        CharDownload,
        FontHeader,
        RasterTransfer,
        FontPattern,
        LogicalOperation,
        DriverConfig,
        Cursor,
        RasterControl,
        Resolution,
        Colour,
    };

    BYTE Get();
    BYTE ParseEscNumber(int& value);
    BYTE ParseEscSignedNumber(int& value, bool& relative);
    void ReadBlock(int length, std::vector<BYTE>& out);
    void SkipBlock(int length);

    void Reset();
    void ModeSwitch();
    void RunGroup(Group group);
    // true when the terminator ends the group at once
    bool Apply(Group group, BYTE terminator, int value, bool relative);
    void ApplyRaster(BYTE t, int value);
    void ApplyFontPattern(BYTE t, int value);
    void ApplyCursor(BYTE t, int value, bool relative);
    void ApplyRasterControl(BYTE t, int value);
    void ApplyResolution(BYTE t, int value);
    void ApplyColour(BYTE t, int value);

    void RasterTransfer(bool lastPlane, int length);
    void CreateRaster(bool lastPlane);
    void PutDecodedRow(int method, std::span<const BYTE> data, bool advanceSeed);
    // Rows kept as wide as their data: makes them `pixels` wide, at most the raster's width.
    void WidenTo(std::int64_t pixels);
    void AdaptiveBlock(std::span<const BYTE> block);
    void UncompressedBlock(std::span<const BYTE> block);
    bool DecodeG4Block(int length);
    void EndRasterImage();
    // Tells the reader why the current raster lost rows or its picture, if it did.
    void ReportRefusal();
    void PatternDownload(int length);
    void ConfigureImageData(int length);
    void SimpleColourPalette(int value);

    void FontHeader(int length);
    void CharacterDownload(int length);
    void SelectFont(int id);
    void TransparentPrint(int length);
    void PrintSoftFontChar(const SoftFont& font, int code);
    SoftFont* FindFont(int id);

    void CursorFromPen();
    void PenFromCursor();
    double K() const;

    HPGLRead* m_reader = nullptr;
    bool m_leave = false;
    bool m_hasTransfer = false;
    bool widthFromRows = false;
    int widthLimit = 0;
    std::vector<BYTE> transferBuffer;
    std::unique_ptr<CRTLRaster> raster;
};

namespace hpgl::rtl {

// Makes the interpreter the reader's escape entry, with fresh raster state.
void Install(HPGLRead& reader);
// The escape entry (hpgl::RtlEntry).
void InterpretRtl(HPGLRead& reader, bool cursorFromPen);
// The interpreter state of a reader (made on first use).
CRtlInterpreter& StateOf(HPGLRead& reader);

} // namespace hpgl::rtl
