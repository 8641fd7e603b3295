// "New Markup Layer" / "Edit Markup Layer": the name, colour, colour policy and the two access
// passwords of one layer. The caller fills it before showing it and reads it back after OK; the
// layer table itself is never touched here.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace qx::util {
class CColorButton;
}

class CNewMarkupLayer : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 198;
    static constexpr int kPromptId = 1234;
    static constexpr int kNameId = 1150;
    static constexpr int kColorId = 1312;
    static constexpr int kUserColorId = 1313;
    static constexpr int kModifyPasswordId = 1281;
    static constexpr int kViewPasswordId = 1282;
    // The layer record's text fields less their terminator.
    static constexpr int kMaxName = 63;
    static constexpr int kMaxPassword = 23;

    explicit CNewMarkupLayer(QWidget* parent = nullptr);

    void SetName(const QString& name) { m_strName = name; }
    void SetModifyPassword(const QString& password) { m_strModifyPassword = password; }
    void SetViewPassword(const QString& password) { m_strViewPassword = password; }
    void SetColor(COLORREF color) { m_color = color; }
    void SetUserCanChangeColor(int flag) { m_nUserCanChangeColor = flag; }
    void SetEditMode() { m_bAddMode = false; }

    const QString& GetName() const { return m_strName; }
    const QString& GetModifyPassword() const { return m_strModifyPassword; }
    const QString& GetViewPassword() const { return m_strViewPassword; }
    COLORREF GetColor() const { return m_color; }
    int GetUserCanChangeColor() const { return m_nUserCanChangeColor; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Moves the members into the controls (the mode decides caption and prompt).
    void OnInitDialog();

    bool m_bAddMode = true;
    QString m_strName;
    QString m_strModifyPassword;
    QString m_strViewPassword;
    int m_nUserCanChangeColor = 0;
    COLORREF m_color = 0;

    QLabel* m_pPrompt;
    QLineEdit* m_pName;
    qx::util::CColorButton* m_pColor;
    QCheckBox* m_pUserColor;
    QLineEdit* m_pModifyPassword;
    QLineEdit* m_pViewPassword;
};
