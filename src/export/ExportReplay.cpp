#include "export/ExportReplay.h"

#include "export/Export.h"
#include "model/ConversionLog.h"
#include "model/DibTransform.h"
#include "model/DrawingWork.h"
#include "model/Hatch.h"
#include "model/PageMarkup.h"
#include "model/RenderPage.h"
#include "model/RenderPen.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "util/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qx::model;

constexpr int kPatternSlots = 64;
constexpr int kDxfFileType = 15;

// Pen-table line styles 0-4 as line types; other values pass unchanged.
int LineTypeOfPenStyle(int style)
{
    static constexpr int kMap[5] = {9, 2, 1, 4, 7};
    return (style >= 0 && style < 5) ? kMap[style] : style;
}

BYTE Red(COLORREF c)
{
    return BYTE(c & 0xFF);
}
BYTE Green(COLORREF c)
{
    return BYTE((c >> 8) & 0xFF);
}
BYTE Blue(COLORREF c)
{
    return BYTE((c >> 16) & 0xFF);
}

struct Pattern {
    const std::int32_t* record = nullptr;
};

class Replay {
public:
    Replay(CZuvezed& model, CExport& device, const EXPORTOPTIONS& o)
        : m(model), dev(device), opt(o), userScale(o.scale)
    {
    }

    int Run();

private:
    // --- placement ---
    void PageMetrics(int page);
    void FitPage(int page);
    void PlaceOnPaper(int page);
    void SendPageExtent();
    DPOINT Transform(double x, double y) const
    {
        const double xm = (opt.mirrorLeftRight ? wm - x : x) - hw;
        const double ym = (opt.mirrorTopBottom ? hm - y : y) - hh;
        return {opt.offsetX + (cx + xm * cosT - ym * sinT) * s,
                opt.offsetY + (cy + xm * sinT + ym * cosT) * s};
    }

    // --- records ---
    void Attributes(const std::int32_t* rec);
    // Every device call goes through here: the first failed result ends the walk after the
    // current record and fails the device's output, so that End leaves no file.
    void Keep(HRESULT hr)
    {
        if (FAILED(hr) && !Failed()) {
            lastResult = hr;
            dev.FailOutput(hr);
        }
    }
    bool Failed() const { return lastResult < 0; }
    // Counts steps of writing against the document's work: past them the walk ends as a failed
    // device call would, and the output is not written.
    void Spend(std::int64_t steps)
    {
        if (work.Charge(steps) || Failed())
            return;
        Keep(E_FAIL);
        ReportOutputWorkLimit(m);
    }
    // What a stroke sets on a raster page, beyond its points.
    std::int64_t RasterStrokeSteps(const DPOINT* points, int n) const
    {
        if (!raster)
            return 0;
        const PageSides& sides = Sides();
        return StrokeSteps(points, n, curWidth, sides.side, sides.side, sides.diagonal);
    }
    // What filling an area sets on a raster page, beyond its points: every edge crosses each
    // row it spans.
    std::int64_t RasterFillSteps(const DPOINT* points, int n) const
    {
        return raster ? FillSteps(points, n, Sides().side) : 0;
    }
    // The side of the square a turned page fits in, in device pixels, and its diagonal: a plot
    // charges a million strokes to one page, so they are worked out once per page size.
    struct PageSides {
        double wm = -1, hm = -1, s = -1;
        double side = 0, diagonal = 0;
    };
    const PageSides& Sides() const
    {
        if (m_sides.wm != wm || m_sides.hm != hm || m_sides.s != s) {
            const double side = std::hypot(wm, hm) * s;
            m_sides = {wm, hm, s, side, std::hypot(side, side)};
        }
        return m_sides;
    }
    mutable PageSides m_sides;
    // A solid fill of the area, paid for before it is drawn.
    void SolidArea(const DPOINT* points, int n, const std::function<HRESULT()>& draw)
    {
        Spend(RasterFillSteps(points, n));
        if (!Failed())
            Keep(draw());
    }
    bool Points(const std::int32_t* pairs, int n, std::vector<DPOINT>& out);
    void Rectangle(const std::int32_t* rec, bool filled);
    void PolygonRecord(const std::int32_t* rec, int op);
    void PolyPolygonRecord(const std::int32_t* rec, int size);
    // Solid line type and zero width around an area fill, the shading colour during it.
    template <class Fill> void SolidFill(const Fill& fill);
    void Bitmap(const std::int32_t* rec, bool compressed);
    void TextBegin(const std::int32_t* rec, int size);
    // Writes the waiting text if the pen now selected is shown, and stops it waiting.
    void SendPendingText();
    void FillPattern(const std::int32_t* rec, int size);
    // Returns true when the walk goes on with the next page.
    bool PageEnd();

