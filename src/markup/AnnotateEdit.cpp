// The markup's editing: the window hands its mouse and keys here, and they become new, moved,
// resized, turned and deleted elements. Rubber bands go onto the picture the window lays over the
// page, drawn with NOT-XOR so that drawing one twice takes it away again.
#include "markup/Annotate.h"
#include "app/Settings.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementFreeHand.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementPolygonEraser.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementRevisionCloud.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "model/DibTransform.h"
#include "readers/FileLoad.h"
#include "platform/DeviceContext.h"
#include "platform/Prompt.h"
#include "util/Geometry.h"
#include "util/SystemHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace qx::markup;

namespace {

// Key flags of mouse messages and the virtual keys the handlers know.
constexpr UINT kShiftFlag = 0x0004;
constexpr UINT kKeyBack = 8;
constexpr UINT kKeyReturn = 13;
constexpr UINT kKeyEscape = 27;
constexpr UINT kKeyDelete = 46;
// Virtual key codes of letters equal their capitals, so the key arrives as 'D' with or without
// Shift.
constexpr UINT kKeyD = 'D';
constexpr UINT kKeyR = 'R';

// Tracker styles: dotted line, hatched border, handles outside.
constexpr UINT kTrackerDotted = 2;
constexpr UINT kTrackerHatched = 4;
constexpr UINT kTrackerHandlesOutside = 16;

// Hover and ClickElement pass this to HitTest as it is; SelectPress divides it by the zoom first.
constexpr int kHoverTolerance = 10;
constexpr int kNotePreview = 40;
// In drawing units. At the 1016 units to the inch that ReleasePicture reckons with, 40 units are a
// millimetre, so the smallest stamp is 20 mm wide and 7.5 mm high.
constexpr double kStampMinWidth = 800.0;
constexpr double kStampMinHeight = 300.0;
// Device pixels the pointer may travel between press and release of a click.
constexpr int kClickTravel = 4;
// A picture side shorter than this, a quarter of a millimetre, is taken as a click without a drag
// and gets a size of its own.
constexpr double kPictureMinSize = 10.0;
constexpr double kPictureDefaultSize = 2000.0;

// Pairs of label and patterns, closed by a double bar. The chosen index is kept in the markup
// defaults, so reordering the pairs would make a remembered choice mean another format.
const QString kPictureFilter = QStringLiteral(
    "Images|*.pdf;*.ps;*.eps;*.cal;*.gif;*.jpg;*.pcx;*.png;*.tga;*.tif;*.tiff;*.bmp;*.emf;*.wmf|"
    "Adobe PDF (*.pdf)|*.pdf|Adobe Postscript (*.ps)|*.ps;*.eps|CALS (*.cal)|*.cal|GIF (*.gif)|*.gif|"
    "JPEG (*.jpg)|*.jpg|PCX (*.pcx)|*.pcx|PNG (*.png)|*.png|Targa (*.tga)|*.tga|TIFF (*.tif)|*.tif;*.tiff|"
    "Windows Bitmap (*.bmp)|*.bmp|Windows Enhanced Metafile (*.emf)|*.emf|Windows Icon (*.ico)|*.ico|"
    "Windows Metafile (*.wmf)|*.wmf|All Files (*.*)|*.*||");

// What the text dialog showed last, for the whole program while it runs.
double g_lastTextRotation = 0.0;
// Written together with the rotation, and only when the dialog was accepted; a cancelled dialog
// leaves both as they were.
bool g_lastTextOpaque = false;

// These tools take one point for each click and go on until FinishMultiPoint is called by a double
// click, the right button or Return.
bool IsMultiPoint(int tool)
{
    return tool == kPolygon || tool == kArrow || tool == kPolygonEraser || tool == kArea || tool == kPolyline;
}

// These tools start at the press and are made at the release. OnLButtonUp must have a branch for
// each of them, as PressTool does no more than record the first point.
bool IsPressDrag(int tool)
{
    switch (tool) {
    case kLine:
    case kFreeHand:
    case kEraser:
    case kRectangle:
    case kEllipse:
    case kPicture:
    case kRevisionCloud:
    case kStamp:
    case kRectangleEraser:
        return true;
    default:
        return false;
    }
}

// Decides the shape of the rubber band alone. Whether a tool works by dragging or by clicks is
// settled in IsPressDrag and IsMultiPoint.
bool UsesRubberRect(int tool)
{
    switch (tool) {
    case kRectangle:
    case kEllipse:
    case kSymbol:
    case kPicture:
    case kRevisionCloud:
    case kStamp:
    case kRectangleEraser:
        return true;
    default:
        return false;
    }
}

// Covers tools of both kinds: the line is dragged, the others are clicked. In either case the band
// runs from the last press to the pointer.
bool UsesRubberLine(int tool)
{
    return IsMultiPoint(tool) || tool == kArrowText || tool == kLine || tool == kDimensionLine;
}

DPOINT ToD(POINT p)
{
    return DPOINT{static_cast<double>(p.x), static_cast<double>(p.y)};
}

std::vector<DPOINT> ToD(const POINT* points, int count)
{
    std::vector<DPOINT> out;
    // A negative count turned into size_t would ask for an enormous block and throw, so it is
    // raised to 0; the loop then adds nothing.
    out.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        out.push_back(ToD(points[i]));
    return out;
}

// The pointer belongs to the string and is good only while that string lives unchanged. Callers
// pass a string that outlasts the call it is used in.
const char16_t* Utf16(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// Addresses a click may hand to the desktop without asking: web pages, mail, and the drawing
// and image formats this program opens itself.
bool OpensUnasked(const QString& target)
{
    const QUrl url(target);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto")
        return true;
    // A scheme of one letter is really a drive: "C:/plans/a.pdf" is read as scheme "c", passes
    // this test and is judged by its suffix. Other unknown schemes are refused here, whatever the
    // address ends in.
    if (!scheme.isEmpty() && scheme != u"file" && scheme.size() > 1)
        return false;
    static const QStringList documents{"plt", "hpg", "hgl", "hpgl", "hp2",  "prn", "rtl", "cal", "cals",
                                       "cg4", "gp4", "mil", "tif",  "tiff", "pdf", "ps",  "eps", "dxf",
                                       "cgm", "png", "jpg", "jpeg", "gif",  "bmp", "pcx", "dcx", "tga",
                                       "wmf", "emf", "ico", "jp2",  "j2k",  "sff", "edm"};
    // Only a file address is turned into a path; for a plain path or one with a drive letter the
    // text itself is used. The suffix is compared in lower case, so "A.PDF" matches too.
    const QString path = scheme == u"file" ? url.toLocalFile() : target;
    return documents.contains(QFileInfo(path).suffix().toLower());
}

// A program or script: never started from markup.
bool IsProgram(const QString& target)
{
    // Judged by suffix or by the file itself, so a script without a suffix counts as a program
    // when it exists here and may be executed.
    const QUrl url(target);
    const QString path = url.scheme() == u"file" ? url.toLocalFile() : target;
    static const QStringList programs{"exe", "com", "bat", "cmd", "sh",  "bash",    "ps1", "vbs", "js",
                                      "py",  "pl",  "msi", "scr", "jar", "desktop", "app", "run", "bin"};
    const QFileInfo info(path);
    return programs.contains(info.suffix().toLower()) ||
           (info.exists() && info.isFile() && info.isExecutable());
}

} // namespace

// ---- modes and tools ----------------------------------------------------------------------

void CAnnotate::DropGesture()
{
    // Rubber lines live in the picture over the page, so dropping the points alone would leave
    // them standing; the repaint clears them. Without a gesture there is nothing to clear and no
    // repaint is asked for.
    if (m_bCollecting) {
        m_bCollecting = FALSE;
        Invalidate();
    }
    m_nPoints = 0;
}

void CAnnotate::SetTool(int tool)
{
    // A gesture half made with the last tool is given up, its rubber lines with it: the next
    // element starts at its own first click, not at the points the other tool had collected.
    DropGesture();
    m_nTool = tool;
    m_nMode = 2;
    DropSelection();
    m_tracker.rect = RECT{};
}

HRESULT CAnnotate::GetTool(int* tool) const
{
    if (!tool)
        return E_POINTER;
    *tool = m_nTool;
    return S_OK;
}

// The new mode is stored last, because the first test must still see the old one: leaving
// selection mode with an element selected drops the selection and repaints, so its frame goes as
// well.
void CAnnotate::SetMode(int mode)
{
    if (m_pSelection && m_nMode == 1 && mode != 1) {
        DropSelection();
        m_tracker.rect = RECT{};
        Invalidate();
    }
    if (mode != 1)
        m_tracker.rect = RECT{};
    // Selecting or leaving the markup ends a gesture half drawn; no rubber line follows the pointer.
    if (mode != 2)
        DropGesture();
    m_nMode = mode;
}

HRESULT CAnnotate::GetMode(int* mode) const
{
    if (!mode)
        return E_POINTER;
    *mode = m_nMode;
    return S_OK;
}

void CAnnotate::SetStampText(const char16_t* text)
{
    StoreField(m_szStampText, text);
}

void CAnnotate::SetStampColors(COLORREF color, COLORREF fillColor)
{
    m_crStampColor = color;
    m_crStampFillColor = fillColor;
}

// Any one of three is enough: the user's setting, Shift in the message's flags, or Shift as the
// view reports it.
bool CAnnotate::Ortho(UINT flags) const
{
    return theMarkupDefaults.Ortho || (flags & kShiftFlag) || (m_pView && m_pView->IsShiftDown());
}

// New elements need a layer that is unlocked both for viewing and for modifying. Selecting an
// existing element asks for the second alone.
bool CAnnotate::CurrentLayerWritable() const
{
    if (!LayerIndexValid(m_nCurrentLayer))
        return false;
    const MARKUPLAYER& l = m_layers[static_cast<std::size_t>(m_nCurrentLayer)];
    return l.viewUnlocked && l.modifyUnlocked;
}

void CAnnotate::Invalidate()
{
    if (m_pView)
        m_pView->Invalidate();
}

// ---- collected points ---------------------------------------------------------------------

BOOL CAnnotate::AddCollectedPoint(const POINT* device, const POINT* model)
{
    // Device and model points share one index and one count, so they are stored and dropped
    // together. When the arrays are full the point is refused with FALSE and the earlier ones
    // stay.
    if (!device || !model || m_nPoints >= kMaxCollected)
        return FALSE;
    m_devicePoints[static_cast<std::size_t>(m_nPoints)] = *device;
    m_modelPoints[static_cast<std::size_t>(m_nPoints)] = *model;
    ++m_nPoints;
    return TRUE;
}

BOOL CAnnotate::RemoveLastCollectedPoint()
{
    // The first point stays, because the gesture is still running and its rubber line needs a
    // start; Escape is the way to give up everything.
    if (m_nPoints <= 1)
        return FALSE;
    --m_nPoints;
    return TRUE;
}

// ---- making elements ----------------------------------------------------------------------

void CAnnotate::MakeFromGesture(std::unique_ptr<CAnnotateElement> element)
{
    // A failed addition leaves the element with us; it goes, and the gesture ends all the same.
    if (element && m_bNoEdit == FALSE)
        AddElement(std::move(element), TRUE, TRUE);
}

void CAnnotate::FinishMultiPoint()
{
    if (!IsMultiPoint(m_nTool))
        return;
    // One point makes no element. A gesture that is too short, or one without the right to edit,
    // is simply ended by the two lines at the bottom.
    if (m_bCollecting && m_nPoints > 1 && !m_bNoEdit) {
        std::vector<DPOINT> points = ToD(m_modelPoints.data(), m_nPoints);
        const bool closed = m_nTool == kPolygon || m_nTool == kPolygonEraser || m_nTool == kArea;
        // Closed kinds get their first point again at the end: three clicks give four points. That
        // is why the count is taken from the vector afterwards and not from m_nPoints.
        if (closed)
            points.push_back(points.front());
        const int n = static_cast<int>(points.size());
        const MARKUPDEFAULTS& d = theMarkupDefaults;
        std::unique_ptr<CAnnotateElement> e;
        switch (m_nTool) {
        case kPolygon:
            e = std::make_unique<CAnnotateElementPolygon>(n, points.data());
            break;
        case kPolygonEraser:
            e = std::make_unique<CAnnotateElementPolygonEraser>(n, points.data());
            break;
        case kPolyline:
            e = std::make_unique<CAnnotateElementPolyline>(n, points.data());
            break;
        case kArrow:
            e = std::make_unique<CAnnotateElementArrow>(n, points.data(), d.ArrowType, d.ArrowSizeD);
            break;
        case kArea:
            e = std::make_unique<CAnnotateElementArea>(-d.MeasureTextHeight, &d.tf, n, points.data(),
                                                       d.MeasureUnit, m_dDrawingScale, d.Decimals);
            break;
        default:
            break;
        }
        MakeFromGesture(std::move(e));
        Invalidate();
    }
    // Reached for every multi-point tool, whether or not an element was made, so the next click
    // starts a fresh gesture.
    m_bCollecting = FALSE;
    m_nPoints = 0;
}

void CAnnotate::AddAreaElement(int count, const POINT* points, int unit, double scale, int decimals)
{
    if (!points || count <= 0 || m_bNoEdit)
        return;
    std::vector<DPOINT> d = ToD(points, count);
    // The outline is closed only when the caller has not done so. A triangle given as three points
    // becomes four; given as four with the first repeated it stays as it is.
    if (d.back().x != d.front().x || d.back().y != d.front().y)
        d.push_back(d.front());
    auto e =
        std::make_unique<CAnnotateElementArea>(-theMarkupDefaults.MeasureTextHeight, &theMarkupDefaults.tf,
                                               static_cast<int>(d.size()), d.data(), unit, scale, decimals);
    AddElement(std::move(e), TRUE, TRUE);
    Invalidate();
}

void CAnnotate::AddPathElement(int count, const POINT* points, COLORREF color, int width, BOOL transparent,
                               BOOL notify)
{
    if (!points || count <= 0 || m_bNoEdit)
        return;
    const std::vector<DPOINT> d = ToD(points, count);
    auto e = std::make_unique<CAnnotateElementPolyline>(count, d.data());
    // The plain pointer is taken before the move, as the unique_ptr is empty afterwards. It is
    // used only when the addition succeeded.
    CAnnotateElement* added = e.get();
    if (SUCCEEDED(AddElement(std::move(e), TRUE, notify))) {
        // Set after the addition, so the caller's colour, width and transparency are the last word
        // on this element.
        added->SetColor(color);
        added->SetLineWidth(width);
        added->SetTransparent(transparent);
        added->SetFlags(added->GetFlags() | kFlagPathHighlight);
    }
    Invalidate();
}

// ---- feedback -----------------------------------------------------------------------------

int CAnnotate::GetFeedbackWidth() const
{
    // Plotter units to screen pixels, with the fraction cut: width 5 at zoom 0.5 gives 2, and at
    // zoom 0.1 it gives 0.
    return static_cast<int>(theMarkupDefaults.LineWidth * m_dZoom);
}

// A black pen with NOT-XOR inverts what it crosses, so white turns black and the second pass turns
// it white again. This works only when the second call has the same ends and the same width;
// otherwise remains of the band are left.
void CAnnotate::XorLine(POINT from, POINT to, int width)
{
    QImage* image = m_pView ? m_pView->GetFeedbackImage() : nullptr;
    if (!image || image->isNull())
        return;
    qx::CDeviceContext dc(*image);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, width, 0));
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
    ShowFeedback(from, to, width);
}

