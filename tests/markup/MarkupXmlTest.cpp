/*
 * Tests how markup is written to XML and read back: the exact text of entries and files, the
 * scaling of lengths by unit, and the outcome of odd or broken input. A test fills a Markup
 * container, writes it through Saved, Entry or a single-element file, loads the text into a fresh
 * container and compares the two, field by field in ExpectSameElement. Lengths are held in native
 * units, 40 to the millimetre and 1016 to the inch, and the expected numbers rest on those
 * factors. Some tests change state shared by the whole process, such as the locale, the file size
 * limit or the symbol settings, and must reset it before an assertion can end them early.
 */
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

#include "markup/MarkupXml.h"
#include "app/Settings.h"
#include "markup/SymbolLibraries.h"
#include "platform/PackedDib.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QFile>
#include <QRegularExpression>

#include <array>
#include <clocale>
#include <cmath>
#include <set>
#include <utility>
#include <csignal>
#include <sys/resource.h>

namespace {

using namespace qx::markup;

// Counts two of the callbacks, so that the Results test can tell a load that reports itself once
// from one that also announces each element it adds.
class LoadEvents : public CAnnotateEvents {
public:
    void OnElementAdded(int) override { ++added; }
    void OnElementDeleted(int) override {}
    void OnElementChanged(int) override {}
    void OnShowNote(int) override {}
    void OnOpenLink(const char16_t*) override {}
    void OnStatusText(const char16_t*) override {}
    void OnPlaySound(int) override {}
    void OnMarkupLoaded() override { ++loaded; }
    void OnColorsChanged(int) override {}
    int added = 0;
    int loaded = 0;
};

// The container with the accessors the checks need.
class Markup : public CAnnotate {
public:
    // The container keeps ownership, so the pointer is good only while the element stays in it. An
    // index out of range throws from at(), which ends the test with an error instead of reading
    // past the vector.
    CAnnotateElement* At(int i) const { return m_elements.at(static_cast<std::size_t>(i)).get(); }
    int Count() const { return static_cast<int>(m_elements.size()); }
    const MARKUPLAYER& Layer(int i) const { return m_layers.at(static_cast<std::size_t>(i)); }
    const MARKUPVIEW& View(int i) const { return m_views.at(static_cast<std::size_t>(i)); }
    int Layers() const { return m_nLayerCount; }
    int Views() const { return m_nViewCount; }
    // Hands the element over and returns a plain pointer, so a test can go on changing an element
    // that the container already owns.
    CAnnotateElement* Add(std::unique_ptr<CAnnotateElement> e)
    {
        // Taken before the move, because the unique_ptr is empty afterwards.
        CAnnotateElement* raw = e.get();
        EXPECT_EQ(AddElement(std::move(e), FALSE, FALSE), S_OK);
        return raw;
    }
};

// Opened without text mode, so CR LF pairs reach the checks unchanged. A file that can't be opened
// gives an empty array, which then fails a comparison with expected text.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text of a file as the writer produced it: UTF-8, CR LF line ends.
QByteArray Saved(CAnnotate& markup, const QString& path)
{
    // EXPECT instead of ASSERT, because a function that returns a value can't leave through
    // ASSERT. After a failed save the helper still reads whatever is at the path.
    EXPECT_EQ(markup.SaveXmlFile(path), S_OK);
    EXPECT_TRUE(qx::test::XmlWellFormed(path));
    return ReadAll(path);
}

// Formats one element without a file, so line ends are still plain LF. Lengths are divided by the
// divisor: 1.0 leaves native units and 1016.0 gives inches.
QString Entry(CAnnotate& markup, CAnnotateElement* e, double divisor = 1.0)
{
    QString text;
    markup.FormatElementXml(e, &text, divisor);
    return text;
}

// A fixed time that differs from element to element only in its seconds, which must stay below 60.
// The milliseconds are deliberately not zero: the file doesn't carry them, so comparisons have to
// clear them first.
SYSTEMTIME Time(int second)
{
    SYSTEMTIME t;
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDayOfWeek = 2;
    t.wDay = 17;
    t.wHour = 9;
    t.wMinute = 45;
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = 123;
    return t;
}

// Loads markup text into a fresh container.
std::unique_ptr<Markup> Loaded(const QString& xml, HRESULT expected = S_OK)
{
    // The container is returned even when the result isn't the expected one, so callers can use it
    // without a null check and should assert the element count before they index into it.
    auto m = std::make_unique<Markup>();
    EXPECT_EQ(m->LoadXml(xml), expected);
    return m;
}

// Puts both parts in as they are, so callers must escape special characters themselves. Whether
// the header holds an Application entry matters to the reader: without it a line takes its ends
// from the boundary.
QString Wrap(const QString& header, const QString& elements)
{
    return u"<?xml version=\"1.0\"?>\n<OLMarkupFormat><Header>"_qs + header + u"</Header><Elements>"_qs +
           elements + u"</Elements></OLMarkupFormat>"_qs;
}

TEST(MarkupXmlWriter, EmptyMarkupFile)
{
    qx::test::TempFolder dir;
    Markup m;
    // A COLORREF has red in its lowest byte, so 0x0000FF is pure red and must appear in the file
    // as #ff0000.
    m.SetLayerColor(0, 0x0000FF, 1);
    const QByteArray text = Saved(m, dir.File("empty.olmx"));
    // Compares the whole file byte for byte, so a change to the order of sections, the letter case
    // of the colour, the quotes or the line ends fails here. Empty Elements and Views sections are
    // still written.
    EXPECT_EQ(text,
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<OLMarkupFormat>\r\n<Header>\r\n"
                         "<Version>10</Version>\r\n<Unit>native</Unit>\r\n"
                         "<Application>Quorvex</Application>\r\n</Header>\r\n<Layers>\r\n"
                         "<layer name='Layer 1' color='#ff0000' enabled='1'/></Layers>\r\n"
                         "<Elements>\r\n</Elements>\r\n<Views>\r\n</Views>\r\n</OLMarkupFormat>\r\n"));
}

// Runs its tests once for each locale name given. The markup text must use a decimal point in
// every one of them, while the C library's number formatting follows the locale.
class MarkupXmlLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Copied into a string, because the next setlocale call may overwrite the buffer that this
        // pointer refers to. The current name must also be read before the new locale is set.
        m_old = std::setlocale(LC_ALL, nullptr);
        // setlocale changes nothing when the system lacks the named locale, so the German case
        // meets a decimal comma only where de_DE.UTF-8 is installed.
        std::setlocale(LC_ALL, GetParam());
    }
    // GoogleTest calls this even after a failed assertion in the test body, so the locale can't
    // leak into the tests that follow.
    void TearDown() override { std::setlocale(LC_ALL, m_old.c_str()); }
    std::string m_old;
};

