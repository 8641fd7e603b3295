// The "..." button beside a folder control: a click opens the folder chooser for the control.
#pragma once

#include <QPushButton>

class CGetFolderControl;

class CModifyButton : public QPushButton {
    Q_OBJECT

public:
    explicit CModifyButton(QWidget* parent = nullptr);

    void SetFolderControl(CGetFolderControl* control) { m_pFolderControl = control; }

private:
    void OnClicked();

    CGetFolderControl* m_pFolderControl = nullptr;
};
