/*
 * Checks the bytes an element writes to a markup file and what comes back from them in the
 * different file versions. A test saves an element into a byte vector, or builds the bytes by
 * hand, may cut or patch them, and then loads them into a fresh element. LoadCommon reads the part
 * shared by the element kinds, while Load also reads the test element's own tail. The reader
 * remembers a failure instead of throwing, so tests ask Failed() for damage and Left() for bytes
 * nobody consumed.
 */
#include "TestElement.h"

#include "markup/MarkupDefaults.h"

#include <gtest/gtest.h>

#include <vector>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace {

// Two calls with the same year have to compare equal, so the fields not set here rely on
// SYSTEMTIME giving them the same value each time.
SYSTEMTIME Time(WORD year)
{
    SYSTEMTIME t;
    t.wYear = year;
    t.wMonth = 12;
    t.wDay = 31;
    t.wSecond = 59;
    return t;
}

// An element with every optional part of the file record.
void FillEverything(TestElement& e)
{
    // Colour and fill colour differ, because the fill-colour part is left out when they are equal.
    e.SetAttributes(0x0000FF, 0x00FF00, 1, 9, 3, TRUE, 4, 6);
    e.SetUser(u"Zoë");
    e.SetCreated(nullptr);
    e.SetId(4444);
    e.SetHyperlink(u"https://example.org/ä", qx::markup::kFlagLinkDocument);
    e.SetDescription(u"Beschreibung");
    e.SetHatchSpacing(123.25);
    // The old flags are kept by the OR, since the setters above may already have put in bits of
    // their own, such as the link's.
    e.SetFlags(e.GetFlags() | qx::markup::kFlagHatchSpacing | qx::markup::kFlagName |
               qx::markup::kFlagModified);
    e.SetElementName(u"valve");
    e.SetModifier(u"mod");
    e.SetModified(Time(2023));
    const SYSTEMTIME t = Time(2022);
    e.AddHistoryEntry(u"rev", u"checked", 1, &t);
}

// The element is not const because saving sets flag bits for the optional parts it writes.
std::vector<BYTE> Saved(TestElement& e, int version)
{
    std::vector<BYTE> bytes;
    CMarkupWriter w(bytes);
    e.Save(w, version);
    return bytes;
}

// The count is written as given and not derived from the units, so a test can set the scramble bit
// or claim more text than follows.
std::vector<BYTE> Counted(std::uint32_t count, std::initializer_list<std::uint16_t> units, bool wide)
{
    std::vector<BYTE> bytes;
    CMarkupWriter w(bytes);
    w.WriteU32(count);
    for (auto u : units) {
        if (wide)
            w.WriteU16(u);
        else
            w.WriteByte(static_cast<BYTE>(u));
    }
    return bytes;
}

} // namespace

TEST(ElementFileRecord, PlainRecordSizesByVersion)
{
    for (const auto& [version, size] : {std::pair{10, 356u}, std::pair{9, 228u}}) {
        TestElement e;
        e.SetFillColor(0); // equals the colour: no fill-colour part
        const std::vector<BYTE> bytes = Saved(e, version);
        EXPECT_EQ(bytes.size(), size + TestElement::kTailSize) << version;
        // With no optional part present, saving must not have switched on a bit either.
        EXPECT_EQ(e.GetFlags(), 0u);
    }
}

