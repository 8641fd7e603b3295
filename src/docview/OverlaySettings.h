// The "Overlay File Settings" dialog: the ten overlay slots of a document, each with its file,
// offset, scale and colour. Changes take effect in the document as soon as another slot is
// chosen, a slot is unloaded or the dialog is closed.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class CQuorvexDoc;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qx::util {
class CColorButton;
class CDataExchange;
} // namespace qx::util

class COverlaySettings : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 233;
    static constexpr int kSlotListId = 1152;
    static constexpr int kFileNameId = 1139;
    static constexpr int kOffsetXId = 1319;
    static constexpr int kUnitXId = 1320;
    static constexpr int kOffsetYId = 1321;
    static constexpr int kUnitYId = 1322;
    static constexpr int kScaleId = 1323;
    static constexpr int kColorId = 1241;
    static constexpr int kKeepColorsId = 1460;
    static constexpr int kUnloadId = 1326;

    explicit COverlaySettings(QWidget* parent = nullptr);

    int DoModal();
    void OnInitDialog();
    bool DoDataExchange(qx::util::CDataExchange* pDX);
    void ShowSlot();
    // Stores the shown values in the current slot; false when a value did not pass its check.
    bool ApplySlot();
    void OnSelChange();
    void OnUnload();
    void OnKeepColors();
    void OnOK();
    void accept() override { OnOK(); }

    QString m_strFileName;
    double m_dOffsetX = 0;
    double m_dOffsetY = 0;
    double m_dScale = 0;
    QString m_strUnitX;
    QString m_strUnitY;
    CQuorvexDoc* m_pDocument = nullptr;
    QString m_strEmpty = QStringLiteral("Empty");
    int m_nCurrentSlot = 0;
    COLORREF m_crColor = 0;
    int m_bKeepColors = 1;

private:
    QListWidget* m_pList = nullptr;
    QLineEdit* m_pFileName = nullptr;
    qx::util::CColorButton* m_pColor = nullptr;
    QCheckBox* m_pKeepColors = nullptr;
    QPushButton* m_pUnload = nullptr;
    QLabel* m_pUnitX = nullptr;
    QLabel* m_pUnitY = nullptr;
};
