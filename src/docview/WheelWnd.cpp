/*
 * Scrolls a view on its own, faster the further the pointer is from an origin, while a small
 * indicator window is up. Start puts up the window, grabs the mouse and starts the timer; on each
 * tick OnTimer turns the pointer's distance into a direction and a step, Scroll moves the bars,
 * and the cursor shows the direction. A middle press, the view's loss of focus or its destruction
 * closes the window, which also deletes it, so it must be created with new. The destructor gives
 * back the mouse.
 */
#include "docview/WheelWnd.h"

#include "docview/QuorvexView.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kTimerMs = 10;
constexpr int kImage = 26;
// The distance is divided by this: a dead zone of less than 8 pixels along the main axis.
constexpr int kSpeedDivisor = 8;
// Below this on both axes the mouse is at rest and the cursor shows no direction.
constexpr int kRestDistance = 5;

// One arrow head pointing from the centre (13, 13) of a 26 x 26 field towards (dx, dy).
void Arrow(QPainter& p, QPoint offset, int dx, int dy)
{
    const QPointF c = QPointF(offset) + QPointF(12.5, 12.5);
    const QPointF tip = c + QPointF(dx * 10, dy * 10);
    const QPointF base = c + QPointF(dx * 5, dy * 5);
    // Swapping dx and dy gives a vector across the arrow only for directions along an axis. For
    // (1, 0) the tip is at (22.5, 12.5) and the base corners at (17.5, 16.5) and (17.5, 8.5).
    const QPointF side(dy * 4, dx * 4);
    const QPointF head[] = {tip, base + side, base - side};
    p.drawPolygon(head, 3);
}

} // namespace

// A strip of three pictures: all four arrows, left and right only, up and down only. Start picks
// one by its offset of 0, 26 or 52, so the order here and there must agree.
QImage CWheelWnd::IndicatorPicture()
{
    QImage picture(3 * kImage, kImage, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    for (int image = 0; image < 3; ++image) {
        const QPoint at(image * kImage, 0);
        p.drawEllipse(QPointF(at) + QPointF(12.5, 12.5), 2, 2);
        if (image != 2) {
            Arrow(p, at, -1, 0);
            Arrow(p, at, 1, 0);
        }
        if (image != 1) {
            Arrow(p, at, 0, -1);
            Arrow(p, at, 0, 1);
        }
    }
    return picture;
}

CWheelWnd::CWheelWnd()
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_indicator(IndicatorPicture())
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The window must not take the focus from the view: eventFilter closes it as soon as the view
    // loses the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("CWheelWnd"));
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CWheelWnd::OnTimer);
}

CWheelWnd::~CWheelWnd()
{
    m_timer.stop();
    // Releases the mouse only if this window still holds it, so that another widget's grab isn't
    // broken.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    unsetCursor();
    // The pointer goes back to where the middle button was pressed.
    if (m_bPointerMoved)
        QCursor::setPos(QCursor::pos() + QPoint(kPointerShift, kPointerShift));
}

bool CWheelWnd::Start(CQuorvexView* view, QPoint press)
{
    m_pView = view;
    m_bNoVertical = !view->HasVerticalScrollBar();
    m_bNoHorizontal = !view->HasHorizontalScrollBar();
    // With nothing to scroll the object disposes of itself, and after false the caller must not
    // use it any more.
    if (m_bNoVertical && m_bNoHorizontal) {
        deleteLater();
        return false;
    }
    setMask(QRegion(QRect(2, 2, 27, 27), QRegion::Ellipse));
    // The pointer moves to the window's corner where the display lets a program move it; where
    // it does not, the origin is the point pressed.
    QWidget* port = view->viewport();
    const QPoint pressed = port->mapToGlobal(press);
    const QPoint corner = pressed - QPoint(kPointerShift, kPointerShift);
    QCursor::setPos(corner);
    m_bPointerMoved = QCursor::pos() == corner;
    // Kept in viewport coordinates, the same that OnTimer maps the pointer to before it takes the
    // difference.
    m_origin = port->mapFromGlobal(m_bPointerMoved ? corner : pressed);
    setGeometry(QRect(corner, QSize(kSize, kSize)));
    m_nImageOffset = !m_bNoVertical && !m_bNoHorizontal ? 0 : (m_bNoHorizontal ? 2 * kImage : kImage);
    show();
    // Qt lets only a visible widget grab the mouse, hence after show(). The grab brings the ending
    // middle press here wherever the pointer is.
    grabMouse();
    view->installEventFilter(this);
    // The window goes with the view it scrolls.
    connect(view, &QObject::destroyed, this, &QWidget::close);
    m_timer.start();
    return true;
}

