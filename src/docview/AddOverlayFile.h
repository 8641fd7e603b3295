// The "Add Overlay File" dialog: a file to lay over the drawing with its offset, scale and
// colour. Choosing a file offers the settings saved beside it; "Save Settings" saves the shown
// ones there.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class CBCGPMyEdit;
class CQuorvexDoc;
class QCheckBox;
class QLabel;
class QPushButton;

namespace qx::util {
class CColorButton;
class CDataExchange;
} // namespace qx::util

class CAddOverlayFile : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 232;
    static constexpr int kFileId = 1150;
    static constexpr int kOffsetXId = 1319;
    static constexpr int kUnitXId = 1320;
    static constexpr int kOffsetYId = 1321;
    static constexpr int kUnitYId = 1322;
    static constexpr int kScaleId = 1323;
    static constexpr int kUseOriginalId = 1327;
    static constexpr int kKeepColorsId = 1460;
    static constexpr int kColorId = 1241;
    static constexpr int kSaveSettingsId = 4;

    explicit CAddOverlayFile(QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();
    bool DoDataExchange(qx::util::CDataExchange* pDX);
    // The file edit's text changed: the settings controls follow whether it names a file, and
    // that file's saved settings are shown.
    void OnFileChanged();
    void OnUseOriginal();
    void OnKeepColors();
    void OnSaveSettings();
    // Adds the file as an overlay with the shown settings; the dialog ends whether or not it
    // could be added.
    void OnOK();
    void accept() override { OnOK(); }

    double m_dOffsetX = 0;
    double m_dScale = 1.0;
    QString m_strUnitX;
    QString m_strUnitY;
    double m_dOffsetY = 0;
    int m_bUseOriginal = 0;
    int m_bKeepColors = 1;
    CQuorvexDoc* m_pDocument = nullptr;
    COLORREF m_crColor = 0x0000FF;

private:
    // Enables the settings controls as the file edit, the check boxes and the rights allow.
    void UpdateControls();
    bool NamesFile() const;

    CBCGPMyEdit* m_pFile = nullptr;
    qx::util::CColorButton* m_pColor = nullptr;
    QCheckBox* m_pUseOriginal = nullptr;
    QCheckBox* m_pKeepColors = nullptr;
    QPushButton* m_pSaveSettings = nullptr;
    QLabel* m_pUnitX = nullptr;
    QLabel* m_pUnitY = nullptr;
};
