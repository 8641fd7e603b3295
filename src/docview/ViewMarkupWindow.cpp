/*
 * Lets the markup of a document work through its Qt view: coordinates and cursors go to the
 * viewport, rubber bands to the view's feedback and overlay pictures, questions to the markup
 * dialogs or the prompt. The part with state of its own is the drag of a selection rectangle.
 * TrackRect builds a TrackLoop on the stack, which filters the events of the view and its viewport
 * and spins a nested event loop, so the caller is blocked until the drag ends while timers and
 * paints go on. The caller's rectangle changes only when the drag was accepted.
 */
#include "docview/ViewMarkupWindow.h"

#include "docview/MarkupDialogs.h"
#include "platform/PackedDib.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <cstdint>
#include <cstdlib>

namespace {

// How near a side or corner of a resizable tracker the press must be to take it.
constexpr int kHandleReach = 4;

// The tracker's mouse loop: a filter on the viewport that moves or resizes the rectangle with the
// mouse and ends the nested loop.
class TrackLoop : public QObject {
public:
    TrackLoop(CQuorvexView* view, RECT start, POINT press, bool resizable)
        : m_view(view), m_start(start), m_current(start), m_press(press)
    {
        if (resizable) {
            // Eight handles: the corners and the middles of the sides. A press on one of them
            // moves its sides, anywhere else the whole rectangle.
            const LONG midX = (start.left + start.right) / 2;
            const LONG midY = (start.top + start.bottom) / 2;
            const auto near = [](LONG a, LONG b) { return std::abs(a - b) <= kHandleReach; };
            const LONG xs[] = {start.left, midX, start.right};
            const LONG ys[] = {start.top, midY, start.bottom};
            // The first handle within reach wins, left column before right and top before bottom,
            // which decides the case of a rectangle so small that handles overlap. For 10..110 by
            // 20..60 a press at (12, 58) is 2 away from the left and 2 from the bottom, so those
            // two sides move. A press at (10, 30) lies on the left side but 10 away from its
            // corner and its middle, so the whole rectangle moves.
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j) {
                    if ((i == 1 && j == 1) || !near(press.x, xs[i]) || !near(press.y, ys[j]))
                        continue;
                    m_left = i == 0;
                    m_right = i == 2;
                    m_top = j == 0;
                    m_bottom = j == 2;
                    return;
                }
            }
        }
    }

    // true when the rectangle was taken.
    bool Run()
    {
        QWidget* port = m_view->viewport();
        port->installEventFilter(this);
        // The filter sits on both widgets, because mouse events arrive at the viewport while keys
        // and focus changes go to the widget that holds the focus.
        m_view->installEventFilter(this);
        Draw();
        // The nested loop runs arbitrary events, and the viewport may be destroyed in one of them.
        // The guarded pointer then turns null, and the frame and the filters are left alone.
        QPointer<QWidget> alive(port);
        m_loop.exec();
        if (alive) {
            Draw();
            port->removeEventFilter(this);
            m_view->removeEventFilter(this);
        }
        return m_accepted;
    }

    RECT Result() const { return m_current; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Draw reads m_current, so the frame at the old place has to be drawn before Follow
            // replaces the rectangle, and the new one after it. Run opens and closes the drag with
            // a Draw of its own to complete the pairs.
            Draw();
            Follow(p.x() - m_press.x, p.y() - m_press.y);
            Draw();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
                Draw();
                Follow(p.x() - m_press.x, p.y() - m_press.y);
                Draw();
                // The sole place that accepts the drag. The other ways out of the loop leave the
                // flag false, and Run then reports a dropped change.
                m_accepted = true;
                m_loop.quit();
            }
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A further left press is swallowed and the drag goes on; a press of another button
            // ends it unaccepted.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                m_loop.quit();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_loop.quit();
            return true;
        // These end the drag but return false, so that the widget still handles its own hiding or
        // loss of focus.
        case QEvent::Hide:
        case QEvent::FocusOut:
            m_loop.quit();
            return false;
        default:
            return false;
        }
    }

private:
    // Offsets count from the press and apply to m_start, not to the last position, so mouse moves
    // don't add up. With a left side at 100 and dx going 30, then 10, it stands at 130, then 110.
    // Nothing stops a side from crossing the opposite one: Result may have left greater than
    // right.
    void Follow(int dx, int dy)
    {
        RECT r = m_start;
        if (!m_left && !m_right && !m_top && !m_bottom) {
            r.left += dx;
            r.right += dx;
            r.top += dy;
            r.bottom += dy;
        } else {
            if (m_left)
                r.left += dx;
            if (m_right)
                r.right += dx;
            if (m_top)
                r.top += dy;
            if (m_bottom)
                r.bottom += dy;
        }
        m_current = r;
    }

    void Draw()
    {
        // Sorts the edges for drawing only, since a side dragged past its opposite leaves
        // m_current reversed.
        const QRect r(
            QPoint(std::min(m_current.left, m_current.right), std::min(m_current.top, m_current.bottom)),
            QPoint(std::max(m_current.left, m_current.right), std::max(m_current.top, m_current.bottom)));
        m_view->DrawTrackerFrame(r);
    }

    CQuorvexView* m_view;
    RECT m_start;
    RECT m_current;
    POINT m_press;
    // The sides that follow the mouse; all four false means that the whole rectangle moves.
    bool m_left = false, m_right = false, m_top = false, m_bottom = false;
    bool m_accepted = false;
    QEventLoop m_loop;
};

} // namespace

