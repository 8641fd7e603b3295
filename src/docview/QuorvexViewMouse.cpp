// The view's mouse tools: which command enters which tool, what the buttons, drags and keys do in
// each, the rubber bands and the snap marker drawn in the inverting raster operation, the pan and
// realtime-zoom drags, the zoom window, the measuring figures, the detail magnifier, the info
// bubble, the tool cursors, the context menus and the hand-over of events to the markup.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/QuorvexDoc.h"
#include "docview/ReferenceWindow.h"
#include "markup/Annotate.h"
#include "model/RenderTransform.h"
#include "platform/DeviceContext.h"

#include <QBitmap>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <map>

using qx::docview::Frame;

namespace {

constexpr auto Trunc = &qx::model::RenderTransform::Trunc;

// Mouse-message key flags.
enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 0x10 };
// Key codes the tools answer.
enum : unsigned { VK_BACK = 8, VK_RETURN = 13, VK_ESCAPE = 27, VK_DELETE = 46, VK_F5 = 116 };

// A bubble shown by a tool stays while the mouse keeps this close to where it appeared.
constexpr int kBubbleSlack = 30;
// The magnifier's scale ends where its menu commands end.
constexpr double kMaxMagnifierScale = 10.0;

// Gathers Qt's button and modifier sets into one word of MK_ bits, so a left drag with Shift held
// gives 1 | 4 = 5. On a release Qt no longer counts the button that was let go, so OnLButtonUp
// gets flags without MK_LBUTTON unless another source of that bit is still down.
unsigned KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// These tools snap in SnapRequested whatever the markup is doing, and OnMouseMove leaves the info
// bubble up for them however far the mouse travels.
bool IsMeasuringTool(int tool)
{
    return tool == TOOLMODE_MEASURELINE || tool == TOOLMODE_MEASUREAREA || tool == TOOLMODE_MEASURELENGTH ||
           tool == TOOLMODE_MEASURERECT;
}

// The two measuring tools whose figure grows click by click. They share the point list and the
// keys Escape, Backspace and Return, and they are finished by a double click, Return or the right
// button instead of by a release.
bool IsPolylineTool(int tool)
{
    return tool == TOOLMODE_MEASUREAREA || tool == TOOLMODE_MEASURELENGTH;
}

