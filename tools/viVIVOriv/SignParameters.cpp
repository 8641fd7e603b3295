/*
 * Turns the signer's parameter file into a SignParameters with UTF-8 strings, or into a one-line
 * reason for refusing it. ReadSignParameterFile loads the bytes into a bounded buffer and hands
 * them to ParseSignParameters, which walks the 16-bit units once, checking line ends and
 * surrogates while AppendUtf8 builds each line. The ninth line then goes through ParsePlacement.
 * The caller's struct is filled only after all these checks pass, so a refused file leaves it
 * unchanged.
 */
#include "SignParameters.h"

#include "platform/ByteReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qx::sign {

namespace {

// Appends one code point in one to four bytes: U+00E9 becomes C3 A9. The caller has already joined
// surrogate pairs and refused lone ones, so c is at most 0x10FFFF and four bytes are enough.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// "%d" as the program writes it: an optional minus and decimal digits, one of the placements.
bool ParsePlacement(const std::string& text, int& placement)
{
    // Three characters at most keep the sum below far under int overflow; the range itself is
    // tested at the end.
    if (text.empty() || text.size() > 3)
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    // A lone minus has no digits.
    if (i == text.size())
        return false;
    int value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        value = -value;
    if (value < kPlacementNone || value > kInvisible)
        return false;
    placement = value;
    return true;
}

} // namespace

bool ParseSignParameters(std::span<const std::uint8_t> bytes, SignParameters& out, std::string& reason)
{
    if (bytes.size() > kMaxFileBytes) {
        reason = "parameter file too large";
        return false;
    }
    if (bytes.size() % 2 != 0) {
        reason = "parameter file is not UTF-16 text (odd byte count)";
        return false;
    }
    const qx::ByteReader in(bytes);
    // The size test comes first, so an empty file is refused before its first unit is read.
    if (bytes.size() < 2 || in.U16(0) != 0xFEFF) {
        reason = "parameter file has no UTF-16LE byte-order mark";
        return false;
    }
    std::array<std::string, kLineCount> lines;
    int line = 0;
    std::size_t units = 0;
    const std::size_t count = bytes.size() / 2;
    // k counts 16-bit units, not bytes, and starts at 1 to skip the mark.
    for (std::size_t k = 1; k < count; ++k) {
        // Anything after the ninth CR LF ends here, which also keeps the index into lines in
        // range.
        if (line == kLineCount) {
            reason = "parameter file has more than nine lines";
            return false;
        }
        const std::uint16_t u = in.U16(k * 2);
        if (u == '\r') {
            if (k + 1 >= count || in.U16((k + 1) * 2) != '\n') {
                reason = "parameter file has a line not ended by CR LF";
                return false;
            }
            ++k;
            ++line;
            units = 0;
            continue;
        }
        // A NUL would cut a string short where the signer passes it on through c_str().
        if (u == '\n' || u == 0) {
            reason = "parameter file has a stray line feed or NUL";
            return false;
        }
        if (++units > kMaxLineUnits) {
            reason = "parameter file has a line longer than " + std::to_string(kMaxLineUnits) + " characters";
            return false;
        }
        std::uint32_t c = u;
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate at the end of the file gets 0 as its partner, which fails the range
            // test.
            const std::uint16_t low = k + 1 < count ? in.U16((k + 1) * 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                reason = "parameter file has a broken UTF-16 surrogate pair";
                return false;
            }
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((std::uint32_t(u) - 0xD800) << 10) + (low - 0xDC00);
            ++k;
            ++units;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            reason = "parameter file has a broken UTF-16 surrogate pair";
            return false;
        }
        AppendUtf8(lines[std::size_t(line)], c);
    }
    // Only a CR LF advances the count, so a ninth line without one is reported as 8 complete
    // lines.
    if (line != kLineCount) {
        reason = "parameter file has " + std::to_string(line) + " complete lines, not nine";
        return false;
    }
    int placement = kPlacementNone;
    if (!ParsePlacement(lines[8], placement)) {
        reason = "parameter file has no placement from -1 to 5 in line 9";
        return false;
    }
    out.document = std::move(lines[0]);
    out.output = std::move(lines[1]);
    out.certificate = std::move(lines[2]);
    out.password = std::move(lines[3]);
    out.reason = std::move(lines[4]);
    out.location = std::move(lines[5]);
    out.contact = std::move(lines[6]);
    out.image = std::move(lines[7]);
    out.placement = placement;
    return true;
}

bool ReadSignParameterFile(const char* path, SignParameters& out, std::string& reason)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the file type is tested
    // next.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = std::string("cannot open the parameter file: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asking the descriptor rather than the path checks the very file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "the parameter file is not a regular file";
        return false;
    }
    // One byte past the limit tells a file that is too large from one that just fits.
    std::vector<std::uint8_t> bytes(kMaxFileBytes + 1);
    std::size_t got = 0;
    // One read may deliver less than asked, so reading goes on until end of file or a full buffer.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            reason = std::string("cannot read the parameter file: ") + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    ::close(fd);
    // A completely filled buffer stays one byte over the limit, and the parser refuses it by size.
    bytes.resize(got);
    // The result is held back so that the wipe runs after a refusal too.
    const bool ok = ParseSignParameters(bytes, out, reason);
    // The password was in this buffer.
    ::explicit_bzero(bytes.data(), bytes.size());
    return ok;
}

} // namespace qx::sign
