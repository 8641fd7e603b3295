// The measuring kinds: dimension line and area. Their texts in every unit, the placement of the
// dimension text and the side of its extension lines, terminators, hit tests and file records.
#include "ElementBytes.h"
#include "RecordedCalls.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "platform/DeviceContext.h"
#include "support/RecordingExport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace {

// Negative lfHeight is the Windows convention for character height without internal leading. The
// 200 units are 5 mm, since the expected texts below put 40 units in a millimetre. The
// constructors in both helpers get the same -200 as their text height.
LOGFONTW Font()
{
    LOGFONTW f;
    f.lfHeight = -200;
    f.SetFaceName(QStringLiteral("Arial"));
    return f;
}

// Builds a dimension line with terminators of size 100. The defaults give millimetres, scale 1,
// two decimals and terminator type 3, so a test names only what it varies. The constructor takes
// the font and both points by address; the local font and the by-value parameters live until it
// returns.
std::unique_ptr<CAnnotateElementDimensionLine> Dimension(DPOINT a, DPOINT b, int unit = 0, double scale = 1,
                                                         int decimals = 2, int terminator = 3)
{
    const LOGFONTW font = Font();
    return std::make_unique<CAnnotateElementDimensionLine>(-200, &font, &a, &b, terminator, 100, scale,
                                                           decimals, unit);
}

const std::vector<DPOINT> kSquare{{0, 0}, {1016, 0}, {1016, 1016}, {0, 1016}, {0, 0}};

std::unique_ptr<CAnnotateElementArea> Area(int unit = 0, double scale = 1, int decimals = 2)
{
    const LOGFONTW font = Font();
    return std::make_unique<CAnnotateElementArea>(-200, &font, static_cast<int>(kSquare.size()),
                                                  kSquare.data(), unit, scale, decimals);
}

// toStdString yields UTF-8, so expected literals with a superscript two must be UTF-8 in the
// compiled source as well.
std::string Str(const QString& s)
{
    return s.toStdString();
}

std::vector<std::string> Ops(const CRecordingExport& out)
{
    // The leading :: is needed: inside this namespace the plain name finds only the overload being
    // defined, which takes a CRecordingExport and not its call list.
    return ::Ops(out.Calls());
}

} // namespace

// The measured length stays at 1016 units, one inch, so each text follows from unit, scale and
// decimals alone. With unit 3 and scale 100, 0.0254 m becomes 2.54 m; with no decimals, 25.4 mm is
// rounded to 25.
TEST(DimensionLine, MeasurementTextInEveryUnitAndLocale)
{
    struct Case {
        int unit;
        double scale;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 2, "25.40 mm"},     {1, 1, 2, "2.54 cm"},  {2, 1, 2, "0.25 dm"},   {3, 1, 3, "0.025 m"},
        {4, 1, 6, "0.000025 km"},  {5, 1, 2, "1.00 in."}, {6, 1, 3, "0.083 ft."}, {7, 1, 3, "0.028 yd."},
        {8, 1, 6, "0.000016 mi."}, {3, 100, 2, "2.54 m"}, {0, 1, 0, "25 mm"},
    };
    // German formatting uses a decimal comma. Number formatting that followed the C locale would
    // give "25,40 mm" in the second round, while the expected text keeps its point.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // setlocale returns a pointer to storage that a later call may overwrite, so the name is
        // copied before the locale changes.
        const std::string saved = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, locale);
        for (const Case& c : cases) {
            auto d = Dimension({0, 0}, {1016, 0}, c.unit, c.scale, c.decimals);
            QString text;
            d->GetText(&text);
            // EXPECT rather than ASSERT matters here: a failed ASSERT would return from the test
            // before the locale is restored, and later tests in the process would run under the
            // wrong one.
            EXPECT_EQ(Str(text), c.text) << locale;
        }
        std::setlocale(LC_ALL, saved.c_str());
    }
    // Ties the name at index 4 to the terminator type that the export test below expects to draw
    // as circles.
    EXPECT_EQ(qx::markup::kTerminatorNames[4], std::u16string_view(u"Filled Circle"));
}