void CAnnotate::XorRect(POINT from, POINT to, int width)
{
    QImage* image = m_pView ? m_pView->GetFeedbackImage() : nullptr;
    if (!image || image->isNull())
        return;
    qx::CDeviceContext dc(*image);
    dc.SetROP2(R2_NOTXORPEN);
    dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, width, 0));
    // One polyline through five points draws all four sides in a single stroke. Four separate
    // lines could invert the shared corners twice and leave gaps there.
    const POINT corners[5] = {from, {to.x, from.y}, to, {from.x, to.y}, from};
    dc.Polyline(corners, 5);
    ShowFeedback(from, to, width);
}

QImage* CAnnotate::StrokeImage() const
{
    if (!m_pView)
        return nullptr;
    // The overlay is preferred, and the feedback picture is used when the overlay is absent or
    // empty. Strokes drawn here are ordinary ink, not NOT-XOR, so they stay until the window
    // repaints.
    QImage* overlay = m_pView->GetOverlayImage();
    return overlay && !overlay->isNull() ? overlay : m_pView->GetFeedbackImage();
}

void CAnnotate::DrawFeedbackSegment(POINT from, POINT to, COLORREF color, int style, int width)
{
    QImage* image = StrokeImage();
    if (!image || image->isNull())
        return;
    qx::CDeviceContext dc(*image);
    // Width 0 is raised to 1 for the geometric pen, so a thin stroke still shows when zoomed far
    // out.
    dc.SelectPen(qx::DcPen::CreateExt(qx::PS_GEOMETRIC | style, std::max(width, 1), color));
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
    ShowFeedback(from, to, width);
}

