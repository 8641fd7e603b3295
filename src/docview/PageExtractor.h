// The "Page Extractor" dialog: the export format, extension and output folder for writing every
// page of the active document to a file of its own, and the raster resolution and bits per pixel
// for the raster formats. "&Extract Pages" stores the two raster settings; the view runs the
// conversion with the dialog's choices.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class CGetFolderControl;
class CQuorvexDoc;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPageExtractor : public QDialog {
    Q_OBJECT

public:
    static constexpr int kDialogId = 315;

    explicit CPageExtractor(QWidget* parent = nullptr);

    // Set before the dialog runs; without a document the dialog shows nothing to choose from.
    void SetDocument(CQuorvexDoc* document) { m_pDocument = document; }
    void GetExtension(QString& extension) const { extension = m_strExtension; }
    void GetFormatName(QString& name) const { name = m_strFormatName; }
    void GetOutputFolder(QString& folder) const { folder = m_strOutputFolder; }
    int GetUseOriginalFolder() const { return m_bUseOriginalFolder; }
    // The export format (1 to the format count) chosen with "&Extract Pages".
    int GetFormat() const { return m_nFormat; }

    // Shows the format's display name and extension and enables the raster options by it.
    void SetFormat(int format);

    void OnInitDialog();
    // Fills the controls, then runs the dialog; QDialog::Accepted after "&Extract Pages".
    int DoModal();
    void accept() override;

    // "&New Folder..." asks through this for a new folder (TRUE and its path, or FALSE); the
    // window program installs the "New Folder" dialog. Without one the button does nothing.
    using NewFolderRunner = std::function<bool(QWidget* parent, QString& folder)>;
    static void SetNewFolderRunner(NewFolderRunner runner);

private:
    bool UpdateData(bool save);
    void EnableFolderControls();
    void OnFormatChange();
    void OnUseOriginalFolder();
    void OnNewFolder();

    CQuorvexDoc* m_pDocument = nullptr;
    QString m_strOutputFolder;
    QString m_strFormatName;
    QString m_strExtension;
    QString m_strFileName;
    int m_bRasterFormat = 0;
    int m_nFormat = 1;
    int m_bUseOriginalFolder = 0;
    int m_nDPI = 0;

    QLineEdit* m_pFileName;
    QComboBox* m_pFormats;
    QLineEdit* m_pExtension;
    QCheckBox* m_pUseOriginal;
    QLabel* m_pFolderLabel;
    CGetFolderControl* m_pOutputFolder;
    QPushButton* m_pNewFolder;
    QLineEdit* m_pDpi;
    QComboBox* m_pBitsPerPixel;
};
