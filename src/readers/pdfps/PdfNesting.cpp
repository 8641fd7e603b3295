/*
 * Estimates what a PDF will cost to draw by searching its raw bytes for `stream` keywords, without
 * following the cross-reference table or the object tree. Scan takes the data up to the next
 * `endstream` and judges it by the dictionary text in front of it. A picture adds its declared
 * pixels; unfiltered or Flate data runs through a NestingCounter, the latter by way of
 * InflateInto. The totals build up in one PDFCOST, and passing a bound ends the pass early. The
 * two public functions differ in the bounds they give Scan.
 */
#include "readers/pdfps/PdfNesting.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace qx::readers {

namespace {

bool IsSpace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

bool IsDelimiter(std::uint8_t c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// Reads content operators a chunk at a time and keeps the `q` depth.
class NestingCounter {
public:
    explicit NestingCounter(int stopAt) : m_stopAt(stopAt) {}

    // May be called repeatedly for one stream: the lexer's state lives in the members, so a token,
    // string or inline image may span two chunks. Reading ends as soon as the depth passes
    // m_stopAt, so with 256 the maximum reported is 257.
    void Feed(const std::uint8_t* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n && m_max <= m_stopAt; ++i)
            Step(p[i]);
    }
    // A token is otherwise closed by the character after it, so a `q` as the very last byte would
    // go uncounted without this.
    void Finish() { EndToken(); }
    int Max() const { return m_max; }
    bool Done() const { return m_max > m_stopAt; }

private:
    void Step(std::uint8_t c)
    {
        if (m_inImage) {
            // Binary data up to an "EI" standing alone.
            m_imageTail = static_cast<std::uint32_t>((m_imageTail << 8) | c) & 0xFFFFFFu;
            // The white space after "EI" is part of the match and is consumed with it, so the next
            // byte starts in normal content.
            if (m_imageTail == ((std::uint32_t{'E'} << 16) | (std::uint32_t{'I'} << 8) | ' ') ||
                m_imageTail == ((std::uint32_t{'E'} << 16) | (std::uint32_t{'I'} << 8) | '\n') ||
                m_imageTail == ((std::uint32_t{'E'} << 16) | (std::uint32_t{'I'} << 8) | '\r'))
                m_inImage = false;
            return;
        }
        if (m_comment) {
            m_comment = c != '\r' && c != '\n';
            return;
        }
        // m_string is the depth of open parentheses, since balanced ones may stand unescaped in a
        // string. In "(a(q)\))" it goes 1, 2, 1, the escaped parenthesis leaves it alone, and the
        // last one brings it to 0.
        if (m_string > 0) {
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '(')
                ++m_string;
            else if (c == ')')
                --m_string;
            return;
        }
        if (m_hex) {
            m_hex = c != '>';
            return;
        }
        // These characters end the token before them and may open something themselves. A second
        // '<' clears m_angle again, so "<<" opens a dictionary, whose contents are read as
        // ordinary tokens, and not a hex string.
        if (IsSpace(c) || IsDelimiter(c)) {
            EndToken();
            if (c == '(')
                m_string = 1;
            else if (c == '%')
                m_comment = true;
            else if (c == '<')
                m_angle = !m_angle;
            else if (m_angle) {
                m_angle = false;
                // "<>" is an empty hex string, closed already by this character.
                m_hex = c != '>';
            }
            return;
        }
        if (m_angle) {
            // One '<' then a character: a hex string.
            m_angle = false;
            m_hex = c != '>';
            return;
        }
        // Two characters are enough to tell `q`, `Q` and `ID`. m_length counts on past them, so a
        // longer word beginning with "ID" has length 3 or more and matches none of them.
        if (m_length < m_token.size())
            m_token[m_length] = static_cast<char>(c);
        ++m_length;
    }