TEST(DimensionLine, OrdersItsPointsAndPlacesTheText)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // The points are given right to left. The element hands them back with ascending x, which
    // keeps the rotation at 0 instead of 180 and the text upright.
    auto backwards = Dimension({2000, 500}, {1000, 500});
    backwards->GetPoints(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 1000);
    EXPECT_EQ(x2, 2000);
    EXPECT_EQ(backwards->GetRotation(), 0);
    double tx = 0, ty = 0;
    backwards->GetTextOrigo(&tx, &ty);
    EXPECT_NEAR(tx, 1500, 1e-9);
    // Above the line: extension line, its gap and the text's own height.
    EXPECT_NEAR(ty, 500 + 300 + 50 + backwards->GetTextAdjustHeight() + 0, 1e-9);

    // A vertical line is ordered by y instead, and its text goes to the smaller-x side, centred at
    // y 2000, halfway between 1000 and 3000.
    auto down = Dimension({1000, 3000}, {1000, 1000});
    down->GetPoints(&x1, &y1, &x2, &y2);
    EXPECT_EQ(y1, 1000);
    EXPECT_EQ(y2, 3000);
    EXPECT_EQ(down->GetRotation(), 90);
    down->GetTextOrigo(&tx, &ty);
    EXPECT_LT(tx, 1000);
    EXPECT_NEAR(ty, 2000, 1e-9);
    // Turned a quarter: the boundary is taller than wide.
    double left = 0, bottom = 0, right = 0, top = 0;
    down->GetBoundary(&left, &bottom, &right, &top);
    EXPECT_GT(top - bottom, right - left);

    // Two equal points give no direction to derive a rotation from. The element must still yield a
    // zero length, rotation 0 and a definite side for its extension lines.
    auto point = Dimension({700, 700}, {700, 700});
    QString text;
    point->GetText(&text);
    EXPECT_EQ(Str(text), "0.00 mm");
    EXPECT_EQ(point->GetRotation(), 0);
    point->GetTextOrigo(&tx, &ty);
    EXPECT_LT(tx, 700);
    const auto f = point->FigurePoints();
    EXPECT_GT(f[3].y, f[0].y); // extension lines toward +y
    EXPECT_EQ(f[3].x, f[0].x);
}

// Dragging moves the text, and the dimension line follows at a fixed distance below the text
// centre. The sign of GetExtensionLine tells the side of the measured points: negative once the
// text centre lies under them.
TEST(DimensionLine, DraggingTheTextAcrossTurnsTheExtensionLines)
{
    auto d = Dimension({1000, 1000}, {3000, 1000});
    const double t = d->GetTextAdjustHeight() + d->GetDimTextOffset();
    double left = 0, bottom = 0;
    d->GetBoundary(&left, &bottom, nullptr, nullptr);
    // The steps add up, because left and bottom are read again after each move: the text stands
    // 400 above, then 500 below, then 3500 below its starting place.
    for (double dy : {400.0, -900.0, -3000.0}) {
        d->MoveTo(left, bottom + dy);
        double tx = 0, ty = 0;
        d->GetTextOrigo(&tx, &ty);
        const auto f = d->FigurePoints();
        // The text centre stays t above the dimension line (n points up).
        EXPECT_NEAR(ty - f[2].y, t, 1e-6) << dy;
        EXPECT_NEAR(f[6].y, f[2].y, 1e-9);
        const bool below = ty < 1000;
        EXPECT_EQ(d->GetExtensionLine() < 0, below) << dy;
        // The extension lines leave the points toward the text's side.
        EXPECT_EQ(f[3].y < 1000, below) << dy;
        d->GetBoundary(&left, &bottom, nullptr, nullptr);
    }
    // Past an end of the segment the side still follows the line.
    d->MoveTo(left + 5000, bottom);
    EXPECT_LT(d->GetExtensionLine(), 0);
}

