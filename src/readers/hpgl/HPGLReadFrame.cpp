// The parser frame: the main loop over the byte stream, the two-letter mnemonic dispatch, the
// number parsers, the escape entry, the PJL lines and spooler headers around the plot data, and
// the two format-detection scans.
#include "readers/hpgl/HPGLRead.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr BYTE kEsc = 0x1B;

constexpr BYTE Upper(BYTE c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<BYTE>(c - 32) : c;
}
constexpr bool IsLetter(BYTE c)
{
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsDigit(BYTE c)
{
    return c >= '0' && c <= '9';
}

// The table place of a letter pair, as 16-bit arithmetic without sign gives it: pairs whose second
// byte is not a letter ('%', '.', '/') land above the table.
constexpr unsigned MnemonicIndex(BYTE first, BYTE second)
{
    return static_cast<WORD>(((second << 8) | first) - 0x4141);
}

// The pairs that the format scans count as plot instructions. Not the dispatch table: a few
// handled pairs are missing and a few unhandled ones (AS, CA, FS, GM) are present, as plot files
// in the field use them.
constexpr const char kRecognised[] =
    "AAACADARASATBPBRBZCACFCICPCRCSCTDCDFDIDLDPDRDTDVEAECEPERESEWFIFNFPFRFSFTGMINIPIRIWLALBLOLT"
    "MCMGMTNPNRODOEOHOIOPOSPAPCPDPEPGPMPRPSPUPWPTQLRARFRORPRRRTSASBSCSDSISLSMSPSRSSSTTDTLTRUCUL"
    "VSWGWUXTYT";
static_assert(sizeof kRecognised - 1 == 95 * 2);

constexpr std::array<bool, hpgl::kMnemonicCount> MakeRecognised()
{
    std::array<bool, hpgl::kMnemonicCount> r{};
    for (std::size_t i = 0; i + 1 < sizeof kRecognised; i += 2)
        r[MnemonicIndex(kRecognised[i], kRecognised[i + 1])] = true;
    return r;
}
constexpr std::array<bool, hpgl::kMnemonicCount> kRecognisedPairs = MakeRecognised();

// Without the raster interpreter an escape sequence is passed over up to its terminating
// upper-case letter; after ESC % # A there is none to pass, and the main loop reads on.
void DefaultRtlEntry(HPGLRead& reader, bool)
{
    const BYTE c = reader.GetByte(false);
    reader.UngetByte();
    if (c == kEsc || c == 0x9B)
        reader.SkipPclSequence();
}

} // namespace

