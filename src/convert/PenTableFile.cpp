#include "convert/PenTableFile.h"

#include "app/ReplaceFile.h"
#include "platform/Format.h"
#include "util/TextFileLines.h"

#include <QByteArray>
#include <QFile>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

constexpr const char* kHeaderV1 = "Quorvex Pen Table v.1.0";
constexpr const char* kHeaderV2 = "Quorvex Pen Table v.2.0";
// Lines longer than this carry nothing a pen table writes; the rest of such a line is dropped.
constexpr qint64 kMaxLine = 127;

bool ReadLine(QFile& file, QByteArray& line)
{
    return qx::util::ReadTextLine(file, kMaxLine, line);
}

std::vector<QByteArray> Tokens(const QByteArray& line)
{
    std::vector<QByteArray> tokens;
    QByteArray token;
    for (char c : line) {
        if (c == '\t' || c == ' ' || c == '\r') {
            if (!token.isEmpty())
                tokens.push_back(token);
            token.clear();
        } else {
            token.append(c);
        }
    }
    if (!token.isEmpty())
        tokens.push_back(token);
    return tokens;
}

// Numbers that do not parse read as 0, as the leading part of a number does.
template <typename T> T ParseInteger(const QByteArray& token)
{
    T value = 0;
    const char* begin = token.constData();
    if (*begin == '+')
        ++begin;
    const auto [end, error] = std::from_chars(begin, token.constData() + token.size(), value);
    (void)end;
    return error == std::errc() ? value : T(0);
}

double ParseWidth(const QByteArray& token)
{
    bool ok = false;
    const double value = qx::CParseDouble(token.constData(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

namespace qx::convert {

void ResetPenTable(PenTable table, BOOL setNumbers)
{
    for (int i = 0; i < kPenTableEntries; ++i) {
        PENTABLEENTRY& e = table[i];
        if (setNumbers)
            e.number = i;
        e.style = -1;
        e.width = 0.01;
        e.color = 0xFFFFFFFFu;
    }
}

BOOL WritePenTableFile(const QString& path, std::span<const PENTABLEENTRY, kPenTableEntries> table)
{
    std::string text = CFormat("%s\r\nPens: %d\r\nPen\tWidth\tStyle\tColor\r\n", kHeaderV2, kPenTableEntries);
    for (int i = 0; i < kPenTableEntries; ++i)
        text += CFormat("%d\t%2.4f\t%d\t%u\r\n", i, table[i].width, table[i].style, table[i].color);
    // Whole or not at all: the old table stays when the new one cannot be written completely.
    return qx::app::ReplaceFileContents(path, QByteArray(text.data(), qsizetype(text.size()))) ? TRUE : FALSE;
}

} // namespace qx::convert

BOOL ReadPenTableFile(const QString& path, qx::convert::PenTable table, BOOL setNumbers)
{
    qx::convert::ResetPenTable(table, setNumbers);
    QFile file(path);
    if (!qx::util::OpenRegularFile(file))
        return FALSE;
    QByteArray line;
    if (!ReadLine(file, line))
        return FALSE;
    bool withColour = false;
    if (line.contains(kHeaderV1))
        withColour = false;
    else if (line.contains(kHeaderV2))
        withColour = true;
    else
        return FALSE;
    // The count line and the column titles carry nothing the reader needs.
    for (int skip = 0; skip < 2; ++skip)
        if (!ReadLine(file, line))
            return TRUE;
    for (int i = 0; i < kPenTableEntries && ReadLine(file, line); ++i) {
        const std::vector<QByteArray> tokens = Tokens(line);
        PENTABLEENTRY& e = table[i];
        if (tokens.size() > 1)
            e.width = ParseWidth(tokens[1]);
        if (tokens.size() > 2)
            e.style = ParseInteger<std::int32_t>(tokens[2]);
        if (withColour && tokens.size() > 3)
            e.color = ParseInteger<std::uint32_t>(tokens[3]);
    }
    return TRUE;
}
