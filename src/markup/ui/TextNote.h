// "Note Text": the text of a Note element. Editable when a note is placed; read-only when the
// view shows a note's text, where the answer means nothing.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qx::markupui {

class CTextNote : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 242;

    explicit CTextNote(QWidget* parent = nullptr);

    // Set before the dialog is shown; the text is read back after OK.
    QString m_strText;
    bool m_bReadOnly = false;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_pEdit;
    QPushButton* m_pOk;
    bool m_bInitialised = false;
};

} // namespace qx::markupui
