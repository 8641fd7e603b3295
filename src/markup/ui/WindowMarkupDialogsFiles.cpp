/*
 * Asks for a file to open or save. Both methods only set up their dialog; RunChooser runs it and
 * fills the results, which stay untouched unless a path was chosen.
 */
#include "markup/ui/WindowMarkupDialogs.h"
#include "util/controls/QXCFileDialog.h"

#include <QApplication>

namespace qx::markupui {

namespace {

// Runs the chooser with the entry `filterIndex` (from 1) offered first; on OK the chosen path and
// entry come back.
bool RunChooser(QXCFileDialog& dialog, int* filterIndex, QString* path)
{
    // Callers count from 1, the dialog from 0, so 2 becomes 1. Zero or less keeps the dialog's own
    // choice.
    if (filterIndex && *filterIndex > 0)
        dialog.SetFilterIndex(*filterIndex - 1);
    if (dialog.DoModal() != QDialog::Accepted)
        return false;
    const QString chosen = dialog.GetPathName();
    // An empty path counts as cancelled.
    if (chosen.isEmpty())
        return false;
    if (path)
        *path = chosen;
    if (filterIndex) {
        // Finds the entry by its text: the third has index 2 and comes back as 3. Text not in the
        // list gives 1.
        const qsizetype entry = dialog.nameFilters().indexOf(dialog.GetSelectedFilterText());
        *filterIndex = entry >= 0 ? static_cast<int>(entry) + 1 : 1;
    }
    return true;
}

} // namespace

bool CWindowMarkupDialogs::AskOpenFile(const QString& filter, const QString& folder, int* filterIndex,
                                       QString* path, const QString& title)
{
    QXCFileDialog dialog(true, QString(), QString(), QXCFileDialog::kHideReadOnly, filter,
                         QApplication::activeWindow());
    // An empty title or folder leaves the dialog's default in place.
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    return RunChooser(dialog, filterIndex, path);
}

bool CWindowMarkupDialogs::AskSaveFile(const QString& filter, const QString& proposed,
                                       const QString& extension, QString* path, int* filterIndex)
{
    QXCFileDialog dialog(false, extension, proposed,
                         QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt, filter,
                         QApplication::activeWindow());
    return RunChooser(dialog, filterIndex, path);
}

} // namespace qx::markupui
