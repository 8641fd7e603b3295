// The binary markup file: the layout written, whole-file round trips of every kind, files of the
// older versions built byte by byte from their offset tables, and hostile files.
#include "TestElement.h"
#include "support/TempFolder.h"
#include "MarkupAccess.h"

#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementFreeHand.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementPolygonEraser.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementRevisionCloud.h"
#include "util/DrawHelpers.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;
using ElementPtr = std::unique_ptr<CAnnotateElement>;
using Bytes = std::vector<BYTE>;

namespace {

// The container with the file state the tests look at.
class FileMarkup : public CAnnotate {
public:
    using CAnnotate::ReadMarkupData;
    // These accessors expose inherited counters and flags directly, so a test can check what a
    // load or save did to the container without going through a file.
    int SaveCount() const { return m_nSaveCount; }
    int NextId() const { return m_nNextId; }
    const SYSTEMTIME& Created() const { return m_stCreated; }
    BOOL Modified() const { return m_bModified; }
    // Neither overload checks the index; callers pass an index below the layer count they have
    // just set up or asserted.
    const MARKUPLAYER& Layer(int i) const { return m_layers[static_cast<std::size_t>(i)]; }
    // The writable overload lets a test spoil a slot before a load, for example clearing
    // viewUnlocked to see that the load sets it again.
    MARKUPLAYER& Layer(int i) { return m_layers[static_cast<std::size_t>(i)]; }
    const MARKUPVIEW& View(int i) const { return m_views[static_cast<std::size_t>(i)]; }
};

int Layers(const CAnnotate& m)
{
    int n = 0;
    m.GetLayerCount(&n);
    return n;
}

int Views(const CAnnotate& m)
{
    int n = 0;
    m.GetNumberOfViews(&n);
    return n;
}

QString LayerName(const CAnnotate& m, int i)
{
    QString name;
    m.GetLayerName(i, &name);
    return name;
}

// Month, day and hour are fixed, so two of these times differ just by the year and second asked
// for. Tests use different years to tell the created, saved, element, history and view times
// apart.
SYSTEMTIME Time(WORD year, WORD second = 0)
{
    SYSTEMTIME t;
    t.wYear = year;
    t.wMonth = 6;
    t.wDay = 15;
    t.wHour = 8;
    t.wSecond = second;
    return t;
}

// A file that cannot be opened gives the same empty result as a file of no bytes, so callers
// compare the size or content before they rely on offsets.
Bytes ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray a = f.readAll();
    // The copy turns char into BYTE, so stored values above 0x7F compare as 0x80 to 0xFF and not
    // as negative numbers.
    return Bytes(a.begin(), a.end());
}

