/*
 * Checks the behaviour that CAnnotateElement gives to its derived kinds, with TestElement as the
 * concrete class. The first tests call an element's own methods and the point-list functions. The
 * record tests write an element with Pack and read the bytes back, either at literal offsets
 * through CMarkupReader or with UnpackCommon, so they fix the stored layout and not just a round
 * trip. The last tests give ModelToDevice and ModelToPage coordinates that can be worked out by
 * hand.
 */
#include "TestElement.h"

#include "app/Settings.h"
#include "markup/MarkupDefaults.h"
#include "support/TempProfile.h"

#include <QPen>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace {

SYSTEMTIME Time(WORD year, WORD minute)
{
    SYSTEMTIME t;
    t.wYear = year;
    t.wMonth = 3;
    t.wDay = 14;
    t.wHour = 9;
    t.wMinute = minute;
    return t;
}

// Decodes a fixed-width UTF-16 slot apart from the element's own unpacking. The buffer is one unit
// longer than the slot and starts zeroed, so a slot filled to its last unit still gives fromUtf16
// a terminated string.
QString ReadFixed(const std::vector<BYTE>& bytes, std::size_t offset, std::size_t units)
{
    CMarkupReader r(bytes);
    r.Seek(offset);
    std::vector<char16_t> field(units + 1);
    r.ReadFixedW(field.data(), field.size(), units);
    return QString::fromUtf16(field.data());
}

} // namespace

// The margin is the larger of the tolerance and lineWidth / 2 in integer division, and the grown
// edge still counts as a hit. Width 10 with tolerance 2 gives 5, so x = 105 hits and 106 misses;
// width 1 gives 0, so the tolerance decides.
TEST(AnnotateElement, HitMarginIsTheLargerOfToleranceAndHalfTheLineWidth)
{
    struct Case {
        int lineWidth;
        int tolerance;
        double x;
        double y;
        bool hit;
    };
    // Boundary 0..100 in both directions.
    const Case cases[] = {
        {10, 2, 105, 50, true}, // margin 5: on the grown edge
        {10, 2, 106, 50, false},    {10, 2, 50, -5, true},
        {10, 2, -5.5, 50, false},   {1, 2, 102, 50, true},   // width 1: the tolerance
        {1, 2, 102.5, 50, false},   {11, 0, 105, 100, true}, // half of 11 is 5
        {11, 0, 105.5, 100, false}, {0, 0, 100, 0, true},    // corners belong to the boundary
    };
    for (const Case& c : cases) {
        TestElement e;
        e.SetLineWidth(c.lineWidth);
        EXPECT_EQ(e.HitTest(c.x, c.y, c.tolerance), c.hit ? TRUE : FALSE)
            << "width " << c.lineWidth << " at " << c.x << "," << c.y;
    }
}

// SetAttributes takes over a fill or line style depending on the kind. Text keeps the 3 and 2 set
// beforehand although 5 and 4 are passed, a polygon takes the fill style but keeps line style 0,
// and a polyline takes the line style but keeps fill style 1.
TEST(AnnotateElement, KindPropertiesDecideWhichAttributesChange)
{
    TestElement text(qx::markup::kText);
    text.SetFillStyle(3);
    text.SetLineStyle(2);
    text.SetAttributes(0x112233, 0x445566, 5, 7, 4, TRUE, 2, 3);
    COLORREF color = 0, fill = 0;
    int fillStyle = 0, width = 0, lineStyle = 0, layer = 0, page = 0;
    BOOL transparent = FALSE;
    text.GetAttributes(&color, &fill, &fillStyle, &width, &lineStyle, &transparent, &layer, &page);
    EXPECT_EQ(color, 0x112233u);
    EXPECT_EQ(fill, 0x445566u);
    EXPECT_EQ(fillStyle, 3);
    EXPECT_EQ(lineStyle, 2);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(transparent, TRUE);
    EXPECT_EQ(layer, 2);
    EXPECT_EQ(page, 3);

    TestElement polygon(qx::markup::kPolygon);
    polygon.SetAttributes(0, 0, 5, 1, 4, FALSE, 0, 0);
    EXPECT_EQ(polygon.FillStyle(), 5);
    EXPECT_EQ(polygon.LineStyle(), 0);
    TestElement polyline(qx::markup::kPolyline);
    polyline.SetAttributes(0, 0, 5, 1, 4, FALSE, 0, 0);
    EXPECT_EQ(polyline.FillStyle(), 1);
    EXPECT_EQ(polyline.LineStyle(), 4);

    EXPECT_EQ(QString::fromUtf16(TestElement(qx::markup::kStamp).GetTypeName()), "Rubber Stamp");
    EXPECT_TRUE(TestElement(qx::markup::kStamp).IsResizable());
    EXPECT_FALSE(TestElement(qx::markup::kArrow).IsFillable());
}

