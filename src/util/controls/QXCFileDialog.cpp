#include "util/controls/QXCFileDialog.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

// Room for a name beside the size, type and date columns.
constexpr int kMinimumWidth = 760;
constexpr int kMinimumHeight = 460;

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
    if (!defaultExtension.isEmpty()) {
        setDefaultSuffix(defaultExtension);
        // A name typed without an extension takes the one of the type chosen for it, as the
        // desktop's own dialogs do: an SVG export named "plan" becomes plan.svg, not plan.dxf.
        if (!open) {
            m_strDefaultExtension = defaultExtension;
            connect(this, &QFileDialog::filterSelected, this, &QXCFileDialog::FollowType);
        }
    }
    const QStringList entries = FilterEntries(filter);
    if (!entries.isEmpty())
        setNameFilters(entries);
    if (!fileName.isEmpty())
        selectFile(fileName);
    // The details are read whole: size, type and date take what their texts need and the name
    // the rest, in a dialog wide enough for all four.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    resize(std::max(width(), kMinimumWidth), std::max(height(), kMinimumHeight));
}

QStringList QXCFileDialog::FilterEntries(const QString& filter)
{
    // Pairs of display text and pattern; an empty display text ends the list.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        // The dialog filters by the blank-separated patterns in the entry's last parentheses, so
        // they are always the entry's own patterns: patterns the display text shows there are
        // replaced, a text there that shows none gets them after it. "*.*" means every file, but
        // here it would pass only names holding a dot (a plot file named PLOT001 would vanish):
        // it becomes "*".
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        const QString list = patterns.join(u' ');
        const QString& name = parts[i];
        const qsizetype open = name.lastIndexOf(u'(');
        const qsizetype close = name.lastIndexOf(u')');
        const bool showsPatterns = open >= 0 && close > open && name.mid(open, close - open).contains(u'*');
        entries << (showsPatterns ? name.left(open + 1) + list + name.mid(close)
                                  : name + QStringLiteral(" (") + list + u')');
    }
    return entries;
}

void QXCFileDialog::SetFilterIndex(int index)
{
    const QStringList filters = nameFilters();
    if (index < 0 || index >= filters.size())
        return;
    selectNameFilter(filters[index]);
    FollowType(filters[index]);
}

void QXCFileDialog::FollowType(const QString& entry)
{
    if (m_strDefaultExtension.isEmpty())
        return;
    // The entry's first pattern names one extension ("*.svg"); "*" or a pattern with wildcards
    // in its extension keeps the dialog's own default.
    const qsizetype open = entry.lastIndexOf(u'(');
    const qsizetype close = entry.lastIndexOf(u')');
    const QString patterns = open >= 0 && close > open ? entry.mid(open + 1, close - open - 1) : QString();
    const QString first = patterns.section(u' ', 0, 0, QString::SectionSkipEmpty);
    const QString extension = first.startsWith(QStringLiteral("*.")) ? first.mid(2) : QString();
    const bool plain = !extension.isEmpty() && !extension.contains(u'*') && !extension.contains(u'?') &&
                       !extension.contains(u'[');
    setDefaultSuffix(plain ? extension : m_strDefaultExtension);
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