    // --- fills ---
    void ShadingColor();
    void RestoreShading();
    void Hatch(const DPOINT* points, int n, const int* counts, int k);
    // Draws a stroke; one whose dash pattern would cut it into more pieces than any page can
    // show goes solid.
    template <class Draw> void Dashed(const DPOINT* points, int n, const Draw& draw);
    // One "Note=" line in the conversion log per kind of simplification.
    void Note(bool& told, const char* text);
    // A page whose only content is pictures, on a device that leaves pictures out, comes out
    // empty: never without a word on stderr and in the log.
    void WarnDroppedPage();
    const Pattern* CurrentPattern() const;
    void PatternFill(const DPOINT* points, int n);

    void Markups(int page);
    void NextPageOut(int finishedPage);
    void LogSection(int number, double w, double h);
    void Progress();

    CZuvezed& m;
    CExport& dev;
    const EXPORTOPTIONS& opt;
    // The user scale of the page being replayed: the options' own, or the page's fit.
    double userScale = 1.0;

    // placement
    double theta = 0, sinT = 0, cosT = 1;
    double w = 0, h = 0, wm = 0, hm = 0, hw = 0, hh = 0, cx = 0, cy = 0, s = 1;
    // The page's least size in drawing units: the device's finest step across (see PageMetrics).
    double leastW = 0, leastH = 0;

    // replay state
    int page = 0;
    bool allPages = false;
    int curPen = -1;
    int penVisible = 1;
    int ltOverride = -1;
    std::int64_t colorOverride = -1;
    double widthOverride = 0;
    std::int64_t lastColor = -1;
    COLORREF sentColor = 0;
    int lastLineType = -1;
    std::int64_t lastWidth = -1;
    double curWidth = 0;
    int fillType = 1;
    int hatchSpacing = 0, hatchAngle = 0;
    int shading = 100;
    int patternIndex = 0;
    Pattern patterns[kPatternSlots];
    COLORREF fillColor = 0;
    bool inText = false;
    // A text the device writes as text, waiting for the pen of its first stroke: whether it is
    // shown is the pen's, not that of the record before it.
    struct PendingText {
        double x = 0, y = 0, width = 0, height = 0, angle = 0;
        std::string text;
        int origin = 0;
    };
    std::optional<PendingText> pendingText;
    bool shadingSent = false;
    bool hatchNoted = false;
    // Pattern lengths of line types 0-8 in device units; 0 for the device's own default.
    double dashLength[9] = {};
    bool dashNoted = false;
    bool deviceNoted = false;
    // What the page being walked sent: pictures, and everything else that draws.
    int picturesOnPage = 0;
    int strokesOnPage = 0;

    HRESULT lastResult = S_OK;
    // The steps of the page being written, and the pixels its pictures covered.
    CWorkLimit work;
    double imagePixels = 0;
    // The last picture made for the device (see Bitmap), lent to it.
    qx::PackedDib madePicture;
    // The device was lent a picture of the model itself since the page began.
    bool modelPictureLent = false;
    bool stop = false;
    int result = 1;
    int blocksWalked = 0;

    int textMode = 0;
    int raster = 0;
    int units = 0;
    CConversionLog ownLog{opt.logInches != 0};
    // The log being written: the replay's own, named when the replay ends, or the caller's.
    CConversionLog& log = opt.heldLog ? *opt.heldLog : ownLog;
};

