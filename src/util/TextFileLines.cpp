/*
 * Opens regular files and reads them in bounded amounts, at once or line by line, each read going
 * on from the file's current position.
 */
#include "util/TextFileLines.h"

#include <QFileInfo>

#include <algorithm>

namespace qx::util {

bool OpenRegularFile(QFile& file)
{
    return QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
}

QByteArray ReadAtMost(QFile& file, qint64 limit)
{
    QByteArray data;
    while (data.size() <= limit) {
        const QByteArray part = file.read(std::min(limit + 1 - data.size(), qint64{1} << 20));
        if (part.isEmpty())
            break;
        data += part;
    }
    return data;
}

bool ReadTextLine(QFile& file, qint64 maxLength, QByteArray& line, bool* complete)
{
    if (file.atEnd())
        return false;
    // The extra byte leaves room for a line end. With maxLength 4, "abcd\r\n" reads as "abcd\r",
    // the loop takes the LF and the line is whole; "abcde\n" is cut to "abcd" and is not.
    line = file.readLine(maxLength + 1);
    bool whole = true;
    if (line.endsWith('\n')) {
        line.chop(1);
    } else {
        // Cut by the limit (or the file's last line): the rest up to the line end is dropped.
        char c = 0;
        while (file.getChar(&c) && c != '\n')
            whole = false;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > maxLength) {
        line.truncate(maxLength);
        whole = false;
    }
    if (complete)
        *complete = whole;
    return true;
}

} // namespace qx::util