void CWheelWnd::paintEvent(QPaintEvent*)
{
    if (width() < kImage || height() < kImage)
        return;
    // Centres the picture but keeps a margin of at least one pixel: a width of 30 gives 2, a width
    // of 26 gives 1 instead of 0.
    const int x = (width() - kImage) / 2 > 0 ? (width() - kImage) / 2 : 1;
    const int y = (height() - kImage) / 2 > 0 ? (height() - kImage) / 2 : 1;
    QPainter p(this);
    p.drawImage(QPoint(x, y), m_indicator, QRect(m_nImageOffset, 0, kImage, kImage));
}

void CWheelWnd::OnTimer()
{
    if (!m_pView)
        return;
    const QPoint d = m_pView->viewport()->mapFromGlobal(QCursor::pos()) - m_origin;
    int direction = 0, distance = 0;
    // The longer axis alone decides, and a tie goes to the vertical. An offset of (30, -20)
    // scrolls right.
    if (std::abs(d.y()) < std::abs(d.x())) {
        direction = d.x() <= 0 ? kLeft : kRight;
        distance = std::abs(d.x());
    } else {
        direction = d.y() <= 0 ? kUp : kDown;
        distance = std::abs(d.y());
    }
    // Integer division makes the dead zone: 7 pixels give 0, 20 give 2. At one tick per 10 ms, 2
    // means up to about 200 scroll bar units a second.
    const int step = distance / kSpeedDivisor;
    if (step > 0)
        Scroll(direction, step);
    // From 5 to 7 pixels the cursor already shows a direction though nothing scrolls yet.
    if (step == 0 && std::abs(d.x()) < kRestDistance && std::abs(d.y()) < kRestDistance)
        direction = kNone;
    switch (direction) {
    case kUp:
        m_nCursor = kCursorUp;
        break;
    case kDown:
        m_nCursor = kCursorDown;
        break;
    case kLeft:
        m_nCursor = kCursorLeft;
        break;
    case kRight:
        m_nCursor = kCursorRight;
        break;
    default:
        m_nCursor = kCursorNone;
        break;
    }
    setCursor(ToolCursorFromResource(m_nCursor));
}

bool CWheelWnd::Scroll(int direction, int step)
{
    if (!m_pView)
        return false;
    const bool vertical = direction == kUp || direction == kDown;
    // A direction without a scroll bar gets step 0, so the position stays the same and the method
    // returns false below.
    if ((vertical && m_bNoVertical) || (!vertical && m_bNoHorizontal))
        step = 0;
    QScrollBar* h = m_pView->horizontalScrollBar();
    QScrollBar* v = m_pView->verticalScrollBar();
    const int x = h->value(), y = v->value();
    int nx = x, ny = y;
    // Stops at the ends of the bar: from 5, a step of 8 to the left lands on 0. The max() keeps
    // the upper bound from falling below the lower one, which std::clamp doesn't allow.
    if (direction == kLeft || direction == kRight)
        nx = std::clamp(direction == kLeft ? x - step : x + step, 0, std::max(0, h->maximum()));
    else
        ny = std::clamp(direction == kUp ? y - step : y + step, 0, std::max(0, v->maximum()));
    if (nx == x && ny == y)
        return false;
    // The scroll area moves what is already drawn and repaints only the strip uncovered.
    h->setValue(nx);
    v->setValue(ny);
    // Paints at once instead of queueing, so each step is on the screen before the next tick.
    m_pView->viewport()->repaint();
    return true;
}

void CWheelWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton)
        close();
}

bool CWheelWnd::eventFilter(QObject* watched, QEvent* event)
{
    // Closing deletes the window only later, from the event loop, so the call to the base class
    // below still has a live object.
    if (watched == m_pView && event->type() == QEvent::FocusOut)
        close();
    return QWidget::eventFilter(watched, event);
}
