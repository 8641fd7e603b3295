#include "util/controls/QXCFileDialog.h"

namespace {
QXCFileDialog::Runner& ModalRunner()
{
    static QXCFileDialog::Runner runner;
    return runner;
}
} // namespace

QXCFileDialog::QXCFileDialog(bool open, const QString& defaultExtension, const QString& fileName,
                             unsigned flags, const QString& filter, QWidget* parent)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, !(flags & kOverwritePrompt));
    if (!defaultExtension.isEmpty())
        setDefaultSuffix(defaultExtension);
    const QStringList entries = FilterEntries(filter);
    if (!entries.isEmpty())
        setNameFilters(entries);
    if (!fileName.isEmpty())
        selectFile(fileName);
}

QStringList QXCFileDialog::FilterEntries(const QString& filter)
{
    // Pairs of display text and pattern; an empty display text ends the list.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // A display text without its pattern in parentheses still filters by the pattern.
        // The dialog separates patterns by blanks; the list keeps them apart with ';'.
        entries << (parts[i].contains(QLatin1Char('('))
                        ? parts[i]
                        : parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(u';', u' ') + u')');
    }
    return entries;
}

void QXCFileDialog::SetFilterIndex(int index)
{
    const QStringList filters = nameFilters();
    if (index >= 0 && index < filters.size())
        selectNameFilter(filters[index]);
}

int QXCFileDialog::DoModal()
{
    if (ModalRunner())
        return ModalRunner()(*this);
    return exec();
}

QString QXCFileDialog::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

void QXCFileDialog::SetModalRunner(Runner runner)
{
    ModalRunner() = std::move(runner);
}