// Checks single lines of a rectangle's entry, then shows that the optional entries at its end
// depend on flag bits and not on whether there is data for them.
TEST_P(MarkupXmlLocale, ElementEntries)
{
    Markup m;
    auto* r = m.Add(std::make_unique<CAnnotateElementRectangle>(0, 0, 1016, 508));
    // The colours are COLORREF values and come out with red first: 0x0000FF is written as #FF0000,
    // while 0x00FF00 is green in either order. Element colours use capital hex digits, unlike the
    // layer colours of the whole file.
    r->SetAttributes(0x0000FF, 0x00FF00, 1, 5, 0, FALSE, 0, 0);
    // Has both an ampersand and an apostrophe, since the writer escapes the apostrophe in element
    // text as well, not just in attributes.
    r->SetUser(u"A&B's");
    const QString text = Entry(m, r);
    for (const char16_t* line :
         {u"<type>Rectangle</type>\n", u"<user>A&amp;B&apos;s</user>\n", u"<linewidth>5.0000</linewidth>\n",
          u"<color>#FF0000</color>\n", u"<fillcolor>#00FF00</fillcolor>\n",
          u"<boundary x1='0.0000' y1='0.0000' x2='1016.0000' y2='508.0000'/>\n",
          u"<insertrect x1='0.0000' y1='0.0000' x2='1016.0000' y2='508.0000'/>\n", u"<flags>256</flags>\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf16(line))) << QString::fromUtf16(line).toStdString();
    EXPECT_TRUE(r->GetFlags() & kFlagFillColor); // writing marks the element itself
    EXPECT_FALSE(text.contains(u"<history>"_qs));

    // History bit without records: an empty history entry. Only the flag bits bring the tail.
    r->SetFlags(r->GetFlags() | kFlagHistory);
    EXPECT_TRUE(Entry(m, r).contains(u"<history>\n</history>\n"_qs));
    EXPECT_FALSE(Entry(m, r).contains(u"hyperlink"_qs));

    // The element page shows the same entry with CR LF line ends.
    QString shown;
    // The divisor 40 turns native units into millimetres, so the line width of 5 becomes 5 / 40 =
    // 0.1250.
    m.GetElementXml(r, &shown, 40.0);
    EXPECT_TRUE(shown.contains(u"<linewidth>0.1250</linewidth>\r\n"_qs));
    // Looks for a line feed with some other character than a carriage return before it, so one
    // line end left unconverted anywhere in the entry fails the check.
    EXPECT_FALSE(shown.contains(QRegularExpression(u"[^\r]\n"_qs)));
}

// Writes an arrow in inches and reads it back: the point at 2032, 1016 becomes 2, 1 and the head
// size 254 becomes 0.25, since an inch has 1016 native units.
TEST_P(MarkupXmlLocale, SingleElementFileInInches)
{
    qx::test::TempFolder dir;
    Markup m;
    auto* a = m.Add(std::make_unique<CAnnotateElementArrow>(
        2, std::array<DPOINT, 2>{{{0, 0}, {2032, 1016}}}.data(), 1, 254.0));
    // Hatch spacing isn't scaled with the file's unit: it stays 50.0000 in an inch file, where a
    // length of 50 would shrink to about 0.0492.
    a->SetHatchSpacing(50);
    // The spacing is written because this bit is set. The value alone doesn't bring the entry into
    // the file.
    a->SetFlags(kFlagHatchSpacing);
    const QString path = dir.File("entity.xml");
    // The last argument picks the unit. Here 2 means inches, elsewhere 1 means millimetres, and a
    // number without a unit, such as 7 below, leaves lengths native.
    ASSERT_EQ(m.SaveElementXmlFile(path, a, 2), S_OK);
    EXPECT_TRUE(qx::test::XmlWellFormed(path));
    const QByteArray text = ReadAll(path);
    EXPECT_TRUE(text.contains("<Unit>inch</Unit>\r\n"));
    EXPECT_FALSE(text.contains("<Views>"));
    EXPECT_TRUE(text.contains("<point x='2.0000' y='1.0000'/>"));
    EXPECT_TRUE(text.contains("<arrowsize>0.2500</arrowsize>"));
    EXPECT_TRUE(text.contains("<hatchspace>50.0000</hatchspace>"));
    // Read back in inches whatever the locale's decimal separator.
    Markup back;
    ASSERT_EQ(back.LoadXmlFile(path), S_OK);
    ASSERT_EQ(back.Count(), 1);
    auto* arrow = static_cast<CAnnotateElementArrow*>(back.At(0));
    EXPECT_DOUBLE_EQ(arrow->GetHeadSize(), 254.0);
    EXPECT_DOUBLE_EQ(arrow->GetHatchSpacing(), 50.0);
    double x, y;
    arrow->GetPosition(&x, &y);
    // Points are held relative to the element's position, so the two have to be added to get the
    // drawing coordinate.
    EXPECT_DOUBLE_EQ(arrow->GetPoints()[1].x + x, 2032.0);
    // An unknown unit writes native lengths and no Unit entry.
    ASSERT_EQ(m.SaveElementXmlFile(path, a, 7), S_OK);
    EXPECT_FALSE(ReadAll(path).contains("<Unit>"));
    EXPECT_TRUE(ReadAll(path).contains("<point x='2032.0000' y='1016.0000'/>"));
}

// The German locale writes a decimal comma. It would break numbers formatted or parsed through
// locale-aware functions, and the plain C locale shows the normal case.
INSTANTIATE_TEST_SUITE_P(Locales, MarkupXmlLocale, ::testing::Values("C", "de_DE.UTF-8"));

// The conversion puts a CR before each LF without looking at what comes before it. Text that
// already has CR LF therefore gets a second CR, and the expected string fixes that behaviour.
TEST(MarkupXmlWriter, TextLineFeedsBecomeCrLf)
{
    qx::test::TempFolder dir;
    Markup m;
    auto* l = m.Add(std::make_unique<CAnnotateElementLine>(0, 0, 10, 10));
    // Mixes a bare LF, a ready CR LF and angle brackets. In the file "one" ends in CR LF, "two" in
    // CR CR LF, and the brackets turn into entities.
    l->AddHistoryEntry(u"me", u"one\ntwo\r\nthree <4>", 1, nullptr);
    const QByteArray text = Saved(m, dir.File("lf.olmx"));
    EXPECT_TRUE(text.contains("<comment>one\r\ntwo\r\r\nthree &lt;4&gt;</comment>\r\n"));
}

// A save that fails, whether at opening or halfway through, must return E_FAIL, leave the former
// file untouched and leave no partial file beside it.
TEST(MarkupXmlWriter, FailedWriteKeepsTheOldFile)
{
    qx::test::TempFolder dir;
    Markup m;
    // Two hundred entries take far more than the 4096 bytes allowed below, so the limit is sure to
    // be hit during the write.
    for (int i = 0; i < 200; ++i)
        m.Add(std::make_unique<CAnnotateElementLine>(i, 0, i + 10, 10));
    EXPECT_EQ(m.SaveXmlFile(dir.File("no/such/folder/x.olmx")), E_FAIL);

    // The old file is written before the limit is set, and its contents are what must survive the
    // failed save.
    const QString path = dir.Write("keep.olmx", "old contents");
    // A file-size limit makes the write fail midway, as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers just the soft limit. The hard limit stays as it was, so an ordinary process is
    // allowed to raise the soft one again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after the limit and the signal handler are restored, so the
    // checks and any log output run without the restriction.
    const HRESULT hr = m.SaveXmlFile(path);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(ReadAll(path), QByteArray("old contents"));
    // With the folder holding this one name, it is also clear that the writer removed any
    // temporary file of its own.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList{u"keep.olmx"_qs});
}

// Weight, italic and pitch get values other than zero, so a field lost on the way through the file
// shows up when fonts are compared. The height is signed as in Windows: a negative one gives the
// character height, a positive one the cell height.
LOGFONTW Font(int height)
{
    LOGFONTW f;
    f.lfHeight = height;
    f.lfWeight = 700;
    f.lfItalic = 1;
    f.lfCharSet = 0;
    f.lfPitchAndFamily = 34;
    f.SetFaceName(u"Arial"_qs);
    return f;
}

// A 24-bit picture of one colour, or of noise.
std::vector<BYTE> Dib(int width, int height, bool noise)
{
    qx::PackedDib dib = qx::PackedDib::Create(width, height, 24);
    BYTE* bits = dib.Bits();
    // A fixed seed gives the same noise on each run, so whether the data shrinks under compression
    // doesn't vary between runs.
    std::uint32_t seed = 7;
    // Runs over the full stride of each row, so any padding bytes are set too. The noise takes the
    // top eight bits of a generator that wraps at 32 bits, since its low bits repeat in short
    // cycles.
    for (std::size_t i = 0; i < dib.Stride() * static_cast<std::size_t>(height); ++i)
        bits[i] = noise ? static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 24) : 0xFF;
    return dib.Release();
}

// Fills every common field an element can carry.
void Decorate(CAnnotateElement* e, int n)
{
    // Values vary with n, so that fields mixed up between elements don't pass by chance. For n = 5
    // the fill style is 2, the width 8, the layer 2 and the page 1. The layer runs from 0 to 2, so
    // the container needs three layers.
    e->SetAttributes(RGB(10 * n, 20, 30), RGB(40, 50 + n, 60), n % 3, 3 + n, 1, n % 2, n % 3, n % 2);
    e->SetFillStyle(n % 3);
    // Replaces the line style 1 given above: even n keep 1 and odd n get 2.
    e->SetLineStyle(1 + n % 2);
    e->SetUser(u"author");
    e->SetElementName(u"named");
    const SYSTEMTIME t = Time(n);
    e->SetCreated(&t);
    // Two entries with different names and states, so that a changed order in the history is
    // noticed as well as a lost record.
    e->AddHistoryEntry(u"reviewer", u"looked at it", 2, &t);
    e->AddHistoryEntry(u"approver", u"fine", 3, &t);
    e->SetHatchSpacing(25.0 + n);
    // Comes last, so these are the flags that count whatever the setters above did. The link and
    // description bits are set although neither text is filled here, so elements with empty texts
    // have to round trip too.
    e->SetFlags(kFlagLinkShell | kFlagDescription | kFlagHatchSpacing | kFlagName | kFlagHistory);
}

std::vector<DPOINT> Pts(std::initializer_list<DPOINT> p)
{
    return p;
}

// Lengths agree to the last of the four decimals the file gives them in its unit.
void ExpectSameElement(CAnnotateElement* a, CAnnotateElement* b, double unit = 1.0)
{
    SCOPED_TRACE(QString::fromUtf16(a->GetTypeName()).toStdString());
    // Rounding to four decimals is off by at most half of the last one, times the unit. At 40
    // units, a length of 400.125 is written as 10.0031 and read as 400.124, well inside the
    // tolerance of 0.004. The added 1e-9 covers floating-point error.
    const double tol = 1e-4 * unit + 1e-9;
    // Must come first and must stop on a mismatch: the casts of b further down are used without a
    // null check and rely on both elements being of the same kind. A failure leaves this function
    // only, and the caller goes on with its next element.
    ASSERT_EQ(a->GetType(), b->GetType());
    COLORREF c1, f1, c2, f2;
    int fs1, w1, ls1, l1, p1, fs2, w2, ls2, l2, p2;
    BOOL t1, t2;
    a->GetAttributes(&c1, &f1, &fs1, &w1, &ls1, &t1, &l1, &p1);
    b->GetAttributes(&c2, &f2, &fs2, &w2, &ls2, &t2, &l2, &p2);
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(f1, f2);
    EXPECT_EQ(fs1, fs2);
    // Exact even in millimetres, because a width is a whole number and one fortieth is 0.025,
    // which fits into four decimals: 3 is written as 0.0750 and comes back as 3.
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(ls1, ls2);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(p1, p2);
    // A dimension line's boundary is its turned text, placed again from the rounded origin.
    const double placeTol = a->GetType() == kDimensionLine ? 1e-2 * unit : tol;
    double r1[4], r2[4];
    a->GetBoundary(&r1[0], &r1[1], &r1[2], &r1[3]);
    b->GetBoundary(&r2[0], &r2[1], &r2[2], &r2[3]);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r1[i], r2[i], placeTol);
    double x1, y1, x2, y2;
    a->GetPosition(&x1, &y1);
    b->GetPosition(&x2, &y2);
    EXPECT_NEAR(x1, x2, placeTol);
    EXPECT_NEAR(y1, y2, placeTol);
    EXPECT_EQ(a->GetId(), b->GetId());
    // Writing sets flag bits on the element itself, so a must have been saved before the
    // comparison, as it has been wherever this function is called.
    EXPECT_EQ(a->GetFlags(), b->GetFlags());
    EXPECT_EQ(a->GetState(), b->GetState());
    EXPECT_EQ(QString::fromUtf16(a->GetUser()), QString::fromUtf16(b->GetUser()));
    EXPECT_EQ(QString::fromUtf16(a->GetHyperlink()), QString::fromUtf16(b->GetHyperlink()));
    EXPECT_EQ(QString::fromUtf16(a->GetDescription()), QString::fromUtf16(b->GetDescription()));
    EXPECT_EQ(QString::fromUtf16(a->GetElementName()), QString::fromUtf16(b->GetElementName()));
    // Compared exactly, since the spacing isn't scaled by the unit and Decorate gives it whole
    // numbers.
    EXPECT_EQ(a->GetHatchSpacing(), b->GetHatchSpacing());
    // Works on a copy, so the original keeps its milliseconds for the next comparison. The time
    // read from the file has zero there.
    SYSTEMTIME created = *a->GetCreated();
    created.wMilliseconds = 0;
    EXPECT_EQ(created, *b->GetCreated());
    // The loop below ends on the first list alone, so equal counts have to be certain before it
    // walks the second one.
    ASSERT_EQ(a->GetHistoryCount(), b->GetHistoryCount());
    for (POSITION pa = a->GetFirstHistoryPosition(), pb = b->GetFirstHistoryPosition(); pa;
         pa = a->GetNextHistoryPosition(pa), pb = b->GetNextHistoryPosition(pb)) {
        QString u1, u2, k1, k2;
        int s1, s2;
        SYSTEMTIME h1, h2;
        a->GetHistoryEntry(pa, &u1, &k1, &s1, &h1);
        b->GetHistoryEntry(pb, &u2, &k2, &s2, &h2);
        h1.wMilliseconds = 0;
        EXPECT_EQ(u1, u2);
        EXPECT_EQ(k1, k2);
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(h1, h2);
    }
    // From here on each block runs when a has the class it names. They are separate tests and not
    // an else chain, so that an element with a tested base class is checked both for the shared
    // fields and for its own.
    if (auto* pa = dynamic_cast<CAnnotateElementPoints*>(a)) {
        auto* pb = dynamic_cast<CAnnotateElementPoints*>(b);
        ASSERT_EQ(pa->GetPointCount(), pb->GetPointCount());
        for (int i = 0; i < pa->GetPointCount(); ++i) {
            EXPECT_NEAR(pa->GetPoints()[i].x, pb->GetPoints()[i].x, tol);
            EXPECT_NEAR(pa->GetPoints()[i].y, pb->GetPoints()[i].y, tol);
        }
    }
    if (auto* ca = dynamic_cast<CAnnotateElementCorners*>(a)) {
        // Row 0 holds the corners of a and row 1 those of b. They are relative to the element's
        // position, which was compared above.
        double c[2][4];
        ca->GetCorners(&c[0][0], &c[0][1], &c[0][2], &c[0][3]);
        dynamic_cast<CAnnotateElementCorners*>(b)->GetCorners(&c[1][0], &c[1][1], &c[1][2], &c[1][3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c[0][i], c[1][i], tol);
    }
    if (auto* ta = dynamic_cast<CAnnotateElementText*>(a)) {
        auto* tb = dynamic_cast<CAnnotateElementText*>(b);
        EXPECT_EQ(ta->Text(), tb->Text());
        EXPECT_EQ(ta->GetFont(), tb->GetFont());
        EXPECT_NEAR(ta->GetTextHeight(), tb->GetTextHeight(), tol);
        EXPECT_EQ(ta->GetRotation(), tb->GetRotation());
        double ix1, iy1, ix2, iy2;
        ta->GetInsertPoint(&ix1, &iy1);
        tb->GetInsertPoint(&ix2, &iy2);
        EXPECT_NEAR(ix1, ix2, tol);
        EXPECT_NEAR(iy1, iy2, tol);
    }
    if (auto* la = dynamic_cast<CAnnotateElementArrowText*>(a)) {
        auto* lb = dynamic_cast<CAnnotateElementArrowText*>(b);
        EXPECT_EQ(la->GetHeadStyle(), lb->GetHeadStyle());
        EXPECT_NEAR(la->GetHeadLength(), lb->GetHeadLength(), tol);
        // Stops on different sizes, because the loop uses the count of the first leader to index
        // the second.
        ASSERT_EQ(la->GetLeaderPoints().size(), lb->GetLeaderPoints().size());
        for (std::size_t i = 0; i < la->GetLeaderPoints().size(); ++i) {
            EXPECT_NEAR(la->GetLeaderPoints()[i].x, lb->GetLeaderPoints()[i].x, tol);
            EXPECT_NEAR(la->GetLeaderPoints()[i].y, lb->GetLeaderPoints()[i].y, tol);
        }
    }
    if (auto* ma = dynamic_cast<CAnnotateElementMeasure*>(a)) {
        auto* mb = dynamic_cast<CAnnotateElementMeasure*>(b);
        EXPECT_EQ(ma->Text(), mb->Text());
        EXPECT_EQ(ma->GetFont(), mb->GetFont());
        EXPECT_NEAR(ma->GetTextHeight(), mb->GetTextHeight(), tol);
        EXPECT_EQ(ma->GetMeasureUnit(), mb->GetMeasureUnit());
        EXPECT_EQ(ma->GetCustomText(), mb->GetCustomText());
        double ox1, oy1, ox2, oy2;
        ma->GetTextOrigo(&ox1, &oy1);
        mb->GetTextOrigo(&ox2, &oy2);
        EXPECT_NEAR(ox1, ox2, tol);
        EXPECT_NEAR(oy1, oy2, tol);
    }
    if (auto* da = dynamic_cast<CAnnotateElementDimensionLine*>(a)) {
        const DimensionLineFields fa = da->GetFields();
        const DimensionLineFields fb = dynamic_cast<CAnnotateElementDimensionLine*>(b)->GetFields();
        // The first pair spells out its type so that the bare braces after it can convert to the
        // same one. These ten values are lengths and share the tolerance of the unit.
        for (auto [x, y] : {std::pair{fa.first.x, fb.first.x},
                            {fa.first.y, fb.first.y},
                            {fa.second.x, fb.second.x},
                            {fa.second.y, fb.second.y},
                            {fa.terminatorSize, fb.terminatorSize},
                            {fa.extensionLine, fb.extensionLine},
                            {fa.extensionLineOffset, fb.extensionLineOffset},
                            {fa.extensionLineExtension, fb.extensionLineExtension},
                            {fa.dimTextOffset, fb.dimTextOffset},
                            {fa.textAdjustHeight, fb.textAdjustHeight}})
            EXPECT_NEAR(x, y, tol);
        EXPECT_EQ(fa.terminatorType, fb.terminatorType);
        // An angle isn't scaled by the unit, so its tolerance is the same in every file.
        EXPECT_NEAR(fa.rotation, fb.rotation, 1e-4);
    }
    if (auto* ra = dynamic_cast<CAnnotateElementArea*>(a)) {
        auto* rb = dynamic_cast<CAnnotateElementArea*>(b);
        EXPECT_EQ(ra->GetIncludePerimeter(), rb->GetIncludePerimeter());
        ASSERT_EQ(ra->GetPoints().size(), rb->GetPoints().size());
        for (std::size_t i = 0; i < ra->GetPoints().size(); ++i) {
            EXPECT_NEAR(ra->GetPoints()[i].x, rb->GetPoints()[i].x, tol);
            EXPECT_NEAR(ra->GetPoints()[i].y, rb->GetPoints()[i].y, tol);
        }
    }
    if (auto* sa = dynamic_cast<CAnnotateElementStamp*>(a)) {
        auto* sb = dynamic_cast<CAnnotateElementStamp*>(b);
        EXPECT_EQ(sa->Text(), sb->Text());
        EXPECT_EQ(sa->GetFont(), sb->GetFont());
        EXPECT_EQ(sa->GetTextColor(), sb->GetTextColor());
        EXPECT_EQ(sa->GetBackColor(), sb->GetBackColor());
        EXPECT_EQ(sa->GetRotation(), sb->GetRotation());
        double c[2][4];
        sa->GetCorners(&c[0][0], &c[0][1], &c[0][2], &c[0][3]);
        sb->GetCorners(&c[1][0], &c[1][1], &c[1][2], &c[1][3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c[0][i], c[1][i], tol);
    }
    if (auto* pa = dynamic_cast<CAnnotateElementPicture*>(a)) {
        auto* pb = dynamic_cast<CAnnotateElementPicture*>(b);
        // Picture data has to match byte for byte, whether the file held it compressed or plain.
        EXPECT_EQ(pa->GetPicture().bytes(), pb->GetPicture().bytes());
        EXPECT_EQ(pa->GetKeepAspect(), pb->GetKeepAspect());
        double c[2][4];
        pa->GetCorners(&c[0][0], &c[0][1], &c[0][2], &c[0][3]);
        pb->GetCorners(&c[1][0], &c[1][1], &c[1][2], &c[1][3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c[0][i], c[1][i], tol);
    }
    if (auto* ya = dynamic_cast<CAnnotateElementSymbol*>(a)) {
        auto* yb = dynamic_cast<CAnnotateElementSymbol*>(b);
        EXPECT_EQ(ya->GetLibrary(), yb->GetLibrary());
        EXPECT_EQ(ya->GetSymbolName(), yb->GetSymbolName());
        EXPECT_EQ(ya->GetResolution(), yb->GetResolution());
    }
    if (auto* na = dynamic_cast<CAnnotateElementNote*>(a)) {
        auto* nb = dynamic_cast<CAnnotateElementNote*>(b);
        EXPECT_EQ(na->Text(), nb->Text());
        EXPECT_NEAR(na->GetIconWidth(), nb->GetIconWidth(), tol);
        EXPECT_NEAR(na->GetIconHeight(), nb->GetIconHeight(), tol);
    }
    if (auto* da = dynamic_cast<CAnnotateElementSound*>(a)) {
        EXPECT_EQ(da->GetData(), dynamic_cast<CAnnotateElementSound*>(b)->GetData());
    }
    if (auto* aa = dynamic_cast<CAnnotateElementArrow*>(a)) {
        EXPECT_EQ(aa->GetHeadStyle(), dynamic_cast<CAnnotateElementArrow*>(b)->GetHeadStyle());
        EXPECT_NEAR(aa->GetHeadSize(), dynamic_cast<CAnnotateElementArrow*>(b)->GetHeadSize(), tol);
    }
}

// Puts a sample of each element kind into one container and saves it twice, as a whole file in
// native units and element by element in millimetres. A new kind should be added here and, for
// fields of its own, in ExpectSameElement.
TEST(MarkupXmlFile, EveryKindRoundTrips)
{
    qx::test::TempFolder dir;
    Markup m;
    // The name has characters that must be escaped in an attribute, and the last argument hides
    // the layer. With the layer that a new container already has, these two make the three layers
    // that Decorate spreads the elements over.
    m.AddLayerWithColor(u"Red & <Blue>", RGB(1, 2, 3), 0);
    m.AddLayerWithColor(u"third", RGB(255, 128, 0), 1);
    m.AddView(u"overview", 1, 90.0, 100, 200, 3000, 4000);
    m.AddView(u"detail's", 0, 0.0, -5, 7, 10, 20);

    // The fractions .5, .25 and .125 are exact in binary and fit into four decimals, so the native
    // file loses nothing. The negative value checks the sign and a position away from the first
    // point.
    const auto poly = Pts({{100.5, 200.25}, {300, 50}, {-20, 400.125}});
    // The order matters further down: index 0 must be the line, and an element's index is the
    // number handed to Decorate.
    std::vector<CAnnotateElement*> made = {
        m.Add(std::make_unique<CAnnotateElementLine>(100, 200, 50, 80)),
        m.Add(std::make_unique<CAnnotateElementFreeHand>(3, poly.data())),
        m.Add(std::make_unique<CAnnotateElementRectangle>(10.5, 20, -30, 40)),
        m.Add(std::make_unique<CAnnotateElementEllipse>(0, 0, 500, 250.5)),
        m.Add(std::make_unique<CAnnotateElementPolygon>(3, poly.data())),
        m.Add(std::make_unique<CAnnotateElementArrow>(3, poly.data(), 2, 123.25)),
        m.Add(std::make_unique<CAnnotateElementRevisionCloud>(5, 5, 600, 300)),
        m.Add(std::make_unique<CAnnotateElementEraser>(3, poly.data())),
        m.Add(std::make_unique<CAnnotateElementRectangleEraser>(1, 2, 3, 4)),
        m.Add(std::make_unique<CAnnotateElementPolygonEraser>(3, poly.data())),
        m.Add(std::make_unique<CAnnotateElementPolyline>(3, poly.data())),
    };
    const LOGFONTW font = Font(400);
    const auto white = Dib(64, 64, false);
    const auto noise = Dib(16, 16, true);
    // Two bytes are too few to gain from compression, so this takes the plain base64 branch of the
    // writer.
    const BYTE sound[] = {1, 2};
    const auto leader = Pts({{-500, -400}, {200, 100}});
    made.push_back(
        m.Add(std::make_unique<CAnnotateElementText>(300, 400, 400, 45.0, &font, u"two\nlines <&>")));
    made.push_back(m.Add(
        std::make_unique<CAnnotateElementPicture>(10, 20, 1010, 520, FALSE, white.data(), white.size())));
    made.push_back(m.Add(std::make_unique<CAnnotateElementArrowText>(700, 800, 300, 90.0, &font, u"label", 2,
                                                                     leader.data(), 5, 150.0)));
    made.push_back(m.Add(std::make_unique<CAnnotateElementNote>(50, 60, 900, 700, u"note\ntext")));
    made.push_back(m.Add(std::make_unique<CAnnotateElementSound>(70, 80, sound, sizeof sound)));
    made.push_back(m.Add(std::make_unique<CAnnotateElementStamp>(0.0, 100, 100, 2100, 900, RGB(200, 0, 0),
                                                                 RGB(255, 255, 200), &font, u"APPROVED")));
    auto symbol = std::make_unique<CAnnotateElementSymbol>(0, 0, 320, 320, TRUE, noise.data(), noise.size());
    // Names the library and symbol that the picture came from. Image data is present as well, so
    // reading this symbol back needs no library.
    symbol->SetSource(u"Valves", u"gate valve", 150);
    made.push_back(m.Add(std::move(symbol)));
    const DPOINT from{1000, 2000}, to{4000, 2500};
    made.push_back(m.Add(std::make_unique<CAnnotateElementDimensionLine>(
        200.0, &font, &from, &to, CAnnotateElementDimensionLine::kFilledArrow, 120.0, 2.0, 2, 1)));
    const auto outline = Pts({{0, 0}, {3000, 0}, {3000, 1500}, {0, 1500}});
    auto area = std::make_unique<CAnnotateElementArea>(240.0, &font, 4, outline.data(), 6, 1.0, 3);
    area->SetIncludePerimeter(TRUE);
    area->SetCustomText(TRUE);
    area->SetText(u"my own text");
    made.push_back(m.Add(std::move(area)));
    for (std::size_t i = 0; i < made.size(); ++i) {
        Decorate(made[i], static_cast<int>(i));
        // A text is filled in its own colour; the file keeps no other fill for it.
        if (made[i]->GetType() == kText) {
            COLORREF c, f;
            int fs, w, ls, layer, page;
            BOOL t;
            made[i]->GetAttributes(&c, &f, &fs, &w, &ls, &t, &layer, &page);
            // Without this the comparison would fail, since Decorate gave the text a fill that
            // differs from its colour and the loaded text has the colour in both places.
            made[i]->SetFillColor(c);
        }
    }
    made[0]->SetModifiedBy(u"editor"); // a new element records no modifier: set it by hand below

    const QString path = dir.File("all.olmx");
    const QByteArray saved = Saved(m, path);
    // The white picture shrinks, the noise and the two-byte sound do not.
    EXPECT_TRUE(saved.contains(QByteArray("<imagedata uncompressed='") +
                               QByteArray::number(qulonglong(white.size())) + "' compressed='"));
    EXPECT_TRUE(saved.contains(QByteArray("<imagedata uncompressed='") +
                               QByteArray::number(qulonglong(noise.size())) +
                               "' encoding='base64'>\r\n<![CDATA["));
    EXPECT_TRUE(
        saved.contains("<sounddata uncompressed='2' encoding='base64'>\r\n<![CDATA[AQI=]]></sounddata>\r\n"));
    Markup back;
    // Loaded into a fresh container, so the stored ids are free there and can be compared with the
    // originals.
    ASSERT_EQ(back.LoadXmlFile(path), S_OK);
    ASSERT_EQ(back.Count(), m.Count());
    for (int i = 0; i < m.Count(); ++i)
        ExpectSameElement(m.At(i), back.At(i));

    // A line keeps its direction.
    double x1, y1, x2, y2;
    // The line was drawn from 100, 200 to 50, 80 and its position is the lower left corner, 50,
    // 80. Its relative corners are therefore 50, 120 and 0, 0. Sorting them into a rectangle would
    // turn the line round.
    static_cast<CAnnotateElementCorners*>(back.At(0))->GetCorners(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::array<double, 4>{x1 + 50, y1 + 80, x2 + 50, y2 + 80}),
              (std::array<double, 4>{100, 200, 50, 80}));

    ASSERT_EQ(back.Layers(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FieldText(back.Layer(i).name), FieldText(m.Layer(i).name));
        EXPECT_EQ(back.Layer(i).color, m.Layer(i).color);
        EXPECT_EQ(back.Layer(i).enabled, m.Layer(i).enabled);
    }
    ASSERT_EQ(back.Views(), 2);
    for (int i = 0; i < 2; ++i) {
        const MARKUPVIEW &a = m.View(i), &b = back.View(i);
        EXPECT_EQ(FieldText(a.name), FieldText(b.name));
        EXPECT_EQ(FieldText(a.user), FieldText(b.user));
        EXPECT_EQ((std::array<int, 5>{a.page, a.left, a.bottom, a.width, a.height}),
                  (std::array<int, 5>{b.page, b.left, b.bottom, b.width, b.height}));
        EXPECT_EQ(a.rotation, b.rotation);
        // Views carry a creation time too, and its milliseconds are cleared for the same reason as
        // those of the elements.
        SYSTEMTIME t = a.created;
        t.wMilliseconds = 0;
        EXPECT_EQ(t, b.created);
    }

    // The same in millimetres through the single-element file.
    for (int i = 0; i < m.Count(); ++i) {
        const QString one = dir.File(QStringLiteral("one%1.xml").arg(i));
        ASSERT_EQ(m.SaveElementXmlFile(one, m.At(i), 1), S_OK);
        EXPECT_TRUE(qx::test::XmlWellFormed(one));
        Markup single;
        ASSERT_EQ(single.LoadXmlFile(one), S_OK);
        ASSERT_EQ(single.Count(), 1);
        // Passes the 40 units of a millimetre, so that rounding in the fourth decimal of a
        // millimetre is accepted.
        ExpectSameElement(m.At(i), single.At(0), 40.0);
    }
}

// Texts pasted from elsewhere may hold characters XML cannot carry (a word processor's vertical tab,
// stray control codes, half a surrogate pair): the file stays readable by any XML reader and keeps
// every other character, those beyond the basic plane included.
TEST(MarkupXmlFile, CharactersXmlCannotHoldAreLeftOut)
{
    // Holds a vertical tab, a control code, a lone high surrogate and U+FFFE, which must go. The u
    // with two dots, the complete surrogate pair and the tab must stay, and so must the line feed
    // at the end, which the file stores as CR LF.
    const QString given =
        QString::fromStdU16String(u"line1\x000Bline2 \x0001& <\x00FC> \xD83D\xDE00 \xD800x\xFFFE\tend\n");
    const QString kept = QString::fromStdU16String(u"line1line2 & <\x00FC> \xD83D\xDE00 x\tend\n");
    const LOGFONTW font = Font(300);
    qx::test::TempFolder dir;
    Markup m;
    // Becomes layer 1, because a new container already has layer 0.
    m.AddLayerWithColor(u"layer\x0007 one", RGB(1, 2, 3), 1);
    auto* text = m.Add(std::make_unique<CAnnotateElementText>(
        100, 200, 300, 0.0, &font, reinterpret_cast<const char16_t*>(given.utf16())));
    // The literal is split after the control character because a hex escape takes in all the hex
    // digits that follow it. In one piece, the 1 of the address would become part of the character
    // code.
    text->SetHyperlink(u"http://a.b/?q=\x001F"
                       u"1&r=2");
    text->SetDescription(reinterpret_cast<const char16_t*>(given.utf16()));
    text->SetFlags(kFlagLinkShell | kFlagDescription);
    // Runs the same checks on both writers, the whole file and the single element, and tells them
    // apart by the file name's ending.
    for (const QString& path : {dir.File("all.olmx"), dir.File("one.xml")}) {
        SCOPED_TRACE(path.toStdString());
        if (path.endsWith(u".olmx"))
            Saved(m, path);
        else
            ASSERT_EQ(m.SaveElementXmlFile(path, text, 0), S_OK);
        EXPECT_TRUE(qx::test::XmlWellFormed(path));
        Markup back;
        ASSERT_EQ(back.LoadXmlFile(path), S_OK);
        ASSERT_EQ(back.Count(), 1);
        EXPECT_EQ(QString::fromStdU16String(static_cast<CAnnotateElementText*>(back.At(0))->Text()), kept);
        EXPECT_EQ(QString::fromUtf16(back.At(0)->GetDescription()), kept);
        EXPECT_EQ(QString::fromUtf16(back.At(0)->GetHyperlink()), u"http://a.b/?q=1&r=2"_qs);
        // Holds for the single-element file as well, which shows that it carries the layer table
        // along with its one element.
        EXPECT_EQ(FieldText(back.Layer(1).name), u"layer one"_qs);
    }
}

// A label's leader reads back as it was drawn: an upright label bends its leader under the text,
// from the left or from the right, and the file holds those bends.
TEST(MarkupXmlFile, LabelsKeepTheirLeaders)
{
    const LOGFONTW font = Font(300);
    struct Case {
        const char* name;
        DPOINT tip, end;
        double rotation;
    };
    const Case cases[] = {
        {"leader from the right", {9144, 4064}, {7112, 3048}, 0.0},
        {"leader from the left", {5000, 4064}, {7112, 3048}, 0.0},
        {"turned label", {9144, 4064}, {7112, 3048}, 90.0},
    };
    qx::test::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Markup m;
        const DPOINT leader[] = {c.tip, c.end};
        auto* made =
            static_cast<CAnnotateElementArrowText*>(m.Add(std::make_unique<CAnnotateElementArrowText>(
                7112, 3048, 300, c.rotation, &font, u"LEAD", 2, leader, 1, 150.0)));
        // Copied out right after the label is made, so the comparison uses the bends from
        // construction even if saving were to touch the element.
        const std::vector<DPOINT> drawn(made->GetLeaderPoints().begin(), made->GetLeaderPoints().end());
        // An upright label gains one point for the bend under the text, so two given points become
        // three. A label turned by 90 degrees keeps the two.
        ASSERT_EQ(drawn.size(), c.rotation == 0.0 ? 3u : 2u);
        // A unit of -1 stands for the whole-file writer. The value 1 is passed on to the
        // single-element writer and means millimetres.
        for (const auto& [file, unit] : {std::pair{u"all.olmx"_qs, -1}, {u"one.xml"_qs, 1}}) {
            const QString path = dir.File(file);
            if (unit < 0)
                Saved(m, path);
            else
                ASSERT_EQ(m.SaveElementXmlFile(path, made, unit), S_OK);
            Markup back;
            ASSERT_EQ(back.LoadXmlFile(path), S_OK);
            ASSERT_EQ(back.Count(), 1);
            const auto read = static_cast<CAnnotateElementArrowText*>(back.At(0))->GetLeaderPoints();
            ASSERT_EQ(read.size(), drawn.size());
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                // A hundredth of a native unit is wider than the rounding in millimetres, yet far
                // too small to hide a bend that was added twice or left out.
                EXPECT_NEAR(read[i].x, drawn[i].x, 1e-2) << i;
                EXPECT_NEAR(read[i].y, drawn[i].y, 1e-2) << i;
            }
        }
    }
}