// Puts two corners in order whichever way the drag went. QRect counts both corners as inside, so
// two equal points give a 1 x 1 rectangle, and right() - left() is the distance between the points
// while width() is one more.
QRect Span(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

POINT Pt(QPoint p)
{
    return POINT{p.x(), p.y()};
}

// The client point the markup is handed: snapped to the drawing while a markup tool draws, if
// markup snapping is on. Selecting follows the pointer itself: the tracker measures a drag from
// the press, so a snapped press would move an element that was only clicked by its distance
// from the snap point.
QPoint MarkupClientPoint(int tool, QPoint mouse, QPoint snapped)
{
    return tool == TOOLMODE_MARKUPDRAW && theSettings.SnapMarkup ? snapped : mouse;
}

// The markup container's mode: 0 none, 1 select, 2 draw.
int ModeOf(const CAnnotate& markup)
{
    // The zero stands as the answer if GetMode leaves the variable untouched, so callers may read
    // 0 as "no markup mode".
    int mode = 0;
    markup.GetMode(&mode);
    return mode;
}

// The container's drawing tool (an element type), 0 when it has none.
int ToolOf(const CAnnotate& markup)
{
    int tool = 0;
    markup.GetTool(&tool);
    return std::max(tool, 0);
}

// The cursor pictures: drawn once in black with a white outline on a transparent 32 x 32 field.
QCursor MakeCursor(int resource)
{
    // QCursor reads the two bitmaps together: a pixel set in both is black, one set in the mask
    // alone is white, and one set in neither lets the screen through.
    QBitmap picture(32, 32);
    QBitmap mask(32, 32);
    picture.fill(Qt::color0);
    mask.fill(Qt::color0);
    // Each shape is drawn twice by the same function. The mask gets it filled and with a 3 pixel
    // pen, the picture gets it hollow and with a 1 pixel pen, which leaves a white inside and a
    // white rim of one pixel around the black line. A shape must therefore not force a pen width
    // of its own.
    const auto draw = [&](const std::function<void(QPainter&)>& shape) {
        QPainter pm(&mask);
        pm.setPen(QPen(Qt::color1, 3));
        pm.setBrush(Qt::color1);
        shape(pm);
        QPainter pp(&picture);
        pp.setPen(QPen(Qt::color1, 1));
        pp.setBrush(Qt::NoBrush);
        shape(pp);
    };
    const auto arrow = [](QPainter& p) {
        const QPoint points[] = {{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}};
        p.drawPolygon(points, 7);
    };
    // The hot spot (0, 0) is the tip of the arrow, so the cases that draw the arrow leave it
    // alone; those without an arrow set their own.
    QPoint hot(0, 0);
    switch (resource) {
    case IDC_SELECT_AREA:
        draw([&](QPainter& p) {
            arrow(p);
            // A new pen is needed for the dashes, but it takes over the width of the pass it runs
            // in, 3 for the mask and 1 for the picture; a fixed width would lose the white rim.
            p.setPen(QPen(Qt::color1, p.pen().width(), Qt::DashLine));
            p.drawRect(14, 14, 14, 12);
        });
        break;
    case IDC_QUERY:
        hot = QPoint(7, 1);
        draw([](QPainter& p) {
            p.drawRect(6, 1, 3, 14);
            p.drawRoundedRect(4, 13, 16, 14, 3, 3);
        });
        break;
    case IDC_MAGNIFIER:
        draw([&](QPainter& p) {
            arrow(p);
            p.drawEllipse(14, 12, 10, 10);
            p.drawLine(23, 21, 29, 27);
        });
        break;
    case IDC_PAN:
    case IDC_PAN_DRAG:
        // Both hands share one hot spot, so the picture can change from the open to the closed
        // hand on a press without the pointed-at place moving. The open hand adds four fingers at
        // x = 9, 13, 17 and 21 above the same palm.
        hot = QPoint(17, 6);
        draw([resource](QPainter& p) {
            if (resource == IDC_PAN)
                for (int f = 0; f < 4; ++f)
                    p.drawRoundedRect(9 + 4 * f, 1, 3, 10, 1, 1);
            p.drawRoundedRect(8, 8, 17, 16, 5, 5);
        });
        break;
    case IDC_MEASURE:
        draw([&](QPainter& p) {
            arrow(p);
            p.drawRect(12, 22, 18, 6);
            for (int x = 14; x < 30; x += 3)
                p.drawLine(x, 22, x, 24);
        });
        break;
    case IDC_ZOOM_WINDOW:
    case IDC_REALTIME_ZOOM:
        draw([resource](QPainter& p) {
            p.drawEllipse(2, 2, 16, 16);
            p.drawLine(16, 16, 28, 28);
            if (resource == IDC_ZOOM_WINDOW) {
                p.drawLine(6, 10, 14, 10);
                p.drawLine(10, 6, 10, 14);
            } else {
                const QPoint up[] = {{10, 4}, {7, 8}, {13, 8}};
                const QPoint down[] = {{10, 16}, {7, 12}, {13, 12}};
                p.drawPolygon(up, 3);
                p.drawPolygon(down, 3);
            }
        });
        hot = QPoint(10, 10);
        break;
    case IDC_PRINT_REGION:
        draw([&](QPainter& p) {
            arrow(p);
            p.drawRect(14, 18, 14, 8);
            p.drawRect(17, 13, 8, 5);
        });
        break;
    case 149: // the automatic scrolling's directions: up, none, down, left, right
    case 150:
    case 151:
    case 152:
    case 153: {
        hot = QPoint(15, 15);
        // The arrows each cursor shows: up, left, down, right.
        static constexpr bool kArrows[5][4] = {{true, false, false, false},
                                               {true, true, true, true},
                                               {false, false, true, false},
                                               {false, true, false, false},
                                               {false, false, false, true}};
        // The row follows from the resource number: 152 gives row 3, whose second entry alone is
        // set, so the head at the left edge is drawn. The columns of kArrows and the rows of heads
        // must stay in the same order.
        const bool* arrows = kArrows[resource - 149];
        draw([arrows](QPainter& p) {
            p.drawEllipse(13, 13, 4, 4);
            const QPoint heads[4][3] = {{{15, 2}, {10, 8}, {20, 8}},
                                        {{2, 15}, {8, 10}, {8, 20}},
                                        {{15, 28}, {10, 22}, {20, 22}},
                                        {{28, 15}, {22, 10}, {22, 20}}};
            for (int a = 0; a < 4; ++a)
                if (arrows[a])
                    p.drawPolygon(heads[a], 3);
        });
        break;
    }
    case IDC_IBEAM:
        return QCursor(Qt::IBeamCursor);
    case 236: // the markup pen
    case 247: // note
    case 252: // freehand
    case 254: // sound
    case 255: // stamp
    case 268: // eraser
    case 270: // erase area
        return QCursor(Qt::CrossCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
    return QCursor(picture, mask, hot.x(), hot.y());
}

// A brush with its colour complemented; XORing with it inverts what NOTXOR with the brush gives.
qx::DcBrush Complement(qx::DcBrush brush)
{
    // The mask keeps the byte above the three colour bytes at zero. A solid red, 0x0000FF, becomes
    // 0xFFFF00.
    brush.color = ~brush.color & 0xFFFFFF;
    return brush;
}

// A rectangle with its outline and its inside each drawn once: an inverting fill over the
// outline would cancel the pen's colour there.
void FramedRectangle(qx::CDeviceContext& dc, const QRect& r)
{
    // The inside is filled without a pen and one pixel in from the frame; then the frame is drawn
    // without a brush, so no pixel is touched by both under XOR. A rectangle of up to 2 pixels in
    // either direction has no inside and gets its frame alone. The caller's pen and brush are
    // selected again on the way.
    const qx::DcPen pen = dc.SelectPen(qx::DcPen::Create(qx::PS_NULL, 1, 0));
    if (r.width() > 2 && r.height() > 2)
        dc.Rectangle(r.left() + 1, r.top() + 1, r.right(), r.bottom());
    dc.SelectPen(pen);
    const qx::DcBrush brush = dc.SelectBrush(qx::DcBrush::Null());
    dc.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    dc.SelectBrush(brush);
}

} // namespace

int ToolCursorResourceAt(int index)
{
    // The application's cursor table, in its order: the resource of each entry.
    static constexpr int kResources[] = {IDC_SELECT_AREA,
                                         IDC_ZOOM_WINDOW,
                                         IDC_QUERY,
                                         IDC_MEASURE,
                                         IDC_MAGNIFIER,
                                         IDC_PAN,
                                         IDC_PAN_DRAG,
                                         IDC_REALTIME_ZOOM,
                                         236,
                                         IDC_IBEAM,
                                         247,
                                         252,
                                         254,
                                         255,
                                         268,
                                         IDC_PRINT_REGION,
                                         270};
    // Indices count from 1, so 1 gives IDC_SELECT_AREA, 17 gives 270, and 0 or 18 gives 0. That 0
    // serves both as "no cursor" and as the end mark for the search in ToolCursorIndexOf, so no
    // entry of the table may be 0.
    return index >= 1 && index <= static_cast<int>(std::size(kResources)) ? kResources[index - 1] : 0;
}

// Searches the table from index 1 until the resource turns up or the table ends. Resource 0 and
// anything not listed, such as the scrolling cursors 149 to 153, come back as 0, so
// SetToolCursorResource cannot show them: it would clear the tool cursor instead.
int ToolCursorIndexOf(int resource)
{
    for (int index = 1; ToolCursorResourceAt(index) != 0; ++index)
        if (ToolCursorResourceAt(index) == resource)
            return index;
    return 0;
}

QCursor ToolCursorFromResource(int resource)
{
    // Each picture is drawn on its first use and kept for the life of the program. The bitmaps
    // need a running Qt GUI application, and the map has no lock, so this belongs on the GUI
    // thread. An unknown resource gets the plain arrow, which is kept under its number as well.
    static std::map<int, QCursor> cursors;
    auto it = cursors.find(resource);
    if (it == cursors.end())
        it = cursors.emplace(resource, MakeCursor(resource)).first;
    return it->second;
}

// ---- commands ----------------------------------------------------------------------------------

void CQuorvexView::EnterTool(int tool, int cursor, bool measuring)
{
    // A measuring figure left unfinished does not survive another tool.
    EraseMeasuring();
    // Choosing the active tool again switches it off. The unfinished figure had to go before the
    // mode changes, because DrawMeasurePolyline decides between filled polygon and open line by
    // m_nToolMode; erased under another mode, the XOR would not cancel and would leave traces.
    if (m_nToolMode == tool) {
        m_nToolMode = TOOLMODE_NONE;
        SetToolCursorResource(0);
        if (measuring)
            if (auto* frame = Frame())
                frame->SetStatusMessage(QString());
    } else {
        m_nToolMode = tool;
        SetToolCursorResource(cursor);
        if (measuring)
            m_bMeasuring = false;
    }
    // The new mode is already in place here, so with a tool outside the markup this touches
    // neither the mode nor the cursor. It just releases the toolbox button and puts the
    // container's mode back to 0.
    EndMarkupMode();
}

void CQuorvexView::OnSelectArea(unsigned id)
{
    EraseMeasuring();
    // Unlike EnterTool this is no switch: the same command given twice keeps the selection tool
    // active. Any id other than ID_SELECT_AREA_SAVE means copying.
    m_nToolMode = id == ID_SELECT_AREA_SAVE ? TOOLMODE_SELECTSAVE : TOOLMODE_SELECTCOPY;
    SetToolCursorResource(IDC_SELECT_AREA);
}

void CQuorvexView::EndMarkupMode()
{
    if (m_nToolMode == TOOLMODE_MARKUPDRAW || m_nToolMode == TOOLMODE_MARKUPSELECT) {
        m_nToolMode = TOOLMODE_NONE;
        SetToolCursorResource(0);
    }
    // The container is asked for its tool before its mode is set to 0, since the toolbox button to
    // release is named by that tool. Without a document or markup the frame gets 0.
    CAnnotate* markup = GetMarkup();
    if (auto* frame = Frame())
        frame->ReleaseToolboxButton(markup ? ToolOf(*markup) : 0);
    if (markup)
        markup->SetMode(0);
}

// ---- cursor ------------------------------------------------------------------------------------

void CQuorvexView::SetToolCursorResource(int resource)
{
    // Every tool cursor is an entry of the application's cursor table.
    SetToolCursor(ToolCursorIndexOf(resource));
}

void CQuorvexView::SetToolCursor(int index)
{
    // An index outside the table, 0 included, gives resource 0 and leaves the view without a tool
    // cursor. Otherwise a cursor supplied by the frame wins, and the drawn one stands in when the
    // frame is absent or has none. The change shows at once through OnSetCursor, without waiting
    // for the next mouse move.
    m_nToolCursorResource = ToolCursorResourceAt(index);
    m_hToolCursor.reset();
    if (m_nToolCursorResource != 0) {
        auto* frame = Frame();
        std::optional<QCursor> cursor = frame ? frame->GetToolCursor(index) : std::nullopt;
        m_hToolCursor = cursor ? *cursor : ToolCursorFromResource(m_nToolCursorResource);
    }
    OnSetCursor();
}

CAnnotate* CQuorvexView::GetMarkup() const
{
    return m_pDocument ? m_pDocument->GetAnnotate() : nullptr;
}

BOOL CQuorvexView::OnSetCursor()
{
    // The order of the tests is the order of precedence: the markup's own cursor, the tool cursor,
    // the magnifier cursor while a detail magnifier exists, and last the inherited default. TRUE
    // tells the caller that the markup has set the cursor and the view has left it alone.
    if (CAnnotate* markup = GetMarkup(); markup && markup->OnSetCursor())
        return TRUE;
    auto* frame = Frame();
    if (m_hToolCursor)
        viewport()->setCursor(*m_hToolCursor);
    else if (frame && frame->GetDetailMagnifier())
        viewport()->setCursor(frame->GetToolCursor(ToolCursorIndexOf(IDC_MAGNIFIER))
                                  .value_or(ToolCursorFromResource(IDC_MAGNIFIER)));
    else
        viewport()->unsetCursor();
    return FALSE;
}

// ---- capture -----------------------------------------------------------------------------------

void CQuorvexView::CaptureMouse()
{
    // The window system already sends a pressed button's moves and release to the window it was
    // pressed in; the flag keeps the release paired with the press.
    m_bCaptured = TRUE;
}

void CQuorvexView::ReleaseMouse()
{
    if (m_bCaptured)
        m_bCaptured = FALSE;
}

// ---- inverting figures -------------------------------------------------------------------------

QImage& CQuorvexView::GetFeedbackImage()
{
    // The image has the size of the viewport in pixels, and 0 is the value that changes nothing
    // under XOR. A change of size starts again with an empty image. An empty viewport gives a null
    // image, which XorFigure tests for.
    if (m_imgFeedback.size() != viewport()->size()) {
        m_imgFeedback = QImage(viewport()->size(), QImage::Format_RGB32);
        m_imgFeedback.fill(0);
    }
    return m_imgFeedback;
}

QImage& CQuorvexView::GetOverlayImage()
{
    if (m_imgOverlay.size() != viewport()->size()) {
        // Unlike the feedback image this one carries alpha, so its empty state is transparent
        // instead of 0 in an opaque format. It too loses its contents when the viewport changes
        // size.
        m_imgOverlay = QImage(viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        m_imgOverlay.fill(Qt::transparent);
    }
    return m_imgOverlay;
}

void CQuorvexView::ClearFeedback()
{
    // Wipes the pixels in one go instead of cancelling figure by figure. Of the flags just the
    // snap marker's is reset, so no band or measuring figure should be up at this point: erasing
    // it later would draw it. No repaint is requested here; the callers follow with an update.
    if (!m_imgFeedback.isNull())
        m_imgFeedback.fill(0);
    if (!m_imgOverlay.isNull())
        m_imgOverlay.fill(Qt::transparent);
    m_bSnapMark = false;
}

// Draws a figure into the feedback image by XOR, so that the same call a second time takes it
// away. A caller that erases must therefore pass exactly the points, the kind and the settings it
// drew with. Whatever differs between the two calls stays visible.
template <class Draw>
void CQuorvexView::XorFigure(COLORREF pen, const qx::DcBrush& brush, QRect bounds, Draw&& draw)
{
    if (GetFeedbackImage().isNull())
        return;
    {
        qx::CDeviceContext dc(m_imgFeedback);
        dc.SetROP2(R2_XORPEN);
        dc.SetBkMode(qx::TRANSPARENT);
        // The complemented colour makes XOR look like the pen on white: red, 0x0000FF, is drawn as
        // 0xFFFF00, and XORed onto white 0xFFFFFF that gives 0x0000FF, red again. On black it
        // shows as cyan. A black pen becomes 0xFFFFFF and inverts fully.
        dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, ~pen & 0xFFFFFF));
        dc.SelectBrush(Complement(brush));
        draw(dc);
    }
    // The two extra pixels on each side cover the pen's width and edges that fall just outside the
    // points. Bounds given too small would leave parts of an erased figure on the screen until the
    // next full repaint.
    viewport()->update(bounds.adjusted(-2, -2, 2, 2));
}

void CQuorvexView::DrawBand(QPoint a, QPoint b)
{
    // FilledZoomWindow picks the figure on each call, for drawing and for erasing alike, so the
    // setting has to stay the same while a band is up.
    const QRect r = Span(a, b);
    if (theSettings.FilledZoomWindow) {
        XorFigure(RGB(101, 114, 224), qx::DcBrush::Solid(RGB(199, 216, 248)), r,
                  [&](qx::CDeviceContext& dc) { FramedRectangle(dc, r); });
    } else {
        XorFigure(RGB(0, 0, 0), qx::DcBrush::Null(), r, [&](qx::CDeviceContext& dc) {
            dc.MoveTo(a.x(), a.y());
            dc.LineTo(b.x(), a.y());
            dc.LineTo(b.x(), b.y());
            dc.LineTo(a.x(), b.y());
            dc.LineTo(a.x(), a.y());
        });
    }
}

void CQuorvexView::DrawTrackerFrame(const QRect& r)
{
    // The dotted pen selected inside replaces the solid one XorFigure has set up, which is why the
    // black passed in does not matter. White is given directly and not complemented: XOR with
    // 0xFFFFFF inverts the view under the dots.
    XorFigure(RGB(0, 0, 0), qx::DcBrush::Null(), r, [&](qx::CDeviceContext& dc) {
        dc.SelectPen(qx::DcPen::Create(qx::PS_DOT, 1, RGB(255, 255, 255)));
        dc.Rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    });
}

// The ends are client points here, while DrawMeasurePolyline and DrawMeasureRect take points of
// the drawing and convert them on each call.
void CQuorvexView::DrawMeasureLine(QPoint a, QPoint b)
{
    XorFigure(RGB(0, 0, 0), qx::DcBrush::Null(), Span(a, b), [&](qx::CDeviceContext& dc) {
        dc.MoveTo(a.x(), a.y());
        dc.LineTo(b.x(), b.y());
    });
}

namespace {

// The measuring figures' brush: a red hatch or a light red.
qx::DcBrush MeasureBrush()
{
    return theSettings.AreaHatching ? qx::DcBrush::Hatched(qx::HS_BDIAGONAL, RGB(255, 0, 0))
                                    : qx::DcBrush::Solid(RGB(255, 191, 191));
}

} // namespace

void CQuorvexView::DrawMeasurePolyline(int count, const POINT* points)
{
    // Callers pass the number of fixed points plus one for the free end that follows the mouse.
    // The clamp keeps the count within the local array.
    count = std::clamp(count, 0, kMeasurePoints);
    if (count == 0)
        return;
    std::array<POINT, kMeasurePoints> client{};
    QRect bounds;
    for (int i = 0; i < count; ++i) {
        int x = points[i].x, y = points[i].y;
        // The conversion uses the transform the figure was last drawn with, not the view's present
        // one. A figure can then be erased where it stands even though the view has moved
        // meanwhile; FollowTransform brings the two together.
        m_feedbackTransform.DrawingToClient(x, y, true);
        client[static_cast<std::size_t>(i)] = POINT{x, y};
        bounds |= QRect(x, y, 1, 1);
    }
    // A pan with the middle button replaces the tool mode for a while, and the figure must not
    // turn from a polygon into a line during it. The saved mode is therefore asked as well.
    const bool area = m_nToolMode == TOOLMODE_MEASUREAREA ||
                      (m_nToolMode == TOOLMODE_MIDDLEPAN && m_nSavedToolMode == TOOLMODE_MEASUREAREA);
    // An area needs three points. After the first click there is one fixed point and the free end,
    // drawn as a line; from the second click on the figure is a filled polygon.
    const bool polygon = count >= 3 && area;
    XorFigure(RGB(255, 0, 0), polygon ? MeasureBrush() : qx::DcBrush::Null(), bounds,
              [&](qx::CDeviceContext& dc) {
                  if (polygon)
                      dc.Polygon(client.data(), count);
                  else
                      dc.Polyline(client.data(), count);
              });
}

void CQuorvexView::DrawMeasureRect(const POINT* points)
{
    int x0 = points[0].x, y0 = points[0].y, x1 = points[1].x, y1 = points[1].y;
    m_feedbackTransform.DrawingToClient(x0, y0, true);
    m_feedbackTransform.DrawingToClient(x1, y1, true);
    // The corners are sorted after the conversion, not before: in a turned, mirrored or flipped
    // view the corner that is left or top in the drawing can be right or bottom on the screen.
    const QRect r = Span(QPoint(x0, y0), QPoint(x1, y1));
    XorFigure(RGB(255, 0, 0), MeasureBrush(), r, [&](qx::CDeviceContext& dc) { FramedRectangle(dc, r); });
}

void CQuorvexView::DrawSnapMark(int x, int y, int kind)
{
    // The marker reaches half the box size to each side in whole pixels, so a size of 9 gives d =
    // 4 and a marker from x - 4 to x + 4. Kind 1 is a circle, 2 a square and 4 a triangle with its
    // tip up; another kind draws nothing, but is recorded like the rest.
    const int d = theSettings.SnapBoxSize / 2;
    const QRect box(QPoint(x - d, y - d), QPoint(x + d, y + d));
    XorFigure(RGB(0, 0, 255), qx::DcBrush::Null(), box, [&](qx::CDeviceContext& dc) {
        if (kind == 1) {
            dc.Ellipse(x - d, y - d, x + d, y + d);
        } else if (kind == 2) {
            dc.MoveTo(x - d, y - d);
            dc.LineTo(x + d, y - d);
            dc.LineTo(x + d, y + d);
            dc.LineTo(x - d, y + d);
            dc.LineTo(x - d, y - d);
        } else if (kind == 4) {
            dc.MoveTo(x - d, y + d);
            dc.LineTo(x + d, y + d);
            dc.LineTo(x, y - d);
            dc.LineTo(x - d, y + d);
        }
    });
    // Place and kind are kept because EraseSnapMark repeats this very call to remove the marker.
    m_ptSnapMark = QPoint(x, y);
    m_nSnapMarkKind = kind;
    m_bSnapMark = true;
}

void CQuorvexView::EraseSnapMark()
{
    if (!m_bSnapMark)
        return;
    // Drawing the marker again cancels it, but DrawSnapMark also sets m_bSnapMark, so the flag can
    // be cleared only afterwards. In the other order the marker would count as shown and be drawn
    // anew by the next erase.
    DrawSnapMark(m_ptSnapMark.x(), m_ptSnapMark.y(), m_nSnapMarkKind);
    m_bSnapMark = false;
}

void CQuorvexView::EraseMeasuring()
{
    // Takes off whatever measuring figure is up by drawing it once more, then clears its flag, so
    // a second call does nothing. The point count is reset after the drawing that needs it. Call
    // this while m_nToolMode still names the measuring tool, as the polyline's look depends on it.
    if (m_bPolyline) {
        DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
        m_bPolyline = false;
        m_nMeasurePoints = 0;
    }
    if (m_bRectBand) {
        DrawMeasureRect(m_MeasurePoints.data());
        m_bRectBand = false;
    }
    if (m_bLineBand) {
        DrawMeasureLine(m_ptAnchor, m_ptCurrent);
        m_bLineBand = false;
    }
    m_bMeasuring = false;
}

void CQuorvexView::FollowTransform()
{
    // The measuring figures stand on the drawing: when it scrolled, zoomed or turned under them
    // they are taken off where they were and put on where they now are.
    const qx::docview::ViewTransform now = GetTransform();
    // The mouse handlers call this first, so that everything they draw or erase afterwards works
    // with a figure placed by the present transform. An unchanged view costs one comparison.
    if (now == m_feedbackTransform)
        return;
    const bool polyline = m_bPolyline, rect = m_bRectBand;
    if (polyline)
        DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
    if (rect)
        DrawMeasureRect(m_MeasurePoints.data());
    // This assignment has to stand between the two pairs of drawings: those above cancel the
    // figure at its old place, those below draw it at the new one. The points themselves are in
    // drawing coordinates and do not change.
    m_feedbackTransform = now;
    if (polyline)
        DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
    if (rect)
        DrawMeasureRect(m_MeasurePoints.data());
}

// ---- markup hand-over --------------------------------------------------------------------------

void CQuorvexView::PrepareMarkup()
{
    if (!m_pDocument)
        return;
    CAnnotate* markup = m_pDocument->GetAnnotate();
    // The offset is the position of the window's corner on the zoomed page. With no scrolling and
    // a page that starts 40 pixels inside the window it is -40. The callers run this before each
    // mouse event they hand over, so that the container converts points with the view's present
    // page, zoom and turn.
    markup->SetOffset(horizontalScrollBar()->value() - m_nOffsetX, verticalScrollBar()->value() - m_nOffsetY);
    markup->SetPage(m_nPage);
    markup->SetZoom(m_dZoom);
    markup->SetRotation(m_dRotation, m_bMirror, m_bFlip);
}

BOOL CQuorvexView::SnapRequested() const
{
    // Measuring snaps whatever the settings say. theSettings.SnapMarkup has no part in this
    // answer; MarkupClientPoint reads it when it picks the client point for the container.
    if (IsMeasuringTool(m_nToolMode))
        return TRUE;
    if (m_nToolMode == TOOLMODE_MARKUPDRAW) {
        // Freehand, stamps and the eraser follow the hand, not the drawing.
        const CAnnotate* markup = GetMarkup();
        // Without a markup the tool is 0, which is none of the three exceptions and so asks for
        // snapping.
        const int tool = markup ? ToolOf(*markup) : 0;
        return tool != 1 && tool != 12 && tool != 13;
    }
    return FALSE;
}

// ---- mouse -------------------------------------------------------------------------------------

void CQuorvexView::OnMouseMove(unsigned flags, QPoint point)
{
    FollowTransform();
    auto* frame = Frame();
    if (frame) {
        double u = point.x(), v = point.y();
        // The conversion changes u and v in place from client pixels to display units; the
        // drawing's scale factor is applied afterwards, for the status display alone.
        ClientToDisplayUnits(u, v);
        const double scale = GetDrawingScaleFactor();
        frame->ShowCoordinates(u * scale, v * scale);
    }
    m_ptLastMouse = point;
    // The marker goes before the pan below can return early; otherwise it would stay behind in the
    // feedback image while the page moves away under it.
    EraseSnapMark();

    if (m_wndInfoBubble.IsVisible() && !IsMeasuringTool(m_nToolMode)) {
        const QPoint screen = viewport()->mapToGlobal(point);
        const QPoint shown = m_wndInfoBubble.GetShownPosition();
        // The distance is taken per axis in screen coordinates. A bubble shown at x = 500 stays up
        // to x = 530 and is hidden at 531.
        if (std::abs(screen.x() - shown.x()) > kBubbleSlack ||
            std::abs(screen.y() - shown.y()) > kBubbleSlack) {
            m_wndInfoBubble.Hide();
            viewport()->update();
        }
    }

    const int cw = viewport()->width();
    const int ch = viewport()->height();
    if ((m_nToolMode == TOOLMODE_PAN && (flags & MK_LBUTTON)) || m_nToolMode == TOOLMODE_MIDDLEPAN) {
        double wr = 0, hr = 0;
        GetRotatedPageSize(wr, hr);
        const int zw = Trunc(wr * m_dZoom);
        const int zh = Trunc(hr * m_dZoom);
        // The page follows the hand, so the scroll position moves against the mouse: with the
        // anchor at 200 and the mouse at 190 it grows by 10. The far edge limits it first, which
        // goes negative when the page is smaller than the window, 600 - 800 = -200; the max with 0
        // further down puts that right.
        int x = horizontalScrollBar()->value() + m_ptAnchor.x() - point.x();
        if (x + cw >= zw)
            x = zw - cw;
        int y = verticalScrollBar()->value() + m_ptAnchor.y() - point.y();
        if (y + ch >= zh)
            y = zh - ch;
        SetScrollPosition(std::max(0, x), std::max(0, y));
        // The anchor moves along because each step is measured from the last mouse position and
        // added to the scroll value already reached. The return then keeps snapping, rubber
        // figures and markup out of a pan.
        m_ptAnchor = point;
        viewport()->update();
        if (m_bWindowCache)
            RedrawDrawing();
        return;
    }

    const BOOL snap = SnapRequested();
    int mx = point.x(), my = point.y();
    // mx and my go in as client pixels and come back as a point of the drawing, moved to the snap
    // point if one was found. Converting them back gives the client position of that point, so the
    // marker and the line band sit on the drawing's geometry and not under the pointer.
    const BOOL snapped = ClientToDrawing(mx, my, snap);
    int cx = mx, cy = my;
    DrawingToClient(cx, cy, TRUE);
    if (snap && snapped)
        DrawSnapMark(cx, cy, m_nSnapKind);

    if (m_bBand) {
        // The three steps have to keep this order: draw with the old end to cancel, take the new
        // end, draw again. The other figures below work the same way. The band follows the raw
        // mouse point, while the measuring figures follow the snapped one.
        DrawBand(m_ptAnchor, m_ptCurrent);
        m_ptCurrent = point;
        DrawBand(m_ptAnchor, m_ptCurrent);
    }
    if (m_bLineBand) {
        DrawMeasureLine(m_ptAnchor, m_ptCurrent);
        m_ptCurrent = QPoint(cx, cy);
        DrawMeasureLine(m_ptAnchor, m_ptCurrent);
    }
    if (m_bPolyline && m_nMeasurePoints > 0) {
        DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
        // The entry after the last fixed point is the free end. The press handler never fixes the
        // last place of the list, so this index stays within kMeasurePoints.
        m_MeasurePoints[static_cast<std::size_t>(m_nMeasurePoints)] = POINT{mx, my};
        DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
    }
    if (m_bRectBand) {
        DrawMeasureRect(m_MeasurePoints.data());
        m_MeasurePoints[1] = POINT{mx, my};
        DrawMeasureRect(m_MeasurePoints.data());
    }
    ShowLiveMeasurement();

    DrawMagnifier(point);

    if (m_nToolMode == TOOLMODE_REALTIMEZOOM && (flags & MK_LBUTTON) && m_dZoom > 0) {
        // Each step is a fifth of the current zoom, judged by the direction since the previous
        // move: upward or level enlarges by 1.2, downward reduces by 0.8. The length of the
        // movement does not count, but the number of move events does.
        const double step = point.y() - m_ptAnchor.y() <= 0 ? 0.2 : -0.2;
        m_ptAnchor = point;
        const double z = m_dZoom;
        // The page point in the middle of the window is noted in unzoomed units before the zoom
        // changes. With scroll 300, no offset, zoom 2 and a window of 800 it is 150 + 400 / 2 =
        // 350.
        const int centreX = Trunc((horizontalScrollBar()->value() - m_nOffsetX) / z) + Trunc(cw / z) / 2;
        const int centreY = Trunc((verticalScrollBar()->value() - m_nOffsetY) / z) + Trunc(ch / z) / 2;
        m_dZoom = z * (1 + step);
        LimitZoom();
        if (m_bPageCache) {
            // A page-sized picture at every step would cost more than rendering the window.
            m_bmpCache = QImage();
            m_bPageCache = FALSE;
        }
        double wr = 0, hr = 0;
        GetRotatedPageSize(wr, hr);
        const double nz = m_dZoom;
        const int zw = Trunc(wr * nz + 0.9);
        const int zh = Trunc(hr * nz + 0.9);
        int x = 0, y = 0;
        // The layout takes up the new zoom before the scroll position is set, since that position
        // is counted in the new zoom's pixels. The release of the button runs UpdateLayout again
        // with TRUE.
        UpdateLayout(FALSE);
        if (zw > cw || zh > ch) {
            // Puts the noted middle back in the middle of the window. For the centre 350 at zoom
            // 2.4 and a window of 800 this is about (350 - 400 / 2.4) * 2.4 = 440, and 440 + 400 =
            // 840 is again 350 * 2.4. The test below keeps the window from reaching past the far
            // edge.
            x = Trunc((centreX - cw / 2 / nz) * nz);
            if (x + cw > Trunc(wr * nz))
                x = Trunc(wr * nz) - cw;
            y = Trunc((centreY - ch / 2 / nz) * nz);
            if (y + ch > Trunc(hr * nz))
                y = Trunc(hr * nz) - ch;
        }
        SetScrollPosition(x, y);
        RedrawDrawing();
    }

    const int tool = m_nToolMode;
    if (tool == TOOLMODE_NONE || tool == TOOLMODE_MARKUPDRAW || tool == TOOLMODE_MARKUPSELECT) {
        if (CAnnotate* markup = GetMarkup()) {
            PrepareMarkup();
            markup->OnMouseMove(flags, Pt(MarkupClientPoint(tool, point, QPoint(cx, cy))), POINT{mx, my});
        }
    }
    // Asked last, after the markup has been given the move, so its answer about the cursor is for
    // the new mouse position.
    OnSetCursor();
}

void CQuorvexView::DrawMagnifier(QPoint point)
{
    auto* frame = Frame();
    QImage* picture = frame ? frame->GetDetailMagnifier() : nullptr;
    if (!picture || picture->isNull() || !m_pDocument || m_dZoom <= 0)
        return;
    // The clamp limits a stored setting to between 0.01 and 10 before it is used as a factor.
    const double scale = std::clamp(theSettings.MagnifierScale, 0.01, kMaxMagnifierScale);
    const int res = m_pDocument->GetResolution();
    double s = 0;
    // A relative scale enlarges what the window shows: 3 at zoom 0.5 gives 1.5. An absolute one is
    // measured against the page's resolution: 2 with a magnifier of 96 dpi on a 300 dpi page gives
    // 2 * 96 / 300 = 0.64. A page without a resolution leaves s at 0.
    if (theSettings.MagnifierScaleRelative)
        s = scale * m_dZoom;
    else if (res > 0)
        s = scale * frame->GetDetailMagnifierDpi() / res;
    // Written as a negation so that a NaN is turned away together with zero and negative values.
    if (!(s > 0))
        return;
    const double x = (point.x() + horizontalScrollBar()->value() - m_nOffsetX) / m_dZoom;
    const double y = (point.y() + verticalScrollBar()->value() - m_nOffsetY) / m_dZoom;
    const COLORREF background = GetBackgroundColor();
    const RECT clip{0, 0, picture->width(), picture->height()};
    {
        // The block ends the device context on the picture before the frame is asked to draw its
        // crosshair over the finished contents.
        qx::CDeviceContext dc(*picture);
        dc.FillRect(clip, qx::DcBrush::Solid(background));
        // Shifts the page so that the point under the mouse falls in the middle of the picture.
        // For x = 100, s = 2 and a width of 200, ox is 200 - 100 = 100; the page starts at -100
        // and the point lands at 200 - 100 = 100. Page and markup must be given the same shift.
        const double ox = x * s - picture->width() / 2;
        const double oy = y * s - picture->height() / 2;
        RenderPage(dc, s, Trunc(-ox), Trunc(-oy), clip, FALSE, background, FALSE);
        if (m_bShowMarkup)
            DrawMarkup(dc, s, Trunc(-ox), Trunc(-oy), clip, FALSE, background, m_nPage);
    }
    frame->DrawMagnifierCrosshair();
}

void CQuorvexView::OnLButtonDown(unsigned flags, QPoint point)
{
    FollowTransform();
    int mx = point.x(), my = point.y();
    // On a press snapping is asked for in more cases than SnapRequested covers: plain selection
    // and the markup tools pass a snapped drawing point too. The raw mouse point remains in
    // `point` for the tools that do not want it.
    ClientToDrawing(mx, my,
                    SnapRequested() || m_nToolMode == TOOLMODE_NONE || m_nToolMode == TOOLMODE_MARKUPDRAW ||
                        m_nToolMode == TOOLMODE_MARKUPSELECT || m_nToolMode == TOOLMODE_MIDDLEPAN);
    int cx = mx, cy = my;
    DrawingToClient(cx, cy, TRUE);
    const POINT m{mx, my};
    bool lineStarted = false;

    switch (m_nToolMode) {
    case TOOLMODE_SELECTCOPY:
    case TOOLMODE_SELECTSAVE:
        // The cases of band tools just raise the flag; the common code after the switch sets both
        // ends and draws the band once. That first drawing is what the first mouse move cancels.
        m_bBand = true;
        break;
    case TOOLMODE_ZOOMWINDOW:
        m_bBand = true;
        CaptureMouse();
        break;
    case TOOLMODE_PRINTREGION:
        m_bBand = true;
        if (m_dZoom > 0) {
            // The corner is kept in page units, not client pixels, so scrolling during the drag
            // does not shift it. The test of the zoom guards the division inside the conversion.
            const POINT corner = ClientToLayoutUnits(point);
            m_rcPrintRegion.left = corner.x;
            m_rcPrintRegion.top = corner.y;
        }
        break;
    case TOOLMODE_CROP: {
        // The corners go through the view's own conversion so that a turned, mirrored or
        // flipped view crops what the band shows.
        m_bBand = true;
        int x = point.x(), y = point.y();
        ClientToDrawing(x, y, FALSE);
        m_rcCropSelection.left = x;
        m_rcCropSelection.top = y;
        break;
    }
    case TOOLMODE_QUERY:
        OnQueryClick(point);
        break;
    case TOOLMODE_MEASURELINE:
        // A line is measured in one drag. Presses while a measurement is running are ignored, and
        // the release reports it and clears m_bMeasuring.
        if (!m_bMeasuring) {
            lineStarted = true;
            m_bMeasuring = true;
            m_bLineBand = true;
            m_MeasurePoints[0] = m;
            m_nMeasurePoints = 1;
        }
        break;
    case TOOLMODE_MEASURERECT:
        if (!m_bMeasuring) {
            // The figure's transform must be set before its points are first drawn, because
            // DrawMeasureRect places them by it and FollowTransform compares the view with it.
            // Both corners start at the press and the moves change the second.
            m_feedbackTransform = GetTransform();
            m_bMeasuring = true;
            m_bRectBand = true;
            m_MeasurePoints[0] = m_MeasurePoints[1] = m;
            m_nMeasurePoints = 2;
        }
        break;
    case TOOLMODE_MEASUREAREA:
    case TOOLMODE_MEASURELENGTH:
        // The first click fixes point 0 and puts the free end on the same place. Every later click
        // cancels the figure, fixes the free end at the click, opens a new free end there and
        // draws again; the count goes from 2 to 3, for instance, and four points are drawn, the
        // last two equal.
        if (!m_bPolyline) {
            m_feedbackTransform = GetTransform();
            m_bPolyline = true;
            m_MeasurePoints[0] = m_MeasurePoints[1] = m;
            m_nMeasurePoints = 1;
        } else if (m_nMeasurePoints < kMeasurePoints - 1) {
            // The list ends at its last fixed point: a click beyond it fixes nothing more.
            DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
            m_MeasurePoints[static_cast<std::size_t>(m_nMeasurePoints)] = m;
            ++m_nMeasurePoints;
            if (m_nMeasurePoints < kMeasurePoints)
                m_MeasurePoints[static_cast<std::size_t>(m_nMeasurePoints)] = m;
            DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
        }
        break;
    case TOOLMODE_PAN:
        m_ptAnchor = point;
        SetToolCursorResource(IDC_PAN_DRAG);
        break;
    case TOOLMODE_REALTIMEZOOM:
        m_ptAnchor = point;
        break;
    case TOOLMODE_HIGHLIGHTPATH:
        OnHighlightPathClick(point);
        break;
    case TOOLMODE_NONE:
    case TOOLMODE_MARKUPDRAW:
    case TOOLMODE_MARKUPSELECT:
    case TOOLMODE_MIDDLEPAN:
        if (CAnnotate* markup = GetMarkup()) {
            PrepareMarkup();
            markup->OnLButtonDown(flags, Pt(MarkupClientPoint(m_nToolMode, point, QPoint(cx, cy))), m);
        }
        break;
    default:
        break;
    }
    if (m_bBand) {
        // Both ends start at the press, so a click without movement gives a band without extent;
        // ZoomToBand takes that as no selection.
        m_ptAnchor = m_ptCurrent = point;
        DrawBand(m_ptAnchor, m_ptCurrent);
    }
    if (lineStarted) {
        m_MeasurePoints[0] = m;
        // The line band works in client pixels, so its anchor is the snapped point converted back,
        // while m_MeasurePoints keeps the drawing point. It has its own flag since the band code
        // above would set the anchor to the raw mouse point.
        m_ptAnchor = m_ptCurrent = QPoint(cx, cy);
        DrawMeasureLine(m_ptAnchor, m_ptCurrent);
    }
}

POINT CQuorvexView::ClientToLayoutUnits(QPoint point) const
{
    // Undoes scrolling, page offset and zoom, but neither turning nor snapping. At zoom 2 with
    // scroll 50 and no offset, x = 150 gives 200 / 2 = 100. The zoom must not be 0; both callers
    // test it first.
    return POINT{Trunc((point.x() + horizontalScrollBar()->value() - m_nOffsetX) / m_dZoom),
                 Trunc((point.y() + verticalScrollBar()->value() - m_nOffsetY) / m_dZoom)};
}

void CQuorvexView::ZoomToBand()
{
    ReleaseMouse();
    const QRect r = Span(m_ptAnchor, m_ptCurrent);
    const int width = r.right() - r.left();
    const int height = r.bottom() - r.top();
    // A band of 5 pixels or less in either direction counts as a click and changes nothing.
    if (width <= 5 || height <= 5 || m_dZoom <= 0)
        return;
    const int sx = horizontalScrollBar()->value() - m_nOffsetX;
    const int sy = verticalScrollBar()->value() - m_nOffsetY;
    // The state is pushed before m_dZoom is changed, so the entry holds the zoom, rotation and
    // position the user is leaving.
    m_ZoomHistory.Push({m_dZoom, m_dRotation, sx, sy});
    // The band's corner is turned into page units with the old zoom and must be worked out before
    // the new one is stored. The sizes count both edge pixels: a distance of 199 at zoom 2 is (199
    // + 1) / 2 = 100 units.
    const double x0 = (sx + r.left()) / m_dZoom;
    const double y0 = (sy + r.top()) / m_dZoom;
    const int w = Trunc((width + 1) / m_dZoom);
    const int h = Trunc((height + 1) / m_dZoom);
    if (w == 0 || h == 0)
        return;
    // The smaller of the two ratios is taken so that the whole band fits. 100 x 50 units in a
    // window of 800 x 600 allow 8 and 12, and 8 is used. LimitZoom may then reduce the result.
    m_dZoom =
        std::min(static_cast<double>(viewport()->width()) / w, static_cast<double>(viewport()->height()) / h);
    LimitZoom();
    UpdateLayout(TRUE);
    // The scroll position is the band's corner at the zoom LimitZoom has left, in a layout that
    // already has that zoom.
    SetScrollPosition(Trunc(x0 * m_dZoom), Trunc(y0 * m_dZoom));
    UpdateLayout(TRUE);
    viewport()->update();
}

void CQuorvexView::CropToBand(QPoint point)
{
    if (!m_pDocument)
        return;
    int x = point.x(), y = point.y();
    ClientToDrawing(x, y, FALSE);
    RECT& r = m_rcCropSelection;
    r.right = x;
    r.bottom = y;
    // The press stored the first corner in drawing coordinates. Depending on the direction of the
    // drag and the turn of the view either corner can be the smaller one, so the two are sorted
    // before the document gets them.
    const RECT crop{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                    std::max(r.top, r.bottom)};
    r = crop;
    // A failing crop leaves the page as it was; the window shows it again all the same.
    m_pDocument->CropPage(crop);
    UpdateLayout(TRUE);
    RedrawDrawing();
}

void CQuorvexView::OnLButtonUp(unsigned flags, QPoint point)
{
    FollowTransform();
    // The band is cancelled with the ends it was last drawn with, before the tools act, since
    // cropping, zooming and printing may change what lies under it.
    if (m_bBand) {
        DrawBand(m_ptAnchor, m_ptCurrent);
        m_bBand = false;
    }
    // The mode is copied because the steps below can change m_nToolMode, while the decisions at
    // the end must still go by the tool that was active at the release.
    const int tool = m_nToolMode;
    switch (tool) {
    case TOOLMODE_SELECTCOPY:
    case TOOLMODE_SELECTSAVE:
        // The rectangle runs from press to release as dragged and is not sorted: a drag to the
        // left gives a right edge smaller than the left one.
        OnSelectAreaDone(tool, RECT{m_ptAnchor.x(), m_ptAnchor.y(), point.x(), point.y()});
        break;
    case TOOLMODE_PRINTREGION:
        if (m_dZoom > 0) {
            const POINT corner = ClientToLayoutUnits(point);
            if (StorePrintRegion(RECT{m_rcPrintRegion.left, m_rcPrintRegion.top, corner.x, corner.y}))
                if (auto* frame = Frame())
                    frame->PostCommand(ID_FILE_PRINT);
        }
        break;
    case TOOLMODE_CROP:
        CropToBand(point);
        break;
    case TOOLMODE_REALTIMEZOOM:
        // The steps of the drag were laid out with FALSE and dropped the page-sized picture; this
        // full update closes the drag.
        UpdateLayout(TRUE);
        break;
    case TOOLMODE_ZOOMWINDOW:
        ZoomToBand();
        break;
    case TOOLMODE_MEASURELINE:
    case TOOLMODE_MEASURERECT:
        if (m_bMeasuring) {
            // Reported first, because EraseMeasuring takes the figure away and ends the
            // measurement.
            ReportMeasurement(point);
            EraseMeasuring();
            if (auto* frame = Frame())
                frame->SetStatusMessage(QString());
        }
        break;
    default:
        break;
    }

    if (tool == TOOLMODE_MARKUPDRAW || tool == TOOLMODE_MARKUPSELECT) {
        if (CAnnotate* markup = GetMarkup()) {
            int mx = point.x(), my = point.y();
            ClientToDrawing(mx, my, TRUE);
            int cx = mx, cy = my;
            DrawingToClient(cx, cy, TRUE);
            PrepareMarkup();
            markup->OnLButtonUp(flags, Pt(MarkupClientPoint(tool, point, QPoint(cx, cy))), POINT{mx, my});
            // The container ends its own mode when it is done. The view learns of it only by
            // asking after the event, and then gives up its tool and cursor as well.
            if (ModeOf(*markup) == 0) {
                m_nToolMode = TOOLMODE_NONE;
                SetToolCursorResource(0);
            }
        }
    } else if (tool != TOOLMODE_ZOOMWINDOW && tool != TOOLMODE_QUERY && tool != TOOLMODE_MEASURELINE &&
               tool != TOOLMODE_PAN && tool != TOOLMODE_MEASUREAREA && tool != TOOLMODE_REALTIMEZOOM &&
               tool != TOOLMODE_MEASURELENGTH && tool != TOOLMODE_HIGHLIGHTPATH) {
        // Tools made for one use end here, among them area selection, print region, crop and the
        // measuring rectangle. Zooming, panning, querying, path highlighting and the other
        // measuring tools are excluded above and stay active for the next press.
        m_nToolMode = TOOLMODE_NONE;
        SetToolCursorResource(0);
    }
    if (tool == TOOLMODE_PAN)
        SetToolCursorResource(IDC_PAN);
}

void CQuorvexView::OnRButtonDown(unsigned flags, QPoint point)
{
    FollowTransform();
    ReleaseMouse();
    const int tool = m_nToolMode;
    if (tool == TOOLMODE_MARKUPDRAW || tool == TOOLMODE_MARKUPSELECT) {
        if (CAnnotate* markup = GetMarkup()) {
            int mx = point.x(), my = point.y();
            ClientToDrawing(mx, my, TRUE);
            PrepareMarkup();
            markup->OnRButtonDown(flags, Pt(point), POINT{mx, my});
            if (ModeOf(*markup) != 0) {
                // The click ended a figure and the tool goes on drawing: no menu for it.
                m_bContextMenuAllowed = false;
            } else {
                // The container has left its mode, so the view's tool ends with it, and whatever
                // the gesture left in the feedback and overlay images is wiped.
                m_nToolMode = TOOLMODE_NONE;
                ClearFeedback();
                viewport()->update();
            }
        }
    } else if (tool != TOOLMODE_NONE) {
        // For the area and length tools the right button finishes the figure, so an open one is
        // reported before it is erased. Both steps need the tool mode unchanged, which is why it
        // is reset last.
        if (IsPolylineTool(tool) && m_nMeasurePoints > 0 && m_bPolyline)
            ReportMeasurement(point);
        EraseMeasuring();
        m_nToolMode = TOOLMODE_NONE;
    }
    SetToolCursorResource(0);
    if (auto* frame = Frame())
        frame->SetStatusMessage(QString());
    if (m_bBand) {
        // Reached when the right button breaks off a drag of the left one. Clearing the flag also
        // keeps the later release from cancelling the band a second time, which would draw it.
        DrawBand(m_ptAnchor, m_ptCurrent);
        m_bBand = false;
    }
    if (m_bLineBand) {
        DrawMeasureLine(m_ptAnchor, m_ptCurrent);
        m_bLineBand = false;
    }
}

void CQuorvexView::OnLButtonDblClk(unsigned flags, QPoint point)
{
    // Qt sends the second press of a double click as this event and not as a press. The first
    // click has already fixed its point through OnLButtonDown, so no further point is added here.
    if (IsPolylineTool(m_nToolMode)) {
        ReportMeasurement(point);
    } else if (m_nToolMode == TOOLMODE_MARKUPDRAW) {
        if (CAnnotate* markup = GetMarkup()) {
            PrepareMarkup();
            markup->OnLButtonDblClk(flags, Pt(point));
        }
        OnElementProperties();
    } else if (m_nToolMode == TOOLMODE_MARKUPSELECT) {
        OnElementProperties();
    }
}

// ---- keys --------------------------------------------------------------------------------------

void CQuorvexView::OnKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    if (m_nToolMode == TOOLMODE_MARKUPDRAW || m_nToolMode == TOOLMODE_MARKUPSELECT) {
        if (CAnnotate* markup = GetMarkup()) {
            // The container sees the key first. It may end its mode on it, and the tests further
            // down then find the view's tool already changed.
            markup->OnKeyDown(key, repeat, flags);
            if (ModeOf(*markup) == 0) {
                // A gesture given up with Escape leaves none of its rubber lines.
                m_nToolMode = TOOLMODE_NONE;
                SetToolCursorResource(0);
                ClearFeedback();
                viewport()->update();
            }
        }
    }
    const bool polylineTool = IsPolylineTool(m_nToolMode);
    if (key == VK_ESCAPE && polylineTool && m_bPolyline) {
        // Escape drops the figure but not the tool: the next click starts a new one.
        DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
        m_bPolyline = false;
        m_nMeasurePoints = 0;
    }
    if (key == VK_BACK && polylineTool && m_bPolyline && m_nMeasurePoints > 0) {
        // The last fixed point is given up. With points 0 to 2 fixed the count falls to 2 and
        // entry 2 becomes the free end, which stays where it was until the next mouse move. At 0
        // the figure remains open, and the next click fixes point 0 again.
        DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
        --m_nMeasurePoints;
        DrawMeasurePolyline(m_nMeasurePoints + 1, m_MeasurePoints.data());
    }
    if (key == VK_F5) {
        UpdateLayout(TRUE);
        RedrawDrawing();
        if (CReferenceWindow* window = ReferenceWindow())
            window->Refresh();
    }
    // A key press has no position of its own, so the last one OnMouseMove recorded is used.
    if (key == VK_RETURN && polylineTool)
        ReportMeasurement(m_ptLastMouse);
}