void CAnnotate::DrawFeedbackRectOutline(POINT from, POINT to)
{
    QImage* image = StrokeImage();
    if (!image || image->isNull())
        return;
    qx::CDeviceContext dc(*image);
    dc.SelectPen(
        qx::DcPen::CreateExt(qx::PS_GEOMETRIC, std::max(GetFeedbackWidth(), 1), theMarkupDefaults.Color));
    const POINT corners[5] = {from, {to.x, from.y}, to, {from.x, to.y}, from};
    dc.Polyline(corners, 5);
    ShowFeedback(from, to, GetFeedbackWidth());
}

void CAnnotate::ShowFeedback(POINT from, POINT to, int width)
{
    // Half the pen on either side, and a pixel for the ends of wide pens.
    const LONG grow = std::max(width, 1) / 2 + 2;
    // The view is not tested here: callers have already taken an image from it. The corners are
    // sorted because a drag may go any way. A 10 pixel pen grows the rectangle by 10 / 2 + 2 = 7
    // on each side, so a level line also gets a height.
    m_pView->FeedbackDrawn(RECT{std::min(from.x, to.x) - grow, std::min(from.y, to.y) - grow,
                                std::max(from.x, to.x) + grow, std::max(from.y, to.y) + grow});
}

// ---- mouse --------------------------------------------------------------------------------

