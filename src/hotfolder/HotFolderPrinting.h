// "Hot Folder Printing": the folder watched for files to print, the plot configuration file for
// those prints, starting and stopping the watch at once, and whether the watch starts by itself at
// the next start of the program.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

namespace qx::frame {
class CApplication;
}
class CBCGPMyEdit;
class QCheckBox;
class QPushButton;

class CHotFolderPrinting : public QDialog {
    Q_OBJECT
public:
    CHotFolderPrinting(qx::frame::CApplication& app, QWidget* parent = nullptr);

    // Set before the dialog runs, read back after "Close" or "Close and Minimize to Tray".
    QString m_strFolder;
    QString m_strConfiguration;
    BOOL m_bStartAutomatically = FALSE;
    // "Close and Minimize to Tray" was chosen.
    BOOL m_bCloseToTray = FALSE;

    // Shows the members; exec() calls it, tests that drive the dialog without a modal loop too.
    void InitDialog();

    void OnStartMonitoring();
    void OnStopMonitoring();
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateControls();
    void TakeEdits();

    qx::frame::CApplication& m_app;
    BOOL m_bMonitoringAtOpening = FALSE;
    // The folder watched at the opening, which Cancel watches again.
    QString m_strFolderAtOpening;
    bool m_bInitialised = false;
    CBCGPMyEdit* m_pFolder = nullptr;
    CBCGPMyEdit* m_pConfiguration = nullptr;
    QCheckBox* m_pAutomatic = nullptr;
    QPushButton* m_pStart = nullptr;
    QPushButton* m_pStop = nullptr;
    QPushButton* m_pCloseToTray = nullptr;
};
