// The HPGL, HPGL/2 and HP-RTL reader: one object holds the input stream, the mnemonic dispatch,
// the number parsers and the whole plotter state that the command handlers share. Everything it
// draws leaves through the 27 virtual output slots below; this class implements them as empty
// operations, and myParser forwards them to a drawing sink.
//
// The object is large (stream buffer, pen table, polygon buffers) and is always allocated on the
// heap, once per file; it is used for exactly one parse or one format probe.
#pragma once

#include "model/ReadFailure.h"
#include "platform/Types.h"
#include "readers/hpgl/HpglHelpers.h"
#include "readers/hpgl/font/StickFont.h"

#include <QString>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qx::model {
class CMemoryBudget;
}

namespace qx {
class PackedDib;
}

class HPGLRead;

namespace hpgl {

// Escape sequences of the raster family are handed to this entry, which reads on from the
// current input position until a sequence returns to HPGL. The flag says whether the raster
// cursor is to be taken from the pen position (ESC % 1 A).
using RtlEntry = void (*)(HPGLRead& reader, bool cursorFromPen);

constexpr int kMnemonicCount = 6425;
constexpr int kHandledMnemonics = 96;
constexpr int kBufferSize = 32768;
// Bytes kept in front of a refilled buffer, so that stepping back across a buffer boundary
// needs no seek (a backward seek in a gzip stream would restart the decompression).
constexpr int kHistorySize = 16;
constexpr int kPolyBufferInitial = 8000;
constexpr int kPolyBufferGrowth = 10000;
// A few bytes of input (CI inside polygon mode) add 92 records; the cap keeps a hostile file
// from taking all memory. Further pen-down points are dropped as for a buffer that cannot grow.
constexpr int kPolyBufferLimit = 8000000;
constexpr int kPolylineRun = 255;

// Bytes that the fast path of GetByte must not hand out directly: line ends and NUL (dropped
// unless raw) and the first bytes of the two spooler framings.
enum : BYTE { kLineByte = 1, kFramingByte = 2 };
constexpr std::array<BYTE, 256> MakeByteFlags()
{
    std::array<BYTE, 256> f{};
    f[0x00] = f[0x0A] = f[0x0D] = kLineByte;
    f[0xCD] = f[0xB4] = kFramingByte;
    return f;
}
inline constexpr std::array<BYTE, 256> kByteFlags = MakeByteFlags();

} // namespace hpgl

class HPGLRead {
public:
    using Handler = void (HPGLRead::*)();
    // The two-letter dispatch: each pair's place holds the number of its handler (0: none), and
    // only the short list of handlers holds addresses. A table of member pointers by pair would
    // be a hundred kilobytes that the loader writes, page by page, in every process that starts.
    struct MnemonicTable {
        std::array<std::uint8_t, hpgl::kMnemonicCount> slots{};
        std::array<Handler, hpgl::kHandledMnemonics + 1> handlers{};
    };

    HPGLRead();
    virtual ~HPGLRead();
    HPGLRead(const HPGLRead&) = delete;
    HPGLRead& operator=(const HPGLRead&) = delete;