TEST(ElementFileRecord, OptionalPartsRoundTripInBothWrittenVersions)
{
    for (int version : {10, 9}) {
        TestElement source;
        FillEverything(source);
        // A value in the tail shows that reading resumes at the right byte after the optional
        // parts. It is an exact binary fraction, so it can be compared for equality.
        source.tail[3] = -7.75;
        const std::vector<BYTE> bytes = Saved(source, version);
        // The writer announces state, fill colour and history; it never clears a bit.
        const std::uint32_t announced =
            qx::markup::kFlagState | qx::markup::kFlagFillColor | qx::markup::kFlagHistory;
        EXPECT_EQ(source.GetFlags() & announced, announced);

        TestElement copy;
        CMarkupReader r(bytes);
        ASSERT_EQ(copy.Load(r, version), S_OK);
        EXPECT_FALSE(r.Failed());
        // Nothing may be left over: a part that is written but not read would shift whatever
        // follows it in a real file.
        EXPECT_EQ(r.Left(), 0u) << version;
        // Compared after saving, when the source already has the bits the writer added.
        EXPECT_EQ(copy.GetFlags(), source.GetFlags());
        EXPECT_EQ(QString::fromUtf16(copy.GetUser()), "Zoë");
        EXPECT_EQ(*copy.GetCreated(), *source.GetCreated());
        EXPECT_EQ(copy.GetId(), 4444);
        EXPECT_EQ(QString::fromUtf16(copy.GetHyperlink()), "https://example.org/ä");
        EXPECT_EQ(QString::fromUtf16(copy.GetDescription()), "Beschreibung");
        EXPECT_EQ(copy.GetHatchSpacing(), 123.25);
        EXPECT_EQ(QString::fromUtf16(copy.GetElementName()), "valve");
        EXPECT_EQ(QString::fromUtf16(copy.GetModifier()), "mod");
        EXPECT_EQ(*copy.GetModifiedTime(), Time(2023));
        EXPECT_EQ(copy.GetState(), 1);
        EXPECT_EQ(copy.FillColor(), 0x00FF00u);
        EXPECT_EQ(copy.LineStyle(), 3);
        ASSERT_EQ(copy.GetHistoryCount(), 1);
        QString user, comment;
        int state = 0;
        SYSTEMTIME t;
        copy.GetHistoryEntry(copy.GetFirstHistoryPosition(), &user, &comment, &state, &t);
        EXPECT_EQ(user + '/' + comment, "rev/checked");
        EXPECT_EQ(t, Time(2022));
        EXPECT_EQ(copy.tail[3], -7.75);
    }
}

TEST(ElementFileRecord, OldVersionsLoadWithTheirDefaults)
{
    // Version 1: no line style, no id, no flags; 216 bytes.
    std::vector<BYTE> v1;
    {
        CMarkupWriter w(v1);
        for (std::int32_t v : {2, 1, 0x00ABCDEF, 5, 7, 1}) // fill, layer, colour, page, width, transparent
            w.WriteI32(v);
        for (double d : {1.0, 2.0, 1.0, 50.0, 60.0, 2.0})
            w.WriteDouble(d);
        w.WriteFixedA(std::span<const char>("old\xE9", 4), 128);
        w.WriteTime(Time(1999));
    }
    // Six 4-byte numbers, six doubles, the 128-byte name and the 16-byte time: 24 + 48 + 128 + 16
    // = 216.
    ASSERT_EQ(v1.size(), 216u);
    TestElement e1;
    // Version 1 stores neither style nor flags. Setting both first proves that loading resets them
    // and does not just leave them as they were.
    e1.SetLineStyle(4);
    e1.SetFlags(0x7);
    CMarkupReader r1(v1);
    e1.LoadCommon(r1, 1);
    EXPECT_EQ(r1.Left(), 0u);
    EXPECT_EQ(e1.LineStyle(), 0);
    EXPECT_EQ(e1.GetFlags(), 0u);
    EXPECT_EQ(e1.GetId(), 0);
    // The old record has a single colour, which has to serve as the fill colour too.
    EXPECT_EQ(e1.FillColor(), 0x00ABCDEFu);
    EXPECT_EQ(e1.GetPage(), 5);
    // The name was stored as narrow text; its byte 0xE9 must come back as é, which is C3 A9 in
    // UTF-8.
    EXPECT_EQ(QString::fromUtf16(e1.GetUser()), QString::fromUtf8("old\xC3\xA9"));
    EXPECT_EQ(*e1.GetCreated(), Time(1999));

    // Versions 4 and 5: fixed 256-byte narrow link and description after the 228-byte record.
    TestElement source;
    source.SetHyperlink(u"file.plt", qx::markup::kFlagLinkShell);
    source.SetDescription(u"plot");
    source.SetFillColor(0);
    std::vector<BYTE> v5 = Saved(source, 9);
    // Cuts off the link and description as version 9 writes them, leaving the fixed part with its
    // flags. The writer then appends the fixed-size fields that version 5 expects in their place.
    v5.resize(228);
    CMarkupWriter w5(v5);
    w5.WriteFixedA(std::span<const char>("file.plt", 8), 256);
    w5.WriteFixedA(std::span<const char>("plot", 4), 256);
    TestElement e5;
    CMarkupReader r5(v5);
    e5.LoadCommon(r5, 5);
    EXPECT_EQ(r5.Left(), 0u);
    EXPECT_EQ(QString::fromUtf16(e5.GetHyperlink()), "file.plt");
    EXPECT_EQ(QString::fromUtf16(e5.GetDescription()), "plot");

    // Versions 0, 2, 3: the first 220 bytes of the version-4 record.
    std::vector<BYTE> v2 = Saved(source, 9);
    v2.resize(220);
    TestElement e2;
    CMarkupReader r2(v2);
    e2.LoadCommon(r2, 2);
    EXPECT_FALSE(r2.Failed());
    EXPECT_EQ(r2.Left(), 0u);
    // The source had a link flag, but this shorter record ends before the flags, so they load as
    // 0.
    EXPECT_EQ(e2.GetFlags(), 0u);
}