constexpr HPGLRead::MnemonicTable HPGLRead::BuildMnemonicTable()
{
    struct Entry {
        char first, second;
        Handler handler;
    };
    constexpr Entry entries[] = {
        // coordinate system and page control
        {'A', 'F', &HPGLRead::CmdAF},
        {'B', 'P', &HPGLRead::CmdBP},
        {'D', 'F', &HPGLRead::CmdDF},
        {'F', 'R', &HPGLRead::CmdFR},
        {'I', 'N', &HPGLRead::CmdIN},
        {'I', 'P', &HPGLRead::CmdIP},
        {'I', 'R', &HPGLRead::CmdIR},
        {'I', 'W', &HPGLRead::CmdIW},
        {'N', 'R', &HPGLRead::CmdNR},
        {'P', 'G', &HPGLRead::CmdPG},
        {'P', 'S', &HPGLRead::CmdPS},
        {'R', 'O', &HPGLRead::CmdRO},
        {'S', 'C', &HPGLRead::CmdSC},
        // pens and colours
        {'C', 'R', &HPGLRead::CmdCR},
        {'N', 'P', &HPGLRead::CmdNP},
        {'P', 'C', &HPGLRead::CmdPC},
        {'S', 'P', &HPGLRead::CmdSP},
        // labels
        {'A', 'D', &HPGLRead::CmdAD},
        {'C', 'P', &HPGLRead::CmdCP},
        {'C', 'S', &HPGLRead::CmdCS},
        {'D', 'I', &HPGLRead::CmdDI},
        {'D', 'R', &HPGLRead::CmdDR},
        {'D', 'T', &HPGLRead::CmdDT},
        {'D', 'V', &HPGLRead::CmdDV},
        {'E', 'S', &HPGLRead::CmdES},
        {'L', 'B', &HPGLRead::CmdLB},
        {'L', 'M', &HPGLRead::CmdLM},
        {'L', 'O', &HPGLRead::CmdLO},
        {'S', 'A', &HPGLRead::CmdSA},
        {'S', 'D', &HPGLRead::CmdSD},
        {'S', 'I', &HPGLRead::CmdSI},
        {'S', 'L', &HPGLRead::CmdSL},
        {'S', 'M', &HPGLRead::CmdSM},
        {'S', 'R', &HPGLRead::CmdSR},
        {'S', 'S', &HPGLRead::CmdSS},
        {'T', 'D', &HPGLRead::CmdTD},
        // vector drawing and ticks
        {'A', 'A', &HPGLRead::CmdAA},
        {'A', 'R', &HPGLRead::CmdAR},
        {'A', 'T', &HPGLRead::CmdAT},
        {'B', 'R', &HPGLRead::CmdBR},
        {'B', 'Z', &HPGLRead::CmdBZ},
        {'C', 'I', &HPGLRead::CmdCI},
        {'P', 'A', &HPGLRead::CmdPA},
        {'P', 'D', &HPGLRead::CmdPD},
        {'P', 'R', &HPGLRead::CmdPR},
        {'P', 'U', &HPGLRead::CmdPU},
        {'R', 'T', &HPGLRead::CmdRT},
        {'T', 'L', &HPGLRead::CmdTL},
        {'X', 'T', &HPGLRead::CmdXT},
        {'Y', 'T', &HPGLRead::CmdYT},
        // polygons and fills
        {'A', 'C', &HPGLRead::CmdAC},
        {'E', 'A', &HPGLRead::CmdEA},
        {'E', 'P', &HPGLRead::CmdEP},
        {'E', 'R', &HPGLRead::CmdER},
        {'E', 'W', &HPGLRead::CmdEW},
        {'F', 'P', &HPGLRead::CmdFP},
        {'F', 'T', &HPGLRead::CmdFT},
        {'P', 'M', &HPGLRead::CmdPM},
        {'R', 'A', &HPGLRead::CmdRA},
        {'R', 'F', &HPGLRead::CmdRF},
        {'R', 'R', &HPGLRead::CmdRR},
        {'S', 'V', &HPGLRead::CmdSV},
        {'T', 'R', &HPGLRead::CmdTR},
        {'W', 'G', &HPGLRead::CmdWG},
        // line types and attributes
        {'L', 'A', &HPGLRead::CmdLA},
        {'L', 'T', &HPGLRead::CmdLT},
        {'M', 'C', &HPGLRead::CmdMC},
        {'P', 'P', &HPGLRead::CmdPP},
        {'P', 'T', &HPGLRead::CmdPT},
        {'P', 'W', &HPGLRead::CmdPW},
        {'U', 'L', &HPGLRead::CmdUL},
        {'W', 'U', &HPGLRead::CmdWU},
        // user-defined characters
        {'U', 'C', &HPGLRead::CmdUC},
        // encoded polylines
        {'P', 'E', &HPGLRead::DecodePolyline},
        // comments
        {'C', 'O', &HPGLRead::SkipQuotedText},
        {'M', 'G', &HPGLRead::SkipQuotedText},
        // accepted; their parameters stay for the main loop to pass over
        {'C', 'F', &HPGLRead::CmdAccepted},
        {'C', 'T', &HPGLRead::CmdAccepted},
        {'D', 'C', &HPGLRead::CmdAccepted},
        {'D', 'L', &HPGLRead::CmdAccepted},
        {'D', 'P', &HPGLRead::CmdAccepted},
        {'E', 'C', &HPGLRead::CmdAccepted},
        {'F', 'I', &HPGLRead::CmdAccepted},
        {'F', 'N', &HPGLRead::CmdAccepted},
        {'M', 'T', &HPGLRead::CmdAccepted},
        {'O', 'D', &HPGLRead::CmdAccepted},
        {'O', 'E', &HPGLRead::CmdAccepted},
        {'O', 'H', &HPGLRead::CmdAccepted},
        {'O', 'I', &HPGLRead::CmdAccepted},
        {'O', 'P', &HPGLRead::CmdAccepted},
        {'O', 'S', &HPGLRead::CmdAccepted},
        {'Q', 'L', &HPGLRead::CmdReadIntAndDrop},
        {'R', 'P', &HPGLRead::CmdAccepted},
        {'S', 'B', &HPGLRead::CmdAccepted},
        {'S', 'T', &HPGLRead::CmdAccepted},
        {'V', 'S', &HPGLRead::CmdReadIntAndDrop},
    };
    static_assert(std::size(entries) == hpgl::kHandledMnemonics);
    MnemonicTable table{};
    std::uint8_t slot = 0;
    for (const Entry& e : entries) {
        table.handlers[++slot] = e.handler;
        table.slots[MnemonicIndex(e.first, e.second)] = slot;
    }
    return table;
}

