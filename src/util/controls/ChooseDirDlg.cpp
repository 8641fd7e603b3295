/*
 * Runs a modal directory dialog and writes the caller's path only after an accepted, non-empty
 * choice.
 */
#include "util/controls/ChooseDirDlg.h"

#include <QFileDialog>

BOOL CChooseDirDlg::BrowseForFolder(QString& folder, QWidget* owner, BOOL oldStyle, const QString& title)
{
    QFileDialog dialog(owner, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (oldStyle)
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted)
        return FALSE;
    // An accepted dialog without a usable path counts as a cancel, so the caller's folder stays as
    // it was.
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty())
        return FALSE;
    folder = chosen.front();
    return TRUE;
}