// The constructor takes left, bottom, right, top. MoveTo places the left bottom corner and keeps
// the size: the 100 by 50 box moved to (-5, 40) ends at right -5 + 100 = 95 and top 40 + 50 = 90.
TEST(AnnotateElement, MoveToCarriesTheBoundary)
{
    TestElement e(qx::markup::kLine, 10, 20, 110, 70);
    e.MoveTo(-5, 40);
    double l, b, r, t, x, y;
    e.GetBoundary(&l, &b, &r, &t);
    e.GetPosition(&x, &y);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(r, 95);
    EXPECT_EQ(b, 40);
    EXPECT_EQ(t, 90);
}

// A new element ignores SetModifiedBy, so neither flag nor name is stored. ClearNew puts the
// element in the state of one read from a file, and from then on the call stores the name, sets
// kFlagModified and stamps the time.
TEST(AnnotateElement, ModifierIsRecordedOnlyForElementsReadFromAFile)
{
    TestElement fresh;
    fresh.SetModifiedBy(u"eve");
    EXPECT_EQ(fresh.GetFlags() & qx::markup::kFlagModified, 0u);
    EXPECT_EQ(fresh.GetModifier()[0], 0);

    TestElement loaded;
    loaded.ClearNew();
    loaded.SetModifiedBy(u"eve");
    EXPECT_EQ(loaded.GetFlags() & qx::markup::kFlagModified, qx::markup::kFlagModified);
    EXPECT_EQ(QString::fromUtf16(loaded.GetModifier()), "eve");
    EXPECT_GT(loaded.GetModifiedTime()->wYear, 2000);
}

// The element takes over the state of the entry added last, here 2. A position of 0 ends the walk,
// and an element without history returns it at once.
TEST(AnnotateElement, HistoryKeepsOrderAndSetsTheState)
{
    TestElement e;
    const SYSTEMTIME t1 = Time(2020, 1), t2 = Time(2021, 2);
    e.AddHistoryEntry(u"ann", u"first", 1, &t1);
    e.AddHistoryEntry(u"bob", u"second", 2, &t2);
    EXPECT_EQ(e.GetState(), 2);
    std::vector<QString> seen;
    for (POSITION p = e.GetFirstHistoryPosition(); p; p = e.GetNextHistoryPosition(p)) {
        QString user, comment;
        int state = 0;
        SYSTEMTIME t;
        e.GetHistoryEntry(p, &user, &comment, &state, &t);
        seen.push_back(user + ':' + comment + ':' + QString::number(state) + ':' + QString::number(t.wYear));
    }
    EXPECT_EQ(seen, (std::vector<QString>{"ann:first:1:2020", "bob:second:2:2021"}));
    EXPECT_EQ(TestElement().GetFirstHistoryPosition(), 0u);
}

TEST(AnnotateElement, InfoHeaderHasSixLinesAndAnEmptyKindForAnUnknownTypeName)
{
    qx::test::TempProfile profile;
    theSettings.LoadStartupSettings(); // the interface texts
    TestElement e(qx::markup::kRevisionCloud);
    e.SetUser(u"ann");
    QString text;
    e.GetInfoHeader(&text);
    QStringList lines = text.split('\n');
    // The six lines each end in a newline, so splitting gives a seventh, empty part.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"Markup Element Information", "Type : Revision Cloud",
                                            "Author : ann", "Layer: -1"}));
    // The creation time is not known in advance, so the element's own texts are the yardstick. The
    // endsWith check catches an empty date, which would pass the comparison by being empty on both
    // sides.
    EXPECT_EQ(lines[4], "Time : " + QString::fromUtf16(e.GetCreatedTimeText()));
    EXPECT_EQ(lines[5], "Date : " + QString::fromUtf16(e.GetCreatedDateText()));
    EXPECT_FALSE(lines[5].endsWith(" : "));

    e.SetTypeName(u"Gizmo");
    e.GetInfoHeader(&text);
    lines = text.split('\n');
    EXPECT_EQ(lines[1], "Type : ");
}