// Writes a fixture and returns the path to load it by. The length is passed explicitly because the
// data is full of zero bytes, which would otherwise end the string early.
QString WriteFile(const qx::test::TempFolder& dir, const QString& name, const Bytes& bytes)
{
    return dir.Write(
        name, QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

// The offset counts from the start of the buffer. In a whole file 45 is the save count, for
// example; in an entry made by Saved the count starts after the type code.
std::int32_t I32At(const Bytes& b, std::size_t at)
{
    CMarkupReader r(b);
    r.Seek(at);
    return r.ReadI32();
}

// Overwrites four bytes in place and leaves the rest as it was. That is how one valid file becomes
// many broken ones that differ from it in a single field.
void PutI32(Bytes& b, std::size_t at, std::int32_t v)
{
    CMarkupWriter(b, at).WriteI32(v);
}

// The flags word of a version-10 common record.
void PutFlags(Bytes& b, std::uint32_t flags)
{
    // 352 is what stands before the flags in a version-10 common record: seven 32-bit fields (28),
    // six doubles (48), a user of 128 UTF-16 units (256), a time (16) and the id (4). It holds for
    // an entry without its type code, as Saved returns it.
    CMarkupWriter(b, 352).WriteU32(flags);
}

bool Contains(const Bytes& hay, const Bytes& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// Spells a string the way version 10 stores it, low byte first: u"ë" (0x00EB) becomes EB 00. No
// terminator is added, so the result can be searched for inside a longer field.
Bytes Utf16(std::u16string_view s)
{
    Bytes b;
    for (char16_t c : s) {
        b.push_back(static_cast<BYTE>(c));
        b.push_back(static_cast<BYTE>(c >> 8));
    }
    return b;
}

// The entry starts at the common record; the type code that precedes it in a file is not part of
// it. The element is not const because saving can change its flags.
Bytes Saved(CAnnotateElement& e)
{
    Bytes b;
    CMarkupWriter w(b);
    e.Save(w, 10);
    return b;
}

// Everything the file keeps of an element: its version-10 entry.
QString Stored(CAnnotateElement& e)
{
    // The entry lacks the type code, so the type is put in front; two kinds with equal data would
    // otherwise compare equal. Hex text makes a mismatch readable in the test output.
    const Bytes b = Saved(e);
    return QString::number(e.GetType()) + u':' +
           QString::fromLatin1(
               QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())).toHex());
}

// One element of each kind, standing away from the origin.
std::vector<ElementPtr> OneOfEachKind()
{
    // The bitmap is built once, on the first call, and stays alive until the program ends, so the
    // pointers handed to the picture and symbol constructors below outlast the elements.
    static const qx::PackedDib dib = [] {
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(qRgb(0, 128, 0));
        return qx::util::BitmapToDib(image, nullptr, BI_RGB, 24);
    }();
    LOGFONTW font;
    font.lfHeight = -300;
    font.SetFaceName(QStringLiteral("Arial"));
    const DPOINT run[] = {{100, 200}, {400, 900}, {800, 250}};
    // The smallest RIFF header: the tag, a little-endian length of 4, and the four bytes of the
    // form type which that length covers. It makes 12 bytes with no sound data.
    const BYTE sound[] = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::vector<ElementPtr> all;
    all.push_back(std::make_unique<CAnnotateElementLine>(100, 900, 700, 200));
    all.push_back(std::make_unique<CAnnotateElementFreeHand>(3, run));
    all.push_back(std::make_unique<CAnnotateElementRectangle>(100, 200, 700, 900));
    all.push_back(std::make_unique<CAnnotateElementEllipse>(100, 200, 700, 900));
    all.push_back(std::make_unique<CAnnotateElementPolygon>(3, run));
    all.push_back(std::make_unique<CAnnotateElementArrow>(3, run, 1, 150.0));
    all.push_back(std::make_unique<CAnnotateElementText>(100, 200, -300, 30, &font, u"Schieber\r\nDN 100"));
    all.push_back(
        std::make_unique<CAnnotateElementPicture>(100, 200, 500, 400, TRUE, dib.data(), dib.size()));
    all.push_back(
        std::make_unique<CAnnotateElementArrowText>(300, 300, -300, 0, &font, u"Tag", 2, run, 2, 200));
    all.push_back(std::make_unique<CAnnotateElementRevisionCloud>(100, 200, 700, 900));
    all.push_back(std::make_unique<CAnnotateElementNote>(100, 200, 0, 0, u"read me"));
    all.push_back(std::make_unique<CAnnotateElementSound>(100, 200, sound, sizeof(sound)));
    all.push_back(std::make_unique<CAnnotateElementStamp>(45, 100, 200, 2100, 700, RGB(255, 0, 0),
                                                          RGB(255, 255, 0), &font, u"OK"));
    // Both ends share y = 200 and lie 2000 units apart in x, so the measured line is horizontal.
    const DPOINT ends[] = {{100, 200}, {2100, 200}};
    all.push_back(
        std::make_unique<CAnnotateElementDimensionLine>(-200, &font, &ends[0], &ends[1], 3, 100, 2.0, 2, 0));
    all.push_back(std::make_unique<CAnnotateElementArea>(-200, &font, 3, run, 0, 1.0, 2));
    all.push_back(std::make_unique<CAnnotateElementEraser>(3, run));
    all.push_back(std::make_unique<CAnnotateElementRectangleEraser>(100, 200, 700, 900));
    all.push_back(std::make_unique<CAnnotateElementPolygonEraser>(3, run));
    all.push_back(std::make_unique<CAnnotateElementPolyline>(3, run));
    all.push_back(
        std::make_unique<CAnnotateElementSymbol>(100, 200, 500, 400, FALSE, dib.data(), dib.size()));
    return all;
}

// The element with every optional part of the file: hyperlink, description, hatch spacing 50,
// name, modifier, state 2, a fill colour of its own and two history entries. The parts come from
// a test element's entry, spliced between the kind's common record and its own data, and the
// whole entry is loaded into an empty element of the kind.
ElementPtr WithEverything(CAnnotateElement& plain, int layer)
{
    using namespace qx::markup;
    // This element serves just as a source of bytes: its optional parts are cut out of its saved
    // entry further down, so its own geometry does not matter.
    TestElement parts;
    parts.SetHyperlink(u"https://example.org/plan", kFlagLinkShell);
    parts.SetDescription(u"Ventil \u20ac 3");
    parts.SetHatchSpacing(50.0);
    // The state, fill colour and history flags are left out here on purpose of the test: saving
    // sets those by itself when the element has such parts.
    parts.SetFlags(parts.GetFlags() | kFlagHatchSpacing | kFlagName | kFlagModified | kFlagOpaqueText);
    parts.SetElementName(u"valve 7");
    parts.SetModifier(u"J\u00f6rg");
    parts.SetModified(Time(2024, 7));
    parts.SetColor(0x0000FF);
    parts.SetFillColor(0xFF8800);
    const SYSTEMTIME h1 = Time(2022), h2 = Time(2023);
    parts.AddHistoryEntry(u"anna", u"checked", 1, &h1);
    parts.AddHistoryEntry(u"ben", u"approved", 2, &h2);
    // Saving has to come before the flags are read for PutFlags below, because it is the save that
    // turns on the flags for state, fill colour and history. With the order reversed the spliced
    // entry would hold parts that its flags word does not announce.
    const Bytes optional = Saved(parts);

    // Fill colour and colour are the same value, so the plain element needs no fill-colour part.
    // The check on its flags below relies on this.
    plain.SetAttributes(0x0000FF, 0x0000FF, 1, 9, 2, TRUE, layer, 0);
    plain.SetUser(u"Zo\u00eb");
    const SYSTEMTIME created = Time(2021, 3);
    plain.SetCreated(&created);
    const Bytes own = Saved(plain);
    // The splice assumes that the kind's own data follows its common record directly. An optional
    // part in the plain entry would stand between them and be taken for own data. The opaque-text
    // flag is let through because it brings no bytes with it.
    EXPECT_EQ(plain.GetFlags() & ~kFlagOpaqueText, 0u); // no optional part of its own

    const std::size_t common = CAnnotateElement::kCommonSizeV10;
    Bytes entry(own.begin(), own.begin() + common);
    // The copied common record still has the plain element's flags. Both sets are joined, so the
    // reader expects the spliced parts and the kind keeps the flags it set itself.
    PutFlags(entry, parts.GetFlags() | plain.GetFlags());
    // Takes what lies between the common record and the test element's tail, which is exactly the
    // optional parts. Leaving the tail in would shift the kind's own data that is appended next.
    entry.insert(entry.end(), optional.begin() + common, optional.end() - TestElement::kTailSize);
    entry.insert(entry.end(), own.begin() + common, own.end());
    ElementPtr e;
    EXPECT_EQ(CAnnotate::CreateEmptyElement(plain.GetType(), &e), S_OK);
    CMarkupReader r(entry);
    EXPECT_EQ(e->Load(r, 10), S_OK) << plain.GetType();
    // Nothing may be left over: the kind has to read precisely the parts and data it was given. In
    // a real file a byte too few or too many would put the next entry out of step.
    EXPECT_EQ(r.Left(), 0u) << plain.GetType();
    return e;
}

// ---- files of any version, field by field from the offset tables ------------------------

struct Header {
    int version = 10;
    int saveCount = 1;
    SYSTEMTIME created = Time(2020);
    int current = 0;
    // MakeFile overwrites this and the layer count with the sizes of its lists, so setting either
    // one in a test has no effect there. A file with a wrong count is made by patching the
    // finished bytes.
    int elements = 0;
    int layers = 1;
};

// Writes 101 bytes, the same number in each version. The offsets that the tests use follow from
// it: version at 37, save count at 45, creation time at 53, current layer at 89, element count at
// 93, layer count at 97.
void WriteHeader(CMarkupWriter& w, const Header& h)
{
    // The magic is 33 characters long and stored without a terminator, so the first number starts
    // at the odd offset 33.
    w.WriteBytes("Oltrane Systemworks Markup Format", 33);
    for (std::int32_t v : {1, h.version, 0, h.saveCount, 0})
        w.WriteI32(v);
    // The creation time fills bytes 53 to 68 and the time of the last save bytes 69 to 84.
    // SaveCountAndCreationTime reads both back in this order.
    w.WriteTime(h.created);
    w.WriteTime(Time(2020, 1));
    for (std::int32_t v : {1016, h.current, h.elements, h.layers})
        w.WriteI32(v);
}

// Writes the text and fills the rest of a fixed field of single bytes with zeros. The text must
// not be longer than the field, because the difference is unsigned and would wrap to a huge count.
void WriteNarrow(CMarkupWriter& w, const QByteArray& text, std::size_t size)
{
    w.WriteBytes(text.constData(), static_cast<std::size_t>(text.size()));
    w.WriteZeros(size - static_cast<std::size_t>(text.size()));
}

// A Line's entry: the common record of the version (no optional part), then its two corners.
void WriteLine(CMarkupWriter& w, int version, int layer, int id, std::uint32_t flags = 0,
               const std::function<void()>& optional = {})
{
    // The type code belongs to the entry but not to the common record, so the record's own offsets
    // start after it. From here a plain line takes 4 + 356 + 32 bytes in version 10 and 4 + 228 +
    // 32 in version 9.
    w.WriteI32(qx::markup::kLine);
    w.WriteI32(1); // fill style
    w.WriteI32(layer);
    w.WriteU32(0x00123456); // colour
    w.WriteI32(0);          // page
    w.WriteI32(7);          // line width
    // Version 1 has no line style, so what follows stands four bytes earlier there. A reader that
    // ignored this would take the transparent flag for the style and misread the doubles.
    if (version != 1)
        w.WriteI32(2); // line style
    w.WriteI32(0);     // transparent
    // Three points: the lower left corner (10, 20), the upper left (10, 220) and the lower right
    // (310, 20). They describe a box 300 wide and 200 high, which the version 1 test expects back
    // as right 310 and top 220.
    for (double d : {10.0, 20.0, 10.0, 220.0, 310.0, 20.0})
        w.WriteDouble(d);
    // The user field is 128 units in both forms, but that is 256 bytes of UTF-16 from version 10
    // on and 128 single bytes before. This is the whole difference between common records of 356
    // and 228 bytes.
    if (version >= 10)
        w.WriteFixedW(u"olaf", 128);
    else
        WriteNarrow(w, "olaf", 128);
    w.WriteTime(Time(2019));
    // Below version 4 the record ends with the time, so the id and flags passed by the caller are
    // dropped and optional parts cannot be announced.
    if (version >= 4) {
        w.WriteI32(id);
        w.WriteU32(flags);
    }
    // The optional parts stand between the common record and the line's own data. The callback
    // must write exactly the parts named in flags, in file order, or the corners after them are
    // read from the wrong place.
    if (optional)
        optional();
    // The corners are relative to the lower left point above: (0, 0) to (300, 200) is the full
    // diagonal of the box.
    for (double d : {0.0, 0.0, 300.0, 200.0})
        w.WriteDouble(d);
}

struct LayerSpec {
    QByteArray name = "Base";
    int enabled = 1;
    Bytes viewPassword; // as stored: already scrambled
    Bytes modifyPassword;
    // This reaches the file from version 5 on. In versions 1 to 4 the record ends before the
    // colour, so a test must expect a colour that does not come from here.
    COLORREF color = 0x00AA00;
};

LayerSpec Named(const char* name, int enabled = 1)
{
    LayerSpec l;
    l.name = name;
    l.enabled = enabled;
    return l;
}

// Writes one record of the layer table. It takes 68 bytes below version 4, 124 in version 4, 136
// in versions 5 to 9 and 248 from version 10 on, where the name and both passwords use two bytes a
// unit.
void WriteLayer(CMarkupWriter& w, int version, const LayerSpec& l)
{
    // The password arrives as finished bytes and is padded to 24 units with plain zeros, which are
    // not scrambled. It may take at most 48 bytes in version 10 and 24 before, since the padding
    // length is unsigned.
    auto password = [&](const Bytes& p, std::size_t units) {
        w.WriteBytes(p.data(), p.size());
        w.WriteZeros(units * (version >= 10 ? 2 : 1) - p.size());
    };
    // The temporary QString lives until the end of the full expression, so its utf16 pointer is
    // valid for this one call. Keeping the pointer in a variable for a later statement would leave
    // it dangling.
    if (version >= 10)
        w.WriteFixedW(reinterpret_cast<const char16_t*>(QString::fromLatin1(l.name).utf16()), 64);
    else
        WriteNarrow(w, l.name, 64);
    w.WriteI32(l.enabled);
    if (version < 4)
        return;
    password(l.viewPassword, 24);
    password(l.modifyPassword, 24);
    w.WriteI32(1);
    w.WriteI32(1);
    if (version == 4)
        return;
    w.WriteU32(l.color);
    w.WriteI32(1);
    w.WriteI32(0);
}

// One record takes 432 bytes in version 10 and 240 in versions 7 to 9.
// RefusedFilesLeaveTheMarkupAsItWas counts back 432 + 4 bytes from the end of its file to find the
// view count.
void WriteView(CMarkupWriter& w, int version, const QByteArray& name)
{
    if (version >= 10) {
        w.WriteFixedW(reinterpret_cast<const char16_t*>(QString::fromLatin1(name).utf16()), 64);
        w.WriteFixedW(u"vera", 128);
    } else {
        WriteNarrow(w, name, 64);
        WriteNarrow(w, "vera", 128);
    }
    w.WriteTime(Time(2018));
    w.WriteI32(2);
    w.WriteDouble(90.0);
    for (std::int32_t v : {100, 200, 3000, 4000, 0})
        w.WriteI32(v);
}

// A whole file: header, lines, layers and (from version 7) views.
Bytes MakeFile(Header h, const std::vector<std::function<void(CMarkupWriter&)>>& lines,
               const std::vector<LayerSpec>& layers, const std::vector<QByteArray>& views = {})
{
    Bytes b;
    CMarkupWriter w(b);
    // The header is a copy, so the counts set here do not leak into the caller's header, which
    // several tests reuse for their next file.
    h.elements = static_cast<int>(lines.size());
    h.layers = static_cast<int>(layers.size());
    WriteHeader(w, h);
    for (const auto& line : lines)
        line(w);
    for (const LayerSpec& l : layers)
        WriteLayer(w, h.version, l);
    // Views passed for an older version are dropped along with their count. The password test uses
    // this: it passes the same view for versions 10, 9, 6 and 4, and checks that the last two keep
    // the view held before.
    if (h.version >= 7) {
        w.WriteI32(static_cast<std::int32_t>(views.size()));
        for (const QByteArray& v : views)
            WriteView(w, h.version, v);
    }
    return b;
}

// Applies XOR to each unit of the text and returns the stored bytes. With the wide mask 0x4E2D,
// 'e' (0x0065) becomes 0x4E48, stored as 48 4E; with the narrow mask 0xA7 it becomes the single
// byte C2. The terminator is not included, because WriteLayer pads with plain zeros.
Bytes Scrambled(std::u16string_view text, WORD mask, bool wide)
{
    Bytes b;
    for (char16_t c : text) {
        const char16_t s = static_cast<char16_t>(c ^ (wide ? mask : (mask & 0xFF)));
        b.push_back(static_cast<BYTE>(s));
        if (wide)
            b.push_back(static_cast<BYTE>(s >> 8));
    }
    return b;
}

// A markup with two elements, two layers and a view, as the refused loads below must leave it.
void Populate(FileMarkup& m)
{
    m.AddElement(std::make_unique<CAnnotateElementLine>(0, 0, 10, 10), FALSE, FALSE);
    m.AddElement(std::make_unique<CAnnotateElementRectangle>(0, 0, 10, 10), FALSE, FALSE);
    // A new markup already holds one layer, so this one becomes index 1.
    m.AddLayer(u"Second", u"", u"");
    m.AddView(u"kept", 0, 0.0, 1, 2, 3, 4);
}

// Puts into one string what a refused load could disturb: the counts, the next id, the save count,
// each element's entry and the layer names. Layer passwords, the contents of views, the modified
// flag and the undo list are not in it, so an equal snapshot says nothing about those.
QString Snapshot(FileMarkup& m)
{
    QString s = QStringLiteral("%1 elements, %2 layers, %3 views, next %4, saves %5: ")
                    .arg(Count(m))
                    .arg(Layers(m))
                    .arg(Views(m))
                    .arg(m.NextId())
                    .arg(m.SaveCount());
    for (int i = 0; i < Count(m); ++i)
        s += Stored(*At(m, i)) + u';';
    for (int i = 0; i < Layers(m); ++i)
        s += LayerName(m, i) + u';';
    return s;
}

} // namespace

