// Construction of the geometric kinds, their packed records and file entries, and the factory
// that turns records and duplicates into elements.
#include "TestElement.h"

#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementFreeHand.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementPolygonEraser.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementRevisionCloud.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace {

// The sides are in the order in which GetBoundary hands them out, with y growing upwards. Being an
// aggregate, it lets tests write an expected box as a plain brace list.
struct Box {
    double left, bottom, right, top;
};

Box BoundaryOf(const CAnnotateElement& e)
{
    Box b{};
    e.GetBoundary(&b.left, &b.bottom, &b.right, &b.top);
    return b;
}

DPOINT PositionOf(const CAnnotateElement& e)
{
    DPOINT p;
    e.GetPosition(&p.x, &p.y);
    return p;
}

// Compares side by side, so a failure shows which side is off, and allows for rounding in the last
// places because a boundary may be a sum of position and relative geometry.
void ExpectBox(const CAnnotateElement& e, Box want)
{
    const Box b = BoundaryOf(e);
    EXPECT_DOUBLE_EQ(b.left, want.left);
    EXPECT_DOUBLE_EQ(b.bottom, want.bottom);
    EXPECT_DOUBLE_EQ(b.right, want.right);
    EXPECT_DOUBLE_EQ(b.top, want.top);
}

// Returns the stored pair, which is relative to the element's position. What the pair means
// depends on the kind: two corners for a line or rectangle, centre and radii for an ellipse.
std::vector<DPOINT> Corners(const CAnnotateElementCorners& e)
{
    DPOINT a, b;
    e.GetCorners(&a.x, &a.y, &b.x, &b.y);
    return {a, b};
}

// Copies the points as stored, relative to the element's position, into a vector that compares as
// a whole.
std::vector<DPOINT> PointsOf(const CAnnotateElementPoints& e)
{
    return {e.GetPoints().begin(), e.GetPoints().end()};
}

// Left open on purpose of the numbers below: its box is 10,10 to 30,40, so relative to the lower
// left corner the points are (0,0), (20,0) and (10,30).
const DPOINT kTriangle[] = {{10, 10}, {30, 10}, {20, 40}};

} // namespace

TEST(ElementKinds, GeometryIsStoredRelativeToTheLowerLeftCorner)
{
    // The lower left corner takes the smaller value on each axis, (50,80). The start stays first
    // in the stored pair, as (100-50, 200-80) = (50,120), so the direction of the line survives.
    CAnnotateElementLine line(100, 200, 50, 80);
    EXPECT_EQ(PositionOf(line), (DPOINT{50, 80}));
    ExpectBox(line, {50, 80, 100, 200});
    EXPECT_EQ(Corners(line), (std::vector<DPOINT>{{50, 120}, {0, 0}}));
    EXPECT_EQ(line.GetType(), qx::markup::kLine);
    EXPECT_EQ(QString::fromUtf16(line.GetTypeName()), "Line");

    CAnnotateElementEllipse ellipse(0, 0, 200, 100);
    EXPECT_EQ(Corners(ellipse), (std::vector<DPOINT>{{100, 50}, {100, 50}}));
    // The corners arrive unordered. The box becomes 100,100 to 300,500, so both the relative
    // centre and the radii are half its size, (100,200).
    ellipse.SetBoundary(300, 100, 100, 500);
    EXPECT_EQ(PositionOf(ellipse), (DPOINT{100, 100}));
    EXPECT_EQ(Corners(ellipse), (std::vector<DPOINT>{{100, 200}, {100, 200}}));

    CAnnotateElementPolygon polygon(3, kTriangle);
    EXPECT_EQ(PositionOf(polygon), (DPOINT{10, 10}));
    ExpectBox(polygon, {10, 10, 30, 40});
    EXPECT_EQ(PointsOf(polygon), (std::vector<DPOINT>{{0, 0}, {20, 0}, {10, 30}}));

    // With all coordinates below zero, a maximum that started from 0 would give a right and top
    // side of 0 instead of -100 and -20.
    const DPOINT negative[] = {{-300, -50}, {-100, -20}};
    CAnnotateElementPolyline polyline(2, negative);
    ExpectBox(polyline, {-300, -50, -100, -20});

    // No points means no box to take a corner from; the position must then be the origin and the
    // null pointer must not be read.
    CAnnotateElementPolygon empty(0, nullptr);
    EXPECT_EQ(empty.GetPointCount(), 0);
    EXPECT_EQ(PositionOf(empty), (DPOINT{0, 0}));

    // Only the resizable kinds take a new boundary; a line keeps the base's no-op.
    CAnnotateElementRectangle rect(0, 0, 10, 10);
    rect.SetBoundary(40, 60, 20, 30);
    ExpectBox(rect, {20, 30, 40, 60});
    // The first corner given stays first, here the upper right one, just as in the constructor.
    EXPECT_EQ(Corners(rect), (std::vector<DPOINT>{{20, 30}, {0, 0}}));
    line.SetBoundary(0, 0, 1, 1);
    ExpectBox(line, {50, 80, 100, 200});

    CAnnotateElementArrow arrow(2, kTriangle, 1, 150.0);
    EXPECT_EQ(arrow.GetHeadStyle(), 1);
    EXPECT_EQ(arrow.GetHeadSize(), 150.0);
    EXPECT_FALSE(arrow.IsFillable());
    EXPECT_FALSE(arrow.HasLineStyle());
}

