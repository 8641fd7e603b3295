// The "Compare Options" dialog: the colours of the drawing and of the comparison file, and the
// comparison file's offset, shown in millimetres or inches ("Metric") and held in drawing units.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class QLabel;

namespace qx::util {
class CColorButton;
class CDataExchange;
} // namespace qx::util

class CCompareOptions : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 337;
    static constexpr int kBackColorId = 1010;
    static constexpr int kForeColorId = 1011;
    static constexpr int kOffsetXId = 1319;
    static constexpr int kUnitXId = 1320;
    static constexpr int kOffsetYId = 1321;
    static constexpr int kUnitYId = 1322;

    explicit CCompareOptions(QWidget* parent = nullptr);

    void SetBackColor(COLORREF color) { m_crBack = color; }
    void SetForeColor(COLORREF color) { m_crFore = color; }
    COLORREF GetBackColor() const { return m_crBack; }
    COLORREF GetForeColor() const { return m_crFore; }
    // Drawing units (1016 to the inch).
    void SetOffsets(double x, double y);
    void GetOffsets(double& x, double& y) const;

    // Shows the colours and the offsets in the unit of "Metric"; runs the dialog.
    int DoModal();
    void OnInitDialog();
    // OK: the edits are read, the colours taken from the buttons, the offsets turned back into
    // drawing units. A value that does not pass keeps the dialog open.
    void OnOK();
    bool DoDataExchange(qx::util::CDataExchange* pDX);
    void accept() override { OnOK(); }

private:
    COLORREF m_crBack = 0;
    COLORREF m_crFore = 0;
    double m_dOffsetX = 0;
    double m_dOffsetY = 0;
    // The offsets as the edits show them.
    double m_dShownX = 0;
    double m_dShownY = 0;
    QString m_strUnitX;
    QString m_strUnitY;
    qx::util::CColorButton* m_btnBack = nullptr;
    qx::util::CColorButton* m_btnFore = nullptr;
    QLabel* m_pUnitX = nullptr;
    QLabel* m_pUnitY = nullptr;
};