    // ---- output slots (in this order) ----------------------------------------------------
    virtual void Line(int x1, int y1, int x2, int y2);
    virtual void Rectangle(int x1, int y1, int x2, int y2);
    virtual void FilledRectangle(int x1, int y1, int x2, int y2);
    virtual void Circle(int cx, int cy, int r);
    virtual void PolyPolygon(const POINT* points, const int* counts, int n);
    virtual void Polyline(int n, const POINT* points);
    virtual void Polygon(int n, const POINT* points);
    // Nonzero when the arc was recorded; 0 makes the caller draw it as a polyline.
    virtual int Arc(int cx, int cy, int r, double start, double sweep);
    // Nonzero when the receiver moved the DIB out of dib; otherwise the caller frees it.
    virtual int Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib& dib, int rop, int transparent);
    virtual int WantRasterImages();
    // The memory budget of the document being read, asked before a raster is allocated; null
    // when nothing is recorded (the format probe, the reader's own tests).
    virtual qx::model::CMemoryBudget* MemoryBudget() { return nullptr; }
    virtual void SetAnchorCorner(int x, int y);
    virtual void SetFillType(int type, int option1, int option2);
    virtual void SetLineType(int type, int patternLength);
    virtual void SelectPen(int pen);
    virtual void SetPenWidth(int width);
    virtual void SetPenColor(COLORREF color);
    virtual void SetRop2(int rop2);
    virtual void NewPage();
    // 0 cancels the read.
    virtual int Progress(int step);
    virtual void SetFrameOffset(int y);
    virtual void BeginText(const char* text, int length, int x, int y, double angle, double width,
                           double height, int anchor);
    virtual void EndText();
    virtual void DefineFillPattern(int id, int width, int height, int length, const BYTE* data);
    virtual void DefineFillPatternEx(int id, int width, int height, int encoding, int length,
                                     const BYTE* data);
    virtual void SetLineAttributes(int cap, int join, int miterLimit);
    virtual void DefineUserLineType(int index, int count, const int* elements);
    virtual void SetFillMode(int mode);
    // Why a part of the file was refused or cut short (the page keeps what was read). Not an
    // output slot: the reader context keeps the first cause.
    virtual void ReadFailed(qx::model::ReadFailure, const char*) {}

    // ---- input stream ---------------------------------------------------------------------
    bool OpenInput(const QString& path);
    // Reads at most this many (decompressed) bytes of the file; 0 reads it all. The format
    // probe decides on a prefix: a small gzip file may inflate to gigabytes.
    void SetReadLimit(std::int64_t bytes) { m_nReadLimit = bytes > 0 ? bytes : 0; }
    void Rewind();
    void CloseInput();
    // The next byte; unless raw, NUL, LF and CR are dropped. ';' once the input has ended.
    BYTE GetByte(bool raw = false)
    {
        if (m_nBufPos < m_nBufCount && m_nSinceProgress + 1 < m_nProgressStep) {
            const BYTE c = m_buf[m_nBufPos];
            if (!(hpgl::kByteFlags[c] & (raw ? hpgl::kFramingByte : hpgl::kFramingByte | hpgl::kLineByte))) {
                ++m_nBufPos;
                ++m_nConsumed;
                ++m_nSinceProgress;
                return c;
            }
        }
        return GetByteSlow(raw);
    }
    // Steps back one byte. The buffer keeps the bytes before a refill, so callers may step back
    // a few bytes across a buffer boundary; before the first byte, and once the input has ended
    // or was aborted, there is nothing to step back to.
    void UngetByte()
    {
        if (m_nBufPos > m_nBufLow && !m_bEnd && !m_bAbort) {
            --m_nBufPos;
            --m_nConsumed;
            --m_nSinceProgress;
        }
    }
    void SkipSeparators();
    // The first byte that is not a separator, consumed.
    BYTE NextNonSeparator();
    bool IsEnded() const { return m_bEnd; }
    bool IsAborted() const { return m_bAbort; }
    bool AtStop() const { return m_bEnd || m_bAbort; }

    // ---- parser frame ---------------------------------------------------------------------
    void Parse();
    bool DetectStrict();
    bool DetectLenient();
    bool Dispatch(BYTE first, BYTE second);
    std::int16_t ReadInt();
    std::int32_t ReadLong();
    bool ReadReal(double& value);
    // ReadReal straight from the buffer; false when the number needs the byte-by-byte path.
    bool ReadRealInBuffer(double& value, bool& found);
    int ReadParams(int n);
    void HandleEscape(BYTE c);
    void SkipQuotedText();
    void SkipMacroBlock();
    void SkipJobHeader();
    void SkipBlockHeader();
    void SkipFramingHeader();
    void InterpretRtl(bool cursorFromPen) { m_pfnRtlEntry(*this, cursorFromPen); }
    void SetRtlEntry(hpgl::RtlEntry entry);
    // Passes over one escape sequence from its introducer to the terminating upper-case letter.
    void SkipPclSequence();
    static const MnemonicTable& Mnemonics() { return s_mnemonics; }

    // ---- coordinate system ----------------------------------------------------------------
    // User units -> plotter units, truncated toward zero (and kept within +-2^30).
    void ToPlotter(double x, double y, int& px, int& py) const
    {
        if (m_bScaling) {
            x = m_dP1x + (x - m_dXmin) * m_dSx;
            y = m_dP1y + (y - m_dYmin) * m_dSy;
        }
        px = hpgl::TruncCoord(x);
        py = hpgl::TruncCoord(y);
    }
    POINT ToPlotter(double x, double y) const
    {
        POINT p;
        ToPlotter(x, y, p.x, p.y);
        return p;
    }
    void AdvancePage();

    // ---- pens -----------------------------------------------------------------------------
    void SelectPenNumber(int pen);
    // Tells the sink the pen in hand: colour, line type, width, then the pen number.
    void SendPen();
    void SetPenWidthCached(int width);
    void SetLineTypeCached(int type);

    // ---- drawing primitives ---------------------------------------------------------------
    void DrawTo(double x, double y);
    void MoveTo(double x, double y);
    void EmitLine(int x1, int y1, int x2, int y2);
    bool ClipSegment(int& x1, int& y1, int& x2, int& y2) const;
    void EmitPolyline(int n, const POINT* points);
    void DrawArc(double cx, double cy, double r, double a0, double sweep, bool connect);
    void ArcAroundCentre(double cx, double cy, double sweepDegrees);
    void ArcThroughPoint(double x1, double y1, double x2, double y2);
    // The symbol-mode character as a stick-font glyph with its origin at (x, y).
    void DrawSymbol(double x, double y);

    // ---- labels and the stick font --------------------------------------------------------
    void SetCharSize(double width, double height);
    void SetLabelDirection(double angle);
    // The pen width of text strokes; 0 keeps the pen's own width.
    int CharStrokeWidth() const;
    BYTE MapCharacter(BYTE b) const { return hpgl::MapCharacter(m_nCharSet, b); }
    hpgl::StickMetrics MeasureStickText(const BYTE* bytes, int n) const
    {
        return hpgl::MeasureStickText(bytes, n, m_nCharSet);
    }
    // Draws the glyphs with their base point at (bx, by); the pen ends on the last stroke.
    int DrawStickGlyphs(double bx, double by, const BYTE* bytes, int n);
    // One line of label text placed around (x, y) by the label origin; leaves the label point
    // behind its last character.
    void DrawLabelText(const BYTE* bytes, int n, double x, double y, int originH, int originV);
    hpgl::StickVector CharAdvanceVector() const { return hpgl::CharAdvanceVector(StickState()); }
    hpgl::StickVector LineAdvanceVector() const { return hpgl::LineAdvanceVector(StickState()); }

    // ---- polygons -------------------------------------------------------------------------
    void CloseSubpolygon();
    void OpenSubpolygon();
    bool ResizePolyBuffer(int capacity);
    void FillPolygonBuffer();
    void EdgePolygonBuffer();
    void EmitPolygon(int n, POINT* points);
    void EmitPolyPolygon(int k, const int* counts, const POINT* points);
    void ClipPolygonToWindow(int n, const POINT* points);
    void ClipPolyPolygonToWindow(int k, const int* counts, const POINT* points);

    // ---- encoded polylines ----------------------------------------------------------------
    void DecodePolyline();
    double DecodePECoordinate();
    bool DecodePEInteger(int& value);
    void AppendPolylinePoint(double x, double y);
    void FlushPolyline();

    // ---- loader options (the loader front sets them before the read) ---------------------
    void SetHonourInputWindow(bool on) { m_bInputWindowOption = on; }
    void SetFixedSpaceDefault(bool on) { m_bFixedSpaceDefault = on; }
    void SetPageSizeMm(double width, double height);
    void SetDefaultPenWidthMm(double width);

    // ---- state visible to the loader and to tests -----------------------------------------
    struct PenEntry {
        double width = 0;
        COLORREF color = 0;
    };
    struct PolyRecord {
        double x = 0;
        double y = 0;
        int subpolygon = 0;
        int penDown = 0;
    };

    double P[10] = {};
    int m_nRotation = 0;
    int m_nPSLength = 0;
    int m_nPSWidth = 0;
    bool m_bPlotSizeGiven = false;
    bool m_bPortrait = true;
    bool m_bAutoRotate = true;
    int m_nResolution = 300;
    int m_nCompressionMethod = 0;
    int m_nCursorX = 0;
    int m_nCursorY = 0;
    bool m_bPensDefinePalette = false;
    bool m_bSniffing = false;
    // State of the raster interpreter, which lives as long as the reader (resolution, palette,
    // cursor and soft fonts carry over from one raster section to the next).
    std::shared_ptr<void> m_pRtlState;
    bool m_bCDFraming = false;
    bool m_bB4Framing = false;

    double m_dPenX = 0, m_dPenY = 0;
    double m_dP1x = 0, m_dP1y = 0, m_dP2x = 10000, m_dP2y = 10000;
    double m_dDiagonal = 0;
    bool m_bP1P2Fixed = false;
    bool m_bScaling = false;
    double m_dXmin = 0, m_dXmax = 0, m_dYmin = 0, m_dYmax = 0, m_dSx = 0, m_dSy = 0;
    int m_nWinX1 = 0, m_nWinY1 = 0, m_nWinX2 = 0, m_nWinY2 = 0;
    bool m_bWindowActive = false;
    bool m_bInputWindowOption = true;
    int m_nFrameAdvance = 0;

    std::array<PenEntry, 256> m_pens{};
    int m_nCurrentPen = 0;
    // Set once SP or PE chose a pen; before that the sink's own starting pen is in use.
    bool m_bPenSelected = false;
    int m_nCRBlack[3] = {0, 0, 0};
    int m_nCRRange[3] = {255, 255, 255};
    int m_nNP = 256;
    int m_nLastWidthSent = -1;
    int m_nLastLineTypeSent = -1;
    int m_nLastPatternLengthSent = 0;
    bool m_bWhitePen = false;
    bool m_bTransparency = true;

    // label state that the coordinate handlers convert and reset
    double m_dCharWidth = 60, m_dCharHeight = 120;
    double m_dSlant = 0;
    double m_dLabelDirX = 1, m_dLabelDirY = 0;
    int m_nCharSet = 0, m_nAltCharSet = 0;
    BYTE m_cTerminator = 3;
    bool m_bTerminatorPrinted = false;
    bool m_bTransparentData = false;
    BYTE m_cSymbolMode = 0;
    int m_nLabelPath = 0;
    double m_dExtraSpace = 1, m_dExtraLine = 1;
    double m_dCRPointX = 0, m_dCRPointY = 0;
    double m_dLabelX = 0, m_dLabelY = 0;
    int m_nLabelOriginH = 0, m_nLabelOriginV = 0;
    int m_nLM = 0;
    struct FontDef {
        int charSet = 21, spacing = 1, pitch = 0, height = 0, posture = 0, weight = 1, typeface = 0;
    };
    FontDef m_stdFont, m_altFont;
    bool m_bStdFontInUse = true;
    bool m_bFontSelected = false;
    bool m_bFixedSpaceDefault = false;

    int m_nLineType = 9;
    int m_nPatternLength = 0;
    int m_nSavedLineType = 9;
    int m_nWidthUnit = 0;
    int m_nFillType = 1;
    int m_nShadingLevel = 100;
    int m_nLineCap = 1, m_nLineJoin = 1, m_nMiterLimit = 5;
    int m_nLastFillMode = 0;
    int m_nMergeControl = 0;
    bool m_bPenDown = false;
    bool m_bRelative = false;
    double m_dTickPos = 0.005, m_dTickNeg = 0.005;

    std::vector<PolyRecord> m_polyBuffer;
    std::vector<POINT> m_outPoints;
    int m_nPolyCapacity = 0;
    int m_nPolyCount = 0;
    int m_nSubpolygon = 0;
    bool m_bPolygonMode = false;
    bool m_bStartRecorded = false;
    double m_dPolyStartX = 0, m_dPolyStartY = 0;
    bool m_bSavedPenDown = false;

    struct PolylineAccumulator {
        double x[256];
        double y[256];
        int count = 0;
    } m_run;
    // The run in plotter units, kept here so that a flush (one per stick-font stroke) does not
    // clear a fresh array of points every time.
    POINT m_runPoints[256];

