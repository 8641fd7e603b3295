// The "Find Text" dialog: the text to look for with its two matching options, over a sorted list
// of the strings of the current page, each listed once whatever its case.
#pragma once

#include <QDialog>
#include <QString>

class CQuorvexDoc;
class QCheckBox;
class QLineEdit;
class QListWidget;

class CFindText : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 226;
    enum : int { kMatchCase = 1287, kFindWhat = 1150, kWholeWord = 1288, kStringList = 1290 };

    explicit CFindText(CQuorvexDoc* document, QWidget* parent = nullptr);

    // What to find after "&Find": the text typed, or the list's selected entry when none was.
    QString m_strFindText;
    int m_nMatchCase = 0;
    int m_nMatchWholeWord = 0;

    void accept() override;
    // A double click on an entry searches it at once.
    void OnListDoubleClick();

private:
    QCheckBox* m_pMatchCase;
    QLineEdit* m_pFindText;
    QCheckBox* m_pWholeWord;
    QListWidget* m_pList;
};