TEST(ElementKinds, SettersStoreStylesWhateverTheKind)
{
    CAnnotateElementLine line(0, 0, 1, 1);
    line.SetFillStyle(4);
    line.SetFillColor(0x123456);
    CAnnotateElementRectangle rect(0, 0, 1, 1);
    rect.SetLineStyle(3);
    int fillStyle = 0, lineStyle = 0;
    COLORREF fill = 0;
    // Null is passed for the values not wanted. Fill colour and fill style are the second and
    // third outputs, line style the fifth.
    line.GetAttributes(nullptr, &fill, &fillStyle, nullptr, nullptr, nullptr, nullptr, nullptr);
    rect.GetAttributes(nullptr, nullptr, nullptr, nullptr, &lineStyle, nullptr, nullptr, nullptr);
    EXPECT_EQ(fillStyle, 4);
    EXPECT_EQ(fill, 0x123456u);
    EXPECT_EQ(lineStyle, 3);
}

namespace {

// One kind of each record layout, with the size its record must have.
struct RecordCase {
    const char* name;
    std::function<std::unique_ptr<CAnnotateElement>()> make;
    // Size of the whole record in bytes. The common part takes 1405, followed by the class part.
    std::size_t size;
};

// Two-corner kinds add four doubles: 1405 + 32 = 1437. Point kinds add a 4-byte count and 16 bytes
// a point: 1409 + 3 x 16 = 1457. The arrow puts 12 bytes of head before its count, hence 1421.
std::vector<RecordCase> RecordCases()
{
    return {
        {"line", [] { return std::make_unique<CAnnotateElementLine>(100, 200, 50, 80); }, 1437},
        {"rectangle", [] { return std::make_unique<CAnnotateElementRectangle>(5, 6, 70, 80); }, 1437},
        {"ellipse", [] { return std::make_unique<CAnnotateElementEllipse>(0, 0, 200, 100); }, 1437},
        {"cloud", [] { return std::make_unique<CAnnotateElementRevisionCloud>(800, 0, 0, 800); }, 1437},
        {"rectangle eraser", [] { return std::make_unique<CAnnotateElementRectangleEraser>(90, 90, 10, 20); },
         1437},
        {"freehand", [] { return std::make_unique<CAnnotateElementFreeHand>(3, kTriangle); }, 1409 + 48},
        {"polygon", [] { return std::make_unique<CAnnotateElementPolygon>(3, kTriangle); }, 1457},
        {"polyline", [] { return std::make_unique<CAnnotateElementPolyline>(2, kTriangle); }, 1409 + 32},
        {"eraser", [] { return std::make_unique<CAnnotateElementEraser>(3, kTriangle); }, 1457},
        {"polygon eraser", [] { return std::make_unique<CAnnotateElementPolygonEraser>(0, nullptr); }, 1409},
        {"arrow", [] { return std::make_unique<CAnnotateElementArrow>(3, kTriangle, 2, 250.0); }, 1421 + 48},
    };
}

// The stored class part: what Pack writes after the common part.
std::vector<BYTE> ClassPart(const CAnnotateElement& e)
{
    MarkupRecordPtr record;
    // The ASSERT macros return without a value, which a function returning a vector does not
    // allow, so this has to be an EXPECT.
    EXPECT_EQ(e.Pack(&record), S_OK);
    return {record->bytes.begin() + MARKUPELEMENTRECORD::kCommonSize, record->bytes.end()};
}

} // namespace

