#include "util/PenControlFile.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <climits>

namespace qx::util {

namespace {

// Lines are read through a 256-byte buffer: a longer line goes on as the next line.
constexpr qint64 kLineBuffer = 256;

} // namespace

QList<QByteArray> PenControlFields(const QByteArray& line)
{
    QList<QByteArray> fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n'))
            ++i;
        const qsizetype start = i;
        while (i < n && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n'))
            ++i;
        if (i > start)
            fields.append(line.mid(start, i - start));
    }
    return fields;
}

// A field read as a decimal integer: optional sign, then digits up to the first other character.
// Values beyond the int range saturate instead of overflowing.
bool ReadPenControlInt(const QByteArray& field, int& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    if (i >= field.size() || field[i] < '0' || field[i] > '9')
        return false;
    long long v = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        v = std::min<long long>(v * 10 + (field[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    v = negative ? -v : v;
    value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    return true;
}

BOOL ReadPenControlFile(const QString& path, std::span<int, 256> flags)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return TRUE;
    if (!file.readLine(kLineBuffer).contains("Quorvex Pen Control v.2.0"))
        return FALSE;
    const QList<QByteArray> countLine = PenControlFields(file.readLine(kLineBuffer));
    int count = 0;
    if (countLine.size() < 2 || !ReadPenControlInt(countLine[1], count))
        return FALSE;
    file.readLine(kLineBuffer); // the column heading

    // A field missing from an entry line keeps the value the previous line gave.
    int pen = 0;
    int flag = 0;
    bool havePen = false;
    bool haveFlag = false;
    for (int i = 0; i < count && !file.atEnd(); ++i) {
        const QList<QByteArray> fields = PenControlFields(file.readLine(kLineBuffer));
        // The flag is read only after a pen number was read from the same line.
        if (!fields.isEmpty() && ReadPenControlInt(fields[0], pen)) {
            havePen = true;
            if (fields.size() > 1 && ReadPenControlInt(fields[1], flag))
                haveFlag = true;
        }
        if (havePen && haveFlag && pen >= 0 && pen < 256)
            flags[static_cast<std::size_t>(pen)] = flag;
    }
    return TRUE;
}

} // namespace qx::util