    void EndToken()
    {
        if (m_length == 0)
            return;
        const std::string_view t(m_token.data(), std::min(m_length, m_token.size()));
        // A `Q` without its `q` leaves the depth at 0, so stray ones cannot hide later nesting: "Q
        // q q Q q" gives depths 0, 1, 2, 1, 2 and a maximum of 2.
        if (m_length == 1 && t == "q")
            m_max = std::max(m_max, ++m_depth);
        else if (m_length == 1 && t == "Q")
            m_depth = std::max(m_depth - 1, 0);
        else if (m_length == 2 && t == "ID") {
            m_inImage = true;
            // Clears what an earlier inline image left here, so that its bytes cannot form part of
            // a match in this one.
            m_imageTail = ' ';
        }
        m_length = 0;
    }

    int m_stopAt;
    int m_depth = 0;
    int m_max = 0;
    std::array<char, 2> m_token{};
    std::size_t m_length = 0;
    int m_string = 0;
    bool m_escape = false;
    bool m_comment = false;
    bool m_hex = false;
    bool m_angle = false;
    bool m_inImage = false;
    std::uint32_t m_imageTail = 0;
};

// The index of the first match at or after `from`, or file.size() when there is none, which
// callers can use directly as an end.
std::size_t Find(std::span<const std::uint8_t> file, std::size_t from, std::string_view what)
{
    if (from >= file.size())
        return file.size();
    const auto it =
        std::search(file.begin() + static_cast<std::ptrdiff_t>(from), file.end(), what.begin(), what.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    return static_cast<std::size_t>(it - file.begin());
}

bool Contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

// Inflates `data` a window at a time into the counter, at most `limit` bytes; answers the bytes
// inflated.
std::size_t InflateInto(std::span<const std::uint8_t> data, std::size_t limit, NestingCounter& counter)
{
    // zlib reads the allocator fields and next_in in inflateInit; zeroed, they select its default
    // allocator.
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    std::array<std::uint8_t, 16384> out{};
    z.next_in = const_cast<Bytef*>(data.data());
    // avail_in is 32 bits wide, so a larger length must be clamped rather than cut to its low
    // bits.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), UINT32_MAX));
    std::size_t produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK && produced < limit && !counter.Done()) {
        // The last window shrinks to what the limit leaves: a limit of 20000 gives 16384 bytes,
        // then at most 3616.
        const std::size_t window = std::min(out.size(), limit - produced);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(window);
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = window - z.avail_out;
        // The input was handed over whole, so Z_OK without output means it has run out. Data that
        // breaks off or turns bad still counts for what was inflated before that point.
        if (got == 0 && rc == Z_OK)
            break;
        counter.Feed(out.data(), got);
        produced += got;
    }
    inflateEnd(&z);
    return produced;
}

// The non-negative integer after the key `key` in a dictionary's text; 0 without one.
std::uint64_t NumberAfter(std::string_view dict, std::string_view key)
{
    std::size_t at = dict.find(key);
    while (at != std::string_view::npos) {
        std::size_t i = at + key.size();
        // "/Width" must not be the start of a longer name.
        if (i < dict.size() && !IsSpace(static_cast<std::uint8_t>(dict[i])) &&
            !IsDelimiter(static_cast<std::uint8_t>(dict[i]))) {
            // For "/Width", the text "/WidthX 5 /Width 640" fails at the X, and the search goes on
            // to find 640.
            at = dict.find(key, i);
            continue;
        }
        while (i < dict.size() && IsSpace(static_cast<std::uint8_t>(dict[i])))
            ++i;
        std::uint64_t value = 0;
        // Held at UINT32_MAX in each round, so the sum cannot overflow here and a width times a
        // height still fits 64 bits. A key with no digits after it gives 0.
        for (; i < dict.size() && dict[i] >= '0' && dict[i] <= '9'; ++i)
            value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(dict[i] - '0'), UINT32_MAX);
        return value;
    }
    return 0;
}

// Goes by the image codecs too, so a stream using one is skipped even if its dictionary does not
// say "/Image"; Scan then adds no pixels for it.
bool IsPicture(std::string_view dict)
{
    return Contains(dict, "/Image") || Contains(dict, "DCTDecode") || Contains(dict, "JPXDecode") ||
           Contains(dict, "CCITTFax") || Contains(dict, "JBIG2") || Contains(dict, "/DCT") ||
           Contains(dict, "/CCF");
}