int Replay::Run()
{
    units = dev.GetUnitsPerInch();
    textMode = dev.GetTextMode();
    raster = dev.IsRaster();
    allPages = opt.page == -1;
    page = allPages ? 0 : opt.page;

    theta = opt.rotation * std::numbers::pi / 180.0;
    sinT = std::sin(theta);
    cosT = std::cos(theta);
    PageMetrics(page);

    if (m.GetMergeMode())
        Keep(dev.SetRop2(R2_MASKPEN));

    const bool place = opt.scalingType == 0 && !opt.keepPageExtent;
    if (place) {
        PlaceOnPaper(page);
        SendPageExtent();
    }
    if (opt.monochrome)
        Keep(dev.SetColor(0, 0, 0));

    if (opt.conversionLog && !opt.sharedLog && log.Open(dev.GetOutputPath())) {
        log.WriteCommon(m.GetPagesBuilt(), m);
        LogSection(1, wm, hm);
    }
    if (const char* note = dev.ConversionNote())
        Note(deviceNoted, note);

    m.ResetUserLineTypes();

    // However large the output, writing a page takes no more steps than a render of it may.
    work.Begin(WorkAllowed(m));
    RecordWalker walker = m.WalkPage(page);
    bool firstRecord = true;
    while (!stop && !Failed()) {
        if (!walker.Next()) {
            // A page without its end record (one that could not be loaded) still ends as a page.
            if (!PageEnd())
                break;
            Progress();
            walker = m.WalkPage(page);
            firstRecord = true;
            continue;
        }
        if (walker.EnteredBlock() && !firstRecord)
            Progress();
        firstRecord = false;
        const std::int32_t* rec = walker.Record();
        const int op = walker.Opcode();
        Spend(1);
        if (Failed())
            break;
        if (op == REC_BITMAP || op == REC_COMPRESSEDBITMAP)
            ++picturesOnPage;
        else if ((op >= REC_LINE && op <= REC_ARC) || op == REC_POLYPOLYGON || op == REC_TEXTBEGIN)
            ++strokesOnPage;
        if (op >= REC_LINE && op <= REC_ARC) {
            Attributes(rec);
            if (Failed())
                break;
            if (inText)
                SendPendingText();
            if (!penVisible)
                continue;
        }
        switch (op) {
        case REC_LINE: {
            // A text the device writes as text leaves out every stroke of its glyphs, straight
            // single strokes as well as polylines.
            if (inText && textMode)
                break;
            const DPOINT ends[2] = {Transform(rec[2], rec[3]), Transform(rec[4], rec[5])};
            Spend(RasterStrokeSteps(ends, 2));
            if (Failed())
                break;
            Dashed(ends, 2, [&] { Keep(dev.Line(ends[0].x, ends[0].y, ends[1].x, ends[1].y)); });
            break;
        }
        case REC_RECTANGLE:
            Rectangle(rec, false);
            break;
        case REC_FILLEDRECTANGLE:
            Rectangle(rec, true);
            break;
        case REC_CIRCLE: {
            const DPOINT c = Transform(rec[2], rec[3]);
            Keep(dev.Circle(c.x, c.y, rec[4] * s, 0));
            break;
        }
        case REC_POLYLINE:
        case REC_POLYGON:
            if (inText && textMode)
                break;
            PolygonRecord(rec, op);
            break;
        case REC_POLYPOLYGON:
            PolyPolygonRecord(rec, walker.Size());
            break;
        case REC_ARC: {
            const DPOINT c = Transform(rec[2], rec[3]);
            Keep(dev.Arc(c.x, c.y, rec[4] * s, ReadRecordDouble(rec + 5) + theta, ReadRecordDouble(rec + 7)));
            break;
        }
        case REC_BITMAP:
            Bitmap(rec, false);
            break;
        case REC_COMPRESSEDBITMAP:
            Bitmap(rec, true);
            break;
        case REC_PAGEEND:
            if (PageEnd()) {
                Progress();
                walker = m.WalkPage(page);
                firstRecord = true;
            }
            break;
        case REC_FILLTYPE:
            fillType = rec[1];
            shading = 100;
            if (fillType == 3 || fillType == 4) {
                hatchSpacing = rec[2];
                hatchAngle = rec[3];
            } else if (fillType == 10) {
                shading = rec[2];
            } else if (fillType == 11) {
                patternIndex = rec[2];
            }
            break;
        case REC_ROP2:
            if (!m.GetMergeMode())
                Keep(dev.SetRop2(rec[1]));
            break;
        case REC_TEXTBEGIN:
            TextBegin(rec, walker.Size());
            break;
        case REC_TEXTEND:
            // A text without strokes (blanks only) is shown as the pen in use is.
            SendPendingText();
            inText = false;
            break;
        case REC_FILLPATTERN:
            FillPattern(rec, walker.Size());
            break;
        case REC_LINEATTRIBUTES:
            if (opt.lineAttributes)
                Keep(dev.SetLineAttributes(rec[1], rec[2], rec[3]));
            break;
        case REC_USERLINETYPESRESET:
            if (opt.userLineTypes) {
                Keep(dev.ResetUserLineTypes());
                lastLineType = -1;
            }
            break;
        case REC_USERLINETYPE:
            if (opt.userLineTypes) {
                lastLineType = -1;
                const int count = std::clamp(rec[2], 0, walker.Size() - 3);
                // A definition the device's table has no room for changes nothing there.
                if (rec[1] >= 0 && rec[1] < CExport::kUserLineTypes && count <= USERLINETYPE::kMaxElements)
                    Keep(dev.DefineUserLineType(rec[1], count, rec + 3));
            }
            break;
        case REC_LINETYPE:
            if (rec[1] >= 0 && rec[1] < 9)
                dashLength[rec[1]] = rec[2] * s;
            Keep(dev.SetUserLineTypeLength(rec[1], rec[2] * s));
            lastLineType = -1;
            break;
        case REC_FILLMODE:
            Keep(dev.SetFillMode(rec[1]));
            break;
        default:
            break;
        }
        if (result != 1 || Failed())
            break;
    }
    Progress();
    dev.EndImageLoans();
    ownLog.Close();
    return result;
}

void Replay::PageMetrics(int p)
{
    const PAGEINFO& info = m.GetPage(p);
    w = info.maxX;
    h = info.maxY;
    const int modelUnits = m.GetUnitsPerInch() > 0 ? m.GetUnitsPerInch() : 1016;
    s = double(units) / double(modelUnits) * userScale;
    // A drawing with no height or no width (one straight hairline) still gets a page the device's
    // finest step across there (a pixel, a point), with the drawing along its middle: a page of
    // no pixels cannot be made.
    leastW = w;
    leastH = h;
    if ((w > 0 || h > 0) && s > 0) {
        const double least = dev.GetFinestStep() / s;
        leastW = std::max(w, least);
        leastH = std::max(h, least);
    }
    double wr = leastW, hr = leastH;
    qx::util::GetRotatedExtent(opt.rotation, wr, hr);
    cx = wr / 2.0;
    cy = hr / 2.0;
    hw = w / 2.0;
    hh = h / 2.0;
    wm = w;
    hm = h;
}

