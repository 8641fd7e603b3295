// The file dialog of "Select Area and Save to File": choosing another file type gives the proposed
// name that type's extension.
#pragma once

#include "util/controls/QXCFileDialog.h"

class QXScreenSaveDialog : public QXCFileDialog {
    Q_OBJECT
public:
    QXScreenSaveDialog(bool open, const QString& defaultExtension, const QString& fileName, unsigned flags,
                       const QString& filter, QWidget* parent = nullptr);

    // The file name's title (up to its last '.') followed by the chosen type's extension.
    void OnTypeChange();
};