// ---- layout written -------------------------------------------------------------------------

TEST(MarkupFile, EmptyMarkupAndOneLineHaveTheLayoutOfTheirVersion)
{
    struct Case {
        int asked, written;
        std::size_t empty, withLine;
    };
    const qx::test::TempFolder dir;
    // An empty file is the 101-byte header, one layer record and a view count of 4 bytes: 101 +
    // 248 + 4 = 353 in version 10 and 101 + 136 + 4 = 241 in version 9. The last two cases ask for
    // versions that are not written as such: 11 is stored as 10, and 3 as 9.
    for (const Case& c : {Case{10, 10, 353, 353 + 4 + 356 + 32}, Case{9, 9, 241, 241 + 4 + 228 + 32},
                          Case{11, 10, 353, 745}, Case{3, 9, 241, 505}}) {
        // Each case starts from a new markup, so the first save stores count 1, as the header
        // check below expects.
        FileMarkup m;
        const QString path = dir.File(QStringLiteral("empty%1.qxm").arg(c.asked));
        ASSERT_EQ(m.SaveMarkupFile(path, c.asked), S_OK);
        const Bytes b = ReadAll(path);
        ASSERT_EQ(b.size(), c.empty) << c.asked;
        EXPECT_EQ(std::memcmp(b.data(), "Oltrane Systemworks Markup Format", 33), 0);
        const std::int32_t header[] = {1, c.written, 0, 1, 0};
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_EQ(I32At(b, 33 + 4 * i), header[i]) << i;
        EXPECT_EQ(I32At(b, 85), 1016);
        EXPECT_EQ(I32At(b, 89), 0); // current layer
        EXPECT_EQ(I32At(b, 93), 0); // elements
        EXPECT_EQ(I32At(b, 97), 1); // layers
        // The narrow form includes the zero after the name, which shows that the field is padded.
        // The wide form compares just the characters.
        const Bytes name = c.written == 10 ? Utf16(u"Layer 1") : Bytes{'L', 'a', 'y', 'e', 'r', ' ', '1', 0};
        EXPECT_TRUE(std::equal(name.begin(), name.end(), b.begin() + 101));
        // With no views the file ends in their count, so the last four bytes must be zero in both
        // versions.
        EXPECT_EQ(I32At(b, b.size() - 4), 0); // view count

        auto line = std::make_unique<CAnnotateElementLine>(0, 0, 100, 100);
        line->SetFillColor(0); // the colour: no fill-colour part
        m.AddElement(std::move(line), FALSE, FALSE);
        ASSERT_EQ(m.SaveMarkupFile(path, c.asked), S_OK);
        EXPECT_EQ(ReadAll(path).size(), c.withLine) << c.asked;
        EXPECT_EQ(I32At(ReadAll(path), 45), 2); // the second save
    }
}

