/*
 * Builds quoted 8-bit cells. Text is converted and converted back; only if the round trip differs
 * is it redone character by character, dropping those that do not survive.
 */
#include "markup/ui/CsvCells.h"

#include "platform/CodePage.h"

namespace qx::markupui {

QByteArray NarrowText(const QString& text)
{
    QByteArray bytes = qx::UnicodeToAnsi(text);
    if (qx::AnsiToUnicode(bytes) == text)
        return bytes;
    bytes.clear();
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is tested as one character, since neither half means anything alone.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, n);
        const QByteArray b = qx::UnicodeToAnsi(one);
        if (qx::AnsiToUnicode(b) == one)
            bytes += b;
        i += n;
    }
    return bytes;
}

QByteArray CsvCell(const QString& text)
{
    QByteArray cell = NarrowText(text);
    // With the closing quote and separator, a"b becomes "a""b";.
    cell.replace("\"", "\"\"");
    return '"' + cell + "\";";
}

} // namespace qx::markupui
