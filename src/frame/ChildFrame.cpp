#include "frame/ChildFrame.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/IconSet.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace {

// A command posted to a child frame; it runs when the event loop comes back, after the caller
// (a DDE command) has returned.
class CommandEvent : public QEvent {
public:
    static QEvent::Type EventType()
    {
        static const int type = QEvent::registerEventType();
        return static_cast<QEvent::Type>(type);
    }
    explicit CommandEvent(int id) : QEvent(EventType()), m_id(id) {}
    int Id() const { return m_id; }

private:
    int m_id;
};

} // namespace

CChildFrame::CChildFrame(std::unique_ptr<CQuorvexDoc> document, QWidget* parent)
    : QMdiSubWindow(parent), m_pDocument(std::move(document))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Document windows have no system menu of their own; the tab menu and the frame's commands
    // do what it offered.
    setSystemMenu(nullptr);
    m_pView = new CQuorvexView(this);
    m_pView->SetDocument(m_pDocument.get());
    setWidget(m_pView);
    setWindowTitle(m_pDocument->GetTitle());
    // Without an icon of its own a tiled document window shows the toolkit's logo.
    setWindowIcon(qx::frame::AppIcon());
}

CChildFrame::~CChildFrame()
{
    // The view goes before its document.
    if (m_pView) {
        m_pView->SetDocument(nullptr);
        delete m_pView;
        m_pView = nullptr;
    }
    if (m_pDocument && !m_bClosed)
        m_pDocument->OnCloseDocument(FALSE);
    m_pDocument.reset();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!m_bClosed && m_pDocument && !m_pDocument->OnCloseDocument()) {
        event->ignore();
        return;
    }
    m_bClosed = true;
    // The document's private files go with it now, not when the window object is finally freed.
    m_keepAlive.reset();
    QMdiSubWindow::closeEvent(event);
    Q_EMIT closed();
}

void CChildFrame::PostCommand(int id)
{
    QCoreApplication::postEvent(this, new CommandEvent(id));
}

bool CChildFrame::event(QEvent* event)
{
    if (event->type() == CommandEvent::EventType()) {
        Q_EMIT commandPosted(static_cast<CommandEvent*>(event)->Id());
        return true;
    }
    return QMdiSubWindow::event(event);
}
