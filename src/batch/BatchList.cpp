#include "batch/BatchList.h"

#include "app/ReplaceFile.h"
#include "platform/CodePage.h"
#include "util/TextFileLines.h"

#include <QFile>

namespace qx::batch {

namespace {

constexpr char16_t kBatchHeader[] = u"Quorvex Batch List (Unicode)";
constexpr char16_t kProjectHeader2[] = u"Quorvex Project File 2.0";
constexpr char16_t kProjectHeader1[] = u"Quorvex Project File v.1.0";
// The header is looked for in the first characters of the file only, as far as any header
// line reaches.
constexpr qsizetype kHeaderChars = 259;
// A list of tens of thousands of long paths stays far below this; anything larger is no list.
constexpr qint64 kMaxListBytes = 64 * 1024 * 1024;

QString TrimmedRight(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// The lines of the text: split at each line feed; text after the last line feed is a line of
// its own, an empty end is not.
QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

bool WriteBatchList(const QString& path, const std::vector<QString>& paths)
{
    QString text = QString::fromUtf16(kBatchHeader) + u'\n';
    for (const QString& file : paths)
        text += file + u'\n';
    return qx::app::ReplaceFileContents(path, qx::ToUtf16Le(text));
}

bool ReadBatchList(const QString& path, std::vector<QString>& paths)
{
    QFile file(path);
    if (!qx::util::OpenRegularFile(file) || file.size() > kMaxListBytes)
        return false;
    const QByteArray bytes = qx::util::ReadAtMost(file, kMaxListBytes);
    if (file.error() != QFile::NoError || bytes.size() > kMaxListBytes)
        return false;

    QStringList lines;
    const QString wide = qx::FromUtf16Le(bytes);
    const QString wideFirst = wide.left(wide.indexOf(u'\n')).left(kHeaderChars);
    if (wideFirst.contains(QStringView(kProjectHeader2))) {
        // A project file: its count line is not a path.
        lines = SplitLines(wide).mid(2);
    } else if (wideFirst.contains(QStringView(kBatchHeader))) {
        lines = SplitLines(wide).mid(1);
    } else {
        lines = SplitLines(qx::AnsiToUnicode(bytes));
        if (!lines.isEmpty() && lines.front().left(kHeaderChars).contains(QStringView(kProjectHeader1)))
            lines = lines.mid(2);
    }
    paths.clear();
    paths.reserve(lines.size());
    for (const QString& line : lines)
        paths.push_back(TrimmedRight(line));
    return true;
}

} // namespace qx::batch