// Reads a modifier and time from text and expects the same attribute line when saving, so loading
// and saving mustn't put the current user or time in their place. The name also passes through
// unescaping and escaping once.
TEST(MarkupXmlReader, ModifierAndTimeRoundTrip)
{
    const auto m = Loaded(Wrap(
        u"<Application/>"_qs,
        u"<Element><type>Line</type><flags>64</flags>"
        "<lastmodified name='Ann &amp; Bo' year='2025' month='1' dayofweek='3' day='8' hour='1' minute='2' second='3'/>"
        "</Element>"_qs));
    ASSERT_EQ(m->Count(), 1);
    EXPECT_EQ(QString::fromUtf16(m->At(0)->GetModifier()), u"Ann & Bo"_qs);
    EXPECT_EQ(m->At(0)->GetModifiedTime()->wYear, 2025);
    EXPECT_EQ(m->At(0)->GetModifiedTime()->wSecond, 3);
    qx::test::TempFolder dir;
    EXPECT_TRUE(
        Saved(*m, dir.File("m.olmx"))
            .contains(
                "<lastmodified name='Ann &amp; Bo' year='2025' month='1' dayofweek='3' day='8' hour='1' minute='2' second='3'/>"));
}

TEST(MarkupXmlReader, KeysUnitsAndDefaults)
{
    // Keys in any letter case; attribute names exactly; "mil" is a thousandth of an inch.
    auto m = Loaded(Wrap(u"<Unit>MIL</Unit><Application>other</Application>"_qs,
                         u"<Element><TYPE>Polyline</TYPE><LINESTYLE>2</LINESTYLE><LineWidth>10</LineWidth>"
                         "<points><point x='1000' y='2000'/><point X='5' Y='6'/></points></Element>"_qs));
    ASSERT_EQ(m->Count(), 1);
    auto* p = static_cast<CAnnotateElementPoints*>(m->At(0));
    double x, y;
    p->GetPosition(&x, &y);
    // 1000 mil are one inch, that is 1016 native units, so the factor is 1.016. That number has no
    // exact binary form, hence the small tolerance.
    EXPECT_NEAR(p->GetPoints()[0].x + x, 1016.0, 1e-9);
    EXPECT_NEAR(p->GetPoints()[0].y + y, 2032.0, 1e-9);
    // The attributes X and Y in capitals aren't recognised, so the second point falls back to 0, 0
    // instead of using 5 and 6.
    EXPECT_EQ(p->GetPoints()[1].x + x, 0.0);
    EXPECT_EQ(p->GetPoints()[1].y + y, 0.0);
    COLORREF c, f;
    int fs, w, ls, layer, page;
    BOOL t;
    p->GetAttributes(&c, &f, &fs, &w, &ls, &t, &layer, &page);
    EXPECT_EQ(ls, 2);
    EXPECT_EQ(w, 10); // 10.16 truncated

    // Missing keys: line width 0, fill style 1, line style 0, layer 0, page 0 whatever the
    // markup defaults and the current layer and page are; the colour keeps the default.
    Markup cur;
    // Moves the current layer and page away from 0, so that a reader which took them as defaults
    // would be told apart from one that uses 0.
    cur.AddLayerWithColor(u"two", 0, 1);
    cur.SetCurrentLayer(1);
    cur.SetPage(3);
    ASSERT_EQ(cur.LoadXml(Wrap(u"<Application/>"_qs, u"<Element><type>rectangle</type></Element>"_qs)), S_OK);
    ASSERT_EQ(cur.Count(), 1);
    cur.At(0)->GetAttributes(&c, &f, &fs, &w, &ls, &t, &layer, &page);
    EXPECT_EQ((std::array<int, 5>{w, fs, ls, layer, page}), (std::array<int, 5>{0, 1, 0, 0, 0}));
    EXPECT_EQ(c, theMarkupDefaults.Color);
}

