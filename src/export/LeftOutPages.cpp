/*
 * Turns page numbers into a phrase of runs and reports the left-out pages as one sentence, first
 * on the prompt and then in a log. An open shared stream wins over the log beside the output, and
 * a log that cannot be opened is passed over silently.
 */
#include "export/LeftOutPages.h"

#include "platform/Prompt.h"
#include "platform/RunInputs.h"

#include <QFile>
#include <QFileInfo>

namespace qx::exporter {

QString DescribePages(const std::vector<int>& pages)
{
    QString runs;
    for (std::size_t i = 0; i < pages.size();) {
        // Extend j to the last page of an unbroken run: 2, 3, 4, 5, 7 gives j = 3 and "2-5", then
        // "7" alone.
        std::size_t j = i;
        while (j + 1 < pages.size() && pages[j + 1] == pages[j] + 1)
            ++j;
        if (!runs.isEmpty())
            runs += QStringLiteral(", ");
        runs += j == i ? QString::number(pages[i]) : QStringLiteral("%1-%2").arg(pages[i]).arg(pages[j]);
        i = j + 1;
    }
    return (pages.size() == 1 ? QStringLiteral("page ") : QStringLiteral("pages ")) + runs;
}

void NoteLeftOutPages(const QString& output, const QString& input, const std::vector<int>& pages,
                      const LEFTOUTLOG& log)
{
    if (pages.empty())
        return;
    QString what = DescribePages(pages);
    if (!input.isEmpty())
        what += QStringLiteral(" of ") + QFileInfo(input).fileName();
    const QString text = what + QStringLiteral(" left out: this format holds one page");
    // Both arguments go in with one call, so a percent sign in the output name is not taken for a
    // place marker.
    qx::CurrentPrompt().Note(QStringLiteral("Quorvex: warning: %1: %2").arg(output, text));

    const QByteArray line = "Note=" + text.toUtf8() + "\r\n";
    if (log.shared) {
        std::fwrite(line.constData(), 1, std::size_t(line.size()), log.shared);
        return;
    }
    if (!log.beside)
        return;
    const QString path = output + QStringLiteral(".log");
    if (qx::CheckOutputPath(path).Refused())
        return;
    if (std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "ab")) {
        std::fwrite(line.constData(), 1, std::size_t(line.size()), f);
        std::fclose(f);
    }
}

} // namespace qx::exporter
