// "Enable Layer Access": the user types a locked layer's modify or view password. The caller says
// which kinds of access are locked (only those fields take input) and compares what was typed.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class CEnableMarkupLayer : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 223;
    static constexpr int kModifyPasswordId = 1281;
    static constexpr int kViewPasswordId = 1282;

    explicit CEnableMarkupLayer(QWidget* parent = nullptr);

    void SetViewLocked(bool locked) { m_bViewLocked = locked; }
    void SetModifyLocked(bool locked) { m_bModifyLocked = locked; }
    const QString& GetModifyPassword() const { return m_strModifyPassword; }
    const QString& GetViewPassword() const { return m_strViewPassword; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_strModifyPassword;
    QString m_strViewPassword;
    bool m_bViewLocked = false;
    bool m_bModifyLocked = false;
    QLineEdit* m_pModifyPassword;
    QLineEdit* m_pViewPassword;
};
