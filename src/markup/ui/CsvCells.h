// The semicolon-separated lists the markup dialogs export (element list, measure report): 8-bit
// text in the program's code page, every cell between quotes and followed by ';'.
#pragma once

#include <QByteArray>
#include <QString>

namespace qx::markupui {

// The text in the 8-bit code page; a character the page cannot hold is left out rather than
// written as a stand-in that reads like real text.
QByteArray NarrowText(const QString& text);
// One cell: the narrow text between quotes with every quote inside doubled, then ';', so a quote
// or a semicolon in the text never splits the row.
QByteArray CsvCell(const QString& text);

} // namespace qx::markupui
