// "Extract Text From File": the text strings of the document's current page in an editable box,
// from where they can be copied to the clipboard or saved as a text file.
#pragma once

#include <QDialog>
#include <QString>

class CQuorvexDoc;
class QPlainTextEdit;

namespace qx::markupui {

class CTextExtract : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 229;

    explicit CTextExtract(QWidget* parent = nullptr);

    // What the box holds, as last taken from it (lines end in LF).
    QString m_strText;
    // Set by the caller before the dialog is shown.
    CQuorvexDoc* m_pDocument = nullptr;

    // Runs once, when the dialog is first shown: appends the page text and shows it.
    void OnInitDialog();
    void OnCopy();
    void OnSave();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_pText = nullptr;
    bool m_bInitialised = false;
};

} // namespace qx::markupui