// A page after the first of a multi-page file fitted to a paper or a size: fitted on its own, with
// its own extent, as the first was by the caller.
void Replay::FitPage(int p)
{
    PageMetrics(p);
    const double modelUnits = m.GetUnitsPerInch() > 0 ? m.GetUnitsPerInch() : 1016.0;
    double wi = (w + 1.0) / modelUnits, hi = (h + 1.0) / modelUnits;
    if (opt.rotation != 0.0)
        qx::util::GetRotatedExtent(opt.rotation, wi, hi);
    const double fitted = opt.fitScale(opt.fitContext, wi, hi);
    if (!(fitted > 0.0) || !std::isfinite(fitted))
        return;
    userScale = fitted;
    PageMetrics(p);
    // The extent as the caller gave the first page: the drawing's size in units, counted inclusive.
    double ew = (w + 1.0) * s, eh = (h + 1.0) * s;
    if (opt.rotation != 0.0)
        qx::util::GetRotatedExtent(opt.rotation, ew, eh);
    Keep(dev.SetPageExtent(0.0, 0.0, ew, eh));
}

void Replay::PlaceOnPaper(int p)
{
    int pw = 0, ph = 0;
    if (!CExportReplay::FilePaper(m, p, opt, w, h, pw, ph))
        return;
    int ox = 0, oy = 0;
    m.GetPageOrigin(p, ox, oy);
    ox = std::max(ox, 0);
    oy = std::max(oy, 0);
    const int tw = ClampToInt(std::trunc(w));
    const int th = ClampToInt(std::trunc(h));
    wm = std::max(tw, pw);
    hm = std::max(th, ph);
    if (w + ox > pw)
        ox = 0;
    if (h + oy > ph)
        oy = 0;
    if (ox == 0 && tw < pw)
        ox = int((std::int64_t(pw) - tw) / 2);
    if (oy == 0 && th < ph)
        oy = int((std::int64_t(ph) - th) / 2);
    cx += ox;
    cy += oy;
}

void Replay::SendPageExtent()
{
    double ew = std::max(wm, leastW) * s, eh = std::max(hm, leastH) * s;
    if (opt.rotation != 0.0)
        qx::util::GetRotatedExtent(opt.rotation, ew, eh);
    Keep(dev.SetPageExtent(0.0, 0.0, ew, eh));
}

void Replay::LogSection(int number, double width, double height)
{
    if (!log.IsOpen())
        return;
    if (number > 1)
        log.WriteSeparator();
    const double modelUnits = m.GetUnitsPerInch() > 0 ? m.GetUnitsPerInch() : 1016.0;
    const double deviceUnits = units > 0 ? units : 1.0;
    log.WritePage(number, dev.GetOutputPath(), m, width / modelUnits, height / modelUnits,
                  width * s / deviceUnits, height * s / deviceUnits, false);
}

void Replay::Progress()
{
    ++blocksWalked;
    const int n = m.GetBlockCount();
    if (m.IsProgressEnabled() && n > 0)
        qx::Progress().SetProgress(int(std::int64_t(blocksWalked) * 100 / n));
}

void Replay::Attributes(const std::int32_t* rec)
{
    const COLORREF c = RecordColor(rec[0]);
    const int p = AttrPen(rec[1]);
    const int t = AttrLineType(rec[1]);
    const int wRec = AttrWidth(rec[1]);

    if (p != curPen) {
        curPen = p;
        Keep(dev.SelectPen(p));
        penVisible = opt.penVisible ? opt.penVisible[p] : 1;
        if (opt.penTable) {
            const PENTABLEENTRY& e = opt.penTable[p];
            ltOverride = e.style;
            if (ltOverride >= 0) {
                lastLineType = LineTypeOfPenStyle(ltOverride);
                Keep(dev.SetLineType(lastLineType));
            }
            colorOverride = e.color == 0xFFFFFFFFu ? -1 : std::int64_t(e.color & 0xFFFFFF);
            if (colorOverride != -1) {
                sentColor = COLORREF(colorOverride);
                Keep(dev.SetColor(Red(sentColor), Green(sentColor), Blue(sentColor)));
                lastColor = colorOverride;
            }
            widthOverride = e.width;
            if (widthOverride >= 0) {
                double dw = widthOverride * units;
                if (opt.scalePenTable)
                    dw *= userScale;
                Keep(dev.SetLineWidth(dw));
                curWidth = dw;
                lastWidth = std::int64_t(dw);
            }
        }
    }
    if (inText && !opt.textPenTable) {
        // Text strokes keep their own attributes: every stroke selects its pen again.
        ltOverride = -1;
        colorOverride = -1;
        widthOverride = 0;
        curPen = -1;
    }

    COLORREF converted = c;
    if (opt.grayscale) {
        const int y = int(0.299 * Red(c) + 0.587 * Green(c) + 0.114 * Blue(c));
        converted = COLORREF(y) * 0x010101u;
    }
    if (converted == 0xFFFFFF && m.GetFileType() == kDxfFileType)
        converted = 0;
    fillColor = converted;
    if (!opt.monochrome && std::int64_t(c) != lastColor && colorOverride == -1) {
        lastColor = c;
        sentColor = converted;
        Keep(dev.SetColor(Red(converted), Green(converted), Blue(converted)));
        if (Failed())
            return;
    }
    if (t != lastLineType && ltOverride < 0) {
        lastLineType = t;
        Keep(dev.SetLineType(t));
        if (Failed())
            return;
    }
    if (wRec != lastWidth && widthOverride <= 0) {
        lastWidth = wRec;
        double dw = wRec * s;
        const int rt = opt.lineWidthIncrease;
        if (raster && rt != 0) {
            if (dw == 0.0)
                dw = 1.0;
            dw += dw * rt / 100.0;
        }
        curWidth = dw;
        Keep(dev.SetLineWidth(dw));
    }
}

