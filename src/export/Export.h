// The output device every file writer derives from. A conversion creates one device, configures
// it, begins the output file, replays pages into its drawing operations, ends the file and
// destroys the device. Every drawing operation answers 0 and does nothing unless a writer
// overrides it, so a writer only implements what its format can express.
//
// Conventions of all operations: coordinates are doubles in the device's own units
// (GetUnitsPerInch per inch), x to the right, y upwards, origin at the lower-left corner of the
// page; angles are radians; colours arrive as red, green, blue bytes or as COLORREF values.
// Results are COM-style: 0 success, negative failure, a positive value a success with a remark.
#pragma once

#include "app/SettingsTypes.h"
#include "export/ExporterSettings.h"
#include "export/OutputFile.h"
#include "platform/Types.h"

#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qx {
class CDeviceContext;
}

// A point of every point list the output devices take.
struct DPOINT {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const DPOINT&, const DPOINT&) = default;
};
static_assert(sizeof(DPOINT) == 16);

// One user-defined dash pattern: elements alternate dash and gap, the first is a dash; their
// unit is that of the defining record, and the pattern length (output units) scales them.
struct USERLINETYPE {
    static constexpr int kMaxElements = 20;
    std::int32_t defined = 0;
    std::int32_t count = 0;
    std::int32_t elements[kMaxElements] = {};
    std::int32_t sum = 0;
    double length = 0.0;
};

// The devices' own dash patterns of line types 0-8: element lengths, dash first, and the period
// that a drawing's pattern length is spread over. Line type 1 puts one dot at the start of
// every pattern length.
struct LineTypeDash {
    int count;
    int elements[8];
    int period;
};
inline constexpr LineTypeDash kLineTypeDashes[9] = {
    {2, {1, 16}, 16},
    {2, {1, 8}, 8},
    {2, {8, 8}, 16},
    {2, {10, 6}, 16},
    {4, {10, 4, 1, 4}, 19},
    {4, {8, 4, 4, 4}, 20},
    {6, {6, 3, 3, 3, 3, 3}, 21},
    {6, {8, 3, 1, 3, 1, 3}, 19},
    {8, {6, 3, 1, 3, 3, 3, 1, 3}, 23},
};

// One entry of the 256-colour export palette.
struct EXPORTPALETTEENTRY {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE zero = 0;
};

class CExport {
public:
    static constexpr int kUserLineTypes = 9;
    static constexpr int kPens = 256;
    // Pen end caps and joins, with the bit values of the pen styles that the raster device and
    // the metafile writers hand on.
    static constexpr int kCapRound = 0x0000;
    static constexpr int kCapSquare = 0x0100;
    static constexpr int kCapFlat = 0x0200;
    static constexpr int kJoinRound = 0x0000;
    static constexpr int kJoinBevel = 0x1000;
    static constexpr int kJoinMiter = 0x2000;
    // All three permissions granted.
    static constexpr int kAllPermissions = 15;

    explicit CExport(const qx::exporter::ExporterSettings& settings = {});
    virtual ~CExport();
    CExport(const CExport&) = delete;
    CExport& operator=(const CExport&) = delete;

