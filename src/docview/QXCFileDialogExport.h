// The Save As dialog of conversions: the file dialog with a push button that opens the export
// option pages (1000) or the comparison save options (1001).
#pragma once

#include "util/controls/QXCFileDialog.h"

class QPushButton;

class QXCFileDialogExport : public QXCFileDialog {
    Q_OBJECT
public:
    static constexpr int kOptionsButton = 1000;
    static constexpr int kCompareOptionsButton = 1001;

    QXCFileDialogExport(bool open, const QString& defaultExtension, const QString& fileName, unsigned flags,
                        const QString& filter, QWidget* parent = nullptr);

    // Adds the push button with that control id and label below the file name.
    QPushButton* AddPushButton(int id, const QString& label);
    // The push button's notification: 1000 runs the export option pages on the settings, 1001 the
    // options of saved comparisons.
    virtual void OnButtonClicked(int id);
};
