// The labels of a page: the text export's lines and the Find Text search.
#include "model/Zuvezed.h"
#include "model/ZuvezedQueryHelpers.h"

#include "platform/CodePage.h"
#include "util/PathHelpers.h"
#include "util/TextHelpers.h"

#include <algorithm>
#include <cstring>

using namespace qx::model;

QString qx::model::TextOfRecord(const std::int32_t* r)
{
    // The text is NUL-terminated inside its c words; a record without the NUL ends with them.
    const char* bytes = reinterpret_cast<const char*>(r + 9);
    // The count in r[1] is in 32-bit words, so 3 means at most 12 bytes. It must not be negative,
    // as the cast would turn it into a huge length.
    const std::size_t room = static_cast<std::size_t>(r[1]) * 4;
    const std::size_t n = strnlen(bytes, room);
    QString text = qx::AnsiToUnicode(QByteArrayView(bytes, static_cast<qsizetype>(n)));
    // White space is trimmed from both ends; a text of nothing else leaves first equal to last and
    // gives an empty string.
    qsizetype first = 0, last = text.size();
    while (first < last && qx::util::IsCWhiteSpace(text[first].unicode()))
        ++first;
    while (last > first && qx::util::IsCWhiteSpace(text[last - 1].unicode()))
        --last;
    return text.mid(first, last - first);
}

// Appends to what the caller's string already holds. A label with an empty text still adds its
// line break.
void CZuvezed::GetPageText(int page, QString& text) const
{
    RecordWalker w = WalkPage(page);
    while (w.Next())
        if (w.Opcode() == REC_TEXTBEGIN)
            text += TextOfRecord(w.Record()) + QStringLiteral("\r\n");
}

namespace {

bool TextMatches(const QString& text, const QString& pattern, bool wildcard, BOOL wholeWord)
{
    // A plain pattern may lie anywhere in the text, while a wildcard pattern is matched against
    // the text as a whole argument.
    if (!wholeWord)
        return wildcard ? qx::util::MatchWildcard(pattern, text) != FALSE : text.contains(pattern);
    // Words are separated by blanks and tabs only.
    qsizetype start = 0;
    // Running one step past the last character closes the final word. Two blanks in a row produce
    // an empty word between them, and a plain pattern that contains a blank can't equal a word.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u' ' && text[i] != u'\t')
            continue;
        const QString word = text.mid(start, i - start);
        if (wildcard ? qx::util::MatchWildcard(pattern, word) != FALSE : word == pattern)
            return true;
        start = i + 1;
    }
    return false;
}

} // namespace

// Works in two phases over one walk: find the first label that matches, then frame its points
// until its REC_TEXTEND. The outputs are written only on success, and repeating the call finds the
// same label again.
HRESULT CZuvezed::FindText(int page, const QString& pattern, BOOL wholeWord, BOOL matchCase, int& minX,
                           int& minY, int& maxX, int& maxY) const
{
    const QString wanted = matchCase ? pattern : pattern.toLower();
    const bool wildcard = wanted.contains(u'*') || wanted.contains(u'?');
    bool matched = false;
    // Inverted limits, so that the first point sets all four sides.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    RecordWalker w = WalkPage(page);
    while (w.Next()) {
        const int op = w.Opcode();
        if (!matched) {
            if (op != REC_TEXTBEGIN)
                continue;
            const QString text = TextOfRecord(w.Record());
            // Both sides must be lowered alike, or a search that ignores case would miss capitals
            // in the label.
            matched = TextMatches(matchCase ? text : text.toLower(), wanted, wildcard, wholeWord);
            continue;
        }
        if (op == REC_TEXTEND) {
            minX = x0;
            minY = y0;
            maxX = x1;
            maxY = y1;
            return S_OK;
        }
        // Only the label's strokes frame it; lines and other records of the group do not.
        for (const POINT& p : RecordPoints(w.Record())) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    return E_FAIL;
}
