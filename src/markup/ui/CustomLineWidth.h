// "Custom Line Width": one markup line width typed in millimetres, with arrows that step it by a
// quarter millimetre. The caller hands the width in plotter units in and reads it back after OK.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace qx::markupui {

class CUpDownButtons;

class CCustomLineWidth : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 263;

    explicit CCustomLineWidth(QWidget* parent = nullptr);

    // Plotter units: set before the dialog is shown, read after OK.
    int m_nWidth = 0;

    void accept() override;
    // +1 for the upper arrow, -1 for the lower one.
    void OnStep(int direction);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CUpDownButtons* m_pSpin;
    QLabel* m_pUnit;
    QLineEdit* m_pWidth;
    bool m_bInitialised = false;
};

} // namespace qx::markupui