void CAnnotate::OnMouseMove(UINT flags, POINT device, POINT model)
{
    if (m_bCollecting) {
        const MARKUPDEFAULTS& d = theMarkupDefaults;
        const int zoomedWidth = GetFeedbackWidth();
        if (m_nTool == kFreeHand || m_nTool == kEraser) {
            // Free-hand tools record each move as a point and draw just the new piece, from the
            // last position to this one. The ink stays, so nothing has to be taken back.
            AddCollectedPoint(&device, &model);
            if (m_nTool == kFreeHand)
                DrawFeedbackSegment(m_ptLast, device, d.Color, d.LineStyle, zoomedWidth);
            else
                DrawFeedbackSegment(m_ptLast, device, m_crBackground, 0,
                                    static_cast<int>(d.EraserSize * m_dZoom));
            m_ptLast = device;
        } else if (UsesRubberLine(m_nTool)) {
            // Shapes that will be filled show a thin band, since their outline may not be drawn at
            // full width. The arrow is never filled and keeps its real width.
            const bool thin = IsMultiPoint(m_nTool) && m_nTool != kArrow && d.FillType != 0;
            const int width = thin ? 0 : zoomedWidth;
            // The order matters: the old line is taken away with the ends it was drawn with, then
            // the pointer is snapped and remembered, then the new line is drawn. Changing m_ptLast
            // first would leave the old line standing.
            XorLine(m_ptAnchor, m_ptLast, width);
            if (Ortho(flags))
                qx::util::SnapTo45Degrees(m_ptAnchor.x, m_ptAnchor.y, device.x, device.y);
            m_ptLast = device;
            XorLine(m_ptAnchor, m_ptLast, width);
        } else if (UsesRubberRect(m_nTool)) {
            const bool thin = d.FillType != 0 || m_nTool == kStamp || m_nTool == kRectangleEraser ||
                              m_nTool == kPicture || m_nTool == kSymbol;
            const int width = thin ? 0 : zoomedWidth;
            // Again the old band goes before the new one comes, both with the width just worked
            // out.
            XorRect(m_ptAnchor, m_ptLast, width);
            XorRect(m_ptAnchor, device, width);
            m_ptLast = device;
        }
    }
    Hover(device, model);
}

void CAnnotate::Hover(POINT device, POINT model)
{
    // Worked out anew at every move and kept, because OnSetCursor answers from it between moves.
    m_hCursor = kNoCursor;
    bool keep = false;
    if (m_nMode == 1) {
        // In selection mode the move cursor promises that a press will take hold of the element,
        // so one on a layer locked against modifying does not get it.
        const CAnnotateElement* e = HitTest(model.x, model.y, m_nPage, kHoverTolerance);
        if (e && LayerIndexValid(e->GetLayer()) &&
            m_layers[static_cast<std::size_t>(e->GetLayer())].modifyUnlocked)
            m_hCursor = kMoveCursor;
    } else if (CAnnotateElement* e = HitTest(model.x, model.y, m_nPage, kHoverTolerance)) {
        const int type = e->GetType();
        // While the pointer rests on the same element its bubble stays as it is. Showing it again
        // at each move would make it follow the pointer and repeat the status text.
        if (e == m_pHovered && m_bBubbleShown) {
            keep = true;
            m_hCursor = kLinkCursor;
        } else if ((e->GetFlags() & kFlagLinkMask) || type == kNote || type == kSound) {
            m_hCursor = kLinkCursor;
            QString text;
            if (type == kNote) {
                QString note;
                static_cast<const CAnnotateElementNote*>(e)->GetText(&note);
                // A note shows its type name and no more than its first 40 characters.
                text =
                    QString::fromUtf16(e->GetTypeName()) + QStringLiteral("\r\n") + note.left(kNotePreview);
            } else if (type == kSound) {
                text = QString::fromUtf16(e->GetTypeName()) + QStringLiteral("\r\n") +
                       QStringLiteral("Click to play");
            } else {
                // A link shows its description in the bubble and its address in the status line,
                // so the user can see the target before clicking.
                text = QString::fromUtf16(e->GetDescription());
                if (m_pEvents)
                    m_pEvents->OnStatusText(e->GetHyperlink());
            }
            if (!text.isEmpty() && m_pView) {
                // Ten pixels right of the pointer and ten above it, so the bubble does not cover
                // the spot being pointed at.
                m_pView->ShowBubble(m_pView->ClientToScreen(POINT{device.x + 10, device.y - 10}), text);
                m_bBubbleShown = TRUE;
                m_pHovered = e;
                keep = true;
            }
        }
    }
    // Runs when the pointer has left the element, has come to one without text, or the mode has
    // become selection. The remembered element is cleared together with the flag, as the test
    // above uses the two as a pair.
    if (!keep && m_bBubbleShown) {
        if (m_pView)
            m_pView->HideBubble();
        m_bBubbleShown = FALSE;
        m_pHovered = nullptr;
    }
    if (m_pView && m_hCursor != kNoCursor)
        m_pView->SetCursor(m_hCursor);
}

BOOL CAnnotate::OnSetCursor()
{
    // FALSE tells the caller that no cursor was chosen here.
    if (m_hCursor == kNoCursor || !m_pView)
        return FALSE;
    m_pView->SetCursor(m_hCursor);
    return TRUE;
}

