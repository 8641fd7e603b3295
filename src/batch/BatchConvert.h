// "Batch Conversion": the list of files to convert and the choices of the conversion (format and
// extension, raster resolution, output folder or each input's own folder, one merged multi-page
// file, rotation, pen table and pen control files). The Batch Convert command fills it through
// the setters, shows it and reads the choices back after Start; with a merged file it then calls
// RunBatchConversion on the closed dialog, which still holds the file table.
#pragma once

#include "batch/BatchFileList.h"
#include "model/RenderOptions.h"
#include "platform/Types.h"

#include <QString>
#include <cstdint>

class CBCGPMyEdit;
class CGetFolderControl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CBatchConvert : public qx::batch::BatchListDialog {
    Q_OBJECT

public:
    explicit CBatchConvert(QWidget* parent = nullptr);
    ~CBatchConvert() override;

    // ---- choices, set before the dialog shows and read after Start ------------------------
    void SetFormat(int format) { m_nFormat = format; }
    int GetFormat() const { return m_nFormat; }
    QString GetExtension() const { return m_strExtension; }
    void SetOutputFolder(const QString& folder) { m_strOutputFolder = folder; }
    QString GetOutputFolder() const { return m_strOutputFolder; }
    void SetUsePenTable(BOOL use) { m_bUsePenTable = use; }
    BOOL GetUsePenTable() const { return m_bUsePenTable; }
    void SetPenTableFile(const QString& path) { m_strPenTableFile = path; }
    QString GetPenTableFile() const { return m_strPenTableFile; }
    void SetUsePenControl(BOOL use) { m_bUsePenControl = use; }
    BOOL GetUsePenControl() const { return m_bUsePenControl; }
    void SetPenControlFile(const QString& path) { m_strPenControlFile = path; }
    QString GetPenControlFile() const { return m_strPenControlFile; }
    // 90, 180 and 270 degrees are kept; any other value is 0.
    void SetRotation(int degrees);
    int GetRotation() const { return m_nRotationIndex * 90; }
    void SetUseOriginalFolder(BOOL use) { m_bUseOriginalFolder = use; }
    BOOL GetUseOriginalFolder() const { return m_bUseOriginalFolder; }
    BOOL GetSingleFile() const { return m_bSingleFile; }
    QString GetOutputFile() const { return m_strOutputFile; }
    // Merges every listed file into the one output file. TRUE when the run completed (also for
    // an empty list); FALSE for an empty output name (silently) and when the output could not be
    // written.
    // skipped, when given, receives the inputs that gave no page.
    BOOL RunBatchConversion(const PENTABLEENTRY* penTable, const std::int32_t* penVisible,
                            std::vector<QString>* skipped = nullptr);

    // Fills the controls from the choices; runs once, when the dialog is first shown.
    void OnInitDialog();
    // "Create Single Multi Page File" ticked or cleared.
    void OnSingleFile();
    // Start: takes the choices and the list over; the dialog stays open when the output folder
    // does not exist or the resolution is not a number.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Moves the choices between the members and the controls.
    void UpdateData(bool save);
    // The output folder through its folder control; false when the check of `checkFlags` failed.
    bool ExchangeOutputFolder(BOOL save, int checkFlags);
    // Fills the format box with every format, or with the multi-page ones only.
    void FillFormats();
    // The selected format's extension, name and raster flag.
    void OnFormatChanged();
    void EnableControls();
    void OnNewFolder();
    void OnMoreOptions();

    bool m_bInitialised = false;
    int m_nFormat = 1;
    QString m_strOutputFolder;
    BOOL m_bUsePenTable = FALSE;
    QString m_strExtension;
    BOOL m_bSingleFile = FALSE;
    BOOL m_bUsePenControl = FALSE;
    BOOL m_bUseOriginalFolder = FALSE;
    int m_nRotationIndex = 0;
    int m_nDpi = 0;
    QString m_strPenTableFile;
    QString m_strPenControlFile;
    QString m_strOutputFile;
    QString m_strFormatName;
    BOOL m_bRasterFormat = FALSE;

    QComboBox* m_pFormat = nullptr;
    QLineEdit* m_pExtension = nullptr;
    QCheckBox* m_pUseOriginalFolder = nullptr;
    QLabel* m_pOutputFolderLabel = nullptr;
    CGetFolderControl* m_pOutputFolder = nullptr;
    QPushButton* m_pNewFolder = nullptr;
    QCheckBox* m_pSingleFile = nullptr;
    CBCGPMyEdit* m_pOutputFile = nullptr;
    QComboBox* m_pRotation = nullptr;
    QLineEdit* m_pDpi = nullptr;
    QComboBox* m_pBitsPerPixel = nullptr;
    QCheckBox* m_pUsePenTable = nullptr;
    CBCGPMyEdit* m_pPenTableFile = nullptr;
    QCheckBox* m_pUsePenControl = nullptr;
    CBCGPMyEdit* m_pPenControlFile = nullptr;
};