// ---- round trips ----------------------------------------------------------------------------

TEST(MarkupFile, EveryKindRoundTripsWithAllItsPartsAtVersion10)
{
    const qx::test::TempFolder dir;
    FileMarkup m;
    m.AddLayer(u"Second", u"", u"");
    // This layer carries both passwords and a colour of its own, so the comparison at the end
    // covers those fields with values that are not empty.
    m.AddLayer(u"Third", u"seen", u"changed");
    m.SetLayerColor(2, 0x00334455, 0);
    for (const char16_t* v : {u"north", u"south", u"east"})
        m.AddView(v, 1, 90.0, 10, 20, 30, 40);
    int layer = 0;
    const std::vector<ElementPtr> kinds = OneOfEachKind();
    std::vector<int> types;
    for (const ElementPtr& e : kinds)
        types.push_back(e->GetType());
    // The sorted type codes have to be exactly 0, 1, 2 and so on up to the kind count less one. A
    // new kind that is missing from OneOfEachKind, or one listed twice, stops the test here and
    // does not slip through untested.
    std::sort(types.begin(), types.end());
    std::vector<int> every(qx::markup::kKindCount);
    std::iota(every.begin(), every.end(), 0);
    ASSERT_EQ(types, every);
    for (const ElementPtr& plain : kinds) {
        // The remainder spreads the elements over the three layers. The increment happens here, so
        // the ids below start at 5001.
        ElementPtr e = WithEverything(*plain, layer++ % 3);
        ASSERT_TRUE(e);
        const int id = 5000 + layer;
        // The raw pointer is taken before ownership moves into the markup. Moving a unique_ptr
        // does not move the element, so the pointer still refers to it afterwards.
        CAnnotateElement* added = e.get();
        m.AddElement(std::move(e), FALSE, FALSE);
        // Adding an element gives it an id and the markup's user name, so both are set afterwards.
        // Set before, they would not be the values the round trip is meant to carry.
        added->SetId(id);
        added->SetUser(u"Zoë");
    }
    const QString path = dir.File(QStringLiteral("all.qxm"));
    ASSERT_EQ(m.SaveMarkupFile(path, 10), S_OK);
    FileMarkup back;
    ASSERT_EQ(back.LoadMarkupFile(path), S_OK);
    ASSERT_EQ(Count(back), Count(m));
    using namespace qx::markup;
    for (int i = 0; i < Count(m); ++i) {
        // Saving announced the parts that only the flags tell the reader about.
        EXPECT_EQ(At(m, i)->GetFlags() & (kFlagState | kFlagFillColor | kFlagHistory),
                  kFlagState | kFlagFillColor | kFlagHistory);
        // Comparing whole version-10 entries covers the optional parts and the kind's own data at
        // once, without a list of getters for each kind.
        EXPECT_EQ(Stored(*At(back, i)), Stored(*At(m, i))) << i;
    }
    ASSERT_EQ(Layers(back), 3);
    for (int i = 0; i < 3; ++i) {
        const MARKUPLAYER& a = m.Layer(i);
        const MARKUPLAYER& b = back.Layer(i);
        EXPECT_EQ(LayerName(back, i), LayerName(m, i));
        EXPECT_EQ(std::u16string(b.viewPassword), std::u16string(a.viewPassword));
        EXPECT_EQ(std::u16string(b.modifyPassword), std::u16string(a.modifyPassword));
        EXPECT_EQ(b.color, a.color);
        EXPECT_EQ(b.colorChangeable, a.colorChangeable);
    }
    ASSERT_EQ(Views(back), 3);
    for (int i = 0; i < 3; ++i) {
        const MARKUPVIEW& a = m.View(i);
        const MARKUPVIEW& b = back.View(i);
        EXPECT_EQ(std::u16string(b.name), std::u16string(a.name));
        EXPECT_EQ(std::u16string(b.user), std::u16string(a.user));
        EXPECT_EQ(b.created, a.created);
        EXPECT_EQ(std::vector({b.page, b.left, b.bottom, b.width, b.height, b.reserved}),
                  std::vector({a.page, a.left, a.bottom, a.width, a.height, a.reserved}));
        EXPECT_EQ(b.rotation, a.rotation);
    }
}

// Versions before 10 store text in a single-byte code page. A character that exists there survives
// the trip, and one that does not is lost for good when saving.
TEST(MarkupFile, Version9StoresWindows1252)
{
    const qx::test::TempFolder dir;
    FileMarkup m;
    m.SetUserName(u"Müller");
    m.AddElement(std::make_unique<CAnnotateElementLine>(0, 0, 10, 10), FALSE, FALSE);
    m.AddLayer(u"שלום", u"", u"");
    const QString path = dir.File(QStringLiteral("v9.qxm"));
    ASSERT_EQ(m.SaveMarkupFile(path, 9), S_OK);
    // In Windows-1252 "ü" is the one byte FC. The zero at the end of the pattern shows that the
    // name stops there, which UTF-8 with its two bytes for "ü" would not match.
    EXPECT_TRUE(Contains(ReadAll(path), Bytes{'M', 0xFC, 'l', 'l', 'e', 'r', 0}));
    FileMarkup back;
    ASSERT_EQ(back.LoadMarkupFile(path), S_OK);
    EXPECT_EQ(QString::fromUtf16(At(back, 0)->GetUser()), QStringLiteral("Müller"));
    // None of the four Hebrew letters exists in Windows-1252, so each is stored as a question mark
    // and the load can give back nothing else.
    EXPECT_EQ(LayerName(back, 1), QStringLiteral("????"));
}