// The device point comes by reference: a snapped point goes back to OnLButtonDown, which makes it
// the anchor of the next segment. The right to edit and the layer's locks have been checked there,
// and the text branch relies on that because it adds its element directly.
void CAnnotate::PressTool(UINT flags, POINT& device, POINT model)
{
    const MARKUPDEFAULTS& d = theMarkupDefaults;
    // A new gesture forgets the points of the last one.
    const auto startGesture = [&] {
        m_bCollecting = TRUE;
        m_nPoints = 0;
        AddCollectedPoint(&device, &model);
    };
    if (IsPressDrag(m_nTool)) {
        if (!m_bCollecting) {
            startGesture();
        }
        return;
    }
    if (IsMultiPoint(m_nTool)) {
        if (m_bCollecting) {
            // Snapping is measured from the previous press, which m_ptAnchor still holds, since
            // OnLButtonDown moves it only after this returns.
            if (Ortho(flags))
                qx::util::SnapTo45Degrees(m_ptAnchor.x, m_ptAnchor.y, device.x, device.y);
            AddCollectedPoint(&device, &model);
        } else {
            startGesture();
        }
        return;
    }
    switch (m_nTool) {
    case kText: {
        MARKUPTEXTINPUT input;
        input.font = d.tf;
        input.height = d.TextHeight;
        input.rotation = g_lastTextRotation;
        input.opaque = g_lastTextOpaque;
        if (!m_pView || !m_pView->AskText(input))
            return;
        // d refers to these same defaults, so the element below is already made with the font and
        // height just entered, and the next dialog starts from them.
        theMarkupDefaults.tf = input.font;
        theMarkupDefaults.TextHeight = static_cast<int>(input.height);
        g_lastTextRotation = input.rotation;
        g_lastTextOpaque = input.opaque;
        auto e = std::make_unique<CAnnotateElementText>(
            model.x, model.y, -d.TextHeight, m_dTextAngle + input.rotation, &d.tf, Utf16(input.text));
        CAnnotateElement* made = e.get();
        // Opaque is a flag on the finished element, not a constructor argument, so it is set once
        // the addition has succeeded.
        if (SUCCEEDED(AddElement(std::move(e), TRUE, TRUE)) && input.opaque)
            made->SetFlags(made->GetFlags() | kFlagOpaqueText);
        Invalidate();
        return;
    }
    case kArrowText: {
        // The first click fixes the start of the arrow, the second its end. The text is placed at
        // that second point, after the dialog.
        if (!m_bCollecting) {
            startGesture();
            return;
        }
        AddCollectedPoint(&device, &model);
        MARKUPTEXTINPUT input;
        input.font = d.tf;
        input.height = d.TextHeight;
        // This kind takes its angle from m_dTextAngle alone, so the dialog's rotation field is
        // turned off and its value is not used.
        input.rotationEnabled = false;
        if (m_pView && m_pView->AskText(input)) {
            theMarkupDefaults.tf = input.font;
            theMarkupDefaults.TextHeight = static_cast<int>(input.height);
            if (m_nPoints > 1) {
                const std::vector<DPOINT> points = ToD(m_modelPoints.data(), m_nPoints);
                MakeFromGesture(std::make_unique<CAnnotateElementArrowText>(
                    model.x, model.y, -d.TextHeight, m_dTextAngle, &d.tf, Utf16(input.text), m_nPoints,
                    points.data(), d.ArrowType, d.ArrowSizeD));
                Invalidate();
            }
        }
        // The gesture ends whether the dialog was accepted or cancelled. The next click then
        // begins a new arrow.
        m_bCollecting = FALSE;
        return;
    }
    case kNote: {
        QString text;
        if (m_pView && m_pView->AskNote(&text)) {
            MakeFromGesture(std::make_unique<CAnnotateElementNote>(model.x, model.y, 0, 0, Utf16(text)));
            Invalidate();
        }
        return;
    }
    case kSound: {
        QString path;
        int index = 1;
        if (!m_pView ||
            !m_pView->AskOpenFile(QStringLiteral("Wave Files (*.wav)|*.wav|All Files (*.*)|*.*||"),
                                  d.InsertDir, &index, &path))
            return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        // The whole file is read and handed to the element as bytes. A file that cannot be opened
        // or is empty makes no element.
        const QByteArray data = file.readAll();
        if (data.isEmpty())
            return;
        MakeFromGesture(std::make_unique<CAnnotateElementSound>(
            model.x, model.y, reinterpret_cast<const BYTE*>(data.constData()),
            static_cast<std::size_t>(data.size())));
        Invalidate();
        return;
    }
    case kDimensionLine: {
        if (!m_bCollecting) {
            startGesture();
            return;
        }
        AddCollectedPoint(&device, &model);
        // The band was drawn to m_ptLast at the last move, so it is taken away with that point and
        // not with the place of this click.
        XorLine(m_ptAnchor, m_ptLast, GetFeedbackWidth());
        if (Ortho(flags))
            qx::util::SnapTo45Degrees(m_ptAnchor.x, m_ptAnchor.y, device.x, device.y);
        AddCollectedPoint(&device, &model);
        const DPOINT a = ToD(m_modelPoints[0]);
        const DPOINT b = ToD(m_modelPoints[1]);
        auto e = std::make_unique<CAnnotateElementDimensionLine>(-d.MeasureTextHeight, &d.mf, &a, &b,
                                                                 d.TerminatorType, d.TerminatorSize,
                                                                 m_dDrawingScale, d.Decimals, d.MeasureUnit);
        MakeFromGesture(std::move(e));
        m_bCollecting = FALSE;
        Invalidate();
        return;
    }
    default:
        return;
    }
}

void CAnnotate::OnLButtonDown(UINT flags, POINT device, POINT model)
{
    // Mode 2 draws with the current tool, mode 1 selects and mode 0 follows links and opens notes
    // and sounds. A negative tool starts nothing.
    if (m_nMode == 2 && m_nTool >= 0) {
        if (!CurrentLayerWritable()) {
            qx::ShowMessage(
                QStringLiteral("You can't create markup on the active layer. The layer is locked."),
                QStringLiteral("Markup"), qx::PromptIcon::Warning);
            return;
        }
        // Without the right to edit no gesture starts, so nothing is made.
        if (!m_bNoEdit)
            PressTool(flags, device, model);
    }
    // Set only after PressTool, which needs the previous anchor for snapping and for taking away
    // the rubber line. Anchor and last point start out equal, so the band begins with no length.
    m_ptLast = m_ptAnchor = device;
    if (m_nMode == 1)
        SelectPress(flags, device, model);
    else if (m_nMode == 0)
        ClickElement(model);
}