TEST(MarkupXmlReader, ArrowHeadsAndReducedLines)
{
    const QString arrow = u"<Element><type>Arrow</type><arrowhead>5</arrowhead>"
                          "<points><point x='0' y='0'/><point x='10' y='10'/></points></Element>"_qs;
    auto m = Loaded(Wrap(u"<Application/>"_qs, arrow));
    ASSERT_EQ(m->Count(), 1);
    // An arrow knows no head style 5, so the reader falls back to 0. The arrowed text further down
    // keeps the same number.
    EXPECT_EQ(static_cast<CAnnotateElementArrow*>(m->At(0))->GetHeadStyle(), 0);

    // Without the producer's name a line runs from the boundary's top-left to its bottom-right.
    m = Loaded(Wrap(QString(), u"<Element><type>Line</type><boundary x1='10' y1='20' x2='110' y2='220'/>"
                               "<insertrect x1='0' y1='0' x2='5' y2='5'/></Element>"_qs));
    ASSERT_EQ(m->Count(), 1);
    double x1, y1, x2, y2, x, y;
    static_cast<CAnnotateElementCorners*>(m->At(0))->GetCorners(&x1, &y1, &x2, &y2);
    m->At(0)->GetPosition(&x, &y);
    // The top is the larger y, so the boundary from 10, 20 to 110, 220 gives a line from 10, 220
    // to 110, 20. The smaller insertrect in the same element has no influence.
    EXPECT_EQ((std::array<double, 4>{x + x1, y + y1, x + x2, y + y2}),
              (std::array<double, 4>{10, 220, 110, 20}));

    // Freehand and unknown kinds: freehand reads like a polyline, unknown types are skipped.
    m = Loaded(Wrap(u"<Application/>"_qs,
                    u"<Element><type>Freehand</type><points><point x='1' y='2'/></points>"
                    "</Element><Element><type>Hologram</type></Element>"
                    "<Element><type>Polygon</type></Element>"_qs));
    // One element is left of three: the unknown type is skipped, and so is the polygon without
    // points, while a single point is enough for a freehand line.
    ASSERT_EQ(m->Count(), 1);
    EXPECT_EQ(m->At(0)->GetType(), kFreeHand);
}

