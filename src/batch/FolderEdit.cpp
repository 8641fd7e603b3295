/*
 * Pairs a line edit with a button that opens the chooser selected by the mode, starting from the
 * path now in the edit. The choice is written back to that edit, the one place the path is held.
 * Typed text is not checked here; CheckFolder tests a path separately when called.
 */
#include "batch/FolderEdit.h"

#include "util/controls/QXCFileDialog.h"
#include "platform/Prompt.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace qx::batch {

FolderEdit::FolderEdit(Mode mode, QWidget* parent) : QWidget(parent), m_mode(mode)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_pEdit = new QLineEdit(this);
    m_pBrowse = new QToolButton(this);
    m_pBrowse->setText(QStringLiteral("..."));
    layout->addWidget(m_pEdit, 1);
    layout->addWidget(m_pBrowse);
    // Focus set on the whole widget lands in the line edit, so a FolderEdit can itself be passed
    // to CheckFolder as the focus target.
    setFocusProxy(m_pEdit);
    connect(m_pBrowse, &QToolButton::clicked, this, &FolderEdit::Browse);
}

QString FolderEdit::text() const
{
    return m_pEdit->text();
}

void FolderEdit::setText(const QString& text)
{
    m_pEdit->setText(text);
}

void FolderEdit::Browse()
{
    QString chosen;
    const QString start = m_pEdit->text();
    switch (m_mode) {
    case Folder:
        chosen = QFileDialog::getExistingDirectory(this, m_strTitle, start);
        break;
    case OpenFile:
        chosen = QFileDialog::getOpenFileName(this, m_strTitle, start, QtFilter(m_strFilter));
        break;
    case SaveFile: {
        // Built as an object because the static getSaveFileName takes no default suffix.
        QFileDialog dialog(this, m_strTitle, start, QtFilter(m_strFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(m_strDefaultExtension);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front();
        break;
    }
    }
    // A cancelled chooser leaves the string empty, and the edit then keeps its text.
    if (!chosen.isEmpty())
        m_pEdit->setText(chosen);
}

QString QtFilter(const QString& filter)
{
    return QXCFileDialog::FilterEntries(filter).join(QStringLiteral(";;"));
}

QString WithoutTrailingSlash(const QString& folder)
{
    // "/out/" becomes "/out" and "/out//" becomes "/out/"; "/" has size 1 and stays.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        return folder.chopped(1);
    return folder;
}

bool CheckFolder(const QString& folder, QWidget* focus)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return true;
    qx::ShowMessage(kTextSelectValidFolder, QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
    if (focus)
        focus->setFocus();
    return false;
}

} // namespace qx::batch