RECT CAnnotate::ElementClientRect(const CAnnotateElement& e, bool widen) const
{
    double l = 0, b = 0, r = 0, t = 0;
    e.GetBoundary(&l, &b, &r, &t);
    const DPOINT p1 = ModelToClient(l, b);
    const DPOINT p2 = ModelToClient(r, t);
    // The corners are sorted after the conversion, because rotation and mirroring may swap left
    // with right or top with bottom.
    RECT rect{static_cast<LONG>(std::lround(std::min(p1.x, p2.x))),
              static_cast<LONG>(std::lround(std::min(p1.y, p2.y))),
              static_cast<LONG>(std::lround(std::max(p1.x, p2.x))),
              static_cast<LONG>(std::lround(std::max(p1.y, p2.y)))};
    // A level or upright line has no height or width of its own. One pixel on each side makes it
    // something to grip: top and bottom at 50 become 49 and 51.
    if (widen) {
        --rect.left;
        --rect.top;
        ++rect.right;
        ++rect.bottom;
    }
    return rect;
}

// One call handles the whole drag: it finds the element, lets the view track the frame until the
// button is released, and turns the resulting rectangle back into a new boundary or position. The
// old geometry goes to the undo list first.
void CAnnotate::SelectPress(UINT flags, POINT device, POINT model)
{
    // Dividing by the zoom keeps the reach at about 10 pixels on screen: at zoom 0.5 it is 20
    // drawing units, at zoom 2 it is 5.
    const int tolerance = static_cast<int>(kHoverTolerance / m_dZoom);
    CAnnotateElement* e = HitTest(model.x, model.y, m_nPage, tolerance);
    if (!e || !LayerIndexValid(e->GetLayer()) ||
        !m_layers[static_cast<std::size_t>(e->GetLayer())].modifyUnlocked || m_bNoEdit) {
        // A press on empty paper, on a locked element or without the right to edit takes the
        // present selection away and does nothing else.
        if (m_pSelection) {
            DropSelection();
            m_tracker.rect = RECT{};
            Invalidate();
        }
        return;
    }
    const bool lineLike = e->GetType() == kLine || e->GetType() == kArrow;
    if ((flags & kShiftFlag) || (m_pView && m_pView->IsShiftDown())) {
        // Shift drags a copy; kinds that cannot be copied are dragged themselves.
        if (CAnnotateElement* copy = DuplicateElement(e))
            e = copy;
    }
    m_tracker.rect = ElementClientRect(*e, lineLike);
    m_tracker.style = e->IsResizable() ? kTrackerDotted | kTrackerHatched | kTrackerHandlesOutside
                                       : kTrackerDotted | kTrackerHatched;
    m_pSelection = e;
    RECT rect = m_tracker.rect;
    // Kept for comparison: a rectangle that comes back unchanged is a plain click. Converting its
    // whole pixels back to drawing units would move the element by the rounding, about 10 units
    // for a pixel at zoom 0.1.
    const RECT pressed = rect;
    const bool moved = m_pView && m_pView->TrackRect(rect, device, e->IsResizable()) &&
                       (rect.left != pressed.left || rect.top != pressed.top || rect.right != pressed.right ||
                        rect.bottom != pressed.bottom);
    if (moved) {
        // Takes off the pixel that ElementClientRect added for lines; without this each drag would
        // make the line a little larger.
        if (lineLike) {
            ++rect.left;
            ++rect.top;
            --rect.right;
            --rect.bottom;
        }
        // The view's offset turns client pixels into device positions, which DeviceToModel then
        // converts in place. Bottom is paired with left because drawing units count upwards while
        // pixels count downwards.
        double x1 = rect.left + m_nXOffset;
        double y1 = rect.bottom + m_nYOffset;
        double x2 = rect.right + m_nXOffset;
        double y2 = rect.top + m_nYOffset;
        DeviceToModel(&x1, &y1);
        DeviceToModel(&x2, &y2);
        // Sorted again, as a rotated or mirrored view can swap the two corners in the conversion.
        const double left = std::min(x1, x2);
        const double right = std::max(x1, x2);
        const double bottom = std::min(y1, y2);
        const double top = std::max(y1, y2);
        double l = 0, b = 0, r = 0, t = 0;
        e->GetBoundary(&l, &b, &r, &t);
        bool changed = false;
        if (e->IsResizable()) {
            if (left != l || bottom != b || right != r || top != t) {
                // The old boundary is recorded before the change; afterwards it could no longer be
                // read from the element.
                m_undo.PushResize(e->GetId(), l, b, r, t);
                e->SetBoundary(left, bottom, right, top);
                changed = true;
            }
        } else {
            // An element of fixed size takes only the lower left corner of the frame as its new
            // position; the other corner is ignored.
            double x = 0, y = 0;
            e->GetPosition(&x, &y);
            if (left != x || bottom != y) {
                m_undo.PushMove(e->GetId(), x, y);
                e->MoveTo(left, bottom);
                changed = true;
            }
        }
        if (changed) {
            // The frame is taken from the element once more, so that it shows the size and place
            // the element really has now.
            m_tracker.rect = ElementClientRect(*e, lineLike);
            m_bModified = TRUE;
            e->SetModifiedBy(m_szUserName);
        }
    }
    Invalidate();
}

void CAnnotate::ClickElement(POINT model)
{
    const CAnnotateElement* e = HitTest(model.x, model.y, m_nPage, kHoverTolerance);
    if (!e)
        return;
    if (m_bBubbleShown) {
        if (m_pView)
            m_pView->HideBubble();
        m_bBubbleShown = FALSE;
        m_pHovered = nullptr;
    }
    // A link goes before the element's kind: a note that carries a link opens the link and not its
    // text. Notes and sounds are reported by id, so the receiver gets no pointer into the list.
    const std::uint32_t link = e->GetFlags() & kFlagLinkMask;
    if (link & kFlagLinkShell)
        OpenLink(*e);
    else if (link & kFlagLinkDocument) {
        if (m_pEvents)
            m_pEvents->OnOpenLink(e->GetHyperlink());
    } else if (e->GetType() == kNote) {
        if (m_pEvents)
            m_pEvents->OnShowNote(e->GetId());
    } else if (e->GetType() == kSound) {
        if (m_pEvents)
            m_pEvents->OnPlaySound(e->GetId());
    }
}

