#include "app/TranslationStrings.h"

#include "platform/CodePage.h"
#include "util/TextHelpers.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <cstring>

namespace {

bool IsBlank(QChar c)
{
    return qx::util::IsCWhiteSpace(c.unicode());
}

QStringView TrimEnd(QStringView s)
{
    while (!s.isEmpty() && IsBlank(s.back()))
        s.chop(1);
    return s;
}

QStringView TrimBoth(QStringView s)
{
    s = TrimEnd(s);
    while (!s.isEmpty() && IsBlank(s.front()))
        s = s.sliced(1);
    return s;
}

// Lines are read in pieces of this many bytes at most; the rest of a longer line is parsed as a
// line of its own, as the file format has always been read.
constexpr qint64 kMaxLineBytes = 1023;

} // namespace

CTranslationStrings::CTranslationStrings() = default;
CTranslationStrings::~CTranslationStrings() = default;

BOOL CTranslationStrings::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;
    // Read at once and cut into the pieces a line reader with a buffer of kMaxLineBytes gives:
    // each piece ends after its line break or at kMaxLineBytes bytes, whichever comes first.
    const QByteArray all = file.readAll();
    const char* p = all.constData();
    const char* const end = p + all.size();
    while (p < end) {
        const char* const limit = std::min(end, p + kMaxLineBytes);
        const void* const nl = std::memchr(p, '\n', std::size_t(limit - p));
        const char* const next = nl ? static_cast<const char*>(nl) + 1 : limit;
        QByteArrayView piece(p, next - p);
        p = next;
        // The line is a C string: a stray NUL byte ends it.
        const qsizetype nul = piece.indexOf('\0');
        if (nul >= 0)
            piece = piece.first(nul);
        ParseLine(qx::ConvertFromCodePage(m_nCodePage, piece));
    }
    return TRUE;
}

void CTranslationStrings::ParseLine(const QString& line)
{
    if (line.isEmpty() || line.front() == u';')
        return;
    const QStringView trimmed = TrimBoth(line);
    if (trimmed.isEmpty())
        return;
    const qsizetype open = trimmed.indexOf(u'"');
    if (open < 0)
        return;
    const qsizetype close = trimmed.indexOf(u'"', open + 1);
    if (close < 0)
        return;
    const QStringView key = TrimEnd(trimmed.first(open));
    if (key.isEmpty())
        return;
    const qsizetype dash = key.indexOf(u'-');
    if (key.count(u'-') > 1)
        return;
    // Without a dash the group part is empty and the key is refused below.
    const QStringView groupPart = dash < 0 ? QStringView() : TrimEnd(key.first(dash));
    const QStringView idPart = dash < 0 ? key : TrimBoth(key.sliced(dash + 1));
    int group = 0;
    int id = 0;
    if (!ParseDigits(groupPart, group) || !ParseDigits(idPart, id))
        return;
    QString text = trimmed.sliced(open + 1, close - open - 1).toString();
    if (text.contains(u'\\'))
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    // try_emplace keeps the first definition of a key.
    m_groups[group].try_emplace(id, std::move(text));
}

BOOL CTranslationStrings::ParseNumber(const QString& text, int& number)
{
    return ParseDigits(text, number);
}

BOOL CTranslationStrings::ParseDigits(QStringView text, int& number)
{
    if (text.isEmpty() || text.front() < u'0' || text.front() > u'9')
        return FALSE;
    long long value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        // Saturate: a key too large for an int reads as the largest one rather than wrapping.
        value = std::min<long long>(value * 10 + (c.unicode() - u'0'), INT_MAX);
    }
    number = static_cast<int>(value);
    return TRUE;
}

const QString& CTranslationStrings::GetString(int group, int id) const
{
    static const QString empty;
    const auto g = m_groups.find(group);
    if (g == m_groups.end())
        return empty;
    const auto t = g->second.find(id);
    return t == g->second.end() ? empty : t->second;
}