    // ---- the drawing operations, in slot order ----------------------------------------------
    // Creates the output file (privately beside the final name: the name only appears when End
    // succeeds) and stores path and page count; E_FAIL when it cannot be created.
    virtual HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount);
    // Closes the file and gives it its name; E_FAIL, and no file under the output name, when
    // anything written was lost.
    virtual HRESULT End();
    virtual HRESULT NewPage();
    virtual HRESULT SetPageExtent(double x0, double y0, double x1, double y1);
    virtual HRESULT SetColor(BYTE red, BYTE green, BYTE blue);
    virtual HRESULT SetLineWidth(double width);
    // Windows binary raster operation 1-16 (13 copy pen, 9 mask pen).
    virtual HRESULT SetRop2(int rop2);
    // 0-8 the fixed dash types, 9 solid.
    virtual HRESULT SetLineType(int lineType);
    virtual HRESULT SelectPen(int pen);
    virtual HRESULT SetLayer(int layer);
    // Stores the fill state; the bits stay the caller's and must outlive the fill.
    virtual HRESULT SetFill(int on, COLORREF background, COLORREF foreground, int patternWidth,
                            int patternHeight, const BYTE* patternBits);
    virtual HRESULT Line(double x1, double y1, double x2, double y2);
    virtual HRESULT Polyline(const DPOINT* points, int count);
    virtual HRESULT Polygon(const DPOINT* points, int count);
    // Chords through ApproximateArc: a polygon when filled, else a polyline.
    virtual HRESULT Circle(double cx, double cy, double radius, BYTE filled);
    virtual HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled);
    // Chords through ApproximateArc as a polyline.
    virtual HRESULT Arc(double cx, double cy, double radius, double start, double sweep);
    virtual HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount);
    virtual HRESULT PolyPolyline(const DPOINT* points, const int* counts, int polylineCount);
    // dib points to a packed DIB (40-byte header, colour table, rows) of dibSize bytes.
    virtual HRESULT Image(double x1, double y1, double x2, double y2, const BYTE* dib, std::size_t dibSize,
                          DWORD rop, int transparent);
    virtual HRESULT Text(double x, double y, double width, double height, double angle, const char* text,
                         int origin);
    // HP-GL/2 line-end and line-join kinds, mapped to pen caps and joins.
    virtual HRESULT SetLineAttributes(int lineEnd, int lineJoin, int miterLimit);
    // 1 alternate, 2 winding.
    virtual HRESULT SetFillMode(int mode);
    virtual HRESULT SetFont(const LOGFONTW* font);
    virtual HRESULT TextOut(double x, double y, const char* text);

    // ---- configuration, set before Begin ----------------------------------------------------
    HRESULT SetUsedPens(int count, const int* flags);
    HRESULT SetPermissions(int allowPrint, int allowCopy, int allowModify);
    HRESULT SetPassword(const char16_t* password);
    HRESULT SetTransparency(int flag);
    HRESULT SetBitmapCount(int count);
    HRESULT SetAdjustColors(int flag);
    HRESULT SetBackgroundColor(COLORREF color);
    HRESULT SetArcResolution(int segments);
    HRESULT SetUseWindowsLineStyles(int flag);
    HRESULT SetDeferredMonochrome();
    // Lends the thumbnail of the page just finished; valid until the next NewPage returns.
    void SetThumbnail(const BYTE* dib, std::size_t dibSize);
    // A remark for the conversion log on how this output is written; null when there is none.
    virtual const char* ConversionNote() const { return nullptr; }
    // True for a format that leaves raster pictures out: a page holding nothing else comes out
    // empty, and the replay says so.
    virtual bool DropsImages() const { return false; }

    int GetUnitsPerInch() const { return m_nUnitsPerInch; }
    // The least distance, in output units, that the output tells apart: one unit where the unit
    // is the output's resolution (a pixel, a point, a plotter step). Hatch lines are drawn no
    // closer, and a drawing without width or height gets a page this wide. A writer whose unit is
    // a length of its own (an inch, a large user unit) answers a finer step.
    virtual double GetFinestStep() const { return 1.0; }
    int IsMultiPage() const { return m_bMultiPage; }
    int IsRaster() const { return m_bRaster; }
    int GetTextMode() const { return m_bTextMode; }
    int WantsThumbnail() const { return m_bWantsThumbnail; }
    int IsMarkupExport() const { return m_bMarkupExport; }

    // ---- user line types ---------------------------------------------------------------------
    HRESULT ResetUserLineTypes();
    HRESULT SetUserLineTypeLength(int index, double length);
    // 1 (nothing changed) for a count of 0; E_INVALIDARG for an index or count the table cannot
    // hold.
    HRESULT DefineUserLineType(int index, int count, const int* elements);
    // The pattern of line type 0-8 stretched over the pattern length held for it, in device
    // units: elements of 1 stay single units (dots), the others are rounded and kept to at
    // least 1. Written to out (8 elements at most); the element count, 0 for any other type or
    // when no length is held.
    int StretchedDash(int lineType, int* out) const;
    // The user-defined pattern of line type 0-8, in device units: spread over the pattern length
    // held for it, or without one read as hundredths of 32 units; each element truncated and at
    // least 1. Written to out (USERLINETYPE::kMaxElements at most); the element count, 0 when
    // the type has no user pattern.
    int UserDash(int lineType, int* out) const;
    // The drawing's own pattern of line type 0-8: its user pattern, else the built-in one stretched
    // over its pattern length; 0 when it has neither.
    int DrawingDash(int lineType, int* out) const
    {
        const int n = UserDash(lineType, out);
        return n > 0 ? n : StretchedDash(lineType, out);
    }
    // Those elements as decimal text, separated by sep; empty for a count of 0 or below.
    static std::string DashText(const int* elements, int count, char sep);

    // ---- drawing helpers ---------------------------------------------------------------------
    // Parallel hatch lines cut by the outline, each piece a two-point Polyline of this device.
    // The outline must repeat its first point at the end. The first failed Polyline ends the
    // fill with its result.
    HRESULT HatchFillPolygon(const DPOINT* points, int count, double angle1, double spacing1, double angle2,
                             double spacing2);
    HRESULT HatchFillPolyPolygon(const DPOINT* points, const int* counts, int polygonCount, double angle1,
                                 double spacing1, double angle2, double spacing2);
    // Draws a packed DIB into the rectangle (device pixels, corners included) with white left
    // transparent; with a raster operation other than SRCCOPY it combines with what is there.
    HRESULT DrawTransparentDib(qx::CDeviceContext& dc, double x1, double y1, double x2, double y2,
                               const BYTE* dib, std::size_t dibSize, DWORD rop);

    // ---- the replay's verdict -----------------------------------------------------------------
    // The first failed result of a drawing call: the page is incomplete, so the output must not
    // take its name. End then fails and leaves no file; later calls do not replace the cause.
    void FailOutput(HRESULT cause);
    // The kept cause, or S_OK.
    HRESULT OutputFailure() const { return m_hrOutputFailure; }
    // The block of the next Image call belongs to the drawing being replayed and stays as it is
    // until EndImageLoans: a device may keep it rather than a copy of it.
    void SetImageLent(bool lent) { m_bImageLent = lent; }
    // The replay that lent pictures ends: a device still keeping one takes its own copy now.
    virtual void EndImageLoans() {}

    // ---- state the callers and the writers read ----------------------------------------------
    const QString& GetOutputPath() const { return m_strOutputPath; }
    int GetPageCount() const { return m_nPageCount; }
    int GetArcResolution() const { return m_nArcResolution; }
    int GetPermissions() const { return m_nPermissions; }
    const QString& GetPassword() const { return m_strPassword; }
    int GetTransparency() const { return m_bTransparency; }
    int GetBitmapCount() const { return m_nBitmapCount; }
    int GetAdjustColors() const { return m_bAdjustColors; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    int GetUseWindowsLineStyles() const { return m_bWindowsLineStyles; }
    int GetDeferredMonochrome() const { return m_bDeferredMonochrome; }
    int GetUsedPenCount() const { return m_nUsedPens; }
    int IsPenUsed(int pen) const;
    const USERLINETYPE& GetUserLineType(int index) const { return m_UserLineTypes.at(index); }
    int GetLineCap() const { return m_nLineCap; }
    int GetLineJoin() const { return m_nLineJoin; }
    int GetMiterLimit() const { return m_nMiterLimit; }
    int GetFillOn() const { return m_bFill; }
    const BYTE* GetThumbnail() const { return m_pThumbnail; }
    std::size_t GetThumbnailSize() const { return m_nThumbnailSize; }

protected:
    // The user's switches this device was made with.
    const qx::exporter::ExporterSettings& ExportSettings() const { return m_ExportSettings; }
    // The open output stream of the base Begin, or null.
    std::FILE* OutputStream() const { return m_Output.Stream(); }
    // Writes to the base Begin's output; a failure is remembered and fails End.
    void WriteOutput(std::string_view bytes) { m_Output.Write(bytes.data(), bytes.size()); }
    COutputFile& Output() { return m_Output; }
    // Stores path and page count as the base Begin does, for writers with their own Begin.
    void SetOutput(const QString& path, int pageCount);

    std::array<USERLINETYPE, kUserLineTypes> m_UserLineTypes{};
    std::array<int, kPens> m_UsedPens{};
    int m_nUsedPens = 0;
    int m_nUnitsPerInch = 0;
    int m_bAdjustColors = 0;
    int m_nPageCount = 0;
    int m_bMultiPage = 0;
    int m_nArcResolution = 90;
    // Linux pens always honour caps and joins, as the NT platform's geometric pens do.
    int m_bGeometricPens = 1;
    int m_bTextMode = 0;
    int m_bFill = 0;
    int m_nPatternWidth = 0;
    int m_nPatternHeight = 0;
    COLORREF m_crFillForeground = 0;
    COLORREF m_crFillBackground = 0xFFFFFF;
    const BYTE* m_pPatternBits = nullptr;
    int m_bMarkupExport = 0;
    int m_bTransparency = 0;
    int m_bWindowsLineStyles = 0;
    QString m_strPassword;
    int m_nPermissions = kAllPermissions;
    int m_bRaster = 0;
    int m_bWantsThumbnail = 0;
    const BYTE* m_pThumbnail = nullptr;
    std::size_t m_nThumbnailSize = 0;
    int m_bDeferredMonochrome = 0;
    int m_nLineCap = 0;
    int m_nLineJoin = 0;
    int m_nMiterLimit = 1;
    COLORREF m_crBackground = 0xFFFFFF;
    int m_nBitmapCount = 0;
    QString m_strOutputPath;
    bool m_bImageLent = false;

private:
    HRESULT HatchDirections(const DPOINT* points, const int* counts, int polygonCount, double angle1,
                            double spacing1, double angle2, double spacing2);

    COutputFile m_Output;
    HRESULT m_hrOutputFailure = S_OK;
    qx::exporter::ExporterSettings m_ExportSettings;
};

namespace qx::exporter {

// The AutoCAD Color Index colours: the colour table of 8-bit page rasters (the first 16 that of
// 4-bit ones) and the table the DXF and CGM writers pick pen colours from.
extern const std::array<EXPORTPALETTEENTRY, 256> ExportPalette;

// The first index of the smallest |dr| + |dg| + |db| distance.
int NearestPaletteIndex(int red, int green, int blue);

// Chords of an arc sent to the device's Polygon (closed) or Polyline: one chord per
// 360 / resolution degrees of sweep, at least one; the last point lies exactly at start + sweep.
HRESULT ApproximateArc(CExport& device, double cx, double cy, double radius, double start, double sweep,
                       int resolution, bool closed);

// 1 when (x, y) lies inside the polygon by the even-odd rule: a crossing count of the edges from
// each vertex's predecessor (the last vertex for the first) to it.
int IsInsidePolygon(int count, const DPOINT* points, double x, double y);

// Whether any corner of the ring lies inside the outline (even-odd): how the writers without
// holes of their own tell a polygon's holes from its further parts.
bool HasCornerInside(int outlineCount, const DPOINT* outline, int ringCount, const DPOINT* ring);

} // namespace qx::exporter