void CAnnotate::OpenLink(const CAnnotateElement& e)
{
    // Markup comes from other people: a link may point at anything. Web, mail and our own
    // documents open at once; anything else only when the user agrees, and programs never.
    const QString target = QString::fromUtf16(e.GetHyperlink());
    if (target.isEmpty())
        return;
    if (!OpensUnasked(target)) {
        // Without a view there is nobody to ask, and the target stays closed. A program is refused
        // here even after a yes.
        if (!m_pView || !m_pView->AskYesNo(QStringLiteral("Open \"%1\"?").arg(target)) || IsProgram(target))
            return;
    }
    qx::util::OpenInBrowser(target, 1);
}

void CAnnotate::OnLButtonUp(UINT flags, POINT device, POINT model)
{
    if (m_nMode != 2 || m_nTool < 0 || !CurrentLayerWritable())
        return;
    const MARKUPDEFAULTS& d = theMarkupDefaults;
    if ((m_nTool == kFreeHand || m_nTool == kEraser)) {
        // The points were gathered by the moves between press and release; the release itself adds
        // none. A click without movement therefore leaves the single point of the press.
        if (m_bCollecting && m_nPoints > 0 && !m_bNoEdit) {
            m_bCollecting = FALSE;
            const std::vector<DPOINT> points = ToD(m_modelPoints.data(), m_nPoints);
            std::unique_ptr<CAnnotateElement> e;
            if (m_nTool == kFreeHand)
                e = std::make_unique<CAnnotateElementFreeHand>(m_nPoints, points.data());
            else
                e = std::make_unique<CAnnotateElementEraser>(m_nPoints, points.data());
            CAnnotateElement* made = e.get();
            // The eraser has a width of its own in the defaults, separate from the line width, and
            // it is put on the element once that is in the list.
            if (SUCCEEDED(AddElement(std::move(e), TRUE, TRUE)) && m_nTool == kEraser)
                made->SetLineWidth(d.EraserSize);
            Invalidate();
        }
        m_bCollecting = FALSE;
        m_nPoints = 0;
        return;
    }
    // Clicks of the multi-point and two-click tools are taken at the press.
    if (!IsPressDrag(m_nTool) || !m_bCollecting)
        return;
    // The gesture is over from here on, also when editing is not allowed and no element follows.
    m_bCollecting = FALSE;
    if (m_bNoEdit)
        return;
    // Puts press and release in order, so a drag in any direction gives left below right and
    // bottom below top. It reads point 1, so it may be called only after the release has been
    // collected; before that the slot holds an older point.
    const auto corners = [&](double* l, double* b, double* r, double* t) {
        *l = std::min(m_modelPoints[0].x, m_modelPoints[1].x);
        *r = std::max(m_modelPoints[0].x, m_modelPoints[1].x);
        *b = std::min(m_modelPoints[0].y, m_modelPoints[1].y);
        *t = std::max(m_modelPoints[0].y, m_modelPoints[1].y);
    };
    const double x1 = m_modelPoints[0].x;
    const double y1 = m_modelPoints[0].y;
    switch (m_nTool) {
    case kLine:
        // The rubber line is replaced by one in the element's real colour and style, so the user
        // sees it at once without a full repaint.
        XorLine(m_ptAnchor, m_ptLast, GetFeedbackWidth());
        DrawFeedbackSegment(m_ptAnchor, m_ptLast, d.Color, d.LineStyle, GetFeedbackWidth());
        if (Ortho(flags))
            qx::util::SnapTo45Degrees(m_ptAnchor.x, m_ptAnchor.y, device.x, device.y);
        AddCollectedPoint(&device, &model);
        MakeFromGesture(std::make_unique<CAnnotateElementLine>(x1, y1, model.x, model.y));
        return;
    case kRectangle:
        XorRect(m_ptAnchor, m_ptLast, d.FillType != 0 ? 0 : GetFeedbackWidth());
        // A fill is not shown by the outline drawn below, so a filled rectangle asks for a
        // repaint; an unfilled one is simply drawn over the page.
        if (d.FillType != 0)
            Invalidate();
        else
            DrawFeedbackRectOutline(m_ptAnchor, m_ptLast);
        AddCollectedPoint(&device, &model);
        MakeFromGesture(std::make_unique<CAnnotateElementRectangle>(x1, y1, model.x, model.y));
        return;
    case kEllipse:
    case kRevisionCloud:
    case kRectangleEraser:
    case kStamp: {
        XorRect(m_ptAnchor, m_ptLast, d.FillType != 0 || m_nTool != kEllipse ? 0 : GetFeedbackWidth());
        Invalidate();
        AddCollectedPoint(&device, &model);
        if (m_nTool == kEllipse)
            MakeFromGesture(std::make_unique<CAnnotateElementEllipse>(x1, y1, model.x, model.y));
        else if (m_nTool == kRevisionCloud)
            MakeFromGesture(std::make_unique<CAnnotateElementRevisionCloud>(x1, y1, model.x, model.y));
        else if (m_nTool == kRectangleEraser)
            MakeFromGesture(std::make_unique<CAnnotateElementRectangleEraser>(x1, y1, model.x, model.y));
        else {
            double l = 0, b = 0, r = 0, t = 0;
            corners(&l, &b, &r, &t);
            // A click places the stamp at its smallest size at the press. The hand's few pixels
            // of travel between press and release are many drawing units when the whole of a
            // large drawing is in view: taken as a drag they gave a stamp taller than wide.
            if (std::abs(device.x - m_ptAnchor.x) <= kClickTravel &&
                std::abs(device.y - m_ptAnchor.y) <= kClickTravel) {
                // Both corners fall back to the press, and the minimum size below then builds the
                // stamp to the right and upwards: a click at (1000, 2000) gives 1000 to 1800
                // across and 2000 to 2300 up.
                l = r = m_modelPoints[0].x;
                b = t = m_modelPoints[0].y;
            }
            // A stamp is never smaller than its text needs.
            r = std::max(r, l + kStampMinWidth);
            t = std::max(t, b + kStampMinHeight);
            MakeFromGesture(std::make_unique<CAnnotateElementStamp>(
                m_dTextAngle, l, b, r, t, m_crStampColor, m_crStampFillColor, &d.tf, m_szStampText));
        }
        return;
    }
    case kPicture: {
        // Width 0, as OnMouseMove uses it for pictures; another width would not take the band away
        // completely.
        XorRect(m_ptAnchor, m_ptLast, 0);
        AddCollectedPoint(&device, &model);
        double l = 0, b = 0, r = 0, t = 0;
        corners(&l, &b, &r, &t);
        ReleasePicture(l, b, r, t);
        return;
    }
    default:
        return;
    }
}