// Styles 0 to 4 select five Qt line patterns; 5 lies outside that range and falls back to a solid
// line.
TEST(AnnotateElement, LineStyleGivesRoundPens)
{
    const Qt::PenStyle expected[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                     Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine};
    for (int style = 0; style < 6; ++style) {
        TestElement e;
        e.SetLineStyle(style);
        QPen pen;
        e.ApplyLineStyle(&pen);
        EXPECT_EQ(pen.style(), expected[style]) << style;
        EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
        EXPECT_EQ(pen.joinStyle(), Qt::RoundJoin);
    }
}

// The area does not depend on the direction of the outline: the reversed square gives 100, not
// -100. The length leaves out the closing side, so the four points of the square give 3 * 10 = 30.
TEST(AnnotateElement, GeometryOfPointLists)
{
    const std::vector<DPOINT> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<DPOINT> reversed(square.rbegin(), square.rend());
    EXPECT_EQ(qx::markup::PolygonArea(square), 100.0);
    EXPECT_EQ(qx::markup::PolygonArea(reversed), 100.0);
    EXPECT_EQ(qx::markup::PolygonArea(std::vector<DPOINT>{{3, 4}}), 0.0);
    EXPECT_EQ(qx::markup::PolylineLength(square), 30.0);
    EXPECT_EQ(qx::markup::PolylineLength(std::vector<DPOINT>{{3, 4}}), 0.0);

    EXPECT_TRUE(qx::markup::PointInPolygon(square, 5, 5));
    EXPECT_FALSE(qx::markup::PointInPolygon(square, 15, 5));
    // An outline that runs round the same square twice covers it twice: even-odd says outside.
    std::vector<DPOINT> twice = square;
    twice.insert(twice.end(), square.begin(), square.end());
    EXPECT_FALSE(qx::markup::PointInPolygon(twice, 5, 5));
}

// ---- packed record -------------------------------------------------------------------------

TEST(AnnotateElementRecord, CommonPartLiesAtItsFixedOffsets)
{
    // Ten 32-bit values, six doubles and three more 32-bit values fill the first 40 + 48 + 12 =
    // 100 bytes. Then come the hatch spacing (to 108), the modifier of 128 units (to 364), the
    // 16-byte time (to 380), the hyperlink of 256 units (to 892) and the description of 256 units
    // (to 1404). The reads up to 100 are sequential, so dropping one shifts those after it.
    TestElement e(qx::markup::kLine, 10, 20, 110, 70);
    e.SetAttributes(0x0000FF, 0x00FF00, 1, 9, 3, TRUE, 4, 6);
    e.SetId(4100);
    e.SetHatchSpacing(250);
    e.SetModifier(u"mod");
    e.SetModified(Time(2024, 33));
    e.SetHyperlink(u"https://example.org/a", qx::markup::kFlagLinkShell);
    e.SetDescription(u"about a");
    e.SetState(3);

    MarkupRecordPtr record;
    ASSERT_EQ(e.Pack(&record), S_OK);
    ASSERT_TRUE(record);
    const std::vector<BYTE>& b = record->bytes;
    ASSERT_EQ(b.size(), 1437u);
    CMarkupReader r(b);
    EXPECT_EQ(r.ReadI32(), 1437);
    EXPECT_EQ(r.ReadI32(), qx::markup::kLine);
    EXPECT_EQ(r.ReadI32(), 1); // fill style
    EXPECT_EQ(r.ReadI32(), 4); // layer
    EXPECT_EQ(r.ReadU32(), 0x0000FFu);
    EXPECT_EQ(r.ReadU32(), 0x00FF00u);
    EXPECT_EQ(r.ReadI32(), 6); // page
    EXPECT_EQ(r.ReadI32(), 9);
    EXPECT_EQ(r.ReadI32(), 3);
    EXPECT_EQ(r.ReadI32(), 1);
    const double geometry[] = {10, 20, 10, 70, 110, 20}; // position, left, top, right, bottom
    for (double g : geometry)
        EXPECT_EQ(r.ReadDouble(), g);
    EXPECT_EQ(r.ReadI32(), 4100);
    // These flags come from SetHyperlink and SetDescription. SetModifier and SetModified leave
    // kFlagModified clear, unlike SetModifiedBy on a loaded element.
    EXPECT_EQ(r.ReadU32(), qx::markup::kFlagLinkShell | qx::markup::kFlagDescription);
    EXPECT_EQ(r.ReadI32(), 3);
    EXPECT_EQ(r.Position(), 100u);
    EXPECT_EQ(r.ReadDouble(), 250.0);
    EXPECT_EQ(ReadFixed(b, 108, 128), "mod");
    r.Seek(364);
    EXPECT_EQ(r.ReadTime(), Time(2024, 33));
    EXPECT_EQ(ReadFixed(b, 380, 256), "https://example.org/a");
    EXPECT_EQ(ReadFixed(b, 892, 256), "about a");
    r.Seek(1405);
    EXPECT_EQ(r.ReadDouble(), 1.5);
}