TEST(MarkupFile, SaveCountAndCreationTime)
{
    const qx::test::TempFolder dir;
    Header h;
    // The file starts at 4, so the two saves below must store 5 and then 6: the count goes on from
    // the loaded value and not from zero.
    h.saveCount = 4;
    h.created = Time(2015, 9);
    const QString loaded = WriteFile(dir, "four.qxm", MakeFile(h, {}, {LayerSpec()}));
    FileMarkup m;
    ASSERT_EQ(m.LoadMarkupFile(loaded), S_OK);
    const QString path = dir.File("saved.qxm");
    for (int save = 5; save <= 6; ++save) {
        ASSERT_EQ(m.SaveMarkupFile(path, 10), S_OK);
        const Bytes b = ReadAll(path);
        EXPECT_EQ(I32At(b, 45), save);
        EXPECT_EQ(m.SaveCount(), save);
        CMarkupReader r(b);
        // 53 is the offset of the creation time; the time of the save follows at 69.
        r.Seek(53);
        EXPECT_EQ(r.ReadTime(), Time(2015, 9)); // a loaded markup repeats its own
    }

    // A new markup has no creation time of its own: each save writes the time of saving.
    FileMarkup fresh;
    const SYSTEMTIME before = qx::markup::LocalTimeNow();
    ASSERT_EQ(fresh.SaveMarkupFile(path, 10), S_OK);
    const Bytes b = ReadAll(path);
    CMarkupReader r(b);
    r.Seek(53);
    // The two reads run on from each other, so the first gives the creation time and the second
    // the time of the save. Their being equal shows that a new markup writes one and the same
    // moment in both places.
    const SYSTEMTIME created = r.ReadTime();
    const SYSTEMTIME saved = r.ReadTime();
    EXPECT_EQ(created, saved);
    // Just the year is compared, as a lower bound, so the check does not depend on how much time
    // passes between the two calls.
    EXPECT_GE(created.wYear, before.wYear);
}

// A stored id of 0 stands for no id and gets the next free one. With 0, 9000 and 0 in the file,
// the first element takes kFirstId, 9000 is kept and pushes the counter to 9001, and the third
// takes 9001. Importing the same file ignores its ids, since 9000 is taken already, and numbers
// the three from 9002 to 9004.
TEST(MarkupFile, StoredIdsAreKeptOnLoadAndReplacedOnImport)
{
    const qx::test::TempFolder dir;
    Header h;
    h.version = 9;
    const QString path = WriteFile(dir, "ids.qxm",
                                   MakeFile(h,
                                            {[](CMarkupWriter& w) { WriteLine(w, 9, 0, 0); },
                                             [](CMarkupWriter& w) { WriteLine(w, 9, 0, 9000); },
                                             [](CMarkupWriter& w) { WriteLine(w, 9, 0, 0); }},
                                            {LayerSpec()}));
    FileMarkup m;
    ASSERT_EQ(m.LoadMarkupFile(path), S_OK);
    EXPECT_EQ(At(m, 0)->GetId(), CAnnotate::kFirstId);
    EXPECT_EQ(At(m, 1)->GetId(), 9000);
    EXPECT_EQ(At(m, 2)->GetId(), 9001);
    EXPECT_EQ(m.NextId(), 9002);

    ASSERT_EQ(m.ImportMarkupFile(path), S_OK);
    ASSERT_EQ(Count(m), 6);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(At(m, i)->GetId(), 9002 + i - 3);
}

// ---- old versions ---------------------------------------------------------------------------

TEST(MarkupFile, Version1ElementAndOldLayersTakeTheirDefaults)
{
    const qx::test::TempFolder dir;
    Header h;
    h.version = 1;
    const QString path = WriteFile(
        dir, "v1.qxm",
        MakeFile(h, {[](CMarkupWriter& w) { WriteLine(w, 1, 1, 0); }}, {Named("Base"), Named("Old", 0)}));
    FileMarkup m;
    // The slot that the old layer will land in gets passwords, a colour and a closed lock first.
    // Without these the checks below could pass on values that were there from the start.
    m.AddLayer(u"Second", u"x", u"y");
    m.SetLayerColor(1, 0x00ABCDEF, 0);
    m.Layer(1).viewUnlocked = 0;
    Populate(m);
    // Taken after Populate, because adding its elements moves the counter. The loaded element has
    // no id in a version 1 file and must receive exactly this number.
    const int nextId = m.NextId();
    ASSERT_EQ(m.LoadMarkupFile(path), S_OK);
    ASSERT_EQ(Count(m), 1);
    CAnnotateElement* e = At(m, 0);
    // The start values differ from the expected results, so an output that GetAttributes did not
    // fill would be noticed.
    COLORREF color = 0, fill = 1;
    int fillStyle = 0, width = 0, style = -1, layer = -1, page = -1;
    BOOL transparent = TRUE;
    e->GetAttributes(&color, &fill, &fillStyle, &width, &style, &transparent, &layer, &page);
    EXPECT_EQ(color, 0x00123456u);
    EXPECT_EQ(fill, color);
    EXPECT_EQ(width, 7);
    // WriteLine stores style 2 for later versions but nothing for version 1, so 0 is the default
    // and cannot come from the file.
    EXPECT_EQ(style, 0);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(e->GetFlags(), 0u);
    EXPECT_EQ(e->GetId(), nextId); // the counter goes on from where it was
    EXPECT_EQ(QString::fromUtf16(e->GetUser()), "olaf");
    double l = 0, b = 0, r = 0, t = 0;
    e->GetBoundary(&l, &b, &r, &t);
    EXPECT_EQ(r, 310.0);
    EXPECT_EQ(t, 220.0);
    // The old layer record has no colour and no passwords: the slot keeps its colour, and the
    // layer is open.
    const MARKUPLAYER& old = m.Layer(1);
    EXPECT_EQ(LayerName(m, 1), "Old");
    EXPECT_EQ(old.enabled, 0);
    EXPECT_EQ(old.color, 0x00ABCDEFu);
    EXPECT_EQ(old.viewPassword[0], 0);
    EXPECT_EQ(old.modifyPassword[0], 0);
    EXPECT_EQ(old.viewUnlocked, 1);
    EXPECT_EQ(old.modifyUnlocked, 1);
    EXPECT_EQ(old.colorChangeable, 1);
    // The one view is Populate's: a file without a view section leaves the views of the markup
    // alone and does not clear them.
    EXPECT_EQ(Views(m), 1); // no view section before version 7
}

