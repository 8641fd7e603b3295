/*
 * Lists the libraries of the shared catalogue and runs the commands that create, edit, extend and
 * delete them. A command changes the library or its file first, then has the catalogue reload or
 * rescan, and last refreshes the display through FillLibraryList or ShowLibraryInfo; in another
 * order the dialog would show old data. The list is sorted and so does not follow catalogue order,
 * which is why GetSelectedLibrary translates the current item into a catalogue index. Such an
 * index is good only until the next ScanFolder. Changes take effect at once, so closing the dialog
 * has nothing left to apply.
 */
#include "markup/ui/SymbolLibraryManager.h"

#include "app/Settings.h"
#include "markup/SymbolLibraries.h"
#include "markup/ui/AddSymbolLibrary.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/SymbolDialogSupport.h"
#include "markup/ui/SymbolLibraryEditor.h"
#include "platform/Prompt.h"
#include "util/controls/BrowseEdit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

using qx::markup::CSymbolLibraries;
using qx::markup::SymbolCatalogue;

CSymbolLibraryManager::CSymbolLibraryManager(QWidget* parent)
    : QDialog(parent), m_listLibraries(new QListWidget(this)), m_pCopyright(new QLabel(this)),
      m_pDescription(new QLabel(this)), m_pFileName(new QLabel(this)), m_pName(new QLabel(this)),
      m_pCount(new QLabel(this)), m_editFolder(new CBCGPMyEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Symbol Library Manager"));
    m_listLibraries->setObjectName(QString::number(kListId));
    // Sorting detaches rows from catalogue indexes; code here must go through GetSelectedLibrary
    // and not use currentRow as an index.
    m_listLibraries->setSortingEnabled(true);
    m_listLibraries->setMinimumSize(220, 200);
    const std::pair<QLabel*, int> infos[] = {{m_pName, kNameId},
                                             {m_pDescription, kDescriptionId},
                                             {m_pCopyright, kCopyrightId},
                                             {m_pFileName, kFileNameId},
                                             {m_pCount, kCountId}};
    for (auto [label, id] : infos) {
        label->setObjectName(QString::number(id));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setMinimumWidth(260);
    }
    m_editFolder->setObjectName(QString::number(kFolderId));

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Available Symbol Libraries"), this));
    left->addWidget(m_listLibraries, 1);
    auto* buttons = new QVBoxLayout;
    const std::pair<int, const char*> commands[] = {{kNewId, "&New Library..."},
                                                    {kEditId, "&Edit Library..."},
                                                    {kAddSymbolsId, "&Add Symbols..."},
                                                    {kDeleteId, "&Delete Library"}};
    for (auto [id, text] : commands) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::number(id));
        // Keeps Enter on the Close button, the dialog's default, even after one of these commands
        // has had the focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, id = id] {
            switch (id) {
            case kNewId:
                OnNewLibrary();
                break;
            case kEditId:
                OnEditLibrary();
                break;
            case kAddSymbolsId:
                OnAddSymbols();
                break;
            // kDeleteId is the one command left for this branch. A button added to commands needs
            // its own case, or it would delete a library.
            default:
                OnDeleteLibrary();
                break;
            }
        });
    }
    buttons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(buttons);

    auto* info = new QGroupBox(QStringLiteral("Information About Selected Library"), this);
    auto* form = new QFormLayout(info);
    form->addRow(QStringLiteral("Name:"), m_pName);
    form->addRow(QStringLiteral("Description:"), m_pDescription);
    form->addRow(QStringLiteral("Copyright:"), m_pCopyright);
    form->addRow(QStringLiteral("Filename:"), m_pFileName);
    form->addRow(QStringLiteral("Symbols:"), m_pCount);

    auto* folder = new QGroupBox(QStringLiteral("Symbol Library Folder"), this);
    auto* folderForm = new QFormLayout(folder);
    folderForm->addRow(QStringLiteral("Folder:"), m_editFolder);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(info);
    layout->addWidget(folder);
    layout->addLayout(bottom);
    qx::markupui::BindHelpKey(this, QStringLiteral("symbolmanager.htm"));

    connect(m_listLibraries, &QListWidget::currentRowChanged, this, [this] { ShowLibraryInfo(); });
    connect(m_listLibraries, &QListWidget::itemDoubleClicked, this, [this] { OnEditLibrary(); });
    // textChanged also reports texts set by code, not just typing, so OnInitDialog has to block it
    // while it fills the field.
    connect(m_editFolder, &QLineEdit::textChanged, this, &CSymbolLibraryManager::OnFolderChanged);
}