// UnpackCommon fills an element that already exists and keeps its identity: the id stays 0
// although the record holds 4100.
TEST(AnnotateElementRecord, UnpackRestoresAllButIdentity)
{
    TestElement source(qx::markup::kRectangle, 10, 20, 110, 70);
    source.SetAttributes(0x0000FF, 0x00FF00, 4, 9, 0, TRUE, 4, 6);
    source.SetLineStyle(3);
    source.SetId(4100);
    source.SetUser(u"author");
    source.SetElementName(u"name");
    source.SetHatchSpacing(250);
    source.SetModifier(u"mod");
    source.SetModified(Time(2024, 33));
    source.SetHyperlink(u"target", qx::markup::kFlagLinkDocument);
    source.SetDescription(u"about");
    source.SetState(2);
    const SYSTEMTIME t = Time(2001, 1);
    // Adding an entry also sets the element's state, so it uses the same 2 as SetState above;
    // another number would change what GetState has to return below.
    source.AddHistoryEntry(u"h", u"c", 2, &t);
    MarkupRecordPtr record;
    ASSERT_EQ(source.Pack(&record), S_OK);

    TestElement copy(qx::markup::kRectangle);
    const SYSTEMTIME created = *copy.GetCreated();
    ASSERT_EQ(copy.UnpackCommon(record.get()), S_OK);
    COLORREF color, fill;
    int fillStyle, width, lineStyle, layer, page;
    BOOL transparent;
    copy.GetAttributes(&color, &fill, &fillStyle, &width, &lineStyle, &transparent, &layer, &page);
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_EQ(fill, 0x00FF00u);
    EXPECT_EQ(fillStyle, 4);
    EXPECT_EQ(width, 9);
    EXPECT_EQ(lineStyle, 3);
    EXPECT_EQ(transparent, TRUE);
    EXPECT_EQ(layer, 4);
    EXPECT_EQ(page, 6);
    double l, b, rr, top;
    copy.GetBoundary(&l, &b, &rr, &top);
    EXPECT_EQ(l, 10);
    EXPECT_EQ(top, 70);
    EXPECT_EQ(copy.GetFlags(), source.GetFlags());
    EXPECT_EQ(copy.GetState(), 2);
    EXPECT_EQ(copy.GetHatchSpacing(), 250);
    EXPECT_EQ(QString::fromUtf16(copy.GetModifier()), "mod");
    EXPECT_EQ(*copy.GetModifiedTime(), Time(2024, 33));
    EXPECT_EQ(QString::fromUtf16(copy.GetHyperlink()), "target");
    EXPECT_EQ(QString::fromUtf16(copy.GetDescription()), "about");
    // Not carried: id, author, creation time, name, history.
    EXPECT_EQ(copy.GetId(), 0);
    EXPECT_EQ(copy.GetUser()[0], 0);
    EXPECT_EQ(*copy.GetCreated(), created);
    EXPECT_EQ(copy.GetElementName()[0], 0);
    EXPECT_EQ(copy.GetHistoryCount(), 0);
}

