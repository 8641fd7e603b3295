// "Markup Changed - Save?": asked when a document whose markup changed is closed. Yes and No
// both end it with OK (the save choice tells them apart); Escape or the close box end it with
// Cancel, which keeps the document open.
#pragma once

#include <QDialog>

class QLineEdit;

class CMarkupSave : public QDialog {
    Q_OBJECT

public:
    explicit CMarkupSave(QWidget* parent = nullptr);

    // The file name shown (read-only).
    void SetFileName(const QString& name);
    QString GetFileName() const;
    // 1 when the user chose to save.
    int GetSave() const { return m_nSave; }

protected:
    void reject() override;

private:
    QLineEdit* m_pFileName = nullptr;
    int m_nSave = 0;
};