bool Replay::Points(const std::int32_t* pairs, int n, std::vector<DPOINT>& out)
{
    try {
        out.resize(std::size_t(n));
    } catch (const std::bad_alloc&) {
        result = 0;
        return false;
    }
    for (int i = 0; i < n; ++i)
        out[std::size_t(i)] = Transform(pairs[2 * i], pairs[2 * i + 1]);
    return true;
}

void Replay::ShadingColor()
{
    shadingSent = false;
    if (shading < 100 && !opt.monochrome) {
        COLORREF light = fillColor;
        LightenColor(shading, fillColor, light);
        Keep(dev.SetColor(Red(light), Green(light), Blue(light)));
        shadingSent = true;
    }
}

// Hatch lines of a record at most (both directions together): more than a large plot at a high
// resolution can show side by side.
constexpr double kMaxHatchLines = 65536.0;

// An upper bound of the hatch lines over the outlines' box: its diagonal over the spacing, per
// direction (the lines run past the box by a spacing on each side).
double HatchLineEstimate(const DPOINT* points, int n, int polygons, const int* counts, double spacing,
                         int directions, double finest)
{
    std::int64_t total = n;
    if (counts) {
        total = 0;
        for (int i = 0; i < polygons; ++i)
            total += std::max(counts[i], 0);
    }
    if (total <= 0)
        return 0.0;
    double minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (std::int64_t i = 1; i < total; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Lines closer than the device's finest step are drawn that far apart.
    const double step = std::max(spacing, finest);
    return directions * (std::hypot(maxX - minX, maxY - minY) / step + 3.0);
}

// Dash pieces of one stroke at most, like the hatch lines of one area.
constexpr double kMaxDashPieces = 65536.0;
// The shortest pattern a device draws for a line type without a length of its own (dots one
// unit long, four apart).
constexpr double kShortestDefaultPattern = 5.0;

template <class Draw> void Replay::Dashed(const DPOINT* points, int n, const Draw& draw)
{
    const int t = lastLineType;
    double pieces = 0.0;
    if (t >= 0 && t < 9) {
        double length = 0.0;
        for (int i = 1; i < n; ++i)
            length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        const double pattern = dashLength[t] > 0.0 ? dashLength[t] : kShortestDefaultPattern;
        pieces = length / std::max(pattern, 1.0);
    }
    if (!(pieces > kMaxDashPieces)) {
        draw();
        return;
    }
    Note(dashNoted, "dash pattern too fine for the length of a line, written as a solid line");
    Keep(dev.SetLineType(9));
    draw();
    Keep(dev.SetLineType(t));
}

void Replay::RestoreShading()
{
    if (shadingSent && !Failed())
        Keep(dev.SetColor(Red(sentColor), Green(sentColor), Blue(sentColor)));
    shadingSent = false;
}

void Replay::Note(bool& told, const char* text)
{
    if (told)
        return;
    told = true;
    if (log.IsOpen()) {
        log.WriteNote(text);
    } else if (opt.sharedLog) {
        CConversionLog borrowed(opt.sharedLog, opt.logInches != 0);
        borrowed.WriteNote(text);
    }
}

void Replay::Hatch(const DPOINT* points, int n, const int* counts, int k)
{
    if (Failed() || n <= 0)
        return;
    const double a = hatchAngle * std::numbers::pi / 180.0;
    const double d = hatchSpacing * s;
    double a1 = a, s1 = d, a2 = 0.0, s2 = 0.0;
    if (fillType == 4) {
        // The second family crosses the first at right angles.
        a2 = qx::model::CrossingHatchAngle(a);
        s2 = d;
    }
    // A hatch denser than any page can show (a tiny spacing over a huge area) would write
    // millions of lines; past the cap the area is filled solid in the hatch colour instead.
    // (Without a spacing no line is drawn at all.)
    const double lines = d != 0.0 ? HatchLineEstimate(points, n, counts ? k : 1, counts, std::fabs(d),
                                                      fillType == 4 ? 2 : 1, dev.GetFinestStep())
                                  : 0.0;
    if (lines > kMaxHatchLines) {
        Note(hatchNoted, "hatch too dense for the page, written as a solid fill");
        if (counts)
            Keep(dev.PolyPolygon(points, counts, k));
        else
            Keep(dev.Polygon(points, n));
        return;
    }
    // Every line is cut by every edge.
    Spend(HatchSteps(lines, n));
    if (Failed())
        return;
    if (counts)
        Keep(dev.HatchFillPolyPolygon(points, counts, k, a1, s1, a2, s2));
    else
        Keep(dev.HatchFillPolygon(points, n, a1, s1, a2, s2));
}

const Pattern* Replay::CurrentPattern() const
{
    if (patternIndex < 0 || patternIndex >= kPatternSlots || !patterns[patternIndex].record)
        return nullptr;
    return &patterns[patternIndex];
}

void Replay::PatternFill(const DPOINT* points, int n)
{
    const Pattern* pat = CurrentPattern();
    if (!pat || Failed())
        return;
    const std::int32_t* r = pat->record;
    Keep(dev.SetFill(1, 0xFFFFFF, fillColor, r[4], r[5], reinterpret_cast<const BYTE*>(r + 6)));
    if (!Failed())
        Keep(dev.Polygon(points, n));
    // The fill is switched off even after a failure: the bits are the display list's.
    Keep(dev.SetFill(0, 0, 0, 0, 0, nullptr));
}

void Replay::Rectangle(const std::int32_t* rec, bool filled)
{
    const bool plain = opt.rotation == 0.0 && !opt.mirrorLeftRight && !opt.mirrorTopBottom;
    if (plain) {
        const DPOINT a = Transform(rec[2], rec[3]);
        const DPOINT b = Transform(rec[4], rec[5]);
        if (!filled) {
            Keep(dev.Rectangle(a.x, a.y, b.x, b.y, 0));
            return;
        }
        Keep(dev.SetLineWidth(0));
        if (Failed())
            return;
        ShadingColor();
        const DPOINT ring[5] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}, {a.x, a.y}};
        if (fillType == 3 || fillType == 4)
            Hatch(ring, 5, nullptr, 0);
        else if (fillType == 11)
            PatternFill(ring, 5);
        else if (shading > 0 && !Failed())
            Keep(dev.Rectangle(a.x, a.y, b.x, b.y, 1));
        if (!Failed())
            Keep(dev.SetLineWidth(curWidth));
        RestoreShading();
        return;
    }
    const DPOINT ring[5] = {Transform(rec[2], rec[3]), Transform(rec[4], rec[3]), Transform(rec[4], rec[5]),
                            Transform(rec[2], rec[5]), Transform(rec[2], rec[3])};
    if (!filled) {
        Keep(dev.Polyline(ring, 5));
        return;
    }
    Keep(dev.SetLineWidth(0));
    if (Failed())
        return;
    if (fillType == 3 || fillType == 4)
        Hatch(ring, 5, nullptr, 0);
    else if (fillType != 11)
        Keep(dev.Polygon(ring, 5));
    if (!Failed())
        Keep(dev.SetLineWidth(curWidth));
}