TEST(MarkupFile, PasswordsLockLayersAndAreStoredScrambled)
{
    // The fixtures pin both masks: a file written elsewhere must read the same here.
    struct Case {
        int version;
        COLORREF color; // what the layer loads with
    };
    const qx::test::TempFolder dir;
    // Version 4 expects another colour because its layer record ends before the colour field. The
    // layer then shows the colour its slot has in a new markup.
    for (const Case& c : {Case{10, 0x00AA00}, Case{9, 0x00AA00}, Case{6, 0x00AA00}, Case{4, 0x0000FF}}) {
        const bool wide = c.version >= 10;
        // Single-byte files use the mask 0xA7 and UTF-16 files 0x4E2D. They are written out here
        // and not taken from the markup code, so changing a mask there makes this test fail.
        const WORD mask = wide ? 0x4E2D : 0xA7;
        Header h;
        h.version = c.version;
        LayerSpec viewLocked = Named("Secret");
        viewLocked.viewPassword = Scrambled(u"eye", mask, wide);
        viewLocked.modifyPassword = Scrambled(u"pen", mask, wide);
        LayerSpec modifyLocked = Named("Draft");
        modifyLocked.modifyPassword = Scrambled(u"pen", mask, wide);
        const QString path = WriteFile(dir, QStringLiteral("pw%1.qxm").arg(c.version),
                                       MakeFile(h, {}, {LayerSpec(), viewLocked, modifyLocked}, {"v"}));
        FileMarkup m;
        m.AddView(u"before", 0, 0, 0, 0, 1, 1);
        ASSERT_EQ(m.LoadMarkupFile(path), S_OK) << c.version;
        const MARKUPLAYER& v = m.Layer(1);
        EXPECT_EQ(std::u16string(v.viewPassword), u"eye") << c.version;
        EXPECT_EQ(std::u16string(v.modifyPassword), u"pen");
        // A layer with a view password loads locked and also switched off, although the file
        // stores it as enabled.
        EXPECT_EQ(v.viewUnlocked, 0);
        EXPECT_EQ(v.modifyUnlocked, 0);
        EXPECT_EQ(v.enabled, 0);
        EXPECT_EQ(v.color, c.color);
        const MARKUPLAYER& d = m.Layer(2);
        // A modify password alone does not hide the layer: it can be seen and stays enabled, and
        // just changing it is locked.
        EXPECT_EQ(d.viewUnlocked, 1);
        EXPECT_EQ(d.modifyUnlocked, 0);
        EXPECT_EQ(d.enabled, 1);
        EXPECT_EQ(m.Layer(0).modifyUnlocked, 1);
        // Before version 7 the file has no views, and those held before stay.
        EXPECT_EQ(Views(m), 1);
        EXPECT_EQ(qx::markup::FieldText(m.View(0).name), c.version >= 7 ? "v" : "before");

        // Written back, no password stands in plain text, and it loads back plain.
        const QString again = dir.File(QStringLiteral("again%1.qxm").arg(c.version));
        // Files of versions 4 and 6 are written back as 9. All three old versions share the
        // single-byte form, so the mask chosen above still fits the saved file.
        ASSERT_EQ(m.SaveMarkupFile(again, wide ? 10 : 9), S_OK);
        const Bytes b = ReadAll(again);
        for (const char16_t* p : {u"eye", u"pen"})
            EXPECT_FALSE(Contains(b, wide ? Utf16(p) : Bytes(p, p + 3))) << c.version;
        EXPECT_TRUE(Contains(b, Scrambled(u"eye", mask, wide)));
        FileMarkup back;
        ASSERT_EQ(back.LoadMarkupFile(again), S_OK);
        EXPECT_EQ(std::u16string(back.Layer(1).viewPassword), u"eye");
        EXPECT_EQ(std::u16string(back.Layer(2).modifyPassword), u"pen");
    }
}