// Export must not change the element it writes. Position, boundary, extension and text height are
// read before and after and compared exactly, since even a rounding difference would let repeated
// exports shift the text.
TEST(DimensionLine, ExportLeavesTheDraggedTextWhereItStands)
{
    auto d = Dimension({1000, 1000}, {3000, 1000});
    double left = 0, bottom = 0;
    d->GetBoundary(&left, &bottom, nullptr, nullptr);
    d->MoveTo(left + 700, bottom - 1500);
    double tx = 0, ty = 0, l = 0, b = 0, r = 0, t = 0;
    d->GetTextOrigo(&tx, &ty);
    d->GetBoundary(&l, &b, &r, &t);
    const double extension = d->GetExtensionLine();
    const double adjust = d->GetTextAdjustHeight();

    CRecordingExport out;
    out.SetMarkupExport(1);
    d->Export(&out, 1, 0, 0, 0, 5000, 5000, FALSE, FALSE);
    double tx2 = 0, ty2 = 0, l2 = 0, b2 = 0, r2 = 0, t2 = 0;
    d->GetTextOrigo(&tx2, &ty2);
    d->GetBoundary(&l2, &b2, &r2, &t2);
    EXPECT_EQ(tx2, tx);
    EXPECT_EQ(ty2, ty);
    EXPECT_EQ(d->GetExtensionLine(), extension);
    EXPECT_EQ(d->GetTextAdjustHeight(), adjust);
    EXPECT_EQ(d->GetTextHeight(), -200);
    EXPECT_EQ((std::vector<double>{l2, b2, r2, t2}), (std::vector<double>{l, b, r, t}));
    int glyphs = 0;
    for (const std::string& call : out.Calls()) {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // Text is exported as filled glyph outlines, one PolyPolygon call or more, and their
        // points show where the text really landed.
        if (call.rfind("PolyPolygon", 0) != 0)
            continue;
        ++glyphs;
        for (const DPOINT& p : PointsOfCall(call)) {
            EXPECT_GE(p.x, l - 1);
            EXPECT_LE(p.x, r + 1);
            EXPECT_GE(p.y, b - 20);
            EXPECT_LE(p.y, t + 1);
        }
    }
    // The 2000 units read "50.00 mm", seven visible characters, so more than four glyph calls are
    // expected. The check also keeps the loop above from passing with nothing examined.
    EXPECT_GT(glyphs, 4);
}

// The export order is fixed: two extension lines, the dimension line, the terminators, a line
// width of 0, then the glyphs. The indices below rely on it.
TEST(DimensionLine, TerminatorsInExport)
{
    struct Case {
        int type;
        std::vector<std::string> ops;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"Polyline", "Polyline"}},
        {2, {"Polyline", "Polyline"}},
        {3, {"Polygon", "Polygon"}},
        {4, {"Circle", "Circle"}},
        {5, {"Polyline", "Polyline"}},
    };
    for (const Case& c : cases) {
        auto d = Dimension({1000, 1000}, {3000, 1000}, 0, 1, 2, c.type);
        CRecordingExport out;
        d->Export(&out, 1, 0, 0, 0, 5000, 5000, FALSE, FALSE);
        const std::vector<std::string> ops = Ops(out);
        // This has to stop the test on failure, because the checks below index up to 3 plus the
        // number of terminator calls.
        ASSERT_GE(ops.size(), 4 + c.ops.size()) << c.type;
        EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 3),
                  (std::vector<std::string>{"Line", "Line", "Line"}));
        EXPECT_EQ(std::vector<std::string>(ops.begin() + 3, ops.begin() + 3 + c.ops.size()), c.ops) << c.type;
        EXPECT_EQ(out.Calls()[3 + c.ops.size()], "SetLineWidth 0.00") << c.type;
        EXPECT_EQ(ops.back(), "PolyPolygon");
        // The exported dimension line reaches both ends.
        EXPECT_EQ(out.Calls()[2], "Line 1000.00 1350.00 3000.00 1350.00");
        // Points expected in the first terminator, indexed by type. A 0 skips the check: type 0
        // draws no terminator, and type 4 is a circle without a point list.
        const std::size_t points[] = {0, 3, 4, 3, 0, 2};
        if (points[c.type] > 0) {
            EXPECT_EQ(PointsOfCall(out.Calls()[3]).size(), points[c.type]) << c.type;
        }
        if (c.type == 4)
            EXPECT_EQ(out.Calls()[3], "Circle 1000.00 1350.00 50.00 1");
    }
}