constinit const HPGLRead::MnemonicTable HPGLRead::s_mnemonics = HPGLRead::BuildMnemonicTable();

void HPGLRead::SetRtlEntry(hpgl::RtlEntry entry)
{
    m_pfnRtlEntry = entry ? entry : &DefaultRtlEntry;
}

void HPGLRead::SkipPclSequence()
{
    // The introducer (ESC, or 0x9B in the format scans) is taken whatever it is, so that the
    // caller always moves on.
    GetByte(false);
    for (BYTE c = GetByte(false); !AtStop() && !(c >= 0x40 && c <= 0x5E); c = GetByte(false)) {
    }
}

void HPGLRead::EnterRtlAtEscape()
{
    // The interpreter starts at the ESC; one that consumed nothing would have the main loop
    // meet the same ESC again, so the sequence is passed over then.
    const std::int64_t before = m_nConsumed;
    InterpretRtl(false);
    if (m_nConsumed == before && !AtStop())
        SkipPclSequence();
}

bool HPGLRead::Dispatch(BYTE first, BYTE second)
{
    const unsigned index = MnemonicIndex(first, second);
    if (index >= static_cast<unsigned>(hpgl::kMnemonicCount))
        return false;
    const std::uint8_t slot = s_mnemonics.slots[index];
    if (slot == 0)
        return false;
    (this->*s_mnemonics.handlers[slot])();
    return true;
}

void HPGLRead::Parse()
{
    m_nFrameAdvance = 0;
    m_bSniffing = false;
    m_bB4Framing = false;
    Rewind();
    m_nCompressionMethod = 0;
    while (!m_bAbort && !m_bEnd) {
        const BYTE c = Upper(GetByte(false));
        if (IsLetter(c) || c == kEsc) {
            const BYTE d = Upper(GetByte(false));
            if (c == kEsc) {
                HandleEscape(d);
            } else if (IsLetter(d) || d == '%' || d == '.' || d == '/') {
                if (c == 'B' && d == 'E') {
                    if (Upper(GetByte(false)) == 'G')
                        SkipMacroBlock();
                    else
                        UngetByte();
                } else if (!Dispatch(c, d)) {
                    UngetByte();
                }
            }
            continue;
        }
        switch (c) {
        case 0x0C:
            AdvancePage();
            break;
        case 0xCD:
            SkipBlockHeader();
            break;
        case 0x9A:
            SkipFramingHeader();
            break;
        case 0x1A: {
            // SUB P L W ends the plot data; whatever follows is spooler trailer.
            static constexpr BYTE kTrailer[3] = {'P', 'L', 'W'};
            int matched = 0;
            while (matched < 3 && GetByte(true) == kTrailer[matched])
                ++matched;
            if (matched == 3) {
                m_bEnd = true;
            } else {
                for (int i = 0; i <= matched; ++i)
                    UngetByte();
            }
            break;
        }
        case '@': {
            bool pcl = false, hpgl = false;
            ReadPjlLine(98, false, pcl, hpgl);
            break;
        }
        case '*':
            if (TestJobHeader())
                SkipJobHeader();
            break;
        default:
            break;
        }
    }
}