TEST(AnnotateElementRecord, TextsKeepCapacityLessOneAndShortRecordsAreRefused)
{
    // A record whose hyperlink slot has no terminator (another program's, or damaged).
    TestElement e;
    MarkupRecordPtr record;
    ASSERT_EQ(e.Pack(&record), S_OK);
    // 256 units fill the whole 512-byte slot and stop short of the description behind it. The
    // element keeps room for a terminator, so it takes over 255 characters.
    CMarkupWriter w(record->bytes, MARKUPELEMENTRECORD::kHyperlinkOffset);
    for (int i = 0; i < 256; ++i)
        w.WriteU16(u'x');
    TestElement copy;
    ASSERT_EQ(copy.UnpackCommon(record.get()), S_OK);
    EXPECT_EQ(std::u16string(copy.GetHyperlink()).size(), 255u);

    // Setting a 300-character link through the field store keeps 255 as well, in the record too.
    TestElement longLink;
    longLink.SetHyperlink(std::u16string(300, u'y').c_str(), qx::markup::kFlagLinkShell);
    EXPECT_EQ(std::u16string(longLink.GetHyperlink()).size(), 255u);
    ASSERT_EQ(longLink.Pack(&record), S_OK);
    EXPECT_EQ(ReadFixed(record->bytes, 380, 256).size(), 255);

    MARKUPELEMENTRECORD shortRecord(1404);
    EXPECT_EQ(copy.UnpackCommon(&shortRecord), E_INVALIDARG);
    EXPECT_EQ(copy.UnpackCommon(nullptr), E_INVALIDARG);
}

// The qualified call bypasses the override. TestElement's Pack accepts an empty pointer, as the
// tests above show, but the base version needs a record to be there already and fails without one.
TEST(AnnotateElementRecord, BasePackRefusesANullTarget)
{
    TestElement e;
    MarkupRecordPtr none;
    EXPECT_EQ(e.CAnnotateElement::Pack(&none), E_FAIL);
    EXPECT_EQ(e.CAnnotateElement::Pack(nullptr), E_FAIL);
}

// ---- mappings ------------------------------------------------------------------------------

TEST(AnnotateElementMapping, UnturnedPageFlipsYOnTheDeviceOnly)
{
    // The model origin is the bottom left corner. Device y is counted from the top, so the origin
    // lands at 3000 * 0.5 + 9 = 1509, while on the page y is just the offset 9.
    const int w = 4000, h = 3000;
    const DPOINT device = qx::markup::ModelToDevice(0, 0, 0.5, 7, 9, 0, w, h, FALSE, FALSE);
    EXPECT_EQ(device, (DPOINT{7, h * 0.5 + 9}));
    const DPOINT page = qx::markup::ModelToPage(0, 0, 0.5, 7, 9, 0, w, h, FALSE, FALSE);
    EXPECT_EQ(page, (DPOINT{7, 9}));
    // Mirrors: x from the right edge; the device y runs upwards, the page y downwards.
    EXPECT_EQ(qx::markup::ModelToDevice(100, 200, 1, 0, 0, 0, w, h, TRUE, TRUE), (DPOINT{3900, 200}));
    EXPECT_EQ(qx::markup::ModelToPage(100, 200, 1, 0, 0, 0, w, h, TRUE, TRUE), (DPOINT{3900, 2800}));
}

TEST(AnnotateElementMapping, QuarterTurnLaysThePageOnItsSide)
{
    // Turned by 90 degrees the 4000 x 3000 page occupies a 3000 x 4000 box.
    const int w = 4000, h = 3000;
    // The loop accepts either end of the box in both directions, so it fixes the size of the
    // turned page but not which corner goes where.
    const DPOINT corners[] = {qx::markup::ModelToDevice(0, 0, 1, 0, 0, 90, w, h, FALSE, FALSE),
                              qx::markup::ModelToDevice(w, h, 1, 0, 0, 90, w, h, FALSE, FALSE)};
    for (const DPOINT& p : corners) {
        EXPECT_TRUE(std::fabs(p.x) < 1e-6 || std::fabs(p.x - 3000) < 1e-6) << p.x;
        EXPECT_TRUE(std::fabs(p.y) < 1e-6 || std::fabs(p.y - 4000) < 1e-6) << p.y;
    }
    // This call does fix the corner: the model origin goes to the far x edge of the turned page,
    // at 10 + 3000 * 2 = 6010.
    const DPOINT page = qx::markup::ModelToPage(0, 0, 2, 10, 20, 90, w, h, FALSE, FALSE);
    EXPECT_NEAR(page.x, 10 + 3000 * 2, 1e-6);
    EXPECT_NEAR(page.y, 20, 1e-6);
}