TEST(DimensionLine, DrawsLinesTerminatorsAndTextOnBothPaths)
{
    for (bool antialiased : {false, true}) {
        // Counted afresh for each path, since antialiasing also tints partly covered pixels and
        // its counts can't be compared with those of the plain path.
        int ends[6] = {};
        for (int type = 0; type <= 5; ++type) {
            auto d = Dimension({1000, 1000}, {3000, 1000}, 0, 1, 2, type);
            d->SetLineWidth(20);
            QImage image(500, 500, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                // The inner scope ends the device context before the image is read, so drawing is
                // finished when the pixels are counted.
                qx::CDeviceContext dc(image);
                MARKUPDRAWCONTEXT c;
                c.dc = &dc;
                if (antialiased)
                    c.graphics = &dc;
                // At zoom 0.1 the 5000-unit page fills the 500-pixel image. Rows count downward,
                // so y 1350 falls on row 500 - 135 = 365, and the line width of 20 becomes 2
                // pixels.
                c.zoom = 0.1;
                c.pageWidth = c.pageHeight = 5000;
                EXPECT_EQ(d->Draw(&c), 1);
            }
            // Counts the pixels that are not pure white, with both corners included. RGB32 pixels
            // read back as opaque, so comparing with qRgb is exact.
            auto inked = [&](int x0, int y0, int x1, int y1) {
                int n = 0;
                for (int y = y0; y <= y1; ++y)
                    for (int x = x0; x <= x1; ++x)
                        n += image.pixel(x, y) != qRgb(255, 255, 255);
                return n;
            };
            // Extension lines at device x 100 and 300 from row 395 up to 360; the dimension
            // line on row 365; the text above it, around x 200.
            EXPECT_GT(inked(98, 362, 102, 393), 20) << type << antialiased;
            EXPECT_GT(inked(298, 362, 302, 393), 20) << type << antialiased;
            EXPECT_GT(inked(150, 364, 250, 366), 100) << type << antialiased;
            EXPECT_GT(inked(170, 330, 230, 362), 30) << type << antialiased;
            // The windows start just inside each extension line and cover the 10 pixels a
            // terminator of size 100 takes. They also catch part of the bare lines, which is why
            // type 0 serves as the baseline.
            ends[type] = inked(101, 358, 112, 372) + inked(288, 358, 299, 372);
        }
        // Every terminator inks the line's ends beyond the bare lines of type 0.
        for (int type = 1; type <= 5; ++type)
            EXPECT_GT(ends[type], ends[0] + 6) << type << antialiased;
    }
}

