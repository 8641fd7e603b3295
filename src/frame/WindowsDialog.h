// "Windows": the list of the open document windows, to bring one to the front or close some.
#pragma once

#include <QDialog>

class CMainFrame;
class QListWidget;

namespace qx::frame {

class CWindowsDialog : public QDialog {
    Q_OBJECT
public:
    explicit CWindowsDialog(CMainFrame* frame);

    // Activates the selected window and closes the dialog.
    void OnActivate();
    // Closes the selected windows; the list follows.
    void OnCloseWindows();

private:
    void Fill();

    CMainFrame* m_pFrame;
    QListWidget* m_pList;
};

} // namespace qx::frame