protected:
    // handlers reached through the mnemonic table
    void CmdDF();
    void CmdIN();
    void CmdIP();
    void CmdIR();
    void CmdIW();
    void CmdSC();
    void CmdRO();
    void CmdPS();
    void CmdPG();
    void CmdNR();
    void CmdAF();
    void CmdFR();
    void CmdBP();
    void CmdSP();
    void CmdPC();
    void CmdCR();
    void CmdNP();
    void CmdPA();
    void CmdPR();
    void CmdPD();
    void CmdPU();
    void CmdAA();
    void CmdAR();
    void CmdAT();
    void CmdRT();
    void CmdCI();
    void CmdBZ();
    void CmdBR();
    void CmdTL();
    void CmdXT();
    void CmdYT();
    void CmdPM();
    void CmdFP();
    void CmdEP();
    void CmdEA();
    void CmdER();
    void CmdRA();
    void CmdRR();
    void CmdEW();
    void CmdWG();
    void CmdFT();
    void CmdAC();
    void CmdRF();
    void CmdSV();
    void CmdTR();
    void CmdLT();
    void CmdUL();
    void CmdLA();
    void CmdPW();
    void CmdWU();
    void CmdMC();
    void CmdPP();
    void CmdPT();
    void CmdAccepted() {}
    void CmdReadIntAndDrop() { ReadInt(); }
    // labels and user-defined characters
    void CmdLB();
    void CmdDT();
    void CmdSI();
    void CmdSR();
    void CmdDI();
    void CmdDR();
    void CmdLO();
    void CmdSL();
    void CmdES();
    void CmdDV();
    void CmdCP();
    void CmdSD();
    void CmdAD();
    void CmdSS();
    void CmdSA();
    void CmdCS();
    void CmdTD();
    void CmdSM();
    void CmdLM();
    void CmdUC();

