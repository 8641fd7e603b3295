/*
 * Holds an ordered list of file paths and reads or writes it as a project file. Load tells three
 * formats apart by their first line: an 8-bit project, a UTF-16LE project and a UTF-16LE batch
 * list. Both project formats state a path count that bounds the reading, while the batch list runs
 * to the end of the file. Save writes only the UTF-16LE project format, and IsProjectFile checks
 * the header without loading anything.
 */
#include "app/Project.h"

#include "app/ReplaceFile.h"
#include "platform/CodePage.h"
#include "util/PathHelpers.h"
#include "util/TextFileLines.h"

#include <QFile>

#include <climits>
#include <functional>

namespace {

constexpr char16_t kHeader1[] = u"Quorvex Project File v.1.0";
constexpr char16_t kHeader2[] = u"Quorvex Project File 2.0";
constexpr char16_t kBatchHeader[] = u"Quorvex Batch List (Unicode)";
// The line buffers the files were always read with: a longer line comes in pieces.
constexpr qsizetype kHeaderChars = 199;
constexpr qsizetype kPathChars = 259;

bool OpenRegular(QFile& file, const QString& path)
{
    file.setFileName(path);
    return qx::util::OpenRegularFile(file);
}

// Reads one line of 8-bit text in the ANSI code page, at most maxChars characters.
bool ReadAnsiLine(QFile& file, qsizetype maxChars, QString& line)
{
    // readLine stores a terminating zero within the size it is given, so one extra byte leaves
    // room for maxChars characters; truncate then drops that zero and the unused tail.
    QByteArray bytes(maxChars + 1, '\0');
    const qint64 n = file.readLine(bytes.data(), maxChars + 1);
    if (n <= 0)
        return false;
    bytes.truncate(n);
    line = qx::AnsiToUnicode(bytes);
    return true;
}

// Reads one line of UTF-16LE text, ending after a line feed or after maxChars characters.
bool ReadWideLine(QFile& file, qsizetype maxChars, QString& line)
{
    line.clear();
    char unit[2];
    // Units are put together low byte first whatever the machine's byte order. A single odd byte
    // at the end of the file ends the line and is dropped.
    while (line.size() < maxChars && file.read(unit, 2) == 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(unit[0]) |
                                                 (static_cast<unsigned char>(unit[1]) << 8));
        line.append(QChar(c));
        if (c == u'\n')
            break;
    }
    return !line.isEmpty();
}

// Both line readers leave the line feed in place; this removes it along with a carriage return or
// blanks before it.
QString TrimmedRight(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// "Files : n": the number after the line's last ':'; any other line promises no paths.
int CountFromLine(const QString& line)
{
    if (!line.left(5).startsWith(QStringLiteral("Files"), Qt::CaseInsensitive))
        return 0;
    qsizetype i = line.lastIndexOf(u':');
    if (i < 0)
        return 0;
    ++i;
    while (i < line.size() && line[i] == u' ')
        ++i;
    long long n = 0;
    // "Files : 12" gives 1, then 12. Capping at INT_MAX on every digit keeps the next
    // multiplication within long long, however many digits follow.
    for (; i < line.size() && line[i].isDigit() && line[i].unicode() < 128; ++i)
        n = std::min<long long>(n * 10 + (line[i].unicode() - u'0'), INT_MAX);
    return static_cast<int>(n);
}

} // namespace

HRESULT CProject::AddFile(const QString& path)
{
    m_files.append(path);
    return S_OK;
}

// Removes the first exact match only; AddFile accepts duplicates, so further copies of the path
// stay in the list.
HRESULT CProject::RemoveFile(const QString& path)
{
    const qsizetype i = m_files.indexOf(path);
    if (i < 0)
        return E_FAIL;
    m_files.removeAt(i);
    return S_OK;
}

HRESULT CProject::GetFile(int index, QString& path) const
{
    // On a bad index the caller's path is left unchanged.
    if (index < 0 || index >= m_files.size())
        return E_FAIL;
    path = m_files[index];
    return S_OK;
}

HRESULT CProject::GetFileCount(int& count) const
{
    count = static_cast<int>(m_files.size());
    return S_OK;
}

HRESULT CProject::GetName(QString& name) const
{
    name = m_strName;
    return S_OK;
}

HRESULT CProject::Load(const QString& path)
{
    // The list is emptied before the file is opened, so a failed load leaves no files, while
    // m_strName changes only on success.
    m_files.clear();
    QFile file;
    if (!OpenRegular(file, path))
        return E_FAIL;

    // Reads the count line and up to that many path lines, stopping early at the end.
    const auto readCounted = [this](const std::function<bool(qsizetype, QString&)>& readLine) {
        QString line;
        // A file that ends after its header is still loaded, as an empty list.
        if (!readLine(kHeaderChars, line))
            return;
        const int count = CountFromLine(line);
        // A blank line adds no file but uses up one of the counted reads.
        for (int i = 0; i < count && readLine(kPathChars, line); ++i) {
            const QString entry = TrimmedRight(line);
            if (!entry.isEmpty())
                AddFile(entry);
        }
    };

    QString first;
    if (ReadAnsiLine(file, kHeaderChars, first) && first.contains(QStringView(kHeader1))) {
        readCounted([&file](qsizetype max, QString& l) { return ReadAnsiLine(file, max, l); });
    } else {
        // In a UTF-16 file the zero bytes between the letters keep the 8-bit header from matching,
        // so the first line is read again from the start as wide text.
        file.seek(0);
        const auto readWide = [&file](qsizetype max, QString& l) { return ReadWideLine(file, max, l); };
        if (!ReadWideLine(file, kHeaderChars, first))
            return E_FAIL;
        if (first.contains(QStringView(kHeader2))) {
            readCounted(readWide);
        } else if (first.contains(QStringView(kBatchHeader))) {
            QString line;
            while (readWide(kPathChars, line)) {
                const QString entry = TrimmedRight(line);
                if (!entry.isEmpty())
                    AddFile(entry);
            }
        } else {
            return E_FAIL;
        }
    }

    QString name = qx::util::FindFileName(path);
    // The name ends at the first dot, so "plans.v2.prj" gives "plans"; a name that begins with a
    // dot is kept whole.
    const qsizetype dot = name.indexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    m_strName = name;
    return S_OK;
}

HRESULT CProject::Save(const QString& path) const
{
    // Two files a and b give the header, "Files : 2", "a" and "b" on a line each, which is the
    // layout readCounted expects.
    QString text =
        QString::fromUtf16(kHeader2) + QStringLiteral("\nFiles : ") + QString::number(m_files.size()) + u'\n';
    for (const QString& file : m_files)
        text += file + u'\n';
    if (!qx::app::ReplaceFileContents(path, qx::ToUtf16Le(text)))
        return E_FAIL;
    return S_OK;
}

// Returns 1 for either project header, 0 for other content and E_FAIL when the file cannot be
// opened. As 0 is also S_OK, callers have to compare with 1 rather than test for success. A batch
// list gives 0 although Load accepts it.
HRESULT CProject::IsProjectFile(const QString& path)
{
    QFile file;
    if (!OpenRegular(file, path))
        return E_FAIL;
    QString first;
    if (ReadAnsiLine(file, kHeaderChars, first) && first.contains(QStringView(kHeader1)))
        return 1;
    file.seek(0);
    return ReadWideLine(file, kHeaderChars, first) && first.contains(QStringView(kHeader2)) ? 1 : 0;
}