TEST(ElementKinds, RecordsRoundTripThroughTheFactory)
{
    for (const RecordCase& c : RecordCases()) {
        SCOPED_TRACE(c.name);
        const auto source = c.make();
        // Sets distinct values, among them layer 1 and page 4, so that the checks on the rebuilt
        // element cannot pass on defaults.
        source->SetAttributes(0x0000FF, 0x00FF00, 3, 12, 2, TRUE, 1, 4);
        MarkupRecordPtr record;
        ASSERT_EQ(source->Pack(&record), S_OK);
        ASSERT_EQ(record->bytes.size(), c.size);
        // A record opens with its own size and then its type code, both 32-bit integers. The
        // factory picks the class by that code.
        CMarkupReader r(record->bytes);
        EXPECT_EQ(static_cast<std::size_t>(r.ReadI32()), c.size);
        EXPECT_EQ(r.ReadI32(), source->GetType());

        std::unique_ptr<CAnnotateElement> back;
        // The factory gets a plain pointer, so the record stays owned here, while the new element
        // is handed over through the unique_ptr.
        ASSERT_EQ(CAnnotate::CreateElementFromRecord(record.get(), &back), S_OK);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetType(), source->GetType());
        EXPECT_EQ(QString::fromUtf16(back->GetTypeName()), QString::fromUtf16(source->GetTypeName()));
        // Comparing packed bytes covers corners, points and arrow head for any kind without
        // knowing its class. Position, box, page and layer are checked separately.
        EXPECT_EQ(ClassPart(*back), ClassPart(*source));
        EXPECT_EQ(PositionOf(*back), PositionOf(*source));
        const Box b = BoundaryOf(*source);
        ExpectBox(*back, b);
        EXPECT_EQ(back->GetPage(), 4);
        EXPECT_EQ(back->GetLayer(), 1);
    }
}

TEST(ElementKinds, FileEntriesRoundTripInEveryWrittenVersion)
{
    for (int version : {9, 10}) {
        for (const RecordCase& c : RecordCases()) {
            SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
            const auto source = c.make();
            std::vector<BYTE> bytes;
            CMarkupWriter w(bytes);
            // For a line in version 9 the entry is the version 10 common size less 128 bytes, plus
            // 1437 - 1405 = 32 bytes of corners.
            source->Save(w, version);
            // The class part follows the common part unpadded.
            EXPECT_EQ(bytes.size(), CAnnotateElement::kCommonSizeV10 - (version < 10 ? 128 : 0) + c.size -
                                        MARKUPELEMENTRECORD::kCommonSize);
            const auto back = c.make();
            CMarkupReader r(bytes);
            EXPECT_EQ(back->Load(r, version), S_OK);
            // Load must consume exactly what Save wrote; a reader that stops short would leave the
            // stream in the middle of an entry.
            EXPECT_EQ(r.Left(), 0u);
            EXPECT_EQ(ClassPart(*back), ClassPart(*source));
        }
    }
}