void Replay::PolygonRecord(const std::int32_t* rec, int op)
{
    const int n = rec[2];
    if (n < 0)
        return;
    std::vector<DPOINT> pts;
    if (!Points(rec + 7, n, pts))
        return;
    Spend(n / 8 + (op == REC_POLYLINE ? RasterStrokeSteps(pts.data(), n) : 0));
    if (Failed())
        return;
    if (op == REC_POLYLINE) {
        Dashed(pts.data(), n, [&] { Keep(dev.Polyline(pts.data(), n)); });
        return;
    }
    SolidFill([&] {
        if (fillType == 3 || fillType == 4)
            Hatch(pts.data(), n, nullptr, 0);
        else if (fillType == 11)
            PatternFill(pts.data(), n);
        else if (shading > 0)
            SolidArea(pts.data(), n, [&] { return dev.Polygon(pts.data(), n); });
    });
}

template <class Fill> void Replay::SolidFill(const Fill& fill)
{
    // Areas are filled solid and without an outline width; the line attributes of the strokes
    // around them come back afterwards.
    bool solidSet = false;
    if (lastLineType != 9) {
        Keep(dev.SetLineType(9));
        solidSet = true;
        if (Failed())
            return;
    }
    Keep(dev.SetLineWidth(0));
    if (Failed())
        return;
    ShadingColor();
    if (!Failed())
        fill();
    RestoreShading();
    if (Failed())
        return;
    if (solidSet) {
        Keep(dev.SetLineType(lastLineType));
        if (Failed())
            return;
    }
    Keep(dev.SetLineWidth(curWidth));
}

