// "Dimension Line Settings": the extension line's length and offset, the text's offset from the
// dimension line and the terminators at its ends. The lengths are handed in and out in plotter
// units and shown in millimetres or inches by the "Metric" setting.
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace qx::markupui {

class CDimLineSettings : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 273;

    explicit CDimLineSettings(QWidget* parent = nullptr);

    // Set before the dialog is shown, read after OK. Lengths in plotter units, not rounded.
    double m_dExtension = 0.0;
    double m_dOriginOffset = 0.0;
    double m_dTextOffset = 0.0;
    double m_dTerminatorSize = 0.0;
    // 0 None, 1 Open Arrow, 2 Closed Arrow, 3 Filled Arrow, 4 Filled Circle, 5 Slash.
    int m_nTerminatorType = 0;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_pTerminator;
    QLineEdit* m_pTextOffset;
    QLineEdit* m_pExtension;
    QLineEdit* m_pOriginOffset;
    QLineEdit* m_pTerminatorSize;
    QList<QLabel*> m_units;
    bool m_bMetric = true;
    bool m_bInitialised = false;
};

} // namespace qx::markupui