TEST(ElementKinds, OldArrowsTakeTheCurrentHeadSize)
{
    // The size 321 must not turn up in the result, because the version 8 entry below has no place
    // for it.
    CAnnotateElementArrow source(2, kTriangle, 1, 321.0);
    std::vector<BYTE> bytes;
    CMarkupWriter w(bytes);
    // The class part is written by hand after the common part, to get the version 8 layout: head
    // style, count, then two points as four doubles.
    source.SaveCommon(w, 8);
    w.WriteI32(0); // head style, no head size before version 9
    w.WriteI32(2);
    for (double d : {0.0, 0.0, 1016.0, 0.0})
        w.WriteDouble(d);
    // The defaults are a global object shared with other tests, so the old size is kept and put
    // back.
    const double saved = theMarkupDefaults.ArrowSizeD;
    theMarkupDefaults.ArrowSizeD = 777.0;
    // Starts with another style, size and count, so the values checked at the end must come from
    // Load.
    CAnnotateElementArrow back(0, nullptr, 2, 1.0);
    CMarkupReader r(bytes);
    // Not an ASSERT: that would leave the test on failure before the shared default is restored.
    EXPECT_EQ(back.Load(r, 8), S_OK);
    theMarkupDefaults.ArrowSizeD = saved;
    EXPECT_EQ(back.GetHeadSize(), 777.0);
    EXPECT_EQ(back.GetHeadStyle(), 0);
    EXPECT_EQ(back.GetPointCount(), 2);
}

TEST(ElementKinds, HostileCountsGiveNoPointsAndNoElement)
{
    // A file entry whose count runs past the data: nothing read beyond it, no points.
    CAnnotateElementPolygon polygon(3, kTriangle);
    // Six doubles follow, enough for three points. Four is just one too many, and 0x10000000
    // points of 16 bytes make 2^32, which wraps to 0 in 32-bit arithmetic and would slip past a
    // size check done that way.
    for (std::int32_t count : {-1, 4, 0x10000000, INT32_MAX}) {
        std::vector<BYTE> bytes;
        CMarkupWriter w(bytes);
        polygon.SaveCommon(w, 10);
        w.WriteI32(count);
        for (int i = 0; i < 6; ++i)
            w.WriteDouble(1.0);
        // Begins with three points, so a count of 0 afterwards shows that a failed Load drops the
        // old ones too.
        CAnnotateElementPolygon back(3, kTriangle);
        CMarkupReader r(bytes);
        EXPECT_NE(back.Load(r, 10), S_OK) << count;
        EXPECT_EQ(back.GetPointCount(), 0) << count;
    }

    // Records: a count past the record, a short class part, types without a packed form.
    MarkupRecordPtr record;
    ASSERT_EQ(polygon.Pack(&record), S_OK);
    std::unique_ptr<CAnnotateElement> element;
    // Overwrites four bytes in a copy, leaving the original record intact for the next case. The
    // returned temporary lives until the end of the full expression, so its pointer stays valid
    // during the factory call.
    auto patched = [&](std::size_t offset, std::int32_t value) {
        auto copy = std::make_unique<MARKUPELEMENTRECORD>(*record);
        CMarkupWriter(copy->bytes, offset).WriteI32(value);
        return copy;
    };
    // Offset 1405 is the first field of the class part, the point count. The record holds three
    // points, so a count of 4 lacks 16 bytes.
    for (std::int32_t count : {4, -1, INT32_MAX}) {
        EXPECT_EQ(CAnnotate::CreateElementFromRecord(patched(1405, count).get(), &element), E_OUTOFMEMORY);
        EXPECT_FALSE(element);
    }
    // Offset 4 is the type code, right behind the record size.
    for (std::int32_t type : {16, 17, 20, -1, 6}) {
        EXPECT_EQ(CAnnotate::CreateElementFromRecord(patched(4, type).get(), &element), E_OUTOFMEMORY)
            << type;
        EXPECT_FALSE(element);
    }
    CAnnotateElementLine line(0, 0, 1, 1);
    ASSERT_EQ(line.Pack(&record), S_OK);
    // One byte short of the 1437 a line needs, which cuts into its last double.
    record->bytes.resize(1436);
    EXPECT_EQ(CAnnotate::CreateElementFromRecord(record.get(), &element), E_OUTOFMEMORY);
    // An arrow's count sits after its head.
    CAnnotateElementArrow arrow(2, kTriangle, 0, 10.0);
    ASSERT_EQ(arrow.Pack(&record), S_OK);
    // 1405 + 12 bytes of head = 1417. The count now claims three points where two are stored.
    CMarkupWriter(record->bytes, 1417).WriteI32(3);
    EXPECT_EQ(CAnnotate::CreateElementFromRecord(record.get(), &element), E_OUTOFMEMORY);
}