// Expects sorted corners. The bytes come from the clipboard or from a chosen file, and each side
// that was hardly dragged is given a size before the element is made. A cancelled dialog or a file
// that does not load makes nothing.
void CAnnotate::ReleasePicture(double left, double bottom, double right, double top)
{
    MARKUPDEFAULTS& d = theMarkupDefaults;
    std::vector<BYTE> bytes;
    int xDpi = 0;
    int yDpi = 0;
    if (m_bPictureFromClipboard) {
        if (!m_pView || !m_pView->GetClipboardBitmap(&bytes) || bytes.empty())
            return;
    } else {
        QString path;
        int index = d.Type;
        if (!m_pView || !m_pView->AskOpenFile(kPictureFilter, d.InsertDir, &index, &path))
            return;
        qx::PackedDib dib;
        if (FAILED(qx::model::LoadImageFile(path, dib, xDpi, yDpi,
                                            qx::model::LoadOptions::FromSettings(theSettings))) ||
            dib.isNull())
            return;
        // Folder and file type are remembered only after the picture has loaded, so a bad choice
        // does not become the next default.
        d.InsertDir = QFileInfo(path).absolutePath();
        d.Type = index;
        // On a rotated page the picture is turned as well, before its bytes are copied and its
        // size is read. If the turning fails, the picture is used as it was loaded.
        if (m_dRotation != 0.0) {
            double w = dib.Width();
            // A bitmap's height can be negative when its rows run from the top down, so the sign
            // is taken off before reckoning with it.
            double h = std::abs(static_cast<double>(dib.Height()));
            qx::util::GetRotatedExtent(m_dRotation, w, h);
            // Rounded up, so the turned corners are not cut: an extent of 100.2 needs 101 pixels.
            const int rw = static_cast<int>(std::ceil(w));
            const int rh = static_cast<int>(std::ceil(h));
            qx::PackedDib turned = qx::model::RotateDib(dib, m_dRotation, rw, rh, rw, rh, 0xFF);
            if (!turned.isNull())
                dib = std::move(turned);
        }
        bytes.assign(dib.data(), dib.data() + dib.size());
        const auto& info = dib;
        // A click gives the picture its natural width from its resolution: 600 pixels at 300 dpi
        // are 2 inches, or 2032 units. Without a resolution it gets 2000. The height is treated in
        // the same way on its own.
        if (right - left < kPictureMinSize)
            right =
                left + (xDpi > 0 ? static_cast<double>(info.Width()) / xDpi * 1016.0 : kPictureDefaultSize);
        if (top - bottom < kPictureMinSize)
            top = bottom + (yDpi > 0 ? std::abs(static_cast<double>(info.Height())) / yDpi * 1016.0
                                     : kPictureDefaultSize);
    }
    // This catches clipboard pictures, which have no resolution here, and files whose natural size
    // is itself too small: 3 pixels at 600 dpi are about 5 units and become 2000.
    if (right - left < kPictureMinSize)
        right = left + kPictureDefaultSize;
    if (top - bottom < kPictureMinSize)
        top = bottom + kPictureDefaultSize;
    MakeFromGesture(std::make_unique<CAnnotateElementPicture>(left, bottom, right, top, d.Aspect,
                                                              bytes.data(), bytes.size()));
    Invalidate();
}

void CAnnotate::OnLButtonDblClk(UINT, POINT)
{
    // The first click of the pair has already come through OnLButtonDown and left its point, so
    // the shape can be finished with what has been collected. With other tools and in other modes
    // a double click goes back to mode 0.
    if (m_nMode == 2 && IsMultiPoint(m_nTool)) {
        FinishMultiPoint();
    } else {
        m_nMode = 0;
        DropSelection();
    }
    m_bCollecting = FALSE;
}

void CAnnotate::OnRButtonDown(UINT, POINT, POINT)
{
    // With a multi-point tool the right button ends the shape but keeps the tool, so another can
    // follow at once; with other tools it leaves drawing. In selection mode it leaves only when
    // nothing is selected.
    if (m_nMode == 2 && IsMultiPoint(m_nTool)) {
        FinishMultiPoint();
        m_nPoints = 0;
    } else if (m_nMode == 2) {
        m_nMode = 0;
        DropSelection();
    } else if (!m_pSelection) {
        m_nMode = 0;
        m_tracker.rect = RECT{};
    }
    m_bCollecting = FALSE;
}

// ---- keys ---------------------------------------------------------------------------------

void CAnnotate::OnKeyDown(UINT key, UINT, UINT)
{
    if (m_nMode == 2) {
        if (key == kKeyBack)
            RemoveLastCollectedPoint();
        else if (key == kKeyReturn)
            FinishMultiPoint();
        else if (key == kKeyEscape) {
            // With the mode now 0, the test further down returns, so one Escape is not handled a
            // second time as the one for selection mode.
            m_nMode = 0;
            m_nPoints = 0;
            m_bCollecting = FALSE;
        }
    }
    if (m_nMode != 1)
        return;
    if (key == kKeyR && m_pSelection && !m_bNoEdit &&
        (m_pSelection->GetType() == kText || m_pSelection->GetType() == kStamp)) {
        // The state is recorded before the turn, because RotateStep changes the element itself.
        RecordUndo(m_pSelection);
        if (m_pSelection->RotateStep() >= 0) {
            m_tracker.rect = ElementClientRect(*m_pSelection, false);
            Invalidate();
        }
    } else if ((key == kKeyDelete || key == kKeyD) && m_pSelection && !m_bNoEdit) {
        // The selection is given up right after the deletion, so that neither the keys nor the
        // next painting go on working with the deleted element.
        DeleteElement(m_pSelection);
        DropSelection();
        m_tracker.rect = RECT{};
        Invalidate();
    } else if (key == kKeyEscape) {
        m_nMode = 0;
        DropSelection();
        m_tracker.rect = RECT{};
    }
}