// Digits of an integer parameter; false (nothing consumed but separators) when none stands there.
// The value accumulates in 32 bits and wraps as the plotter's own parser does.
static bool ReadIntegerDigits(HPGLRead& r, std::int32_t& out)
{
    BYTE c = r.NextNonSeparator();
    if (c != '+' && c != '-' && !IsDigit(c)) {
        r.UngetByte();
        return false;
    }
    const bool negative = c == '-';
    if (!IsDigit(c))
        c = r.GetByte(false);
    std::uint32_t value = 0;
    while (IsDigit(c)) {
        value = value * 10u + static_cast<std::uint32_t>(c - '0');
        c = r.GetByte(false);
    }
    r.UngetByte();
    out = static_cast<std::int32_t>(negative ? 0u - value : value);
    return true;
}

std::int16_t HPGLRead::ReadInt()
{
    std::int32_t v = 0;
    if (!ReadIntegerDigits(*this, v))
        return INT16_MIN;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

std::int32_t HPGLRead::ReadLong()
{
    std::int32_t v = 0;
    if (!ReadIntegerDigits(*this, v))
        return INT32_MIN;
    return v;
}

// The value of the digits from c on, shared by both scanners below. The integer part wraps in
// 32 bits and each fraction digit adds digit x a weight that shrinks tenfold, as the plotter's own
// parser computes it (not the correctly rounded value of the text).
template <class Next> static double AccumulateReal(BYTE& c, Next&& next)
{
    std::uint32_t whole = 0;
    while (IsDigit(c)) {
        whole = whole * 10u + static_cast<std::uint32_t>(c - '0');
        c = next();
    }
    double v = static_cast<double>(static_cast<std::int32_t>(whole));
    if (c == '.') {
        double weight = 0.1;
        c = next();
        while (IsDigit(c)) {
            v += (c - '0') * weight;
            weight *= 0.1;
            c = next();
        }
    }
    return v;
}

static bool IsSeparator(BYTE c)
{
    return c != 0x1B && (static_cast<signed char>(c) <= 0x20 || c == ',');
}

bool HPGLRead::ReadRealInBuffer(double& value, bool& found)
{
    // Bytes that GetByte would hand out one by one on its fast path: plain bytes in the buffer
    // before the next progress report. A line end, a framing byte, the buffer's end or an ended
    // input leave the number to the byte-by-byte scanner, which handles them.
    if (m_bEnd || m_bAbort || m_nBufPos >= m_nBufCount)
        return false;
    const std::int64_t avail =
        std::min<std::int64_t>(m_nBufCount - m_nBufPos, m_nProgressStep - 1 - m_nSinceProgress);
    const BYTE* p = m_buf.data() + m_nBufPos;
    std::int64_t i = 0;
    while (i < avail && hpgl::kByteFlags[p[i]] == 0 && IsSeparator(p[i]))
        ++i;
    if (i >= avail || hpgl::kByteFlags[p[i]] != 0)
        return false;
    BYTE c = p[i];
    std::int64_t used = i;
    found = c == '+' || c == '-' || c == '.' || IsDigit(c);
    if (found) {
        const bool negative = c == '-';
        std::int64_t j = i;
        if (c == '+' || c == '-')
            c = ++j < avail ? p[j] : 0;
        bool overrun = false;
        const double v = AccumulateReal(c, [&]() -> BYTE {
            if (++j < avail)
                return p[j];
            overrun = true;
            return 0;
        });
        // The byte after the number is read and stepped back over: it must be a plain one too.
        if (overrun || j >= avail || hpgl::kByteFlags[p[j]] != 0)
            return false;
        value = negative ? -v : v;
        used = j;
    }
    m_nBufPos += static_cast<UINT>(used);
    m_nConsumed += used;
    m_nSinceProgress += used;
    return true;
}

bool HPGLRead::ReadReal(double& value)
{
    bool found = false;
    if (ReadRealInBuffer(value, found))
        return found;
    BYTE c = NextNonSeparator();
    if (c != '+' && c != '-' && c != '.' && !IsDigit(c)) {
        UngetByte();
        return false;
    }
    const bool negative = c == '-';
    if (c == '+' || c == '-')
        c = GetByte(false);
    const double v = AccumulateReal(c, [this] { return GetByte(false); });
    UngetByte();
    value = negative ? -v : v;
    return true;
}

int HPGLRead::ReadParams(int n)
{
    if (n > 6)
        n = 6;
    int count = 0;
    while (count < n && ReadReal(P[count]))
        ++count;
    return count;
}

void HPGLRead::HandleEscape(BYTE c)
{
    switch (c) {
    case '%': {
        bool cursor = false;
        BYTE b = GetByte(false);
        while ((b == '-' || IsDigit(b)) && !AtStop()) {
            if (IsDigit(b))
                cursor = b > '0';
            b = GetByte(false);
        }
        if (b == 'A')
            InterpretRtl(cursor);
        else if (b != 'B' && b != 'X')
            UngetByte();
        break;
    }
    case '*': {
        const BYTE b = GetByte(false);
        if (b == ' ') {
            // ESC * blank: a comment up to ':' or the line end.
            BYTE t;
            do
                t = GetByte(true);
            while (t != ':' && t != 0x0D && t != 0x0A && !AtStop());
        } else {
            UngetByte();
            UngetByte();
            UngetByte();
            EnterRtlAtEscape();
        }
        break;
    }
    case '&':
    case 'p':
    case 'c':
        UngetByte();
        UngetByte();
        EnterRtlAtEscape();
        break;
    case '.': {
        static constexpr char kShort[] = "()ABEJKLORYZ";
        const BYTE b = GetByte(true);
        if (b != 0 && std::memchr(kShort, b, sizeof kShort - 1))
            break;
        for (BYTE t = b; t != ':' && t != 0x0D && t != 0x0A && !AtStop();)
            t = GetByte(true);
        break;
    }
    case '/': {
        BYTE t;
        do
            t = GetByte(true);
        while (t != ':' && t != 0x0D && t != 0x0A && !AtStop());
        break;
    }
    default:
        break;
    }
}

void HPGLRead::ReadPjlLine(int retain, bool detecting, bool& pcl, bool& hpgl)
{
    char line[100] = {};
    int length = 0;
    bool quoted = false;
    for (;;) {
        const BYTE b = GetByte(true);
        if (AtStop())
            break;
        if (b == 0x0D || b == 0x0A || b == kEsc || (b == ';' && !quoted))
            break;
        if (b == '"')
            quoted = !quoted;
        if (length < retain)
            line[length++] = static_cast<char>(Upper(b));
    }
    line[length] = 0;
    // A NUL inside the line would end the text searches early; blank it.
    for (int i = 0; i < length; ++i)
        if (!line[i])
            line[i] = ' ';
    if (detecting) {
        if (std::strstr(line, "LANGUAGE=PCL"))
            pcl = true;
        if (std::strstr(line, "LANGUAGE=HPGL") ||
            (std::strstr(line, "LANGUAGE") && std::strstr(line, "HPRTL")))
            hpgl = true;
        return;
    }
    if (!std::strstr(line, "SET RESOLUTION"))
        return;
    const char* eq = std::strrchr(line, '=');
    int value = 0;
    if (eq) {
        const char* p = eq + 1;
        while (*p == ' ')
            ++p;
        while (*p >= '0' && *p <= '9' && value < 100000000)
            value = value * 10 + (*p++ - '0');
    }
    m_nResolution = value > 0 ? value : 300;
}

bool HPGLRead::TestJobHeader()
{
    static constexpr BYTE kTag[3] = {'O', 'c', 'e'};
    int matched = 0;
    while (matched < 3 && GetByte(false) == kTag[matched])
        ++matched;
    if (matched == 3)
        return true;
    for (int i = 0; i <= matched; ++i)
        UngetByte();
    return false;
}

void HPGLRead::SkipMacroBlock()
{
    while (!AtStop()) {
        if (GetByte(false) != 'E')
            continue;
        if (GetByte(false) != 'N') {
            UngetByte();
            continue;
        }
        if (GetByte(false) != 'D') {
            UngetByte();
            continue;
        }
        if (GetByte(false) != 'M') {
            UngetByte();
            continue;
        }
        GetByte(false);
        return;
    }
}

void HPGLRead::SkipJobHeader()
{
    while (!AtStop()) {
        if (GetByte(false) != '*')
            continue;
        if (TestJobHeader()) {
            for (int i = 0; i < 7; ++i)
                GetByte(false);
            return;
        }
    }
}

void HPGLRead::SkipBlockHeader()
{
    if (GetByte(true) != 0xCA) {
        UngetByte();
        return;
    }
    if (GetByte(true) != 0x10) {
        UngetByte();
        UngetByte();
        return;
    }
    const BYTE t = GetByte(true);
    if (t == 0x02) {
        for (int i = 0; i < 17; ++i)
            GetByte(true);
    } else if (t == 0x00) {
        for (int i = 0; i < 5; ++i)
            GetByte(true);
        const int n = GetByte(true);
        for (int i = 0; i < (n + 10) % 256; ++i)
            GetByte(true);
        m_bCDFraming = true;
    } else {
        UngetByte();
        UngetByte();
        UngetByte();
    }
}

void HPGLRead::SkipFramingHeader()
{
    if (GetByte(true) != '=') {
        UngetByte();
        return;
    }
    if (GetByte(true) != 0x9C) {
        UngetByte();
        UngetByte();
        return;
    }
    while (!AtStop() && GetByte(true) != 0x80) {
    }
    m_bB4Framing = true;
}

void HPGLRead::SkipQuotedText()
{
    if (GetByte(false) != '"')
        return;
    while (!AtStop() && GetByte(false) != '"') {
    }
}

bool HPGLRead::DetectStrict()
{
    return Detect(true);
}
bool HPGLRead::DetectLenient()
{
    return Detect(false);
}

// An HP-RTL job as raster drivers and converters write it: the printer reset ESC E, then only
// escape sequences (page set-up, resolution, ...) up to the first that starts raster work: ESC % # A
// (enter RTL), ESC * r (raster start or size), ESC * t (raster resolution) or ESC * b (a row).
// Some converters leave the reset out and begin with the raster set-up itself; such a file is a
// job when a whole row follows (StartsRasterWithoutReset). Text, PostScript and PDF begin with
// neither.
bool HPGLRead::StartsRtlJob()
{
    if (GetByte(true) != kEsc)
        return false;
    if (GetByte(true) != 'E') {
        if (AtStop())
            return false;
        UngetByte();
        UngetByte();
        return StartsRasterWithoutReset();
    }
    // Set-up sequences before the raster start are few; a long run of them is no such job.
    for (int sequences = 0; sequences < 64; ++sequences) {
        if (AtStop() || GetByte(true) != kEsc)
            return false;
        const BYTE c = GetByte(true);
        if (c == '%') {
            BYTE d = GetByte(true);
            if (d == '-')
                d = GetByte(true);
            bool digits = false;
            while (d >= '0' && d <= '9' && !AtStop()) {
                digits = true;
                d = GetByte(true);
            }
            return digits && d == 'A';
        }
        if (c == '*') {
            const BYTE group = GetByte(true);
            if (group == 'r' || group == 't' || group == 'b')
                return true;
        }
        if (c < '!' || c > '/')
            continue; // a two-character sequence such as ESC 9 or ESC E
        // A parameterised sequence: a group letter, then values and parameter letters up to the
        // terminating capital. One that carries data cannot be stepped over here.
        const BYTE group = GetByte(true);
        if (group < '`' || group > '~')
            return false;
        for (;;) {
            const BYTE d = GetByte(true);
            if (AtStop())
                return false;
            if (d >= '@' && d <= '^') {
                if (d == 'W')
                    return false;
                break;
            }
            if (!((d >= '0' && d <= '9') || d == '-' || d == '+' || d == '.' || (d >= '`' && d <= '~')))
                return false;
        }
    }
    return false;
}

// The first escape sets the raster up (ESC * t # R resolution, ESC * r # A start, # S width,
// # T height), and among raster sequences only (ESC * t, ESC * r, ESC * b, combined forms
// included) a row transfer ESC * b # W follows with all its data bytes in the file. A stray
// escape in some other file does not pass: it would need the row's data behind it as well.
bool HPGLRead::StartsRasterWithoutReset()
{
    constexpr long long kValueCap = 1LL << 30;
    bool first = true;
    for (int sequences = 0; sequences < 64; ++sequences) {
        if (AtStop() || GetByte(true) != kEsc || GetByte(true) != '*')
            return false;
        const BYTE group = GetByte(true);
        if (group != 't' && group != 'r' && group != 'b')
            return false;
        for (;;) {
            BYTE d = GetByte(true);
            if (d == '+' || d == '-')
                d = GetByte(true);
            long long value = 0;
            bool digits = false;
            while (d >= '0' && d <= '9' && !AtStop()) {
                value = std::min(value * 10 + (d - '0'), kValueCap);
                digits = true;
                d = GetByte(true);
            }
            if (d == '.') {
                d = GetByte(true);
                while (d >= '0' && d <= '9' && !AtStop())
                    d = GetByte(true);
            }
            const bool more = d >= '`' && d <= '~';
            if (AtStop() || !(more || (d >= '@' && d <= '^')))
                return false;
            const BYTE command = more ? static_cast<BYTE>(d - 0x20) : d;
            if (first) {
                const bool setUp = (group == 't' && command == 'R') ||
                                   (group == 'r' && (command == 'A' || command == 'S' || command == 'T'));
                if (!setUp)
                    return false;
                first = false;
            }
            if (group == 'b' && command == 'W') {
                // The data ends the sequence; the row must be there whole.
                if (more || !digits || value < 1)
                    return false;
                for (long long i = 0; i < value; ++i) {
                    GetByte(true);
                    if (AtStop())
                        return false;
                }
                return true;
            }
            if (!more)
                break;
        }
    }
    return false;
}

bool HPGLRead::Detect(bool strict)
{
    // A raster job is one in either scan: its rows are binary data the mnemonic count stops at.
    m_bSniffing = true;
    const bool rtl = StartsRtlJob();
    Rewind();
    if (rtl)
        return true;
    m_bSniffing = true;
    int k = 0, u = 0, b = 0;
    bool pcl = false, hpgl = false;
    while (!AtStop() && b < 5) {
        const BYTE c = Upper(GetByte(false));
        if (c < 10)
            ++b;
        if (c == kEsc || c == 0x9B) {
            ++k;
            HandleEscape(GetByte(false));
        } else if (IsLetter(c)) {
            const BYTE d = Upper(GetByte(false));
            if (d < 10)
                ++b;
            if (!IsLetter(d)) {
                k = 0;
            } else if (c == 'P' && d == 'E') {
                ++k;
                while (!AtStop() && GetByte(false) != ';') {
                }
                if (m_bAbort)
                    return false;
            } else if ((c == 'C' && d == 'O') || (c == 'M' && d == 'G')) {
                ++k;
                SkipQuotedText();
            } else if (c == 'B' && d == 'P') {
                ++k;
                CmdBP();
            } else if (c == 'B' && d == 'E') {
                if (Upper(GetByte(false)) == 'G')
                    SkipMacroBlock();
                else
                    UngetByte();
            } else if (MnemonicIndex(c, d) < kRecognisedPairs.size() &&
                       kRecognisedPairs[MnemonicIndex(c, d)]) {
                ++k;
                if (k >= (strict ? 6 : 2))
                    return true;
            } else {
                k = 0;
                ++u;
            }
        } else if (c == 0xCD) {
            SkipBlockHeader();
        } else if (c == 0x9A) {
            SkipFramingHeader();
        } else if (c >= 127) {
            break;
        } else if (c >= 'A' + 26 && c <= 126) {
            k = 0;
            ++u;
        } else if (c == '@') {
            ReadPjlLine(63, true, pcl, hpgl);
        } else if (c == '*') {
            if (TestJobHeader())
                SkipJobHeader();
        }
    }
    if (strict)
        return (k > 5 && u == 0) || m_bCDFraming || (k > 2 && (pcl || hpgl) && u == 0);
    return k > 1;
}
