/*
 * Puts the text of a document's page into an editable box and passes the box's content on to the
 * clipboard or a file. The caller sets m_pDocument, and the first show event fills the box. From
 * then on the box is the source: OnCopy and OnSave both read it back into m_strText before using
 * it, so the user's edits are included.
 */
#include "markup/ui/TextExtract.h"

#include "app/ReplaceFile.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "util/SystemHelpers.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::markupui {

namespace {

// Labels and patterns alternate between single bars; two bars end the list.
const QString kTextFileFilter = QStringLiteral("Text File (*.txt)|*.txt|All Files (*.*)|*.*||");

} // namespace

CTextExtract::CTextExtract(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Extract Text From File"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Text extracted from file:"), this));
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("1150"));
    // Long strings scroll sideways instead of wrapping, so each line stays one text string.
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setMinimumSize(420, 260);
    layout->addWidget(m_pText, 1);

    QPushButton* ok = AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
    auto* buttons = qobject_cast<QDialogButtonBox*>(ok->parentWidget());
    Q_ASSERT(buttons);
    QPushButton* copy = buttons->addButton(QStringLiteral("Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("1301"));
    // Keeps Enter from triggering Copy when that button has the focus; the same goes for Save
    // below.
    copy->setAutoDefault(false);
    QPushButton* save = buttons->addButton(QStringLiteral("Save..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("4"));
    save->setAutoDefault(false);

    connect(copy, &QPushButton::clicked, this, &CTextExtract::OnCopy);
    connect(save, &QPushButton::clicked, this, &CTextExtract::OnSave);
    BindHelpKey(this, QStringLiteral("textextract.htm"));
}

void CTextExtract::showEvent(QShowEvent* event)
{
    // Show events also arrive when a minimised window is restored. A second fill would append the
    // page again and overwrite the user's edits.
    if (!m_bInitialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

void CTextExtract::OnInitDialog()
{
    m_bInitialised = true;
    QString page;
    // Without a document the page stays empty, and the box shows only what m_strText already held.
    if (m_pDocument)
        m_pDocument->GetPageText(page);
    // The drawing ends each string with CR LF; the box keeps plain line breaks.
    m_strText += page.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pText->setPlainText(m_strText);
}

void CTextExtract::OnCopy()
{
    m_strText = m_pText->toPlainText();
    qx::util::CopyTextToClipboard(this, m_strText);
}

void CTextExtract::OnSave()
{
    // Read before the chooser opens, so cancelling writes no file but still leaves m_strText up to
    // date.
    m_strText = m_pText->toPlainText();
    QXCFileDialog dialog(false, QStringLiteral("txt"), QString(),
                         QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt, kTextFileFilter,
                         this);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // UTF-8, so that every character of the drawing's texts survives; a file that cannot be
    // written is left as it was.
    qx::app::ReplaceFileContents(dialog.GetPathName(), m_strText.toUtf8());
}

} // namespace qx::markupui
