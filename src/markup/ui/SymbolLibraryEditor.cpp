/*
 * Edits one library directly in the shared catalogue, with the dialog showing the state there.
 * SetLibrary has to come before the dialog is shown, because OnInitDialog reads that library's
 * symbols and texts. Properties, Add and Delete change the catalogue at once and then rebuild the
 * list through FillSymbolList, while the three texts wait in their fields until accept.
 * m_bModified records symbol changes that a reload would lose, and OnAdd, which has to reload,
 * consults it first.
 */
#include "markup/ui/SymbolLibraryEditor.h"

#include "markup/SymbolLibraries.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/SymbolDialogSupport.h"
#include "markup/ui/SymbolProperties.h"
#include "platform/Prompt.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using qx::markup::CSymbolLibraries;
using qx::markup::SymbolCatalogue;
using qx::markupui::CSymbolListView;

CSymbolLibraryEditor::CSymbolLibraryEditor(QWidget* parent)
    : QDialog(parent), m_listSymbols(new CSymbolListView(this, QAbstractItemView::ExtendedSelection)),
      m_pName(new QLineEdit(this)), m_pDescription(new QLineEdit(this)), m_pCopyright(new QLineEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Symbol Library Editor"));
    m_listSymbols->setObjectName(QString::number(kListId));
    m_listSymbols->setMinimumSize(380, 220);
    m_pName->setObjectName(QString::number(kNameId));
    m_pDescription->setObjectName(QString::number(kDescriptionId));
    m_pCopyright->setObjectName(QString::number(kCopyrightId));

    auto* contents = new QGroupBox(QStringLiteral("Symbol Library Contents"), this);
    auto* contentsBox = new QHBoxLayout(contents);
    contentsBox->addWidget(m_listSymbols, 1);
    auto* buttons = new QVBoxLayout;
    const std::pair<int, const char*> commands[] = {
        {kPropertiesId, "&Properties..."}, {kAddId, "&Add..."}, {kDeleteId, "&Delete"}};
    for (auto [id, text] : commands) {
        auto* button = new QPushButton(QString::fromLatin1(text), contents);
        button->setObjectName(QString::number(id));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of these commands.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        // The lambda takes its own copy of id, since the loop variable is gone by the time the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, id = id] {
            if (id == kPropertiesId)
                OnProperties();
            else if (id == kAddId)
                OnAdd();
            else
                OnDelete();
        });
    }
    buttons->addStretch(1);
    contentsBox->addLayout(buttons);

    auto* properties = new QGroupBox(QStringLiteral("Symbol Library Properties"), this);
    auto* form = new QFormLayout(properties);
    form->addRow(QStringLiteral("Library Name:"), m_pName);
    form->addRow(QStringLiteral("Library Description:"), m_pDescription);
    form->addRow(QStringLiteral("Library Copyright:"), m_pCopyright);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contents, 1);
    layout->addWidget(properties);
    qx::markupui::AddOkCancel(this, layout, QStringLiteral("&Save"), QStringLiteral("Cancel"));
    qx::markupui::BindHelpKey(this, QStringLiteral("symbollibraryeditor.htm"));

    connect(m_listSymbols, &QListWidget::itemDoubleClicked, this, [this] { OnProperties(); });
}