void Replay::PolyPolygonRecord(const std::int32_t* rec, int size)
{
    const int k = rec[2];
    const int n = rec[3];
    if (k <= 0 || n <= 0 || 8 + k + 2 * std::int64_t(n) > size)
        return;
    const std::int32_t* counts = rec + 8;
    std::int64_t total = 0;
    for (int j = 0; j < k; ++j) {
        if (counts[j] < 0)
            return;
        total += counts[j];
    }
    // Outlines that claim more points than the record holds would read past it.
    if (total > n)
        return;
    std::vector<DPOINT> pts;
    if (!Points(rec + 8 + k, n, pts))
        return;
    Spend(n / 8);
    if (Failed())
        return;
    SolidFill([&] {
        if (fillType == 3 || fillType == 4)
            Hatch(pts.data(), n, counts, k);
        else if (fillType != 11)
            SolidArea(pts.data(), n, [&] { return dev.PolyPolygon(pts.data(), counts, k); });
    });
}

void Replay::Bitmap(const std::int32_t* rec, bool compressed)
{
    const int index = rec[7];
    const BITMAPENTRY* entry = m.GetBitmapEntry(index);
    if (!entry)
        return;
    qx::PackedDib expanded;
    const qx::PackedDib* source = &entry->handle;
    if (compressed || entry->IsCompressed()) {
        expanded = m.ExpandBitmap(index);
        if (expanded.isNull()) {
            result = E_OUTOFMEMORY;
            return;
        }
        source = &expanded;
    }
    if (source->isNull())
        return;

    qx::PackedDib turned;
    if (opt.mirrorLeftRight) {
        turned = MirrorDib(*source);
        source = &turned;
    }
    if (opt.mirrorTopBottom) {
        qx::PackedDib flipped = FlipDib(*source);
        turned = std::move(flipped);
        source = &turned;
    }
    if (opt.rotation != 0.0 && !source->isNull()) {
        int nw = source->Width(), nh = source->RowCount();
        qx::util::GetRotatedExtentInt(opt.rotation, nw, nh);
        // Rows run downwards in the picture, so the drawing's turn is the opposite one there.
        // Corners the turned picture does not cover are paper: white.
        qx::PackedDib rotated = RotateDib(*source, -opt.rotation, nw, nh, nw, nh, 0xFF);
        turned = std::move(rotated);
        source = &turned;
    }
    // A picture that could not be turned is left out, as one that cannot be locked would be;
    // the rest of the page still goes out.
    if (source->isNull())
        return;
    const DPOINT a = Transform(rec[3], rec[4]);
    const DPOINT b = Transform(rec[5], rec[6]);
    // Pictures over pictures: each one is scaled over the page again. What the page's own area
    // holds of them is what a scan or a rasterised page is; only what lies over that counts.
    const double side = Sides().side;
    const double pixels =
        raster ? std::min(std::fabs(b.x - a.x) + 1, side) * std::min(std::fabs(b.y - a.y) + 1, side) : 0.0;
    const double pagePixels = (wm * s + 1) * (hm * s + 1);
    const double over =
        std::max(imagePixels + pixels - pagePixels, 0.0) - std::max(imagePixels - pagePixels, 0.0);
    imagePixels += pixels;
    Spend(ImageSteps(double(source->size()), over));
    if (Failed())
        return;
    // The model's own picture outlives the replay. One made here (inflated, turned) is kept until
    // the next one is made or the replay ends, so it can be lent as well: a device still keeping
    // the one before takes its own copy of it first.
    if (source != &entry->handle) {
        dev.EndImageLoans();
        madePicture = source == &turned ? std::move(turned) : std::move(expanded);
        source = &madePicture;
    } else {
        modelPictureLent = true;
    }
    dev.SetImageLent(true);
    Keep(dev.Image(a.x, a.y, b.x, b.y, source->data(), source->size(), DWORD(rec[1]), rec[2]));
    dev.SetImageLent(false);
}

void Replay::TextBegin(const std::int32_t* rec, int size)
{
    pendingText.reset();
    if (textMode) {
        // The text is NUL-terminated inside its c words; a record without the NUL is cut there.
        const int words = std::clamp(rec[1], 0, size - 9);
        const char* bytes = reinterpret_cast<const char*>(rec + 9);
        const DPOINT p = Transform(rec[2], rec[3]);
        pendingText = PendingText{p.x,
                                  p.y,
                                  rec[6] * s,
                                  rec[7] * s,
                                  ReadRecordDouble(rec + 4) + theta,
                                  std::string(bytes, strnlen(bytes, std::size_t(words) * 4)),
                                  rec[8]};
    }
    inText = true;
}

void Replay::SendPendingText()
{
    if (!pendingText)
        return;
    const PendingText t = std::move(*pendingText);
    pendingText.reset();
    if (penVisible)
        Keep(dev.Text(t.x, t.y, t.width, t.height, t.angle, t.text.c_str(), t.origin));
}