// Optional parts differ between old versions: version 4 keeps the hyperlink in a fixed field of
// 256 bytes, while version 6 puts a byte count before each string. In both the flags word says
// which parts follow.
TEST(MarkupFile, Version4And6OptionalParts)
{
    using namespace qx::markup;
    const qx::test::TempFolder dir;
    Header h4;
    h4.version = 4;
    const Bytes v4 = MakeFile(h4, {[](CMarkupWriter& w) {
                                  WriteLine(w, 4, 0, 77, kFlagLinkShell | kFlagHatchSpacing, [&w] {
                                      // The byte E4 is "ä" in Windows-1252, which shows that the
                                      // field is decoded with the code page and not as UTF-8.
                                      WriteNarrow(w, "http://x/\xE4", 256);
                                      w.WriteDouble(12.5);
                                  });
                              }},
                              {LayerSpec()});
    // Version 6: counted strings, one of them scrambled (high bit of the count).
    Header h6;
    h6.version = 6;
    const Bytes v6 =
        MakeFile(h6, {[](CMarkupWriter& w) {
                     WriteLine(w, 6, 0, 78, kFlagDescription | kFlagName | kFlagState | kFlagFillColor, [&w] {
                         // The high bit marks the string as scrambled and the remaining bits are
                         // its length, here 4. The length includes the terminator, which is
                         // scrambled too: 'a' (61) is stored as 0A and the final zero as 6B.
                         w.WriteU32(0x80000004u);
                         for (char c : {'a', 'b', 'c', '\0'})
                             w.WriteByte(static_cast<BYTE>(c ^ 0x6B));
                         // A plain string: the count 4 covers three characters and the zero after
                         // them.
                         w.WriteI32(4);
                         w.WriteBytes("\xC4rm", 3);
                         w.WriteByte(0);
                         w.WriteI32(5);
                         w.WriteU32(0x00ABCDEF);
                     });
                 }},
                 {LayerSpec()});
    FileMarkup m;
    ASSERT_EQ(m.LoadMarkupFile(WriteFile(dir, "v4.qxm", v4)), S_OK);
    EXPECT_EQ(QString::fromUtf16(At(m, 0)->GetHyperlink()), "http://x/ä");
    EXPECT_EQ(At(m, 0)->GetHatchSpacing(), 12.5);
    EXPECT_EQ(At(m, 0)->GetId(), 77);
    ASSERT_EQ(m.LoadMarkupFile(WriteFile(dir, "v6.qxm", v6)), S_OK);
    CAnnotateElement* e = At(m, 0);
    EXPECT_EQ(QString::fromUtf16(e->GetDescription()), "abc");
    EXPECT_EQ(QString::fromUtf16(e->GetElementName()), "Ärm");
    EXPECT_EQ(e->GetState(), 5);
    COLORREF color = 0, fill = 0;
    e->GetAttributes(&color, &fill, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(fill, 0x00ABCDEFu);
}

// ---- import ---------------------------------------------------------------------------------

TEST(MarkupFile, ImportAddsElementsAndMissingLayersOnly)
{
    const qx::test::TempFolder dir;
    Header h;
    h.version = 10;
    // The save count 9, the current layer 2 and the view in this file are there to be ignored. The
    // checks below show that an import leaves the markup's own values in place.
    h.saveCount = 9;
    h.current = 2;
    auto lines = std::vector<std::function<void(CMarkupWriter&)>>{
        [](CMarkupWriter& w) { WriteLine(w, 10, 2, 0); }, [](CMarkupWriter& w) { WriteLine(w, 10, 7, 0); }};
    const QString three =
        WriteFile(dir, "three.qxm", MakeFile(h, lines, {Named("A"), Named("B"), Named("C")}, {"far"}));
    const QString none = WriteFile(dir, "none.qxm", MakeFile(h, {}, {Named("A"), Named("B"), Named("C")}));

    struct Case {
        int layersBefore, layersAfter;
    };
    // The file has three layers. A markup with two gains the missing third, "C"; one with three or
    // four keeps its table as it is, because layers are matched by index and existing ones are not
    // renamed.
    for (const Case& c : {Case{2, 3}, Case{3, 3}, Case{4, 4}}) {
        FileMarkup m;
        // The count starts at 1 because a new markup already has its first layer.
        for (int i = 1; i < c.layersBefore; ++i) {
            const QString name = QStringLiteral("own %1").arg(i);
            m.AddLayer(reinterpret_cast<const char16_t*>(name.utf16()), u"", u"");
        }
        // Set before the save, so that the load below brings it back from the file. It is the
        // layer that the element with the unknown index 7 falls back to.
        m.SetCurrentLayer(1);
        const QString path = dir.File("mine.qxm");
        ASSERT_EQ(m.SaveMarkupFile(path, 10), S_OK); // save count 1, not modified
        // Loading the saved file gives the markup a creation time of its own and a clear modified
        // flag, so the later checks can tell what the import changed.
        ASSERT_EQ(m.LoadMarkupFile(path), S_OK);
        const SYSTEMTIME created = m.Created();
        m.AddView(u"mine", 0, 0, 0, 0, 1, 1);

        ASSERT_EQ(m.ImportMarkupFile(three), S_OK) << c.layersBefore;
        ASSERT_EQ(Layers(m), c.layersAfter);
        EXPECT_EQ(LayerName(m, 1), "own 1");
        if (c.layersBefore == 2) {
            EXPECT_EQ(LayerName(m, 2), "C");
        }
        ASSERT_EQ(Count(m), 2);
        EXPECT_EQ(At(m, 0)->GetLayer(), 2);
        EXPECT_EQ(At(m, 1)->GetLayer(), 1); // layer 7 is not there: the current one
        EXPECT_EQ(Views(m), 1);
        EXPECT_EQ(m.SaveCount(), 1);
        EXPECT_EQ(m.Created(), created);
        int current = -1;
        m.GetCurrentLayer(&current);
        EXPECT_EQ(current, 1);
        EXPECT_TRUE(m.Modified());
    }

    // A file without elements imports nothing, not even its layers.
    FileMarkup m;
    ASSERT_EQ(m.ImportMarkupFile(none), S_OK);
    EXPECT_EQ(Layers(m), 1);
    EXPECT_EQ(Count(m), 0);
}

// ---- XML markup -----------------------------------------------------------------------------

TEST(MarkupFile, FilesWithoutTheMagicAreReadAsXmlMarkup)
{
    const qx::test::TempFolder dir;
    FileMarkup source;
    source.AddElement(std::make_unique<CAnnotateElementLine>(0, 0, 500, 500), FALSE, FALSE);
    source.AddElement(std::make_unique<CAnnotateElementRectangle>(0, 0, 300, 200), FALSE, FALSE);
    const QString xml = dir.File("drawing.qxm");
    ASSERT_EQ(source.SaveXmlFile(xml), S_OK);

    FileMarkup m;
    Populate(m);
    // A step is put on the undo list so that the check for an empty list after the load means
    // something. The same is done again before the import.
    m.GetUndo().PushMove(At(m, 0)->GetId(), 1, 1);
    ASSERT_EQ(m.LoadMarkupFile(xml), S_OK);
    ASSERT_EQ(Count(m), 2);
    // The second element's type shows that the elements come back in the order they were added.
    EXPECT_EQ(At(m, 1)->GetType(), qx::markup::kRectangle);
    EXPECT_EQ(m.Undo(), 0);
    // Loading leaves the markup unmodified, while importing the same file below marks it as
    // changed, since its content no longer matches what was loaded.
    EXPECT_FALSE(m.Modified());

    m.GetUndo().PushMove(At(m, 0)->GetId(), 1, 1);
    ASSERT_EQ(m.ImportMarkupFile(xml), S_OK);
    EXPECT_EQ(Count(m), 4);
    EXPECT_EQ(m.Undo(), 0);
    EXPECT_TRUE(m.Modified());

    // Neither binary nor XML markup: the XML reader's answer, the markup as it was, and the
    // file kept from being saved over.
    struct Case {
        const char* name;
        QByteArray bytes;
        HRESULT hr;
    };
    // S_OK does not mean that something was loaded. Text that is no markup at all gets S_OK and
    // changes nothing, so the failed path is what tells a caller about it. The second case passes
    // the length 5 because its last byte is a zero.
    for (const Case& c : {Case{"words.qxm", "just some words", S_OK},
                          Case{"binary.qxm", QByteArray("\x01\x02<\xff\x00", 5), S_OK},
                          Case{"headless.qxm", "<Markup><Elements/></Markup>", E_FAIL}}) {
        const QString path = dir.Write(c.name, c.bytes);
        const QString before = Snapshot(m);
        EXPECT_EQ(m.LoadMarkupFile(path), c.hr) << c.name;
        EXPECT_EQ(Snapshot(m), before) << c.name;
        EXPECT_EQ(m.GetFailedPath(), path);
        EXPECT_EQ(m.ImportMarkupFile(path), c.hr) << c.name;
        EXPECT_EQ(Snapshot(m), before) << c.name;
    }
    // An empty file is an empty markup.
    EXPECT_EQ(m.LoadMarkupFile(dir.Write("empty.qxm", QByteArray())), S_OK);
    EXPECT_EQ(Count(m), 0);
    EXPECT_EQ(m.GetFailedPath(), dir.File("headless.qxm"));
}

// ---- undo and refused files -----------------------------------------------------------------

TEST(MarkupFile, LoadAndImportEmptyUndoARefusedLoadKeepsIt)
{
    const qx::test::TempFolder dir;
    Header h;
    const QString good = WriteFile(
        dir, "good.qxm", MakeFile(h, {[](CMarkupWriter& w) { WriteLine(w, 10, 0, 0); }}, {LayerSpec()}));
    // The first file is already built from its own copy of the header, so changing the version
    // here affects the second file alone.
    h.version = 11;
    const QString newer = WriteFile(dir, "newer.qxm", MakeFile(h, {}, {LayerSpec()}));
    // Step 0 loads, step 1 imports and step 2 tries the file of version 11. Each starts with three
    // undo steps in a new markup, so the number that can still be undone is 0, 0 and 3.
    for (int step = 0; step < 3; ++step) {
        FileMarkup m;
        Populate(m);
        for (int i = 0; i < 3; ++i)
            m.GetUndo().PushMove(At(m, 0)->GetId(), i, i);
        const HRESULT hr = step == 0   ? m.LoadMarkupFile(good)
                           : step == 1 ? m.ImportMarkupFile(good)
                                       : m.LoadMarkupFile(newer);
        EXPECT_EQ(hr, step == 2 ? E_FAIL : S_OK);
        int undone = 0;
        while (m.Undo())
            ++undone;
        EXPECT_EQ(undone, step == 2 ? 3 : 0) << step;
    }
}

// Builds one valid file, breaks it in many ways and feeds each variant to a markup that must look
// the same afterwards. This requires a reader that checks the whole file before it touches the
// container, since many of the cuts fail only after several sections have been read.
TEST(MarkupFile, RefusedFilesLeaveTheMarkupAsItWas)
{
    const qx::test::TempFolder dir;
    // A valid version-10 file whose element carries every optional part.
    FileMarkup source;
    source.AddLayer(u"Second", u"", u"");
    source.AddView(u"v", 0, 0, 0, 0, 1, 1);
    CAnnotateElementLine line(0, 0, 50, 50);
    source.AddElement(WithEverything(line, 1), FALSE, FALSE);
    const QString validPath = dir.File("valid.qxm");
    ASSERT_EQ(source.SaveMarkupFile(validPath, 10), S_OK);
    const Bytes valid = ReadAll(validPath);
    const std::size_t firstEntry = 101;
    // 101 + 4 + 356 = 461: after the header come the type code and the common record, and then the
    // first optional part.
    const std::size_t optional = firstEntry + 4 + 356; // the hyperlink's count

    std::vector<std::pair<const char*, Bytes>> hostile;
    auto mutated = [&](const char* what, std::size_t at, std::int32_t v) {
        Bytes b = valid;
        PutI32(b, at, v);
        hostile.emplace_back(what, b);
    };
    // The counts mark the edges of the accepted ranges: 1 to 256 layers, and at most 32 views.
    // TableLimitsAndOutOfRangeLayers loads 256 and 32, so 257 and 33 here are the first values
    // refused.
    mutated("layer count 0", 97, 0);
    mutated("layer count 257", 97, 257);
    mutated("layer count -1", 97, -1);
    mutated("element count 2^31-1", 93, 0x7FFFFFFF);
    mutated("element count -1", 93, -1);
    // The kinds are numbered from 0 to 19, so 20 and -1 lie just outside on either side.
    mutated("type code 20", firstEntry, 20);
    mutated("type code -1", firstEntry, -1);
    mutated("counted string beyond the file", optional, 0x7FFFFFF0);
    // The same length as in the case above, 0x7FFFFFF0, with the scrambled bit set. It checks that
    // the length is tested after that bit has been removed.
    mutated("scrambled string beyond the file", optional, static_cast<std::int32_t>(0xFFFFFFF0u));
    mutated("version 11", 37, 11);
    mutated("version -1", 37, -1);
    // The file holds one view of 432 bytes at its end, with the count in the four bytes before it.
    mutated("view count 33", valid.size() - 4 - 432, 33);
    mutated("view count -1", valid.size() - 4 - 432, -1);
    {
        // The history count comes before the first entry's user, "anna".
        const Bytes marker = Utf16(u"anna");
        const auto it = std::search(valid.begin(), valid.end(), marker.begin(), marker.end());
        ASSERT_NE(it, valid.end());
        // Two numbers of four bytes stand before the name: the length of the string itself and,
        // before that, the history count. The assertion that follows confirms the place by finding
        // the two entries there.
        const std::size_t count = static_cast<std::size_t>(it - valid.begin()) - 4 - 4;
        ASSERT_EQ(I32At(valid, count), 2);
        mutated("history count beyond the file", count, 100000);
        mutated("negative history count", count, -2);
    }
    // Cuts the file at each length from 0 to one byte short, so that the end falls inside each
    // field once. The empty cut is refused as well, although an empty file loads: that case is
    // decided before the data gets to ReadMarkupData.
    for (std::size_t cut = 0; cut < valid.size(); ++cut)
        hostile.emplace_back("cut", Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(cut)));
    // Not a binary markup file for any byte of the magic.
    for (std::size_t i = 0; i < 33; ++i) {
        Bytes b = valid;
        // Changes one bit in each place of the magic in turn. A letter changes its case and a
        // space becomes a zero byte, so a comparison that ignored case or stopped early would let
        // some of these through.
        b[i] ^= 0x20;
        hostile.emplace_back("magic", b);
    }
    hostile.emplace_back("20 bytes", Bytes(valid.begin(), valid.begin() + 20));

    FileMarkup m;
    Populate(m);
    const QString before = Snapshot(m);
    for (const auto& [what, bytes] : hostile) {
        // Everything reads from its own buffer, so ASan sees any read past the data.
        std::vector<BYTE> exact(bytes);
        EXPECT_EQ(m.ReadMarkupData(exact, FALSE), E_FAIL) << what << " " << exact.size();
        EXPECT_EQ(m.ReadMarkupData(exact, TRUE), E_FAIL) << what << " " << exact.size();
        // Compared after every variant and not once at the end, so a failure names the input that
        // caused the change.
        EXPECT_EQ(Snapshot(m), before) << what << " " << exact.size();
    }
    // Through files: the failed path is kept, so the document never saves over it.
    for (const char* what : {"layer count 0", "version 11", "magic"}) {
        // Takes the first variant of that name. For "magic" this is the one with its first letter
        // in lower case.
        const auto it = std::find_if(hostile.begin(), hostile.end(),
                                     [&](const auto& h) { return std::string(h.first) == what; });
        const QString path = WriteFile(dir, QStringLiteral("bad.qxm"), it->second);
        // Text that is no XML either gets the XML reader's answer, and changes nothing.
        const HRESULT refused = std::string(what) == "magic" ? S_OK : E_FAIL;
        EXPECT_EQ(m.LoadMarkupFile(path), refused) << what;
        EXPECT_EQ(m.ImportMarkupFile(path), refused) << what;
        EXPECT_EQ(m.GetFailedPath(), path);
        EXPECT_EQ(Snapshot(m), before) << what;
    }
    EXPECT_EQ(m.LoadMarkupFile(validPath), S_OK);
    // A successful load does not clear the failed path: the refused file is still on disk and must
    // still not be written over.
    EXPECT_EQ(m.GetFailedPath(), dir.File("bad.qxm"));
    EXPECT_EQ(m.LoadMarkupFile(dir.File("missing.qxm")), E_FAIL);
    EXPECT_EQ(m.GetFailedPath(), dir.File("bad.qxm")); // nothing there to lose
}

