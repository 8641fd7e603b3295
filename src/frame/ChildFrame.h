// The window of one document inside the main frame: it owns the document and shows it through
// one view. Closing it asks the document first (changed markup); a refused close keeps it.
#pragma once

#include <QMdiSubWindow>

#include <memory>

class CQuorvexDoc;
class CQuorvexView;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    CChildFrame(std::unique_ptr<CQuorvexDoc> document, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CQuorvexDoc* GetDocument() const { return m_pDocument.get(); }
    CQuorvexView* GetActiveView() const { return m_pView; }
    // Something that must live exactly as long as the document (the folder of a ZIP entry).
    void SetKeepAlive(std::shared_ptr<void> keepAlive) { m_keepAlive = std::move(keepAlive); }
    // The document's file is a private copy (a ZIP entry, a download) that goes with the window.
    bool HoldsPrivateCopy() const { return m_keepAlive != nullptr; }

    // Runs a command of the view as if its menu item had been chosen.
    void PostCommand(int id);
    // The window was closed: it stays in the MDI area until it is freed, but shows nothing.
    bool IsClosed() const { return m_bClosed; }

Q_SIGNALS:
    void commandPosted(int id);
    // The close was accepted; the document is closed and the window goes next.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::unique_ptr<CQuorvexDoc> m_pDocument;
    CQuorvexView* m_pView = nullptr;
    std::shared_ptr<void> m_keepAlive;
    bool m_bClosed = false;
};
