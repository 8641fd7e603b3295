// "Error": shown when a file could not be opened because no reader recognises it. The opener
// decides when to show it and stores "ShowUnknownFormatMessage" from the check box afterwards.
#pragma once

#include <QDialog>

class QCheckBox;

class CFormatError : public QDialog {
    Q_OBJECT

public:
    explicit CFormatError(QWidget* parent = nullptr);

    // "Don't Show This Message Again.": 1 when checked at OK.
    int m_bDontShowAgain = 0;

    void accept() override;

private:
    QCheckBox* m_pDontShow = nullptr;
};