void CQuorvexView::OnChar(unsigned character, unsigned, unsigned)
{
    // Called after OnKeyDown for the same key press, so one Escape can both drop a measuring
    // figure and leave the full screen.
    auto* frame = Frame();
    if (character == VK_ESCAPE && frame && frame->IsFullScreen())
        OnToggleFullScreen();
}

// ---- context menus -----------------------------------------------------------------------------

namespace {

// An entry of one of the view's context menus: a command of the command table, with the
// menu's own caption where it words the command differently; id 0 is a separator.
struct ContextEntry {
    unsigned id;
    const char* caption;
};
constexpr ContextEntry kViewMenu[] = {
    {ID_ZOOM_WINDOW, nullptr},
    {ID_ZOOM_ALL, nullptr},
    {ID_ZOOM_IN, nullptr},
    {ID_ZOOM_OUT, nullptr},
    {ID_PAN, "Pan"},
    {0, nullptr},
    {ID_FULL_SCREEN, "&Full Screen"},
    {ID_QUERY, "Query"},
    {ID_MEASURE_LENGTH, "Measure Length"},
    {ID_MEASURE_AREA, "Measure Area"},
    {ID_SELECT_AREA_COPY, "&Copy\tCtrl+C"},
    {0, nullptr},
    {ID_OPTIONS, nullptr},
};
constexpr ContextEntry kElementHead[] = {
    {ID_ELEMENT_PROPERTIES, nullptr}, {ID_CHANGE_LAYER, nullptr}, {ID_BRING_TO_FRONT, nullptr},
    {ID_SEND_TO_BACK, nullptr},       {ID_HIGHLIGHT, nullptr},
};
constexpr ContextEntry kElementFills[] = {
    {0, nullptr},
    {ID_FILL_FIRST, nullptr},
    {ID_FILL_FIRST + 1, nullptr},
    {ID_FILL_FIRST + 2, nullptr},
    {ID_FILL_FIRST + 3, nullptr},
    {ID_FILL_FIRST + 4, nullptr},
    {ID_FILL_FIRST + 5, nullptr},
    {ID_FILL_LAST, nullptr},
};
constexpr ContextEntry kElementTail[] = {{0, nullptr}, {ID_DELETE, nullptr}, {ID_COPY_ELEMENT, nullptr}};

} // namespace

