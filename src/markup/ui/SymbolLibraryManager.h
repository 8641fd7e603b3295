// "Symbol Library Manager": the libraries of the symbol folder; creates, edits and deletes them,
// adds image files as symbols and changes the symbol folder. It works on the program's catalogue
// directly.
#pragma once

#include <QDialog>
#include <QString>

class CBCGPMyEdit;
class QLabel;
class QListWidget;

class CSymbolLibraryManager : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 288;
    static constexpr int kListId = 1412;
    static constexpr int kNewId = 1154;
    static constexpr int kEditId = 1155;
    static constexpr int kAddSymbolsId = 1157;
    static constexpr int kDeleteId = 1156;
    static constexpr int kNameId = 1414;
    static constexpr int kDescriptionId = 1415;
    static constexpr int kCopyrightId = 1416;
    static constexpr int kFileNameId = 1419;
    static constexpr int kCountId = 1417;
    static constexpr int kFolderId = 1418;

    explicit CSymbolLibraryManager(QWidget* parent = nullptr);

    // The folder shown at start; the opener copies the symbol folder setting into it.
    void SetFolder(const QString& folder) { m_strFolder = folder; }

    void FillLibraryList();
    int GetSelectedLibrary() const;
    void ShowLibraryInfo();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnNewLibrary();
    void OnEditLibrary();
    void OnAddSymbols();
    void OnDeleteLibrary();
    void OnFolderChanged(const QString& text);
    bool HasSelection() const;

    QListWidget* m_listLibraries;
    QLabel* m_pCopyright;
    QLabel* m_pDescription;
    QLabel* m_pFileName;
    QLabel* m_pName;
    QLabel* m_pCount;
    CBCGPMyEdit* m_editFolder;
    QString m_strFolder;
};
