// "Drawing Scales": picks the scale of the active view from the list of offered scales, adds and
// removes list entries, and can make the picked scale the one new views start with. Close writes
// a changed list back to the drawing-scale list file; Cancel leaves the file alone (changes to the
// list stay for the rest of the run).
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace qx::markupui {

class CSetDrawingScale : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 302;
    // The dialog never grows the list beyond this many entries.
    static constexpr int kMaxListedScales = 99;

    explicit CSetDrawingScale(QWidget* parent = nullptr);

    QString m_strNewScale;
    bool m_bUseAsDefault = false;
    // The current scale: set before the dialog is shown, read after Close.
    int m_nFirst = 1;
    int m_nSecond = 1;
    bool m_bListModified = false;

    // Runs once, when the dialog is first shown.
    void OnInitDialog();
    // One line "first : second" per list entry; the last line equal to the current scale is
    // selected.
    void FillScaleList();
    void OnAdd();
    void OnRemove();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadControls();

    QListWidget* m_pList = nullptr;
    QLineEdit* m_pNewScale = nullptr;
    QCheckBox* m_pUseAsDefault = nullptr;
    bool m_bInitialised = false;
};

} // namespace qx::markupui
