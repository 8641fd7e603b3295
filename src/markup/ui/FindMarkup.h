// "Find Markup Element": either one of the markup's named elements or a text to look for in the
// elements' texts. The caller reads the choice after "&Find" and searches.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class CAnnotate;
class QCheckBox;
class QLineEdit;
class QListWidget;

class CFindMarkup : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 245;
    static constexpr int kFindTextId = 1150;
    static constexpr int kMatchCaseId = 1287;
    static constexpr int kWholeWordId = 1288;
    static constexpr int kSearchNotesId = 1289;
    static constexpr int kNamesId = 1290;

    explicit CFindMarkup(QWidget* parent = nullptr);

    void SetAnnotate(CAnnotate* markup) { m_pAnnotate = markup; }

    QListWidget* m_listNames;
    int m_bMatchCase = 0;
    QString m_strFindText;
    int m_bSearchNotes = 1;
    // Shown and kept; the search does not use it.
    int m_bMatchWholeWord = 0;
    QString m_strSelectedName;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    CAnnotate* m_pAnnotate = nullptr;
    QLineEdit* m_pFindText;
    QCheckBox* m_pMatchCase;
    QCheckBox* m_pWholeWord;
    QCheckBox* m_pSearchNotes;
};