TEST(ElementFileRecord, LoadingEndsTheNewState)
{
    TestElement source;
    const std::vector<BYTE> bytes = Saved(source, 10);
    TestElement e;
    CMarkupReader r(bytes);
    e.Load(r, 10);
    EXPECT_FALSE(e.IsNew());
    // The modified flag is used as the outward sign that the element now counts as an existing
    // one.
    e.SetModifiedBy(u"eve");
    EXPECT_EQ(e.GetFlags() & qx::markup::kFlagModified, qx::markup::kFlagModified);
}

TEST(ElementFileRecord, ScrambledCountedStringsReadPlain)
{
    // Five units: four characters and the NUL, each XOR-ed with the counted-string mask.
    const WORD mw = theMarkupDefaults.StringMaskW;
    const BYTE ma = theMarkupDefaults.StringMaskA;
    // The lambdas build the expected units straight from the masks, so the reader is checked
    // without help from the writer.
    auto sw = [&](char16_t c) { return static_cast<std::uint16_t>(c ^ mw); };
    auto sa = [&](char c) { return static_cast<std::uint16_t>(static_cast<BYTE>(c) ^ ma); };

    // The top bit of the count marks the text as scrambled and the rest is the length: 0x80000005
    // means five units, the NUL included.
    std::vector<BYTE> wide = Counted(0x80000005u, {sw(u'd'), sw(u'a'), sw(u't'), sw(u'a'), sw(0)}, true);
    qx::markup::FixedText<64> field;
    CMarkupReader rw(wide);
    ASSERT_TRUE(CAnnotateElement::ReadStringW(rw, field));
    EXPECT_EQ(field.Text(), "data");
    EXPECT_EQ(rw.Left(), 0u);

    std::vector<BYTE> narrow = Counted(0x80000005u, {sa('d'), sa('a'), sa('t'), sa('a'), sa(0)}, false);
    CMarkupReader ra(narrow);
    ASSERT_TRUE(CAnnotateElement::ReadStringA(ra, field));
    EXPECT_EQ(field.Text(), "data");

    // The writers scramble the same way, and plain strings keep their count.
    std::vector<BYTE> bytes;
    CMarkupWriter w(bytes);
    CAnnotateElement::WriteStringW(w, u"data", TRUE);
    CAnnotateElement::WriteStringA(w, u"data", FALSE);
    // The first string takes 4 bytes of count and five 2-byte units, 14 in all; the plain narrow
    // string starts right behind it.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 14), wide);
    CMarkupReader r(bytes);
    QString a, b;
    EXPECT_TRUE(CAnnotateElement::ReadStringW(r, &a));
    EXPECT_TRUE(CAnnotateElement::ReadStringA(r, &b));
    EXPECT_EQ(a + b, "datadata");

    // Files written with the built-in masks stay readable: the masks never change.
    const MARKUPDEFAULTS builtIn;
    EXPECT_EQ(builtIn.StringMaskA, 0x6B);
    EXPECT_EQ(builtIn.StringMaskW, 0x6B3D);
    EXPECT_EQ(builtIn.PasswordMask, 0x4E2D);

    char16_t text[] = u"ab";
    // XOR with the same mask twice gives the text back. The length 2 leaves the terminating NUL
    // untouched.
    CAnnotateElement::ScrambleTextW(text, 2);
    EXPECT_NE(text[0], u'a');
    CAnnotateElement::ScrambleTextW(text, 2);
    EXPECT_EQ(std::u16string(text), u"ab");
}

