// The main window: the document windows in an MDI area, the application's menu commands, the
// status bar with the progress of loads and conversions, and the services the documents and views
// ask of their frame. Creating it reads the stored settings; destroying it stores them.
#pragma once

#include "app/Project.h"
#include "docview/FrameServices.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class CChildFrame;
class CQuorvexApp;
class CQuorvexDoc;
class CQuorvexView;
class QLabel;
class QMdiArea;
class QProgressBar;

class CMainFrame : public QMainWindow, public qx::docview::CFrameServices {
    Q_OBJECT
public:
    explicit CMainFrame(CQuorvexApp* app);
    ~CMainFrame() override;

    // A new document window for an opened document, made active.
    CChildFrame* AddDocumentWindow(std::unique_ptr<CQuorvexDoc> document);
    CChildFrame* FindDocumentWindow(const CQuorvexDoc* document) const;
    // The window of an open document with that path (paths compare case-sensitively).
    CChildFrame* FindDocumentWindow(const QString& path) const;
    CChildFrame* MDIGetActive() const;
    CQuorvexView* GetActiveView() const;
    std::vector<CChildFrame*> GetDocumentWindows() const;
    QMdiArea* GetMdiArea() const { return m_pMdiArea; }

    // Window arrangement: horizontal tiling stacks the windows one above the other, each the full
    // width; vertical tiling puts them side by side, each the full height.
    void MDITile(bool horizontal);
    void MDICascade();
    // Brings the frame to the front, restoring it when minimised.
    void ActivateFrame();

    // The hand-over of a second start: opens the path.
    void OnHandOver(const QString& path);

    CProject& GetProject() { return m_project; }
    // Fills the Project pane from a project file; FALSE when it cannot be read.
    BOOL LoadProject(const QString& path);

    // Stores the window layout under the kit's registry base; restores it.
    void SaveWindowState() const;
    void RestoreWindowState();

    // ---- frame services -----------------------------------------------------------------
    void BeginProgress(int ignored, int kind) override;
    void EndProgress() override;
    void SetStatusMessage(const QString& text) override;
    CQuorvexDoc* GetPagesPaneDocument() const override { return m_pPagesDocument; }
    void SetPagesPaneDocument(CQuorvexView* view, CQuorvexDoc* document) override;
    void UpdatePageThumbnail(int page) override;
    void UpdatePageCombo(int page, int pageCount) override;
    void UpdateScaleCombo(int first, int second) override;
    void SetZoomText(const QString& text) override;
    void FillMarkupList(CQuorvexView* view, CAnnotate* markup) override;
    bool IsUnattended() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    // What an unattended run may store at exit: only the switches its command line gave.
    void SaveSettingsAtExit();

    CQuorvexApp* m_pApp;
    QMdiArea* m_pMdiArea = nullptr;
    QLabel* m_pMessage = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pPageLabel = nullptr;
    QLabel* m_pZoomLabel = nullptr;
    CQuorvexDoc* m_pPagesDocument = nullptr;
    CProject m_project;
};