TEST(MarkupXmlReader, TextColoursAndFonts)
{
    // A text is filled in its colour; without one, both become the text colour (black without).
    const QString text = u"<Element><type>Text</type><text>t</text><font height='-20' facename='Arial'/>"_qs;
    // The shared start of the entry has no closing tag, and each of the three variants adds its
    // own colour or rotation and then closes the element.
    auto m = Loaded(Wrap(u"<Application/>"_qs,
                         text + u"<color>#00FF00</color><fillcolor>#0000FF</fillcolor></Element>"_qs + text +
                             u"<textcolor>#FF0000</textcolor></Element>"_qs + text +
                             u"<rotation>400</rotation></Element>"_qs));
    ASSERT_EQ(m->Count(), 3);
    // Each row holds the expected colour and fill. In the first, the blue fill from the file gives
    // way to the green text colour. The third has no colour entry at all and turns black.
    const COLORREF expected[3][2] = {
        {RGB(0, 255, 0), RGB(0, 255, 0)}, {RGB(255, 0, 0), RGB(255, 0, 0)}, {0, 0}};
    for (int i = 0; i < 3; ++i) {
        COLORREF c, f;
        int fs, w, ls, layer, page;
        BOOL t;
        m->At(i)->GetAttributes(&c, &f, &fs, &w, &ls, &t, &layer, &page);
        EXPECT_EQ(c, expected[i][0]) << i;
        EXPECT_EQ(f, expected[i][1]) << i;
    }
    auto* t = static_cast<CAnnotateElementText*>(m->At(2));
    EXPECT_EQ(t->GetRotation(), 0.0); // 360 and above is no turn
    // The entry has no text height, so the height is taken from the font: -20 gives 20.
    EXPECT_EQ(t->GetTextHeight(), 20.0);

    // An arrowed text keeps any head style; the font height of a single element in inches truncates.
    const LOGFONTW font = Font(-20);
    Markup stamps;
    auto* s =
        stamps.Add(std::make_unique<CAnnotateElementStamp>(0.0, 0, 0, 1016, 508, 0, 0xFFFFFF, &font, u"OK"));
    // In inches the height is -20 / 1016, about -0.02, and a font height is written as a whole
    // number, which leaves 0. The remaining attributes show the order and names of the font
    // fields.
    EXPECT_TRUE(
        Entry(stamps, s, 1016.0)
            .contains(u"<Font height='0' width='0' escapement='0' orientation='0' weight='700' italic='1' "
                      "underline='0' strikeout='0' charset='0' outprecision='0' clipprecision='0' "
                      "quality='0' pitch='34' facename='Arial'/>"_qs));
    m = Loaded(Wrap(u"<Application/>"_qs,
                    u"<Element><type>Arrowed Text</type><text>x</text><arrowhead>5</arrowhead>"
                    "<points><point x='0' y='0'/><point x='100' y='100'/></points></Element>"_qs));
    ASSERT_EQ(m->Count(), 1);
    EXPECT_EQ(static_cast<CAnnotateElementArrowText*>(m->At(0))->GetHeadStyle(), 5);
}