TEST(ElementFileRecord, LongStringsKeepTheFieldCapacityLessOne)
{
    std::vector<BYTE> bytes;
    CMarkupWriter w(bytes);
    // 300 characters go into a field of 256 units, which keeps 255 and its terminator.
    CAnnotateElement::WriteStringW(w, std::u16string(300, u'q').c_str(), FALSE);
    qx::markup::FixedText<256> field;
    CMarkupReader r(bytes);
    ASSERT_TRUE(CAnnotateElement::ReadStringW(r, field));
    EXPECT_EQ(field.Text().size(), 255);
    EXPECT_EQ(r.Left(), 0u); // the whole string is consumed, only the field is short
}

TEST(ElementFileRecord, HostileCountsAreRefusedWithoutReadingPastTheData)
{
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool wide;
    };
    // Each count claims more than the bytes hold. 0x7FFFFFFF is the largest count without the
    // scramble bit and 0xFFFFFFFF the same length with it; for wide text the doubled length would
    // also overflow a signed 32-bit number. The last case has only two of the count's four bytes.
    const Case cases[] = {
        {"count one past the data", Counted(4, {'a', 'b', 0}, true), true},
        {"huge count", Counted(0x7FFFFFFF, {'a', 0}, true), true},
        {"huge scrambled count", Counted(0xFFFFFFFF, {'a', 0}, false), false},
        {"narrow count past the data", Counted(9, {'a', 'b', 'c'}, false), false},
        {"count cut short", {5, 0}, true},
    };
    for (const Case& c : cases) {
        // An exact-size heap copy, so a read past the end trips the address checker.
        std::vector<BYTE> exact(c.bytes);
        qx::markup::FixedText<16> field;
        // A refused read must leave the field alone, so the old text has to survive.
        field.Set(u"keep");
        CMarkupReader r(exact);
        const bool ok =
            c.wide ? CAnnotateElement::ReadStringW(r, field) : CAnnotateElement::ReadStringA(r, field);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(r.Failed()) << c.what;
        EXPECT_EQ(field.Text(), "keep") << c.what;
    }

    // A history count larger than the bytes left can hold.
    TestElement source;
    FillEverything(source);
    std::vector<BYTE> bytes = Saved(source, 10);
    // Without the tail the history entry is the last thing in the data, so its count can be found
    // from the end.
    bytes.resize(bytes.size() - TestElement::kTailSize);
    // The history count sits before the last entry (two counted strings, state, time).
    const std::size_t entry = 4 + 2 * 4 + 4 + 2 * 8 + 4 + 16;
    CMarkupWriter(bytes, bytes.size() - entry - 4).WriteI32(0x10000000);
    TestElement e;
    CMarkupReader r(bytes);
    // The count has to be refused against the bytes that are left, before room is made for 268
    // million entries.
    EXPECT_EQ(e.LoadCommon(r, 10), E_FAIL);
    EXPECT_EQ(e.GetHistoryCount(), 0);

    // A record cut anywhere loads softly.
    const std::vector<BYTE> whole = Saved(source, 10);
    // A step of 7 is no multiple of the 4- and 8-byte fields, so the cuts also fall inside them.
    // The loop stops short of the full size, so at least one byte is missing and the reader must
    // report it.
    for (std::size_t n = 0; n < whole.size(); n += 7) {
        std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        TestElement partial;
        CMarkupReader rc(cut);
        partial.Load(rc, 10);
        EXPECT_TRUE(rc.Failed()) << n;
    }
}
