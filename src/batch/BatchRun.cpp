/*
 * Gives a batch run its surroundings: objects that mark the batch as active and put the window
 * state back when they are destroyed, the pen choices read from files, and the closing of
 * documents. RunBatchPrint declares its BatchScope before its KeepActiveWindow, so the earlier
 * window is active again by the time the scope refreshes the panes.
 */
#include "batch/BatchRun.h"

#include "app/Settings.h"
#include "frame/Application.h"
#include "docview/FrameServices.h"
#include "convert/PenTableFile.h"
#include "frame/ChildFrame.h"
#include "frame/MainFrame.h"
#include "util/PenControlFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>

namespace qx::batch {

void Status(const QString& text)
{
    if (auto* frame = qx::docview::Frame())
        frame->SetStatusMessage(text);
}

BatchScope::BatchScope(bool resetSaveSecurity) : m_bResetSaveSecurity(resetSaveSecurity)
{
    theSettings.SetBatchActive(1);
}

BatchScope::~BatchScope()
{
    theSettings.SetBatchActive(0);
    if (m_bResetSaveSecurity)
        theSettings.ResetSaveSecurity();
    Status(QString());
    // The run's documents came and went unseen; the panes show what is open now.
    if (auto* frame = qx::docview::Frame())
        frame->ShowActiveDocument();
}

bool BatchPens::ReadTable(bool use, const QString& path)
{
    // When use is false the file is not read at all.
    m_bTable = use && ReadPenTableFile(path, m_table, FALSE);
    return m_bTable;
}

void BatchPens::ReadControl(const QString& path)
{
    static_assert(sizeof(int) == sizeof(std::int32_t));
    std::array<int, kPenTableEntries> visible;
    // Entries that the file reader does not set stay 1, whatever an earlier call had stored.
    visible.fill(1);
    qx::util::ReadPenControlFile(path, visible);
    std::copy(visible.begin(), visible.end(), m_visible.begin());
}

void CloseDocument(qx::frame::CApplication& app, CQuorvexDoc* doc)
{
    CMainFrame* frame = app.GetMainFrame();
    if (CChildFrame* window = frame ? frame->FindDocumentWindow(doc) : nullptr) {
        // The deletion below also reaches other objects waiting for it, so doc and pointers into
        // its window must not be used afterwards.
        window->close();
        // A long batch has no event loop that would free the closed windows in between.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

KeepActiveWindow::KeepActiveWindow(qx::frame::CApplication& app) : m_app(app)
{
    if (CMainFrame* frame = app.GetMainFrame())
        m_pWindow = frame->MDIGetActive();
}

KeepActiveWindow::~KeepActiveWindow()
{
    CMainFrame* frame = m_app.GetMainFrame();
    if (frame && m_pWindow && frame->MDIGetActive() != m_pWindow)
        frame->GetMdiArea()->setActiveSubWindow(m_pWindow);
}

} // namespace qx::batch