void CSymbolLibraryManager::showEvent(QShowEvent* event)
{
    // Skips shows that come from the window system, which would otherwise reset the folder text
    // and move the selection back to the first row.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CSymbolLibraryManager::OnInitDialog()
{
    // The folder shown is there to be used: a fresh profile's is made now.
    if (!m_strFolder.isEmpty())
        QDir().mkpath(m_strFolder);
    m_editFolder->EnableFolderBrowseButton();
    {
        // Without the blocker, setText would run OnFolderChanged, which stores the setting,
        // rescans the folder and fills the list, all before the fill below.
        const QSignalBlocker quiet(m_editFolder);
        m_editFolder->setText(m_strFolder);
    }
    FillLibraryList();
}

// Shows the catalogue as it stands, without scanning, so callers that changed files must rescan
// first. The selection always returns to the first row in sort order, whichever library was
// selected before.
void CSymbolLibraryManager::FillLibraryList()
{
    const CSymbolLibraries& libraries = SymbolCatalogue();
    {
        // Holds back currentRowChanged while the list is cleared and refilled, so ShowLibraryInfo
        // does not load symbols for a half-built list. The inner scope ends the block before the
        // row is set.
        const QSignalBlocker quiet(m_listLibraries);
        m_listLibraries->clear();
        for (int i = 0; i < libraries.GetSymbolLibraryCount(); ++i)
            m_listLibraries->addItem(libraries.GetLibraryName(i));
    }
    if (m_listLibraries->count() > 0) {
        m_listLibraries->setCurrentRow(0);
        // Called directly so the labels are filled whether or not setting the row sent a signal.
        ShowLibraryInfo();
    } else {
        // ShowLibraryInfo returns early without a selection and would leave the details of a
        // vanished library standing, so an empty list clears them here.
        for (QLabel* label : {m_pName, m_pDescription, m_pCopyright, m_pFileName, m_pCount})
            label->clear();
    }
}

// Has to be asked before GetSelectedLibrary, which answers 0 for "nothing selected" as well as for
// the first library. Without this check, a delete with no selection would aim at library 0.
bool CSymbolLibraryManager::HasSelection() const
{
    return m_listLibraries->currentItem() != nullptr && SymbolCatalogue().GetSymbolLibraryCount() > 0;
}

// Finds the library by the item's text, ignoring case. If the catalogue holds "Valves" and then
// "Doors", the list shows "Doors" on row 0, and the loop returns index 1 for it.
int CSymbolLibraryManager::GetSelectedLibrary() const
{
    const QListWidgetItem* item = m_listLibraries->currentItem();
    if (!item)
        return 0;
    const CSymbolLibraries& libraries = SymbolCatalogue();
    for (int i = 0; i < libraries.GetSymbolLibraryCount(); ++i)
        if (libraries.GetLibraryName(i).compare(item->text(), Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

void CSymbolLibraryManager::ShowLibraryInfo()
{
    if (!HasSelection())
        return;
    CSymbolLibraries& libraries = SymbolCatalogue();
    const int library = GetSelectedLibrary();
    // Comes before the labels are filled because the count is that of the loaded symbols. FALSE,
    // unlike the TRUE used after edits, does not ask for a fresh load.
    libraries.LoadSymbols(library, FALSE);
    m_pName->setText(libraries.GetLibraryName(library));
    m_pFileName->setText(QFileInfo(libraries.GetLibraryPath(library)).fileName());
    m_pDescription->setText(libraries.GetLibraryDescription(library));
    m_pCount->setText(QString::number(libraries.GetSymbolCount(library)));
    m_pCopyright->setText(libraries.GetLibraryCopyright(library));
}

void CSymbolLibraryManager::OnNewLibrary()
{
    AddSymbolLibrary dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The folder is made on first use; one that cannot be made fails below with the message.
    QDir().mkpath(theSettings.SymbolFolder);
    const QString path =
        CSymbolLibraries::BuildPath(theSettings.SymbolFolder, CSymbolLibraries::NewLibraryFileName());
    // Success is judged by whether the file exists afterwards, so path must be the same one that
    // is tested below.
    CSymbolLibraries::CreateLibrary(path, dialog.GetName(), dialog.GetDescription(), dialog.GetCopyright());
    // A library that could not be made has been reported; the list stays as it was.
    if (!QFileInfo::exists(path))
        return;
    // The scan brings the new file into the catalogue and may renumber the libraries, so the list
    // is rebuilt from it. The first row ends up selected, which need not be the new library.
    SymbolCatalogue().ScanFolder(theSettings.SymbolFolder);
    FillLibraryList();
}

// The editor works on the catalogue, so accepting it still leaves the file to be written here.
// Saving must precede the reload, which would otherwise replace the edits with the stored state.
void CSymbolLibraryManager::OnEditLibrary()
{
    if (!HasSelection())
        return;
    const int library = GetSelectedLibrary();
    CSymbolLibraryEditor editor(this);
    editor.SetLibrary(library);
    if (editor.exec() != QDialog::Accepted)
        return;
    CSymbolLibraries& libraries = SymbolCatalogue();
    libraries.SaveLibrary(library);
    libraries.LoadSymbols(library, TRUE);
    // The library name may have been edited. Item texts are what GetSelectedLibrary matches
    // against, so the whole list is rebuilt and not just the details.
    FillLibraryList();
}

void CSymbolLibraryManager::OnAddSymbols()
{
    if (!HasSelection())
        return;
    const int library = GetSelectedLibrary();
    CSymbolLibraries& libraries = SymbolCatalogue();
    // The result is not needed: after a cancelled chooser the reload and refresh simply show the
    // library as it was.
    qx::markupui::AddSymbolImages(this, libraries, library);
    libraries.LoadSymbols(library, TRUE);
    // Adding symbols changes the count but no library name, so refreshing the details is enough
    // and the selection stays where it is.
    ShowLibraryInfo();
}

void CSymbolLibraryManager::OnDeleteLibrary()
{
    if (!HasSelection())
        return;
    const int library = GetSelectedLibrary();
    CSymbolLibraries& libraries = SymbolCatalogue();
    const QString question = QStringLiteral("\"Are you sure you want to delete Library: %1 ?\"")
                                 .arg(libraries.GetLibraryName(library));
    // Anything but Yes leaves the library alone, closing the prompt included.
    if (qx::CurrentPrompt().Ask(question, QStringLiteral("Quorvex"), qx::PromptButtons::YesNo,
                                qx::PromptIcon::Question, qx::PromptAnswer::No) != qx::PromptAnswer::Yes)
        return;
    // The path is looked up while the index still fits the catalogue; after ScanFolder the same
    // number may mean another library. QFile::remove deletes the file outright and does not move
    // it to a recycle bin.
    QFile::remove(libraries.GetLibraryPath(library));
    libraries.ScanFolder(theSettings.SymbolFolder);
    FillLibraryList();
}

// While "C:/art/symbols" is typed, "C:/art" is taken as soon as it is complete, if it exists, and
// stays in force while "C:/art/sy" names nothing. An empty or unknown text therefore leaves the
// setting, catalogue and list on the last folder taken.
void CSymbolLibraryManager::OnFolderChanged(const QString& text)
{
    // Each keystroke arrives here; only a text naming something that exists is taken.
    if (text.isEmpty() || !QFileInfo::exists(text))
        return;
    // OnNewLibrary and OnDeleteLibrary work with this setting, so it has to change together with
    // the catalogue; otherwise a new library would go to a folder other than the one listed.
    theSettings.SymbolFolder = text;
    SymbolCatalogue().ScanFolder(text);
    FillLibraryList();
}
