/*
 * Handles text held in fixed UTF-16 arrays and takes the current time as a SYSTEMTIME. Storing
 * cuts the text to fit and zeroes the rest of the array, while reading stops at the NUL or at the
 * capacity, so a completely filled array is not overrun.
 */
#include "markup/MarkupTypes.h"

#include <QDateTime>
#include <algorithm>

namespace qx::markup {

namespace {

SYSTEMTIME FromDateTime(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    SYSTEMTIME s;
    s.wYear = static_cast<WORD>(d.year());
    s.wMonth = static_cast<WORD>(d.month());
    // Qt counts Monday as 1 to Sunday as 7, so the remainder changes Sunday alone.
    s.wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7); // Sunday is 0
    s.wDay = static_cast<WORD>(d.day());
    s.wHour = static_cast<WORD>(tm.hour());
    s.wMinute = static_cast<WORD>(tm.minute());
    s.wSecond = static_cast<WORD>(tm.second());
    s.wMilliseconds = static_cast<WORD>(tm.msec());
    return s;
}

} // namespace

SYSTEMTIME LocalTimeNow()
{
    return FromDateTime(QDateTime::currentDateTime());
}
SYSTEMTIME UtcTimeNow()
{
    return FromDateTime(QDateTime::currentDateTimeUtc());
}

std::size_t FieldLength(const char16_t* field, std::size_t capacity)
{
    std::size_t n = 0;
    while (n < capacity && field[n] != 0)
        ++n;
    return n;
}

void StoreField(char16_t* field, std::size_t capacity, std::u16string_view text)
{
    if (capacity == 0)
        return;
    std::size_t n = std::min(text.size(), capacity - 1);
    const std::size_t nul = text.find(u'\0');
    // An embedded NUL ends the text early. With a capacity of 4, "abcdef" is kept as "abc".
    if (nul != std::u16string_view::npos)
        n = std::min(n, nul);
    std::copy_n(text.data(), n, field);
    std::fill(field + n, field + capacity, char16_t{0});
}

void StoreField(char16_t* field, std::size_t capacity, const char16_t* text)
{
    if (!text) {
        StoreField(field, capacity, std::u16string_view());
        return;
    }
    // Never look further than the field can take: the text may be a field of another size.
    std::size_t n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    // The count may equal the capacity here; the overload called cuts it by one for the NUL.
    StoreField(field, capacity, std::u16string_view(text, n));
}

QString FieldText(const char16_t* field, std::size_t capacity)
{
    return QString::fromUtf16(field, static_cast<qsizetype>(FieldLength(field, capacity)));
}

bool EqualNoCaseAscii(const char16_t* a, const char16_t* b)
{
    // Two null pointers are equal, but null differs from an empty string.
    if (!a || !b)
        return a == b;
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
    for (;; ++a, ++b) {
        if (lower(*a) != lower(*b))
            return false;
        // Testing one side is enough, since the units have just compared equal. Both texts must
        // end in a NUL, as no capacity limits the loop.
        if (*a == 0)
            return true;
    }
}

} // namespace qx::markup