TEST(MarkupFile, TableLimitsAndOutOfRangeLayers)
{
    const qx::test::TempFolder dir;
    Header h;
    std::vector<LayerSpec> many(256);
    std::vector<QByteArray> views(32, "v");
    FileMarkup m;
    // 256 layers and 32 views are the largest tables accepted.
    ASSERT_EQ(m.LoadMarkupFile(WriteFile(dir, "full.qxm", MakeFile(h, {}, many, views))), S_OK);
    EXPECT_EQ(Layers(m), 256);
    EXPECT_EQ(Views(m), 32);

    // A current layer outside the table is the first; an element on a layer outside it goes to
    // the current one.
    for (const auto& [stored, current] : {std::pair{5, 0}, std::pair{1, 1}}) {
        h.current = stored;
        const QString path = WriteFile(dir, "three.qxm",
                                       MakeFile(h,
                                                {[](CMarkupWriter& w) { WriteLine(w, 10, 9, 0); },
                                                 [](CMarkupWriter& w) { WriteLine(w, 10, -1, 0); },
                                                 [](CMarkupWriter& w) { WriteLine(w, 10, 2, 0); }},
                                                {LayerSpec(), LayerSpec(), LayerSpec()}));
        ASSERT_EQ(m.LoadMarkupFile(path), S_OK);
        int now = -1;
        m.GetCurrentLayer(&now);
        EXPECT_EQ(now, current);
        EXPECT_EQ(At(m, 0)->GetLayer(), current);
        EXPECT_EQ(At(m, 1)->GetLayer(), current);
        EXPECT_EQ(At(m, 2)->GetLayer(), 2);
    }
}

// ---- saving ---------------------------------------------------------------------------------

TEST(MarkupFile, FailedSaveKeepsTheOldFileAndTheState)
{
    const qx::test::TempFolder dir;
    FileMarkup m;
    m.AddElement(std::make_unique<CAnnotateElementLine>(0, 0, 10, 10), FALSE, FALSE);
    const QString path = dir.File("kept.qxm");
    ASSERT_EQ(m.SaveMarkupFile(path, 10), S_OK);
    const Bytes old = ReadAll(path);
    // Makes the next save large: at least 353 + 41 * 392 = 16425 bytes. That is well above the
    // limit of 4096 set below, so the write is sure to be stopped partway.
    for (int i = 0; i < 40; ++i)
        m.AddElement(std::make_unique<CAnnotateElementLine>(0, 0, i, 10), FALSE, FALSE);
    ASSERT_TRUE(m.Modified());

    QDir(dir.Path()).mkdir("locked");
    // The folder can be read and entered, but nothing can be created in it.
    QFile::setPermissions(dir.File("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    for (const char* folder : {"no/such/folder", "locked"}) {
        if (std::string(folder) == "locked" && geteuid() == 0)
            continue; // the superuser writes anywhere
        EXPECT_EQ(m.SaveMarkupFile(dir.File(QStringLiteral("%1/x.qxm").arg(folder)), 10), E_FAIL) << folder;
        // The count stays at 1 and the markup stays modified: both may change only after a file
        // has really been written, or the user would be told that unsaved work was stored.
        EXPECT_EQ(m.SaveCount(), 1);
        EXPECT_TRUE(m.Modified());
    }

    // The file system refuses the write halfway (a file size limit below the new file's size).
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call returns an error and the save can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Just the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const HRESULT hr = m.SaveMarkupFile(path, 10);
    // The limit and the handler are put back before the result is checked, so a failure message
    // written to a log file does not run into the limit itself.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(hr, E_FAIL);
    // The old file must be intact byte for byte, so the new content cannot be written straight
    // over it.
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(m.SaveCount(), 1);
    EXPECT_TRUE(m.Modified());
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{"kept.qxm"}); // no unfinished file left
}
