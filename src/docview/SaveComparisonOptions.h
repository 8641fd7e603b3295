// The "Save Comparison" options: the resolution (1 to 4000 dots per inch) and the scale of the
// picture a saved comparison becomes.
#pragma once

#include <QDialog>

namespace qx::util {
class CDataExchange;
}

class CSaveComparisonOptions : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 334;
    static constexpr int kDpiId = 1184;
    static constexpr int kScaleId = 1323;

    explicit CSaveComparisonOptions(QWidget* parent = nullptr);

    // Moves both values to (or, saving, checked from) the edits; false when one did not pass.
    bool DoDataExchange(qx::util::CDataExchange* pDX);
    // Fills the edits; OK keeps the dialog open until both values pass.
    int DoModal();

    int m_nDpi = 0;
    double m_dScale = 0;

    // OK: the values are checked and taken.
    void accept() override;
};

namespace qx::docview {
// The options of saved comparisons ("compsavedpi", "compsavescale") in their dialog; both are
// stored on OK only.
void EditComparisonSaveOptions(QWidget* parent);
} // namespace qx::docview