void Replay::FillPattern(const std::int32_t* rec, int size)
{
    const int index = rec[2];
    if (index < 0 || index >= kPatternSlots)
        return;
    const std::int64_t words = std::clamp<std::int64_t>(rec[1], 0, size - 6);
    const std::int64_t width = rec[4], height = rec[5], bits = std::max(rec[3], 1);
    // Devices read the bits as rows of whole bytes rounded up to an even count (more at deeper
    // depths): that many must lie inside the record.
    const std::int64_t stride = (((width * bits + 7) / 8) + 1) & ~std::int64_t(1);
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || stride * height > words * 4)
        return;
    patterns[index].record = rec;
}

void Replay::Markups(int p)
{
    if (opt.markup)
        opt.markup->Export(&dev, p, s, opt.offsetX, opt.offsetY, opt.rotation, opt.mirrorLeftRight,
                           opt.mirrorTopBottom);
}

void Replay::NextPageOut(int finishedPage)
{
    // The thumbnail is lent to the device until its NewPage returns.
    qx::PackedDib thumbnail;
    if (dev.WantsThumbnail() && opt.thumbnailSize > 0 &&
        SUCCEEDED(CreatePageThumbnail(m, finishedPage, opt.thumbnailSize, opt.thumbnailRender, thumbnail)) &&
        !thumbnail.isNull())
        dev.SetThumbnail(thumbnail.data(), thumbnail.size());
    Keep(dev.NewPage());
    dev.SetThumbnail(nullptr, 0);
}

void Replay::WarnDroppedPage()
{
    const bool dropped = dev.DropsImages() && picturesOnPage > 0 && strokesOnPage == 0;
    picturesOnPage = strokesOnPage = 0;
    if (!dropped)
        return;
    const QString text =
        QStringLiteral("page %1 holds only raster pictures, which this format does not carry: "
                       "it is written empty")
            .arg(page + 1);
    qx::CurrentPrompt().Note(QStringLiteral("Quorvex: warning: %1: %2").arg(dev.GetOutputPath(), text));
    if (log.IsOpen()) {
        log.WriteNote(text.toStdString());
    } else if (opt.sharedLog) {
        CConversionLog borrowed(opt.sharedLog, opt.logInches != 0);
        borrowed.WriteNote(text.toStdString());
    }
}

bool Replay::PageEnd()
{
    WarnDroppedPage();
    if (!allPages) {
        Markups(page);
        stop = true;
        if (dev.IsMultiPage() && opt.newPageAtEnd)
            NextPageOut(page);
        return false;
    }
    Markups(page);
    ++page;
    const int count = m.GetDeclaredPageCount() ? m.GetDeclaredPageCount() : m.GetPagesBuilt();
    if (page >= count || page >= kMaxPages) {
        NextPageOut(page - 1);
        stop = true;
        return false;
    }
    // The finished page goes out before the next is read: a device that writes it while the
    // next page is read and drawn then has the whole of that time.
    NextPageOut(page - 1);
    if (Failed()) {
        stop = true;
        return false;
    }
    if (m.ReadsPagesOnce()) {
        // The page written is not drawn again: its pictures go before the next page is read,
        // after the device is done with any of them it was lent.
        if (modelPictureLent)
            dev.EndImageLoans();
        m.ReleasePage(page - 1);
    }
    modelPictureLent = false;
    if (m.GetDeclaredPageCount() && !m.GetPage(page).loaded) {
        int loadedNow = 0;
        m.LoadPage(page, loadedNow);
    }
    work.Begin(WorkAllowed(m));
    imagePixels = 0;
    if (opt.scalingType == 0 && !opt.keepPageExtent) {
        PageMetrics(page);
        SendPageExtent();
    } else if (opt.fitScale && !opt.keepPageExtent) {
        FitPage(page);
    }
    LogSection(page + 1, m.GetPage(page).maxX, m.GetPage(page).maxY);
    lastColor = -1;
    lastWidth = -1;
    return true;
}

} // namespace

bool CExportReplay::FilePaper(const CZuvezed& model, int page, const EXPORTOPTIONS& options, double width,
                              double height, int& paperWidth, int& paperHeight)
{
    if (options.scalingType != 0 || options.keepPageExtent || !options.useFilePaperSize ||
        !model.GetPaperSize(page, paperWidth, paperHeight))
        return false;
    // The paper is turned like the drawing.
    if ((width > height && paperWidth < paperHeight) || (width < height && paperHeight < paperWidth))
        std::swap(paperWidth, paperHeight);
    return true;
}

void CExportReplay::PlacedPageSize(const CZuvezed& model, int page, const EXPORTOPTIONS& options,
                                   double& width, double& height)
{
    int pw = 0, ph = 0;
    if (!FilePaper(model, page, options, width, height, pw, ph))
        return;
    width = std::max(width, double(pw));
    height = std::max(height, double(ph));
}

int CExportReplay::ExportPage(CZuvezed& model, CExport* device, const EXPORTOPTIONS* options)
{
    if (!device || !options)
        return E_INVALIDARG;
    if (options->page < -1 || options->page >= qx::model::kMaxPages)
        return 1;
    Replay replay(model, *device, *options);
    return replay.Run();
}