TEST(MarkupXmlReader, DimensionLinesMeasureBetweenTwoPoints)
{
    auto m =
        Loaded(Wrap(u"<Unit>mm</Unit>"_qs,
                    u"<Element><type>Dimension Line</type><text>75 mm</text><textheight>5</textheight>"
                    "<font height='-10' facename='Arial'/><points><point x='0' y='0'/><point x='75' y='0'/>"
                    "<point x='900' y='900'/></points></Element>"
                    "<Element><type>Area</type><textheight>5</textheight><points><point x='0' y='0'/>"
                    "<point x='10' y='0'/><point x='10' y='10'/></points></Element>"_qs));
    ASSERT_EQ(m->Count(), 2);
    const DimensionLineFields f = static_cast<CAnnotateElementDimensionLine*>(m->At(0))->GetFields();
    // Millimetres are multiplied by 40, so 75 becomes 3000. The third point in the entry is
    // ignored, since a dimension line has two ends.
    EXPECT_EQ((std::array<double, 4>{f.first.x, f.first.y, f.second.x, f.second.y}),
              (std::array<double, 4>{0, 0, 3000, 0}));
    EXPECT_EQ(f.textHeight, 200.0);
    // The font height is scaled by the same factor as lengths, from -10 to -400. It is kept as
    // given even though the text height of 200 differs from it.
    EXPECT_EQ(static_cast<CAnnotateElementDimensionLine*>(m->At(0))->GetFont().lfHeight, -400);
    // Unlike the dimension line, an area keeps every point it is given.
    EXPECT_EQ(static_cast<CAnnotateElementArea*>(m->At(1))->GetPoints().size(), 3u);
    EXPECT_EQ(static_cast<CAnnotateElementArea*>(m->At(1))->GetTextHeight(), 200.0);
}

// A symbol entry may name a library and a symbol instead of carrying image data. The test builds a
// library with one symbol, then reads three such entries, of which one can be found.
TEST(MarkupXmlReader, SymbolsWithoutImageComeFromTheLibraries)
{
    qx::test::TempFolder dir;
    const QString library = dir.File(u"lib.ols"_qs);
    qx::markup::CSymbolLibraries::CreateLibrary(library, u"Valves"_qs, QString(), QString());
    QImage image(6, 3, QImage::Format_RGB888);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(dir.File(u"Gate.png"_qs)));
    const std::vector<std::uint8_t> dib = qx::PackedDib::FromQImage(image).Release();
    // The catalogue is shared by the process, so what is scanned here remains for later tests
    // until it is scanned again at the end.
    auto& catalogue = qx::markup::SymbolCatalogue();
    ASSERT_TRUE(catalogue.ScanFolder(dir.Path()));
    ASSERT_EQ(catalogue.AddSymbol(0, dir.File(u"Gate.png"_qs), dib, 150), 1);
    // The reader scans the symbol folder itself when the catalogue is empty.
    catalogue.ScanFolder(dir.File(u"nothing"_qs));
    // The setting is global as well. It is put back straight after the load and before the first
    // ASSERT, which could otherwise leave the test with the temporary folder still in place.
    const QString saved = theSettings.SymbolFolder;
    theSettings.SymbolFolder = dir.Path();
    const auto entry = [](const char16_t* lib, const char16_t* name) {
        return u"<Element><type>Symbol</type><boundary x1='0' y1='0' x2='600' y2='300'/><symbollibrary>"_qs +
               QString::fromUtf16(lib) + u"</symbollibrary><symbolname>"_qs + QString::fromUtf16(name) +
               u"</symbolname></Element>"_qs;
    };
    const auto m = Loaded(
        Wrap(QString(), entry(u"VALVES", u"gate") + entry(u"Pumps", u"Gate") + entry(u"Valves", u"Globe")));
    theSettings.SymbolFolder = saved;
    catalogue.ScanFolder(dir.File(u"nothing"_qs));
    // The library is matched without regard to letter case, so VALVES with gate is found. The
    // second entry names a library that doesn't exist and the third a symbol that Valves lacks,
    // and both are skipped.
    ASSERT_EQ(m->Count(), 1);
    const auto* symbol = static_cast<const CAnnotateElementSymbol*>(m->At(0));
    EXPECT_EQ(symbol->GetPictureWidth(), 6);
    // The names stay as the file spelled them and aren't replaced by the spelling of the library,
    // while the image and the resolution of 150 come from the library.
    EXPECT_EQ(symbol->GetLibrary(), u"VALVES"_qs);
    EXPECT_EQ(symbol->GetSymbolName(), u"gate"_qs);
    EXPECT_EQ(symbol->GetResolution(), 150);
}

