// "Save View": the name under which the view shown is stored in the markup. The name field of a
// stored view holds 63 characters, so the edit takes no more.
#pragma once

#include <QDialog>

class QLineEdit;

class CSaveView : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 266;
    static constexpr int kNameId = 1150;
    static constexpr int kMaxName = 63;

    explicit CSaveView(QWidget* parent = nullptr);
    // The typed name (empty until OK).
    const QString& GetName() const { return m_strName; }
    QLineEdit* GetNameEdit() const { return m_pName; }

    void accept() override;

private:
    QLineEdit* m_pName;
    QString m_strName;
};