QMenu* CQuorvexView::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    // Adds one table to the menu. A null caption takes the command table's text. Each action
    // carries its command id as data, which the handler connected below reads back.
    const auto add = [this, menu](std::span<const ContextEntry> entries) {
        for (const ContextEntry& entry : entries) {
            if (entry.id == 0) {
                menu->addSeparator();
                continue;
            }
            QString text =
                entry.caption ? QString::fromUtf8(entry.caption) : qx::docview::ViewCommandText(entry.id);
            QAction* action = menu->addAction(text);
            action->setData(entry.id);
            // A command the view knows gets its state now, when the menu is built. The others stay
            // enabled and are passed to the frame when chosen. A negative `checked` means the
            // command has no check mark at all, 0 an empty one.
            if (qx::docview::FindViewCommand(entry.id)) {
                const qx::docview::ViewCommandState state = GetCommandState(entry.id);
                action->setEnabled(state.enabled);
                action->setCheckable(state.checked >= 0);
                action->setChecked(state.checked > 0);
            }
        }
    };
    CAnnotate* markup = GetMarkup();
    // These start values describe "nothing selected" and hold when there is no markup, which leads
    // to the view's own menu.
    int selected = 0, fillable = 0, type = -1;
    if (markup) {
        markup->HasSelection(&selected);
        markup->GetSelectedFillable(&fillable);
        markup->GetSelectedType(&type);
    }
    if (selected) {
        // The stamp's fill comes from the stamp itself: it gets the short menu.
        fillable = fillable && type != 12;
        menu->setObjectName(fillable ? QStringLiteral("238") : QStringLiteral("237"));
        add(kElementHead);
        if (fillable)
            add(kElementFills);
        add(kElementTail);
    } else if (m_bContextMenuAllowed) {
        menu->setObjectName(QStringLiteral("182"));
        add(kViewMenu);
    } else {
        // The refusal counts for one menu. A right click that ended a figure has cleared the flag
        // in OnRButtonDown, and the menu request that follows it is swallowed here and sets the
        // flag again.
        m_bContextMenuAllowed = true;
        delete menu;
        return nullptr;
    }
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        const unsigned id = action->data().toUInt();
        // The view tries the command itself, and one it does not take goes to the frame.
        if (!OnCommand(id))
            if (auto* frame = Frame())
                frame->PostCommand(id);
    });
    return menu;
}

