// The folder chooser of the folder controls.
#pragma once

#include "platform/Types.h"

#include <QString>

class QWidget;

class CChooseDirDlg {
public:
    // Lets the user pick a folder, starting at `folder`; TRUE with the chosen folder in `folder`,
    // FALSE with it unchanged when the user cancels. `oldStyle` asks for the program's own dialog
    // rather than the desktop's.
    static BOOL BrowseForFolder(QString& folder, QWidget* owner, BOOL oldStyle, const QString& title);
};
