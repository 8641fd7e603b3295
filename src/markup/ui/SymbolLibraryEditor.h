// "Symbol Library Editor": one library's symbols with their previews; adds and deletes symbols and
// edits the library's texts. Changes stay in the catalogue; the manager saves the library after
// "&Save".
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class QLineEdit;

namespace qx::markupui {
class CSymbolListView;
}

class CSymbolLibraryEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 290;
    static constexpr int kListId = 1419;
    static constexpr int kPropertiesId = 1422;
    static constexpr int kAddId = 1154;
    static constexpr int kDeleteId = 1156;
    static constexpr int kNameId = 1344;
    static constexpr int kDescriptionId = 1117;
    static constexpr int kCopyrightId = 1118;

    explicit CSymbolLibraryEditor(QWidget* parent = nullptr);

    void SetLibrary(int library) { m_nLibrary = library; }
    void FillSymbolList();
    int GetSelectedSymbol() const;
    // Whether the catalogue holds changes of this library that a reload would drop.
    BOOL HasPendingChanges() const { return m_bModified; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnProperties();
    void OnAdd();
    void OnDelete();

    qx::markupui::CSymbolListView* m_listSymbols;
    QString m_strCopyright;
    QString m_strDescription;
    QString m_strName;
    int m_nSymbolCount = 0;
    int m_nLibrary = 0;
    BOOL m_bModified = FALSE;
    QLineEdit* m_pName;
    QLineEdit* m_pDescription;
    QLineEdit* m_pCopyright;
};