void CQuorvexView::OnContextMenu(QPoint screen)
{
    if (m_pContextMenu)
        m_pContextMenu->deleteLater();
    m_pContextMenu = CreateContextMenu();
    if (m_pContextMenu) {
        // popup() returns at once while the menu is still open, so the menu has to delete itself
        // when it closes.
        m_pContextMenu->setAttribute(Qt::WA_DeleteOnClose);
        m_pContextMenu->popup(screen);
    }
}

// ---- Qt events ---------------------------------------------------------------------------------

void CQuorvexView::mousePressEvent(QMouseEvent* event)
{
    // A scroll area passes on its viewport's mouse events, so the position is already in viewport
    // pixels, the coordinates all the handlers above work in.
    const QPoint point = event->position().toPoint();
    const unsigned flags = KeyFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(flags, point);
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(flags, point);
    else if (event->button() == Qt::MiddleButton)
        OnMButtonDown(flags, point);
    else
        QAbstractScrollArea::mousePressEvent(event);
}

void CQuorvexView::mouseReleaseEvent(QMouseEvent* event)
{
    // The right button has no handler for its release: its work is done on the press, and the menu
    // comes through contextMenuEvent.
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(KeyFlags(event->buttons(), event->modifiers()), event->position().toPoint());
    else if (event->button() == Qt::MiddleButton)
        OnMButtonUp(KeyFlags(event->buttons(), event->modifiers()), event->position().toPoint());
    else
        QAbstractScrollArea::mouseReleaseEvent(event);
}

