#include "frame/DetailMagnifier.h"

#include "docview/FrameServices.h"
#include "docview/QuorvexView.h"
#include "docview/ToolWindowPlacement.h"
#include "platform/DeviceContext.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace {

const QString kSection = QStringLiteral("Magnifier");
// The cross spans a cursor's width, the size of the arrow it stands in for.
constexpr int kCursorWidth = 32;

} // namespace

CDetailMagnifier::CDetailMagnifier()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_nCrossSize(kCursorWidth / 2)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

CDetailMagnifier::~CDetailMagnifier()
{
    // A window never placed keeps no placement: its stand-in rectangle would put it over the
    // other tool window the next time, instead of beside the main window.
    if (m_bCreated && m_bPlaced)
        qx::docview::SaveToolWindowPlacement(*this, kSection);
}

BOOL CDetailMagnifier::Create(QWidget* mainFrame)
{
    setParent(mainFrame, windowFlags());
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Detail Magnifier"));
    // The stored show state is not applied: the magnifier always comes back as a normal window.
    setGeometry(qx::docview::LoadToolWindowPlacement(kSection, QRect(100, 100, 300, 300)));
    // Without a placement of its own it is placed when first shown, once the main window
    // stands where the user sees it.
    m_bPlaced = qx::docview::HasToolWindowPlacement(kSection);
    m_bCreated = TRUE;
    return TRUE;
}

void CDetailMagnifier::Show()
{
    if (!m_bPlaced && parentWidget())
        setGeometry(qx::docview::PlaceBesideMainWindow(*parentWidget(), size()));
    m_bPlaced = TRUE;
    show();
}

void CDetailMagnifier::Hide()
{
    hide();
}

int CDetailMagnifier::GetDpi() const
{
    return logicalDpiX() > 0 ? logicalDpiX() : 96;
}

void CDetailMagnifier::DrawCrosshair()
{
    if (m_picture.isNull())
        return;
    const int cx = m_picture.width() / 2;
    const int cy = m_picture.height() / 2;
    const int h = m_nCrossSize;
    {
        qx::CDeviceContext dc(m_picture);
        dc.MoveTo(cx - h, cy);
        dc.LineTo(cx + h, cy);
        dc.MoveTo(cx, cy + h);
        dc.LineTo(cx, cy - h);
    }
    update();
}

void CDetailMagnifier::OnCommand(unsigned id)
{
    CQuorvexView::OnMagnifierScale(id);
}

void CDetailMagnifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
}

void CDetailMagnifier::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Until the next mouse move over the view the window shows its plain background.
    m_picture = QImage(size(), QImage::Format_RGB32);
    Clear();
}

void CDetailMagnifier::Clear()
{
    m_picture.fill(palette().color(QPalette::Base));
    update();
}

void CDetailMagnifier::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    const std::pair<unsigned, const char*> entries[] = {
        {kZoomIn, "Zoom In"}, {kZoomOut, "Zoom Out"}, {kDefault, "Default"}};
    for (const auto& [id, text] : entries) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
    }
    // From the keyboard the menu has no mouse position to open at.
    const QPoint at =
        event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(100, 100)) : event->globalPos();
    menu.exec(at);
}

void CDetailMagnifier::closeEvent(QCloseEvent* event)
{
    // Closing only hides it: the frame forgets that it was shown, and the placement stays.
    event->ignore();
    if (auto* frame = qx::docview::Frame())
        frame->HideDetailMagnifier();
    else
        Hide();
}