private:
    static const MnemonicTable s_mnemonics;
    static constexpr MnemonicTable BuildMnemonicTable();

    BYTE GetByteSlow(bool raw);
    bool NextRaw(BYTE& c);
    void FillBuffer();
    void CloseFile();
    void ResetCounters();
    BYTE ApplyB4Framing(BYTE c);
    void ReleaseBuffers();
    void ReadPjlLine(int retain, bool detecting, bool& pcl, bool& hpgl);
    bool TestJobHeader();
    void EnterRtlAtEscape();
    bool Detect(bool strict);
    bool StartsRtlJob();
    bool StartsRasterWithoutReset();
    void PlotPoints();
    void DrawBezier(bool relative);
    void DrawWedge(bool filled);
    void DrawTick(bool vertical);
    void ResetPolyBuffer();
    bool GrowPolyBuffer();
    void AppendPolyRecord(double x, double y, int penDown);
    void PaintFill(int runs, const int* counts, POINT* points);
    void ClipToWindow(int contours, const int* counts, const POINT* points);
    void ConvertPenToUser();
    void ConvertPenToPlotter();
    hpgl::StickLabelState StickState() const;
    template <class Draw> int WithTextPen(Draw&& draw);

    // stream
    int m_fd = -1;
    gzFile m_gz = nullptr;
    std::int64_t m_nFileSize = 0;
    UINT m_nBufPos = hpgl::kHistorySize;
    UINT m_nBufCount = hpgl::kHistorySize;
    UINT m_nBufLow = hpgl::kHistorySize;
    std::int64_t m_nProgressStep = 0;
    std::int64_t m_nSinceProgress = 0;
    int m_nProgressCount = 0;
    std::int64_t m_nConsumed = 0;
    std::int64_t m_nReadLimit = 0;
    std::int64_t m_nBytesRead = 0;
    std::int64_t m_nB4BlockStart = 0;
    bool m_bEndOfData = false;
    bool m_bEnd = false;
    bool m_bAbort = false;
    hpgl::RtlEntry m_pfnRtlEntry = nullptr;
    // Only the bytes from m_nBufLow to m_nBufCount are ever read, and each was written first: left
    // uninitialised, a reader touches only the pages its input fills (a small plot, one).
    std::array<BYTE, hpgl::kHistorySize + hpgl::kBufferSize> m_buf;

    // encoded polyline decoder
    double m_dPEFraction = 0.5;
    int m_nPEThreshold = 191;
    int m_nPEMask = 63;
    int m_nPEBits = 6;
    int m_nPEBase = 64;
    bool m_bPEEnd = false;
};