// The short name is matched together with the character after it, since a bare "/Fl" would also
// hit names such as "/Flags".
bool IsFlate(std::string_view dict)
{
    return Contains(dict, "/FlateDecode") || Contains(dict, "/Fl ") || Contains(dict, "/Fl]") ||
           Contains(dict, "/Fl/");
}

} // namespace

namespace {

// One pass over the streams of the file. `maxInflated` bounds the bytes read of each stream for
// the nesting; `maxExpanded`, when not 0, bounds all streams together and is what the expansion
// is counted against.
PDFCOST Scan(std::span<const std::uint8_t> file, int stopAt, std::size_t maxInflated,
             std::uint64_t maxExpanded)
{
    PDFCOST cost;
    std::size_t at = 0;
    while (cost.nesting <= stopAt && (maxExpanded == 0 || cost.expandedBytes <= maxExpanded)) {
        const std::size_t keyword = Find(file, at, "stream");
        if (keyword >= file.size())
            break;
        std::size_t start = keyword + 6;
        // Set before the checks below, so that each `continue` resumes behind this keyword and the
        // loop moves on.
        at = start;
        // "endstream" holds "stream" too; a real stream keyword ends its line.
        if (keyword >= 3 && std::memcmp(file.data() + keyword - 3, "end", 3) == 0)
            continue;
        if (start < file.size() && file[start] == '\r')
            ++start;
        // The data begins after LF or CR LF; the word "stream" followed by anything else is not
        // taken for the keyword.
        if (start >= file.size() || file[start] != '\n')
            continue;
        ++start;
        // With no "endstream" left this is the end of the file, so the last stream of a file cut
        // short is still measured.
        const std::size_t end = Find(file, start, "endstream");
        // The stream's dictionary: back to the object that holds it.
        const std::size_t back = keyword > 4096 ? keyword - 4096 : 0;
        const std::string_view before(reinterpret_cast<const char*>(file.data()) + back, keyword - back);
        // The last "obj" in the window is the nearest one, which keeps the dictionaries of earlier
        // objects out of the tests below.
        const std::size_t obj = before.rfind("obj");
        const std::string_view dict = obj == std::string_view::npos ? before : before.substr(obj);
        at = end;
        if (IsPicture(dict)) {
            if (Contains(dict, "/Image"))
                cost.imagePixels += NumberAfter(dict, "/Width") * NumberAfter(dict, "/Height");
            continue;
        }
        std::size_t limit = maxInflated;
        // One byte more than the remainder, so that going over shows: with 990 of 1000 spent the
        // limit is 11, and 11 bytes make 1001, which ends the loop. The loop condition keeps the
        // subtraction from going below zero.
        if (maxExpanded != 0)
            limit = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(limit, std::size_t{1}),
                                                                     maxExpanded - cost.expandedBytes + 1));
        // A new counter for each stream, so a `q` left open in one does not deepen the next.
        NestingCounter counter(stopAt);
        const std::span<const std::uint8_t> data = file.subspan(start, end - start);
        if (IsFlate(dict)) {
            cost.expandedBytes += InflateInto(data, limit, counter);
        } else if (!Contains(dict, "/Filter")) {
            counter.Feed(data.data(), std::min(data.size(), limit));
            cost.expandedBytes += std::min(data.size(), limit);
        } else {
            continue; // encoded in a way not read here
        }
        counter.Finish();
        cost.nesting = std::max(cost.nesting, counter.Max());
    }
    return cost;
}

} // namespace

// The 0 turns off the shared bound: each stream may be read up to maxInflated, however many there
// are.
int PdfNestingDepth(std::span<const std::uint8_t> file, int stopAt, std::size_t maxInflated)
{
    return Scan(file, stopAt, maxInflated, 0).nesting;
}

PDFCOST ScanPdfCost(std::span<const std::uint8_t> file, std::uint64_t maxExpanded, int stopAt)
{
    // The bound for one stream is set one past the shared limit, so a single stream can be enough
    // to exceed it. The clamp matters where size_t is narrower than 64 bits.
    return Scan(file, stopAt, static_cast<std::size_t>(std::min<std::uint64_t>(maxExpanded + 1, SIZE_MAX)),
                maxExpanded);
}

} // namespace qx::readers
