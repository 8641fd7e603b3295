// "Markup Changed - Save?": asked when a document whose markup changed is closed. Yes and No
// both end it with OK (the save choice tells them apart); Cancel, Escape or the close box end it
// with Cancel, which keeps the document open. Where the close can no longer be stopped the
// Cancel button is not offered.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class CMarkupSave : public QDialog {
    Q_OBJECT

public:
    explicit CMarkupSave(QWidget* parent = nullptr);

    // The file name shown (read-only).
    void SetFileName(const QString& name);
    // 1 when the user chose to save.
    int GetSave() const { return m_nSave; }
    // Whether the Cancel button is offered (it is unless switched off).
    void SetCancelAllowed(bool allowed);

protected:
    void reject() override;

private:
    QLineEdit* m_pFileName = nullptr;
    QPushButton* m_pCancel = nullptr;
    int m_nSave = 0;
};