// For these kinds Pack reports success but leaves the record null. Copying therefore leaves the
// caller's block as it was, and duplicating returns null; callers can't take S_OK to mean that a
// record exists.
TEST(MeasureElements, HaveNoPackedRecord)
{
    CAnnotate markup;
    auto area = Area();
    // The plain pointer is taken before ownership moves into the markup. It is valid only until
    // the element is deleted near the end of the test.
    CAnnotateElement* a = area.get();
    ASSERT_EQ(markup.AddElement(std::move(area), FALSE, FALSE), S_OK);
    ASSERT_EQ(markup.AddElement(Dimension({0, 0}, {1000, 0}), FALSE, FALSE), S_OK);
    for (int i = 0; i < 2; ++i) {
        CAnnotateElement* e = nullptr;
        markup.GetElementAt(i, &e);
        MarkupRecordPtr record;
        EXPECT_EQ(e->Pack(&record), S_OK);
        EXPECT_EQ(record, nullptr);
        markup.SelectElementByIndex(i);
        std::vector<BYTE> block{7};
        EXPECT_EQ(markup.CopySelected(&block), S_OK);
        EXPECT_EQ(block, std::vector<BYTE>{7});
        EXPECT_EQ(markup.DuplicateElement(e), nullptr);
    }
    for (int type : {qx::markup::kDimensionLine, qx::markup::kArea}) {
        // Only the type is filled in, so the refusal has to come from the kind itself; made must
        // stay null.
        MARKUPELEMENTRECORD record(2000);
        CMarkupWriter(record.bytes, MARKUPELEMENTRECORD::kTypeOffset).WriteI32(type);
        std::unique_ptr<CAnnotateElement> made;
        EXPECT_NE(CAnnotate::CreateElementFromRecord(&record, &made), S_OK);
        EXPECT_EQ(made, nullptr);
    }
    // A move comes back; a deletion does not.
    double left = 0, bottom = 0;
    a->GetBoundary(&left, &bottom, nullptr, nullptr);
    // The old position is recorded before the move, because that is what Undo puts back.
    markup.GetUndo().PushMove(a->GetId(), left, bottom);
    a->MoveTo(left + 100, bottom);
    ASSERT_EQ(markup.Undo(), 1);
    double back = 0;
    a->GetBoundary(&back, nullptr, nullptr, nullptr);
    EXPECT_EQ(back, left);
    // Of the two elements only the dimension line is left, and Undo does not raise the count
    // again.
    ASSERT_EQ(markup.DeleteElement(a), S_OK);
    markup.Undo();
    int count = 0;
    markup.GetElementCount(&count);
    EXPECT_EQ(count, 1);
}

// The scale applies once to the perimeter but twice to the area: at 100, 0.1016 m becomes 10.16 m,
// and 0.00064516 m² times 10000 becomes 6.45 m².
TEST(AreaElement, AreaTextInUnitsAndItsPlace)
{
    struct Case {
        int unit;
        double scale;
        const char* area;
        const char* perimeter;
    };
    const Case cases[] = {
        {0, 1, "645.16 mm²", "101.60 mm"},
        {5, 1, "1.00 sq.in.", "4.00 in."},
        {3, 100, "6.45 m²", "10.16 m"},
    };
    for (const Case& c : cases) {
        auto a = Area(c.unit, c.scale);
        QString text;
        a->GetText(&text);
        EXPECT_EQ(Str(text), c.area);
        a->SetIncludePerimeter(TRUE);
        a->SetMeasureUnit(c.unit, 2, c.scale);
        a->GetText(&text);
        EXPECT_EQ(Str(text), std::string(c.area) + "\n\r" + c.perimeter);
    }
    auto a = Area();
    double tx = 0, ty = 0;
    // The outline's lower left corner is at the origin, so the expected values place the text
    // flush with its left edge and one text extent below its bottom.
    a->GetTextOrigo(&tx, &ty);
    EXPECT_NEAR(tx, a->GetTextWidth() / 2, 1e-9);
    EXPECT_NEAR(ty, -a->GetTextExtent(), 1e-9);

    QString info;
    // The info text gives millimetres with four decimals although the element itself shows inches.
    // Its point count of 5 includes the closing point.
    auto inches = Area(5);
    inches->GetInfoText(&info, TRUE, 0, nullptr);
    EXPECT_TRUE(info.endsWith("\nPoints   : 5\nArea     : 645.1600 mm²\nPerimeter: 101.6000 mm"))
        << Str(info);
}

