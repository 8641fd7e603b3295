/*
 * Splits a W2D stream into a list of operations that tests can inspect. After the fixed header a
 * loop reads one operation at a time, either a polyline starting with 'P' or an opcode in
 * parentheses, and one helper sorts the operands into numbers and words. Decoding succeeds only at
 * EndOfDWF. Operations are appended to the caller's list, and those read before a failure stay in
 * it.
 */
#include "W2dDecoder.h"

#include <cctype>
#include <cstdlib>

namespace qx::test {

namespace {

// A token counts as a number only if all of it is a decimal integer: "12,ab (1.5)" gives the
// number 12 and the words "ab" and "1.5". Runs of separators give no empty tokens.
void Split(const std::string& text, W2dOp& op, std::vector<long long>& numbers)
{
    std::string token;
    auto flush = [&] {
        if (token.empty())
            return;
        char* end = nullptr;
        const long long v = std::strtoll(token.c_str(), &end, 10);
        if (end && *end == '\0')
            numbers.push_back(v);
        else
            op.words.push_back(token);
        token.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == ',' || c == '(' || c == ')')
            flush();
        else
            token += c;
    }
    flush();
}

} // namespace

bool DecodeW2d(const QByteArray& stream, std::vector<W2dOp>& ops, std::string* error)
{
    // Answers false, so that a caller can report and return in one statement; error may be null.
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    const std::string s(stream.constData(), std::size_t(stream.size()));
    const std::string header = "(W2D V06.00)";
    if (s.compare(0, header.size(), header) != 0)
        return fail("no header");
    std::size_t at = header.size();
    while (at < s.size()) {
        W2dOp op;
        if (s[at] == 'P') {
            // A polyline has no closing mark, so it runs up to the next '(' or 'P' or the end of
            // the stream.
            std::size_t end = at + 1;
            while (end < s.size() && s[end] != '(' && s[end] != 'P')
                ++end;
            op.name = "Polyline";
            op.text = s.substr(at + 1, end - at - 1);
            Split(op.text, op, op.numbers);
            // The count comes first, then its pairs: "3 0,0 10,0 10,10" has 1 + 2 * 3 = 7 numbers.
            if (op.numbers.empty() || op.numbers.size() != std::size_t(1 + 2 * op.numbers[0]))
                return fail("bad polyline: " + op.text);
            ops.push_back(op);
            at = end;
            continue;
        }
        if (s[at] != '(')
            return fail("stray byte at " + std::to_string(at));
        std::size_t nameEnd = at + 1;
        while (nameEnd < s.size() && std::isalnum(static_cast<unsigned char>(s[nameEnd])))
            ++nameEnd;
        op.name = s.substr(at + 1, nameEnd - at - 1);
        if (op.name == "EndOfDWF") {
            ops.push_back(op);
            // Just one byte may follow the name, in the place of the closing parenthesis.
            return nameEnd + 1 == s.size() ? true : fail("bytes after the end");
        }
        // Handled before the general case, because image bytes may contain parentheses that would
        // upset the depth count below.
        if (op.name == "Image") {
            // (Image rows,cols FORMAT id x1,y1 x2,y2 [(ColorMap n r,g,b,a ...)] size <bytes>)
            std::size_t mapOpen = s.find("(ColorMap", nameEnd);
            std::size_t sizeAt = nameEnd;
            std::string head;
            // Five searches step over rows,cols, the format, the id and the two corners, and end
            // on the blank after x2,y2.
            const std::size_t plainEnd =
                s.find(' ', s.find(' ', s.find(' ', s.find(' ', s.find(' ', nameEnd + 1) + 1) + 1) + 1) + 1);
            // The search may also hit the colour map of a later image, so it counts only directly
            // after this image's corners.
            if (mapOpen != std::string::npos && mapOpen == plainEnd + 1) {
                const std::size_t mapClose = s.find(')', mapOpen);
                head = s.substr(nameEnd, mapOpen - nameEnd);
                W2dOp scratch;
                // 9 is the length of "(ColorMap". The scratch operation takes up stray words, so
                // that they don't mix with the image's own.
                Split(s.substr(mapOpen + 9, mapClose - mapOpen - 9), scratch, op.colourMap);
                sizeAt = mapClose + 1;
            } else {
                head = s.substr(nameEnd, plainEnd - nameEnd);
                sizeAt = plainEnd;
            }
            Split(head, op, op.numbers);
            char* end = nullptr;
            const unsigned long long size = std::strtoull(s.c_str() + sizeAt, &end, 10);
            // Skips the one blank between the size and the data.
            const std::size_t dataAt = std::size_t(end - s.c_str()) + 1;
            if (dataAt + size + 1 > s.size() || s[dataAt + size] != ')')
                return fail("bad image");
            op.text = head;
            op.data = s.substr(dataAt, size);
            ops.push_back(op);
            at = dataAt + size + 1;
            continue;
        }
        // The opcode's own parenthesis has already been passed, so the depth starts at 1.
        int depth = 1;
        std::size_t end = nameEnd;
        for (; end < s.size() && depth > 0; ++end) {
            if (s[end] == '(')
                ++depth;
            else if (s[end] == ')')
                --depth;
        }
        if (depth != 0)
            return fail("unclosed " + op.name);
        // end stands one past the closing parenthesis, which is left out: "(A (1,2) 3)" gives the
        // text " (1,2) 3".
        op.text = s.substr(nameEnd, end - 1 - nameEnd);
        Split(op.text, op, op.numbers);
        ops.push_back(op);
        at = end;
    }
    return fail("no end opcode");
}

} // namespace qx::test
