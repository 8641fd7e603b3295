// "Batch Print": the list of files to print and the print choices - resolution and orientation of
// the application's printer, copies and collation, sending each file's own bytes to the printer,
// pen table and pen control files. The Batch Print command fills it through the setters, shows it
// and reads the choices and the file table back after Start.
#pragma once

#include "batch/BatchFileList.h"
#include "platform/Types.h"

#include <QString>

#include <utility>
#include <vector>

class CBCGPMyEdit;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CBatchPrint : public qx::batch::BatchListDialog {
    Q_OBJECT

public:
    explicit CBatchPrint(QWidget* parent = nullptr);
    ~CBatchPrint() override;

    // ---- choices, set before the dialog shows and read after Start ------------------------
    void SetUsePenTable(BOOL use) { m_bUsePenTable = use; }
    BOOL GetUsePenTable() const { return m_bUsePenTable; }
    void SetPenTableFile(const QString& path) { m_strPenTableFile = path; }
    QString GetPenTableFile() const { return m_strPenTableFile; }
    void SetCopies(int copies) { m_nCopies = copies; }
    int GetCopies() const { return m_nCopies; }
    void SetPrintDirect(BOOL direct) { m_bPrintDirect = direct; }
    BOOL GetPrintDirect() const { return m_bPrintDirect; }
    void SetUsePenControl(BOOL use) { m_bUsePenControl = use; }
    BOOL GetUsePenControl() const { return m_bUsePenControl; }
    void SetPenControlFile(const QString& path) { m_strPenControlFile = path; }
    QString GetPenControlFile() const { return m_strPenControlFile; }
    void SetCollate(BOOL collate) { m_bCollate = collate; }
    BOOL GetCollate() const { return m_bCollate; }

    // Fills the controls from the choices and the application's printer; runs once, when the
    // dialog is first shown.
    void OnInitDialog();
    // Start: takes the choices and the list over and sets the resolution and orientation of the
    // application's printer. Copies that are no number from 1 to 999 keep the dialog open and
    // change nothing.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Moves the choices between the members and the controls.
    void UpdateData(bool save);
    void EnableControls();
    void OnPrintDirect();
    void OnPrintSetup();
    // The chosen resolution and orientation on the application's printer record.
    void ApplyToPrinter() const;

    bool m_bInitialised = false;
    std::vector<std::pair<int, int>> m_resolutions;
    QString m_strPenTableFile;
    QString m_strPenControlFile;
    BOOL m_bUsePenTable = FALSE;
    int m_nCopies = 1;
    BOOL m_bPrintDirect = FALSE;
    BOOL m_bUsePenControl = FALSE;
    BOOL m_bCollate = FALSE;

    QComboBox* m_pResolution = nullptr;
    QLineEdit* m_pCopies = nullptr;
    QButtonGroup* m_pOrientation = nullptr;
    QRadioButton* m_pPortrait = nullptr;
    QRadioButton* m_pLandscape = nullptr;
    QCheckBox* m_pPrintDirect = nullptr;
    QCheckBox* m_pCollate = nullptr;
    QCheckBox* m_pUsePenTable = nullptr;
    CBCGPMyEdit* m_pPenTableFile = nullptr;
    QCheckBox* m_pUsePenControl = nullptr;
    CBCGPMyEdit* m_pPenControlFile = nullptr;
    QPushButton* m_pPageSetup = nullptr;
};