TEST(AreaElement, HitsMovesAndDraws)
{
    auto a = Area();
    double l = 0, b = 0, r = 0, t = 0;
    a->GetBoundary(&l, &b, &r, &t);
    EXPECT_TRUE(a->HitTest(900, 900, 5));   // inside the outline, far from the text
    EXPECT_FALSE(a->HitTest(2000, 900, 5)); // outside both
    EXPECT_TRUE(a->HitTest(l - 4, b, 5));   // the grown text block
    EXPECT_FALSE(a->HitTest(l - 10, b, 5));

    // Moving an area shifts only its text. The outline is the measured thing, so its points and
    // the hit inside it must stay where they were.
    a->MoveTo(l + 3000, b);
    EXPECT_EQ(a->GetPoints()[1], (DPOINT{1016, 0}));
    EXPECT_TRUE(a->HitTest(900, 900, 5));
    double l2 = 0;
    a->GetBoundary(&l2, nullptr, nullptr, nullptr);
    EXPECT_EQ(l2, l + 3000);

    auto d = Dimension({1000, 1000}, {3000, 1000});
    // The point lies on the segment between the two measured points, where nothing is drawn; the
    // dimension line itself runs at y 1350.
    EXPECT_FALSE(d->HitTest(2000, 1000, 5)); // the measured line
    double dl = 0, db = 0;
    d->GetBoundary(&dl, &db, nullptr, nullptr);
    EXPECT_TRUE(d->HitTest(dl + 1, db + 1, 5));

    // Solid fill in the line colour: one polygon, then the text.
    a->SetAttributes(RGB(0, 0, 255), RGB(0, 0, 255), 1, 10, 0, FALSE, 0, 0);
    CRecordingExport out;
    a->Export(&out, 1, 0, 0, 0, 5000, 5000, FALSE, FALSE);
    const std::vector<std::string> ops = Ops(out);
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(ops[0], "Polygon");
    EXPECT_EQ(ops[1], "SetLineWidth");
    EXPECT_EQ(out.Calls()[2], "SetColor 0 0 255");
    EXPECT_EQ(ops.back(), "PolyPolygon");

    // Hatched: the outline, then hatch lines at the hatch spacing times the scale.
    a->SetFillStyle(2);
    a->SetHatchSpacing(100);
    CRecordingExport hatch;
    a->Export(&hatch, 2, 0, 0, 0, 5000, 5000, FALSE, FALSE);
    int lines = 0;
    // Counts only polylines of exactly two points, the hatch lines. A spacing of 100 at scale 2
    // gives 200, and the side of 1016 becomes 2032, so about 10 lines fit; one more or less is
    // allowed at the edges.
    for (const std::string& call : hatch.Calls())
        lines += call.rfind("Polyline 2:", 0) == 0;
    EXPECT_NEAR(lines, 2032 / 200, 1);
}

