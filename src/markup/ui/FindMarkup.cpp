/*
 * Asks which markup element to find, by text or by a name picked from a list. The caller sets the
 * markup and the public members, runs the dialog and reads the same members afterwards. Each time
 * the dialog is shown the members are copied into the controls and the name list is rebuilt; only
 * accept copies the controls back, so Cancel leaves the caller's values as they were.
 */
#include "markup/ui/FindMarkup.h"

#include "markup/Annotate.h"
#include "markup/ui/MarkupDialogSupport.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QVBoxLayout>

CFindMarkup::CFindMarkup(QWidget* parent)
    : QDialog(parent), m_listNames(new QListWidget(this)), m_pFindText(new QLineEdit(this)),
      m_pMatchCase(new QCheckBox(QStringLiteral("Match &Case"), this)),
      m_pWholeWord(new QCheckBox(QStringLiteral("Match &Whole Word"), this)),
      m_pSearchNotes(new QCheckBox(QStringLiteral("Search &Notes"), this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Find Markup Element"));
    m_listNames->setObjectName(QString::number(kNamesId));
    m_listNames->setSortingEnabled(true);
    m_listNames->setMinimumSize(260, 160);
    m_pFindText->setObjectName(QString::number(kFindTextId));
    m_pMatchCase->setObjectName(QString::number(kMatchCaseId));
    m_pWholeWord->setObjectName(QString::number(kWholeWordId));
    m_pSearchNotes->setObjectName(QString::number(kSearchNotesId));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Find What:"), m_pFindText);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pMatchCase);
    layout->addWidget(m_pWholeWord);
    layout->addWidget(m_pSearchNotes);
    layout->addWidget(new QLabel(QStringLiteral("Named Elements:"), this));
    layout->addWidget(m_listNames, 1);
    qx::markupui::AddOkCancel(this, layout, QStringLiteral("&Find"), QStringLiteral("Cancel"));
    qx::markupui::BindHelpKey(this, QStringLiteral("findmarkup.htm"));

    // The double click has already selected the row, so accept finds the name in the selection.
    connect(m_listNames, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
}

void CFindMarkup::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; reloading then would throw away what the user has typed.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CFindMarkup::OnInitDialog()
{
    m_pFindText->setText(m_strFindText);
    m_pMatchCase->setChecked(m_bMatchCase != 0);
    m_pWholeWord->setChecked(m_bMatchWholeWord != 0);
    m_pSearchNotes->setChecked(m_bSearchNotes != 0);
    m_pFindText->setFocus();
    m_listNames->clear();
    if (!m_pAnnotate)
        return;
    int count = 0;
    m_pAnnotate->GetElementCount(&count);
    for (int i = 0; i < count; ++i) {
        QString name;
        // Elements without a name, or whose name cannot be read, get no row.
        if (m_pAnnotate->GetElementName(i, &name) == S_OK && !name.isEmpty())
            m_listNames->addItem(name);
    }
}

void CFindMarkup::accept()
{
    m_strFindText = m_pFindText->text();
    m_bMatchCase = m_pMatchCase->isChecked() ? 1 : 0;
    m_bMatchWholeWord = m_pWholeWord->isChecked() ? 1 : 0;
    m_bSearchNotes = m_pSearchNotes->isChecked() ? 1 : 0;
    const QList<QListWidgetItem*> selected = m_listNames->selectedItems();
    // The list is sorted, so a row says nothing about an element's index; the name itself is
    // handed back, or a null string when no row is selected.
    m_strSelectedName = selected.isEmpty() ? QString() : selected.front()->text();
    QDialog::accept();
}
