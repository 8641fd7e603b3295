/*
 * Asks for a search text and offers the current page's strings to pick from. The constructor fills
 * the list once from the document's page text; after that the edit and the list are separate until
 * accept settles which of them supplies the result. A double click copies its entry into the edit
 * and goes through the same accept as the button, so the public result fields are written in one
 * place.
 */
#include "docview/FindText.h"

#include "docview/PdfPublisherSupport.h"
#include "docview/QuorvexDoc.h"
#include "util/controls/DialogButtons.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QVBoxLayout>

CFindText::CFindText(CQuorvexDoc* document, QWidget* parent)
    : QDialog(parent), m_pMatchCase(new QCheckBox(QStringLiteral("Match &Case"), this)),
      m_pFindText(new QLineEdit(this)),
      m_pWholeWord(new QCheckBox(QStringLiteral("Match &Whole Word"), this)), m_pList(new QListWidget(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Find Text"));
    m_pMatchCase->setObjectName(QString::number(kMatchCase));
    m_pFindText->setObjectName(QString::number(kFindWhat));
    m_pWholeWord->setObjectName(QString::number(kWholeWord));
    m_pList->setObjectName(QString::number(kStringList));
    // Switched on before filling, so each added entry goes straight to its sorted place.
    m_pList->setSortingEnabled(true);

    // Without a document the list stays empty, but a text can still be typed.
    if (document) {
        QString text;
        document->GetPageText(text);
        // Each string once: one that differs from a listed one only in case is left out.
        QSet<QString> listed;
        for (const QString& piece :
             text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
            const QString entry = piece.trimmed();
            // Splitting drops only pieces of no length; a line of nothing but blanks gets this far
            // and is empty once trimmed.
            if (entry.isEmpty())
                continue;
            // A set that has not grown already held the folded text. After "Pump", the string
            // "PUMP" folds to the same key and is skipped, so the list keeps the spelling met
            // first.
            const qsizetype before = listed.size();
            listed.insert(entry.toCaseFolded());
            if (listed.size() != before)
                m_pList->addItem(entry);
        }
    }

    auto* grid = new QGridLayout;
    auto* label = new QLabel(QStringLiteral("Find What:"), this);
    label->setBuddy(m_pFindText);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_pFindText, 0, 1);
    grid->addWidget(m_pMatchCase, 1, 1);
    grid->addWidget(m_pWholeWord, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("All text strings found on the current page:"), this));
    layout->addWidget(m_pList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    qx::util::AddOkCancel(this, buttons, QStringLiteral("&Find"), QStringLiteral("Cancel"));
    layout->addLayout(buttons);

    // The keyboard starts in "Find What", then goes down the dialog: text typed as the dialog
    // opens is the text to find, not lost on a check box.
    setTabOrder(m_pFindText, m_pMatchCase);
    setTabOrder(m_pMatchCase, m_pWholeWord);
    setTabOrder(m_pWholeWord, m_pList);
    m_pFindText->setFocus();

    connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] { OnListDoubleClick(); });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { qx::docview::ShowDialogHelp(this, QStringLiteral("textsearch.htm")); });
}

// Typed text takes precedence over the list. With an empty edit the current entry is used, but
// only if it is also selected, since an item view can have a current item that is not highlighted.
// If neither gives a text, the dialog still closes as accepted with an empty search text.
void CFindText::accept()
{
    m_strFindText = m_pFindText->text();
    m_nMatchCase = m_pMatchCase->isChecked() ? 1 : 0;
    m_nMatchWholeWord = m_pWholeWord->isChecked() ? 1 : 0;
    if (m_strFindText.isEmpty())
        if (const QListWidgetItem* item = m_pList->currentItem(); item && item->isSelected())
            m_strFindText = item->text();
    QDialog::accept();
}

void CFindText::OnListDoubleClick()
{
    // Overwrites whatever was typed, as accept would otherwise prefer the old text to the entry
    // clicked.
    if (const QListWidgetItem* item = m_pList->currentItem())
        m_pFindText->setText(item->text());
    accept();
}