TEST(MeasureElements, FileRecords)
{
    auto d = Dimension({1000, 1000}, {3000, 1000}, 6, 1, 3, 4);
    double l = 0, b = 0;
    d->GetBoundary(&l, &b, nullptr, nullptr);
    // Drags the text to the other side of the points, so the record has to carry a placement that
    // differs from the one a new element would compute.
    d->MoveTo(l + 250, b - 2000);
    for (int version : {10, 9}) {
        const std::vector<BYTE> bytes = Saved(*d, version);
        // LOGFONT is 28 bytes plus 32 face name characters: 92 bytes with two-byte characters, 60
        // with one-byte ones. The text shrinks likewise, so after the common part version 10 takes
        // 240 bytes and version 9 takes 198.
        const std::size_t font = version >= 10 ? 92 : 60;
        const std::size_t text = version >= 10 ? 4 + 2 * 10 : 4 + 10; // "0.083 ft." and its NUL
        ASSERT_EQ(bytes.size(), CommonSize(version) + 16 + font + text + 32 + 4 + 8 + 4 + 7 * 8 + 4)
            << version;
        CMarkupReader r(bytes);
        // Skips to the class's own fields: terminator type, terminator size, unit, then seven
        // doubles that begin with the extension line.
        r.Seek(CommonSize(version) + 16 + font + text + 32);
        EXPECT_EQ(r.ReadI32(), 4);
        EXPECT_EQ(r.ReadDouble(), 100);
        EXPECT_EQ(r.ReadI32(), 6);
        EXPECT_EQ(r.ReadDouble(), d->GetExtensionLine());

        CAnnotateElementDimensionLine back(0, nullptr, nullptr, nullptr, 0, 0, 1, 2, 0);
        CMarkupReader in(bytes);
        ASSERT_EQ(back.Load(in, version), S_OK);
        // Saving the loaded element again must reproduce every byte, which also covers the fields
        // not read one by one above.
        EXPECT_EQ(Saved(back, version), bytes) << version;
        double tx = 0, ty = 0, sx = 0, sy = 0;
        back.GetTextOrigo(&tx, &ty);
        d->GetTextOrigo(&sx, &sy);
        EXPECT_EQ(tx, sx);
        EXPECT_EQ(ty, sy);

        // A text count past the data is refused.
        std::vector<BYTE> hostile = bytes;
        // Overwrites the text count, which directly follows the font. Load has to return an error
        // for it instead of reading beyond the buffer.
        CMarkupWriter(hostile, CommonSize(version) + 16 + font).WriteI32(0x40000000);
        CMarkupReader h(hostile);
        EXPECT_NE(back.Load(h, version), S_OK);
    }

    // What a file reader sets on an empty element gives the same element.
    CAnnotateElementDimensionLine rebuilt(0, nullptr, nullptr, nullptr, 0, 0, 1, 2, 0);
    rebuilt.SetFont(&d->GetFont());
    rebuilt.SetText(d->Text().c_str());
    rebuilt.SetFields(d->GetFields());
    // Drops the part common to all elements, because the rebuilt ones receive only font, text and
    // class fields, and compares what the class itself writes.
    const auto classPart = [](CAnnotateElement& e) {
        const std::vector<BYTE> bytes = Saved(e, 10);
        return std::vector<BYTE>(bytes.begin() + static_cast<std::ptrdiff_t>(CommonSize(10)), bytes.end());
    };
    EXPECT_EQ(classPart(rebuilt), classPart(*d));

    auto a = Area();
    a->SetIncludePerimeter(TRUE);
    a->SetMeasureUnit(0, 2, 1);
    const std::vector<BYTE> v10 = Saved(*a, 10);
    CAnnotateElementArea fromFields(0, nullptr, 0, nullptr, 0, 1, 2);
    fromFields.SetFont(&a->GetFont());
    fromFields.SetText(a->Text().c_str());
    fromFields.SetOutline(static_cast<int>(kSquare.size()), kSquare.data());
    double ox = 0, oy = 0;
    a->GetTextOrigo(&ox, &oy);
    fromFields.SetFields(a->GetTextHeight(), ox, oy, a->GetMeasureUnit(), a->GetCustomText(), TRUE);
    EXPECT_EQ(classPart(fromFields), classPart(*a));
    CAnnotateElementArea back(0, nullptr, 0, nullptr, 0, 1, 2);
    CMarkupReader in(v10);
    ASSERT_EQ(back.Load(in, 10), S_OK);
    EXPECT_EQ(Saved(back, 10), v10);
    EXPECT_TRUE(back.GetIncludePerimeter());

    // Version 8 has no perimeter flag: the area loads without it and keeps its stored text.
    std::vector<BYTE> v8 = Saved(*a, 9);
    // The perimeter flag is the last four bytes of the version 9 record, so cutting them off gives
    // the version 8 layout. Left() being 0 then proves that Load neither expects the flag nor
    // leaves data behind.
    v8.resize(v8.size() - 4);
    CAnnotateElementArea old(0, nullptr, 0, nullptr, 0, 1, 2);
    CMarkupReader r8(v8);
    ASSERT_EQ(old.Load(r8, 8), S_OK);
    EXPECT_EQ(r8.Left(), 0u);
    EXPECT_FALSE(old.GetIncludePerimeter());
    EXPECT_EQ(old.Text(), a->Text());
    EXPECT_EQ(old.GetPoints().size(), kSquare.size());

    std::vector<BYTE> hostile = v10;
    // The offset steps over 8 bytes, the 92-byte font, the 4-byte text count and the two-byte
    // characters with their NUL, which lands on the point count. A million points can't fit in the
    // remaining data, so Load must fail.
    CMarkupWriter(hostile, CommonSize(10) + 8 + 92 + 4 + 2 * (a->Text().size() + 1)).WriteI32(1000000);
    CMarkupReader h(hostile);
    EXPECT_NE(back.Load(h, 10), S_OK);
}