void CViewMarkupWindow::ShowBubble(POINT screen, const QString& text)
{
    // A note or link text stays up until the pointer leaves its element.
    m_bubble.Show(QPoint(screen.x, screen.y), text, 0);
}

void CViewMarkupWindow::HideBubble()
{
    m_bubble.Hide();
}

// Client points are relative to the viewport, not to the view around it with its frame and scroll
// bars.
POINT CViewMarkupWindow::ClientToScreen(POINT client) const
{
    const QPoint p = m_pView->viewport()->mapToGlobal(QPoint(client.x, client.y));
    return POINT{p.x(), p.y()};
}

void CViewMarkupWindow::SetCursor(HCURSOR cursor)
{
    QWidget* port = m_pView->viewport();
    switch (cursor) {
    case kNoCursor:
        // Without a cursor of its own the viewport shows the one inherited from its parent.
        port->unsetCursor();
        break;
    case kMoveCursor:
        port->setCursor(Qt::SizeAllCursor);
        break;
    case kLinkCursor:
        port->setCursor(Qt::PointingHandCursor);
        break;
    default:
        port->setCursor(ToolCursorFromResource(cursor));
        break;
    }
}

void CViewMarkupWindow::Invalidate()
{
    // update() only queues a paint, so by the time it runs the feedback has been cleared.
    m_pView->ClearFeedback();
    m_pView->viewport()->update();
}

// The view's address serves as the number: distinct among living views, but it may come up again
// once a view is deleted, so it must not be stored beyond the view's life.
std::uint64_t CViewMarkupWindow::GetWindowId() const
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(m_pView));
}

bool CViewMarkupWindow::TrackRect(RECT& rect, POINT press, bool resizable)
{
    TrackLoop loop(m_pView, rect, press, resizable);
    if (!loop.Run())
        return false;
    rect = loop.Result();
    return true;
}

// The picture stays the view's property; the caller draws into it but must not delete it.
QImage* CViewMarkupWindow::GetFeedbackImage()
{
    return &m_pView->GetFeedbackImage();
}

QImage* CViewMarkupWindow::GetOverlayImage()
{
    return &m_pView->GetOverlayImage();
}

void CViewMarkupWindow::FeedbackDrawn(const RECT& area)
{
    // A QRect built from two corner points includes both, so an area from 10 to 20 repaints 11
    // columns, the right and bottom edges among them.
    m_pView->viewport()->update(QRect(QPoint(area.left, area.top), QPoint(area.right, area.bottom)));
}

bool CViewMarkupWindow::IsShiftDown() const
{
    // Asks for the state of the keys at this moment; keyboardModifiers() would give the state as
    // of the last event received.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

bool CViewMarkupWindow::AskText(MARKUPTEXTINPUT& input)
{
    return qx::docview::MarkupDialogs().AskText(input);
}

bool CViewMarkupWindow::AskNote(QString* text)
{
    return qx::docview::MarkupDialogs().AskNote(text, false);
}

bool CViewMarkupWindow::AskOpenFile(const QString& filter, const QString& folder, int* filterIndex,
                                    QString* path)
{
    return qx::docview::MarkupDialogs().AskOpenFile(filter, folder, filterIndex, path);
}

// Fills `dib` only on success. With no picture on the clipboard, or one that can't be packed, it
// returns false and leaves the vector as it was.
bool CViewMarkupWindow::GetClipboardBitmap(std::vector<BYTE>* dib)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QImage image = clipboard ? clipboard->image() : QImage();
    if (image.isNull())
        return false;
    const qx::PackedDib packed = qx::PackedDib::FromQImage(image);
    if (packed.isNull())
        return false;
    dib->assign(packed.data(), packed.data() + packed.size());
    return true;
}

bool CViewMarkupWindow::AskYesNo(const QString& text)
{
    // Whatever answer is not Yes counts as a refusal.
    return qx::CurrentPrompt().Ask(text, QStringLiteral("Markup"), qx::PromptButtons::YesNo,
                                   qx::PromptIcon::Question, qx::PromptAnswer::No) == qx::PromptAnswer::Yes;
}