TEST(MarkupXmlReader, PicturesNamedByOtherProducers)
{
    qx::test::TempFolder dir;
    QDir(dir.Path()).mkpath(u"markup/sub"_qs);
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.File(u"markup/sub/x.bmp"_qs)));
    // A copy of the picture one level above the markup file's folder, so the other two names do
    // point to a real image and fail because of where it lies.
    ASSERT_TRUE(image.save(dir.File(u"x.bmp"_qs)));
    const auto entry = [](const QString& name) {
        return u"<Element><type>Picture</type><boundary x1='0' y1='0' x2='800' y2='400'/><filename>"_qs +
               name + u"</filename></Element>"_qs;
    };
    const QString file =
        dir.Write(u"markup/m.xml"_qs, Wrap(QString(), entry(u"sub/x.bmp"_qs) + entry(u"../x.bmp"_qs) +
                                                          entry(dir.File(u"x.bmp"_qs)))
                                          .toUtf8());
    Markup m;
    ASSERT_EQ(m.LoadXmlFile(file), S_OK);
    // Just sub/x.bmp lies below the folder of the markup file. The name that climbs out with two
    // dots and the absolute path are both left out, although the load as a whole succeeds.
    ASSERT_EQ(m.Count(), 1);
    EXPECT_EQ(static_cast<CAnnotateElementPicture*>(m.At(0))->GetPictureWidth(), 8);

    // Damaged or hostile data blocks skip their element and nothing else.
    auto hostile = Loaded(Wrap(
        u"<Application/>"_qs,
        u"<Element><type>Picture</type><imagedata uncompressed='2000000000'><![CDATA[Qk0=]]></imagedata></Element>"
        "<Element><type>Picture</type><imagedata uncompressed='40' compressed='-1'><![CDATA[Qk0=]]></imagedata></Element>"
        "<Element><type>Picture</type></Element><Element><type>Sound</type></Element>"
        "<Element><type>Symbol</type><symbollibrary>x</symbollibrary></Element>"
        "<Element><type>Line</type></Element>"_qs));
    // Five elements come without usable data: a size far beyond the data, a negative compressed
    // size, and three with no data at all. The line after them is still read, and it needs no
    // boundary to be accepted.
    ASSERT_EQ(hostile->Count(), 1);
    EXPECT_EQ(hostile->At(0)->GetType(), kLine);
}

// Takes one container through a row of loads, where each step builds on the state left by the one
// before, so the order of the steps can't be changed. It covers the return value, the events, the
// undo ring and the modified mark.
TEST(MarkupXmlReader, Results)
{
    LoadEvents events;
    Markup m;
    m.SetEvents(&events);
    auto* e = m.Add(std::make_unique<CAnnotateElementLine>(0, 0, 10, 10));
    m.GetUndo().PushMove(e->GetId(), 0, 0); // a move the user could undo
    ASSERT_TRUE(m.CanUndo());

    // Not XML: nothing added, reported as loaded.
    EXPECT_EQ(m.LoadXml(u"this is not markup"_qs), S_OK);
    EXPECT_EQ(events.loaded, 1);
    EXPECT_TRUE(m.CanUndo());

    // No Header: nothing changes, nothing is reported, the undo ring stays.
    EXPECT_EQ(
        m.LoadXml(u"<OLMarkupFormat><Layers><layer name='x'/></Layers><Elements><Element><type>Line</type>"
                  "</Element></Elements></OLMarkupFormat>"_qs),
        E_FAIL);
    EXPECT_EQ(events.loaded, 1);
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m.Layers(), 1);
    EXPECT_TRUE(m.CanUndo());

    // A valid file empties the undo ring and adds without telling the view about each element.
    EXPECT_EQ(
        m.LoadXml(
            u"junk before <r><Header/><Elements><Element><type>Line</type></Element></Elements></r> ]\")"_qs),
        S_OK);
    // The load succeeds although the root has another name and there is stray text before and
    // after it. A Header inside the root is what makes it count as markup.
    EXPECT_FALSE(m.CanUndo());
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(events.loaded, 2);
    // Stays zero for the line added at the start as well, since Add asks for no notification.
    EXPECT_EQ(events.added, 0);
    // Starts at 1, so the check fails if the call leaves the variable alone.
    int modified = 1;
    m.GetModified(&modified);
    EXPECT_EQ(modified, 0);

    // Missing files are errors, unlike unreadable text.
    EXPECT_EQ(m.LoadXmlFile(u"/nonexistent/markup.olmx"_qs), E_FAIL);
    // A folder exists but can't be read as a file, so it is an error just like a missing path.
    EXPECT_EQ(m.LoadXmlFile(u"/tmp"_qs), E_FAIL);
    // The container holds a plain pointer to the listener, so the two are parted before they are
    // destroyed.
    m.SetEvents(nullptr);
}

TEST(MarkupXmlReader, LayersAndViews)
{
    QString many;
    for (int i = 0; i < 300; ++i)
        many += QStringLiteral("<layer name='L%1' color='#0000ff' enabled='1'/>").arg(i);
    auto m = Loaded(u"<r><Header/><Layers>"_qs + many + u"</Layers></r>"_qs);
    // The table holds 255 layers, numbers 0 to 254. The other 45 in the file are dropped without
    // an error, and the ones that came first are kept.
    ASSERT_EQ(m->Layers(), 255);
    EXPECT_EQ(FieldText(m->Layer(254).name), u"L254"_qs);
    EXPECT_EQ(m->Layer(0).color, RGB(0, 0, 255));

    // An empty Layers entry keeps the layers; a layer without enabled is hidden, without colour black.
    m = Loaded(u"<r><Header/><Layers></Layers></r>"_qs);
    EXPECT_EQ(m->Layers(), 1);
    EXPECT_EQ(FieldText(m->Layer(0).name), u"Layer 1"_qs);
    m = Loaded(u"<r><Header/><Layers><layer name='only'/></Layers></r>"_qs);
    ASSERT_EQ(m->Layers(), 1);
    EXPECT_EQ(m->Layer(0).enabled, 0);
    EXPECT_EQ(m->Layer(0).color, 0u);

    // A layer locked by a password keeps its slot and stays locked.
    Markup locked;
    locked.AddLayerWithColor(u"secret", RGB(9, 9, 9), 1);
    locked.AddLayerWithColor(u"old", 0, 1);
    // The last argument is the password for changing the layer, and it is what locks slot 1. The
    // load below isn't given the password.
    ASSERT_EQ(locked.SetLayer(1, u"secret", 1, u"", u"pw"), S_OK);
    ASSERT_EQ(locked.LoadXml(u"<r><Header/><Layers><layer name='a' enabled='1'/><layer name='b' enabled='1'/>"
                             "</Layers></r>"_qs),
              S_OK);
    // The file's layers go around the locked slot: a takes slot 0, slot 1 stays as it is, and b
    // moves on to slot 2, where it replaces the layer called old.
    ASSERT_EQ(locked.Layers(), 3);
    EXPECT_EQ(FieldText(locked.Layer(0).name), u"a"_qs);
    EXPECT_EQ(FieldText(locked.Layer(1).name), u"secret"_qs);
    EXPECT_EQ(FieldText(locked.Layer(1).modifyPassword), u"pw"_qs);
    EXPECT_EQ(FieldText(locked.Layer(2).name), u"b"_qs);

    // Views: the integer part times the factor, at most the table's 31.
    QString views;
    for (int i = 0; i < 40; ++i)
        views += QStringLiteral("<View><name>v%1</name><left>12.75</left><bottom>3</bottom></View>").arg(i);
    m = Loaded(u"<r><Header><Unit>mm</Unit></Header><Views>"_qs + views + u"</Views></r>"_qs);
    ASSERT_EQ(m->Views(), CAnnotate::kMaxViews);
    // The fraction is dropped before scaling: 12.75 becomes 12, and 12 times 40 is 480. Scaling
    // first would give 510.
    EXPECT_EQ(m->View(0).left, 480);
    EXPECT_EQ(m->View(0).bottom, 120);
}

