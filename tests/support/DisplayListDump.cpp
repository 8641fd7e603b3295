/*
 * Turns the integer records of a model's pages into text lines that a test can compare.
 * DumpDisplayList goes through the built pages, DumpPage has a walker step through the records of
 * one page, and DumpRecord picks the format from the opcode in the record's first word. The other
 * words are read by position, so each format here depends on the record layout of its opcode and
 * has to change with it.
 */
#include "support/DisplayListDump.h"

#include "model/Zuvezed.h"
#include "platform/Format.h"
#include "support/RecordingSink.h"

using namespace qx::model;

namespace qx::test {

namespace {

// Reads n pairs, so p must hold 2 * n values. Each pair brings its own leading space, which lets
// callers append the result directly; n = 0 adds nothing.
std::string Points(const std::int32_t* p, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += qx::CFormat(" %d,%d", p[2 * i], p[2 * i + 1]);
    return out;
}

std::string DumpRecord(const std::int32_t* r)
{
    const int op = RecordOp(r[0]);
    std::string head;
    // Opcodes below kFirstNonPrimitive keep their attributes in word 1, so their own data starts
    // at r[2]. The others use word 1, where they have one, for data of their own.
    if (op < kFirstNonPrimitive)
        head = qx::CFormat(" 0x%06x p%d t%d w%d", static_cast<unsigned>(RecordColor(r[0])), AttrPen(r[1]),
                           AttrLineType(r[1]), AttrWidth(r[1]));
    switch (op) {
    case REC_LINE:
        return "line" + head + qx::CFormat(" %d %d %d %d", r[2], r[3], r[4], r[5]);
    case REC_RECTANGLE:
        return "rect" + head + qx::CFormat(" %d %d %d %d", r[2], r[3], r[4], r[5]);
    case REC_FILLEDRECTANGLE:
        return "fillrect" + head + qx::CFormat(" %d %d %d %d", r[2], r[3], r[4], r[5]);
    case REC_CIRCLE:
        return "circle" + head + qx::CFormat(" %d %d %d", r[2], r[3], r[4]);
    case REC_POLYLINE:
    case REC_POLYGON:
        return (op == REC_POLYLINE ? "polyline" : "polygon") + head +
               qx::CFormat(" %d [%d %d %d %d]", r[2], r[3], r[4], r[5], r[6]) + Points(r + 7, r[2]);
    case REC_POLYPOLYGON: {
        std::string s =
            "polypolygon" + head + qx::CFormat(" %d %d [%d %d %d %d] [", r[2], r[3], r[4], r[5], r[6], r[7]);
        // r[2] is the number of point counts and r[3] the total of points. The counts start at
        // r[8] and the points follow them: with two counts, the points start at r[10].
        for (int i = 0; i < r[2]; ++i)
            s += qx::CFormat(i ? " %d" : "%d", r[8 + i]);
        return s + "]" + Points(r + 8 + r[2], r[3]);
    }
    // A double takes two words, so the angles lie at r[5] and r[7].
    case REC_ARC:
        return "arc" + head +
               qx::CFormat(" %d %d %d %.6g %.6g", r[2], r[3], r[4], ReadRecordDouble(r + 5),
                           ReadRecordDouble(r + 7));
    case REC_BITMAP:
        return qx::CFormat("bitmap rop=0x%06x tr=%d %d %d %d %d #%d", static_cast<unsigned>(r[1]), r[2], r[3],
                           r[4], r[5], r[6], r[7]);
    case REC_COMPRESSEDBITMAP:
        return qx::CFormat("cbitmap rop=0x%06x tr=%d %d %d %d %d #%d size=%d", static_cast<unsigned>(r[1]),
                           r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
    case REC_PAGEEND:
        return "pageend";
    case REC_FILLTYPE:
        return qx::CFormat("filltype %d %d %d", r[1], r[2], r[3]);
    case REC_ROP2:
        return qx::CFormat("rop2 %d", r[1]);
    case REC_ANCHOR:
        return qx::CFormat("anchor %d %d", r[1], r[2]);
    case REC_TEXTBEGIN: {
        const char* text = reinterpret_cast<const char*>(r + 9);
        // r[1] counts 32-bit words, so r[1] = 2 allows at most 8 bytes. strnlen stops at the first
        // NUL, or at the end of the field when the text fills it.
        const std::string s(text, strnlen(text, static_cast<std::size_t>(r[1]) * 4));
        return "textbegin " + QuoteText(s) +
               qx::CFormat(" %d %d %.6g %d %d %d", r[2], r[3], ReadRecordDouble(r + 4), r[6], r[7], r[8]);
    }
    case REC_TEXTEND:
        return "textend";
    case REC_FILLPATTERN: {
        std::string s = qx::CFormat("fillpattern %d %d %d %d ", r[2], r[3], r[4], r[5]);
        // Unsigned bytes keep 0xff from being sign-extended and printed as ffffffff.
        const auto* bytes = reinterpret_cast<const unsigned char*>(r + 6);
        for (int i = 0; i < r[1] * 4; ++i)
            s += qx::CFormat("%02x", bytes[i]);
        return s;
    }
    case REC_LINEATTRIBUTES:
        return qx::CFormat("lineattr %d %d %d", r[1], r[2], r[3]);
    case REC_USERLINETYPESRESET:
        return "ulreset";
    case REC_USERLINETYPE: {
        std::string s = qx::CFormat("userlinetype %d %d", r[1], r[2]);
        for (int i = 0; i < r[2]; ++i)
            s += qx::CFormat(" %d", r[3 + i]);
        return s;
    }
    case REC_LINETYPE:
        return qx::CFormat("linetype %d %d", r[1], r[2]);
    case REC_FILLMODE:
        return qx::CFormat("fillmode %d", r[1]);
    default:
        return qx::CFormat("unknown 0x%02x", op);
    }
}

} // namespace

std::vector<std::string> DumpPage(const CZuvezed& model, int page)
{
    std::vector<std::string> lines;
    RecordWalker walk = model.WalkPage(page);
    while (walk.Next())
        lines.push_back(DumpRecord(walk.Record()));
    return lines;
}

std::vector<std::string> DumpDisplayList(const CZuvezed& model)
{
    std::vector<std::string> lines;
    for (int p = 0; p < model.GetPagesBuilt() && p < kMaxPages; ++p) {
        lines.push_back(qx::CFormat("page %d", p));
        for (std::string& l : DumpPage(model, p))
            lines.push_back(std::move(l));
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines) {
        // The separator goes before a line once there is text, so "a" and "b" give "a\nb" without
        // a newline at the end.
        if (!out.empty())
            out += '\n';
        out += l;
    }
    return out;
}

} // namespace qx::test