TEST(ElementKinds, DuplicatesTakeAttributesAndGeometryButNoIdentity)
{
    CAnnotate markup;
    markup.SetUserName(u"dup");
    auto polygon = std::make_unique<CAnnotateElementPolygon>(3, kTriangle);
    auto rect = std::make_unique<CAnnotateElementRectangle>(100, 200, 300, 400);
    rect->SetAttributes(0x0000FF, 0x00FF00, 5, 9, 0, TRUE, 0, 2);
    rect->SetElementName(u"valve");
    rect->SetHatchSpacing(55.0);
    // Plain pointers are taken before the moves below; the markup owns the elements afterwards and
    // these stay usable as long as it keeps them.
    CAnnotateElement* p = polygon.get();
    CAnnotateElement* r = rect.get();
    ASSERT_EQ(markup.AddElement(std::move(polygon), FALSE, FALSE), S_OK);
    ASSERT_EQ(markup.AddElement(std::move(rect), FALSE, FALSE), S_OK);

    CAnnotateElement* pc = markup.DuplicateElement(p);
    ASSERT_TRUE(pc);
    // A copy of a point kind is built from the relative points, so it lands at the origin: 10,10
    // to 30,40 becomes 0,0 to 20,30. The rectangle below keeps its place.
    EXPECT_EQ(PositionOf(*pc), (DPOINT{0, 0}));
    ExpectBox(*pc, {0, 0, 20, 30});
    EXPECT_EQ(PointsOf(*static_cast<CAnnotateElementPoints*>(pc)),
              PointsOf(*static_cast<CAnnotateElementPoints*>(p)));

    CAnnotateElement* rc = markup.DuplicateElement(r);
    ASSERT_TRUE(rc);
    ExpectBox(*rc, BoundaryOf(*r));
    EXPECT_NE(rc->GetId(), r->GetId());
    EXPECT_EQ(QString::fromUtf16(rc->GetElementName()), "");
    EXPECT_EQ(QString::fromUtf16(rc->GetUser()), "dup");
    // The source has 55.0, so this shows that hatch spacing, like the name and the id, is not
    // carried over, unlike colour, fill style and page.
    EXPECT_EQ(rc->GetHatchSpacing(), CAnnotateElement::kDefaultHatchSpacing);
    COLORREF color = 0;
    int fillStyle = 0, page = 0;
    rc->GetAttributes(&color, nullptr, &fillStyle, nullptr, nullptr, nullptr, nullptr, &page);
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_EQ(fillStyle, 5);
    EXPECT_EQ(page, 2);

    // A kind the factory does not know, or an element of another class under a known code.
    TestElement stranger(qx::markup::kDimensionLine);
    EXPECT_EQ(markup.DuplicateElement(&stranger), nullptr);
    TestElement impostor(qx::markup::kLine);
    // The type code alone is not enough: this object claims to be a line but is not of the line
    // class, so duplication must refuse it.
    EXPECT_EQ(markup.DuplicateElement(&impostor), nullptr);
    int count = 0;
    markup.GetElementCount(&count);
    // Two added elements and their two duplicates; the refused calls must leave nothing behind.
    EXPECT_EQ(count, 4);
}