void CQuorvexView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(KeyFlags(event->buttons(), event->modifiers()), event->position().toPoint());
}

void CQuorvexView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(KeyFlags(event->buttons(), event->modifiers()), event->position().toPoint());
    else
        QAbstractScrollArea::mouseDoubleClickEvent(event);
}

void CQuorvexView::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->globalPos());
}

void CQuorvexView::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    // The markup's paste and undo keys.
    if ((control && event->key() == Qt::Key_V) || (shift && event->key() == Qt::Key_Insert)) {
        // The key is used up even when the command is disabled, so it reaches neither the tools
        // nor the parent. Undo and the page keys below do the same.
        if (IsMarkupCommandEnabled(ID_PASTE_MARKUP))
            OnCommand(ID_PASTE_MARKUP);
        return;
    }
    if ((control && event->key() == Qt::Key_Z) || (alt && event->key() == Qt::Key_Backspace)) {
        if (IsMarkupCommandEnabled(ID_UNDO_MARKUP))
            OnCommand(ID_UNDO_MARKUP);
        return;
    }
    switch (event->key()) {
    case Qt::Key_PageDown:
        if (IsCommandEnabled(ID_NEXT_PAGE))
            OnNextPage();
        return;
    case Qt::Key_PageUp:
        if (IsCommandEnabled(ID_PREVIOUS_PAGE))
            OnPreviousPage();
        return;
    // Home and End go to the first and last page as Ctrl+Home and Ctrl+End do: the view has no
    // line to go to the start or end of.
    case Qt::Key_Home:
        OnCommand(ID_FIRST_PAGE);
        return;
    case Qt::Key_End:
        OnCommand(ID_LAST_PAGE);
        return;
    default:
        break;
    }
    // What is left is translated to the key codes the tools know. Keys without a translation are
    // ignored, so Qt offers them to the parent widget.
    unsigned key = 0;
    switch (event->key()) {
    case Qt::Key_Escape:
        key = VK_ESCAPE;
        break;
    case Qt::Key_Backspace:
        key = VK_BACK;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = VK_RETURN;
        break;
    case Qt::Key_F5:
        key = VK_F5;
        break;
    default: {
        // The markup tools take Delete, letters and digits too, by the codes of their keys (R
        // turns a selected text, D deletes it); with Control or Alt they are commands.
        const int typed = event->key();
        const bool markupTool = m_nToolMode == TOOLMODE_MARKUPDRAW || m_nToolMode == TOOLMODE_MARKUPSELECT;
        if (markupTool && typed == Qt::Key_Delete) {
            key = VK_DELETE;
            break;
        }
        if (markupTool && !control && !alt &&
            ((typed >= Qt::Key_A && typed <= Qt::Key_Z) || (typed >= Qt::Key_0 && typed <= Qt::Key_9))) {
            // Qt's codes for letters and digits are those of the upper-case characters, so R
            // arrives as 82 with or without Shift and needs no table.
            key = static_cast<unsigned>(typed);
            break;
        }
        event->ignore();
        return;
    }
    }
    OnKeyDown(key, 1, 0);
    if (key == VK_ESCAPE)
        OnChar(VK_ESCAPE, 1, 0);
}