void CSymbolLibraryEditor::showEvent(QShowEvent* event)
{
    // A window system show, such as a restore, must not reload the texts over unsaved typing.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CSymbolLibraryEditor::OnInitDialog()
{
    FillSymbolList();
    const CSymbolLibraries& libraries = SymbolCatalogue();
    m_strName = libraries.GetLibraryName(m_nLibrary);
    m_strDescription = libraries.GetLibraryDescription(m_nLibrary);
    m_strCopyright = libraries.GetLibraryCopyright(m_nLibrary);
    m_pName->setText(m_strName);
    m_pDescription->setText(m_strDescription);
    m_pCopyright->setText(m_strCopyright);
}

void CSymbolLibraryEditor::FillSymbolList()
{
    const CSymbolLibraries& libraries = SymbolCatalogue();
    // This count includes symbols marked deleted, which Fill steps over, so it can exceed the
    // number of items shown.
    m_nSymbolCount = libraries.GetSymbolCount(m_nLibrary);
    m_listSymbols->Fill(libraries, m_nLibrary);
}

// selectedItems promises no visual order, so the lowest row is searched for: with rows 4 and 2
// selected, the symbol on row 2 is returned. No selection gives index 0, so callers must rule out
// an empty library first, as OnProperties does.
int CSymbolLibraryEditor::GetSelectedSymbol() const
{
    const QList<QListWidgetItem*> selected = m_listSymbols->selectedItems();
    if (selected.isEmpty())
        return 0;
    // The first selected item in the list's own order.
    const QListWidgetItem* first = selected.front();
    for (const QListWidgetItem* item : selected)
        if (m_listSymbols->row(item) < m_listSymbols->row(first))
            first = item;
    return CSymbolListView::SymbolIndex(first);
}

void CSymbolLibraryEditor::OnProperties()
{
    // An empty library has no symbol 0 to show.
    if (SymbolCatalogue().GetSymbolCount(m_nLibrary) == 0)
        return;
    CSymbolProperties properties(this);
    properties.SetLibrary(m_nLibrary);
    properties.SetSymbol(GetSelectedSymbol());
    // Leaving the properties dialog without accepting skips both the flag and the refresh. The
    // flag is only ever raised here, so an earlier pending change is not forgotten.
    if (properties.exec() != QDialog::Accepted)
        return;
    // Any change the dialog made (renames and descriptions too) is one a reload would drop.
    if (properties.GetMarkedDeleted() || properties.GetChanged())
        m_bModified = TRUE;
    // Names may have changed and symbols may have been marked deleted, which alters both the sort
    // order and the set of items.
    FillSymbolList();
}

// New images go into the library and are then brought in by a reload, which would drop changes
// still pending in the catalogue. The question therefore comes first: Yes saves them, any other
// answer lets the reload discard them.
void CSymbolLibraryEditor::OnAdd()
{
    CSymbolLibraries& libraries = SymbolCatalogue();
    if (m_bModified &&
        qx::CurrentPrompt().Ask(QStringLiteral("One or more symbols has been modified. Save changes?"),
                                QStringLiteral("Symbol Library Changed"), qx::PromptButtons::YesNo,
                                qx::PromptIcon::Question, qx::PromptAnswer::No) == qx::PromptAnswer::Yes)
        libraries.SaveLibrary(m_nLibrary);
    // Nothing is pending once the reload below has run. It also runs when the file chooser is
    // cancelled, so clearing the flag here holds in that case too.
    m_bModified = FALSE;
    qx::markupui::AddSymbolImages(this, libraries, m_nLibrary);
    libraries.LoadSymbols(m_nLibrary, TRUE);
    FillSymbolList();
}

void CSymbolLibraryEditor::OnDelete()
{
    const QList<QListWidgetItem*> selected = m_listSymbols->selectedItems();
    if (selected.isEmpty()) {
        qx::ShowMessage(QStringLiteral("No symbols selected!"), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Error);
    } else {
        CSymbolLibraries& libraries = SymbolCatalogue();
        // The items carry symbol indexes. A marked symbol keeps its place in the numbering, so the
        // remaining indexes stay right during the loop. The list is rebuilt only afterwards,
        // because Fill deletes the very items that selected points to.
        for (const QListWidgetItem* item : selected)
            libraries.MarkSymbolDeleted(m_nLibrary, CSymbolListView::SymbolIndex(item));
    }
    m_bModified = TRUE;
    FillSymbolList();
}

// Puts the texts into the catalogue before the dialog closes, so that a caller saving the library
// once exec returns writes the new ones. Cancel does not come through here and leaves the
// catalogue's texts untouched.
void CSymbolLibraryEditor::accept()
{
    m_strName = m_pName->text();
    m_strDescription = m_pDescription->text();
    m_strCopyright = m_pCopyright->text();
    CSymbolLibraries& libraries = SymbolCatalogue();
    libraries.SetLibraryName(m_nLibrary, m_strName);
    libraries.SetLibraryDescription(m_nLibrary, m_strDescription);
    libraries.SetLibraryCopyright(m_nLibrary, m_strCopyright);
    QDialog::accept();
}