TEST(MarkupXmlReader, TextsIdsAndHostileValues)
{
    // Backslashes are text; long texts are cut to their field.
    const QString longName(300, u'n');
    // The link ends in a backslash right before its closing tag. If the parser treated it as an
    // escape character, the tag would be missed and the rest of the element lost.
    auto m = Loaded(Wrap(u"<Application/>"_qs,
                         u"<Element><type>Line</type><hyperlink>C:\\maps\\</hyperlink><flags>1</flags>"
                         "<elementname>"_qs +
                             longName + u"</elementname><handle>5000</handle></Element>"_qs));
    ASSERT_EQ(m->Count(), 1);
    EXPECT_EQ(QString::fromUtf16(m->At(0)->GetHyperlink()), u"C:\\maps\\"_qs);
    // 300 characters go in and 63 are kept. The handle behind the long name is still read, so the
    // cut doesn't disturb the entries that follow.
    EXPECT_EQ(QString::fromUtf16(m->At(0)->GetElementName()).size(), 63);
    EXPECT_EQ(m->At(0)->GetId(), 5000);
    // A later element gets an id past the stored one; the same file read again gets fresh ids.
    const QString file =
        Wrap(u"<Application/>"_qs, u"<Element><type>Line</type><handle>5000</handle></Element>"
                                   "<Element><type>Line</type></Element>"_qs);
    // The container already has an element with id 5000, and the file asks for 5000 again on both
    // loads. An id that is taken must be replaced by a new one.
    ASSERT_EQ(m->LoadXml(file), S_OK);
    ASSERT_EQ(m->LoadXml(file), S_OK);
    std::set<int> ids;
    for (int i = 0; i < m->Count(); ++i)
        ids.insert(m->At(i)->GetId());
    // Five elements by now, one from the start and two from each load. A set drops duplicates, so
    // equal sizes mean that no id was given out twice.
    EXPECT_EQ(static_cast<int>(ids.size()), m->Count());

    // Values no drawing has: clamped or zero, never undefined.
    m = Loaded(Wrap(u"<Application/>"_qs,
                    u"<Element><type>Line</type><linewidth>1e300</linewidth><layer>99999999999</layer>"
                    "<boundary x1='nan' y1='inf' x2='-1e999' y2='1'/><handle>-4</handle></Element>"_qs));
    ASSERT_EQ(m->Count(), 1);
    double l, b, r, t;
    m->At(0)->GetBoundary(&l, &b, &r, &t);
    EXPECT_TRUE(std::isfinite(l) && std::isfinite(b) && std::isfinite(r) && std::isfinite(t));
    // The handle of -4 isn't taken over. The element gets an id from the normal range instead.
    EXPECT_GE(m->At(0)->GetId(), CAnnotate::kFirstId);
}

// The data block of an entry as written, read back through the parser.
struct DataEntry {
    // Document and text are kept together in one heap object, so the text neither moves nor
    // disappears while a test works with the nodes parsed from it.
    CXmlDocument doc;
    QString text;
    const CXmlNode* Element() const { return doc.GetRoot(); }
};

std::unique_ptr<DataEntry> Block(const QString& xml)
{
    // Allocated before parsing, so the parser is given the text at its final address and not a
    // local string that would be moved on return.
    auto d = std::make_unique<DataEntry>();
    d->text = xml;
    XMLPARSEINFO options;
    options.escape = 0;
    d->doc.Load(d->text, &options);
    return d;
}

std::unique_ptr<DataEntry> Written(const std::vector<BYTE>& bytes, std::string* text)
{
    // Uses the block writer directly, without a file, so the text still has plain LF line ends.
    CXmlMarkupText out(1.0);
    out.Data("imagedata", bytes.data(), bytes.size());
    *text = out.Out();
    // The block is wrapped in a root element because ReadXmlData looks for the named block among
    // the children of the node it is given.
    return Block(u"<Element>"_qs + QString::fromStdString(*text) + u"</Element>"_qs);
}

TEST(MarkupXmlData, BlocksRoundTripCompressedOrPlain)
{
    // 64 * 64 * 3 + 54 makes 12342 bytes, the number expected in the attribute below. Equal bytes
    // are certain to shrink, so this takes the compressed branch.
    std::vector<BYTE> white(64 * 64 * 3 + 54, 0xFF);
    std::string text;
    auto d = Written(white, &text);
    // rfind with position 0 can match at the very start only, so this is a test for a prefix. The
    // compressed size is left open, since it depends on the compression library.
    EXPECT_EQ(text.rfind("<imagedata uncompressed='12342' compressed='", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("' compression='inflate' encoding='base64'>\n<![CDATA["), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 16), "]]></imagedata>\n");
    std::vector<BYTE> back;
    ASSERT_TRUE(ReadXmlData(*d->Element(), "imagedata", &back));
    EXPECT_EQ(back, white);

    // Noise does not shrink: only its own size is given.
    std::vector<BYTE> noise(16 * 16 * 3 + 54);
    std::uint32_t seed = 12345;
    for (BYTE& b : noise)
        b = static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 24);
    d = Written(noise, &text);
    EXPECT_EQ(text.rfind("<imagedata uncompressed='822' encoding='base64'>\n<![CDATA[", 0), 0u);
    // The vector still holds the 12342 white bytes from before, so the comparison also shows that
    // reading replaces the contents and doesn't append to them.
    ASSERT_TRUE(ReadXmlData(*d->Element(), "imagedata", &back));
    EXPECT_EQ(back, noise);
    d = Written({1, 2}, &text);
    EXPECT_EQ(text, "<imagedata uncompressed='2' encoding='base64'>\n<![CDATA[AQI=]]></imagedata>\n");
}

// A wrong size, an empty block or one under another name must be refused, while data that merely
// disagrees with a sensible size is fitted to it. On success the result has exactly the declared
// number of bytes.
TEST(MarkupXmlData, HostileBlocks)
{
    std::vector<BYTE> back;
    struct Case {
        const char16_t* xml;
        bool read;
        std::size_t size;
    } const cases[] = {
        {u"<e><imagedata uncompressed='4' compressed='-1'><![CDATA[AQID]]></imagedata></e>", false, 0},
        {u"<e><imagedata uncompressed='2000000000'><![CDATA[AQID]]></imagedata></e>", false, 0},
        {u"<e><imagedata uncompressed='-3'><![CDATA[AQID]]></imagedata></e>", false, 0},
        {u"<e><imagedata uncompressed='3'/></e>", false, 0},
        {u"<e><sounddata uncompressed='3'><![CDATA[AQID]]></sounddata></e>", false, 0},
        // More text than the declared size: cut to the size.
        {u"<e><imagedata uncompressed='2'><![CDATA[AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyAhIiMk]]></imagedata></e>",
         true, 2},
        // A damaged stream: the declared size, zeros where nothing was inflated.
        {u"<e><imagedata uncompressed='100' compressed='6'><![CDATA[eJz7/5/2]]></imagedata></e>", true, 100},
    };
    for (const Case& c : cases) {
        auto d = Block(QString::fromUtf16(c.xml));
        // Makes sure the text itself parsed, so that a false result below comes from the data
        // block. It also guards the dereference in the next check.
        ASSERT_TRUE(d->Element());
        EXPECT_EQ(ReadXmlData(*d->Element(), "imagedata", &back), c.read)
            << QString::fromUtf16(c.xml).toStdString();
        // The size is compared for accepted blocks alone. After a refusal nothing is expected of
        // the vector's contents.
        if (c.read) {
            EXPECT_EQ(back.size(), c.size);
        }
    }
}

// Names inside the markup file's folder resolve without a question. Any other name needs the
// user's consent, and what counts is the real location of the file, not how its name is written.
TEST(MarkupXmlFiles, NamedFilesStayInTheMarkupFolder)
{
    qx::test::TempFolder dir;
    QDir(dir.Path()).mkpath(u"markup/sub"_qs);
    const QString folder = dir.File(u"markup"_qs);
    dir.Write(u"markup/sub/x.bmp"_qs, "BM");
    dir.Write(u"x.bmp"_qs, "BM");
    // The link lies inside the folder but leads to the picture outside it, so checking the name
    // alone would let it through.
    QFile::link(dir.File(u"x.bmp"_qs), dir.File(u"markup/link.bmp"_qs));
    QString path;
    EXPECT_TRUE(ResolveMarkupFile(folder, u"sub/x.bmp"_qs, &path));
    // The result is the canonical path with links resolved, so the expected path has to be made
    // canonical too, in case the temporary folder is itself reached through a link.
    EXPECT_EQ(path, QFileInfo(dir.File(u"markup/sub/x.bmp"_qs)).canonicalFilePath());
    {
        qx::test::RecordingPrompt prompt; // answers with the default: no
        for (const QString& name : {u"../x.bmp"_qs, dir.File(u"x.bmp"_qs), u"link.bmp"_qs})
            EXPECT_FALSE(ResolveMarkupFile(folder, name, &path)) << name.toStdString();
        // One question for each of the three names, and none for sub/x.bmp, which was resolved
        // before.
        EXPECT_EQ(prompt.texts.size(), 3);
        // Text without a file (a DDE command) asks for every name.
        EXPECT_FALSE(ResolveMarkupFile(QString(), dir.File(u"markup/sub/x.bmp"_qs), &path));
        EXPECT_EQ(prompt.texts.size(), 4);
        // A file that doesn't exist fails even though its name stays inside the folder.
        EXPECT_FALSE(ResolveMarkupFile(folder, u"sub/missing.bmp"_qs, &path));
    }
    // Made after the block above has ended the refusing prompt. The same name that was turned down
    // there now resolves, so the refusal came from the answer and not from a fixed ban.
    qx::test::RecordingPrompt allow({qx::PromptAnswer::Yes});
    EXPECT_TRUE(ResolveMarkupFile(folder, u"../x.bmp"_qs, &path));
}

} // namespace
