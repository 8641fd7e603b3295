// The text-bearing kinds: text, arrowed text and rubber stamp; their layout, drawing, export,
// file records and packed records.
#include "ElementBytes.h"
#include "RecordedCalls.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "platform/DeviceContext.h"
#include "support/RecordingExport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace {

// Builds text, stamp and arrowed text elements from a plain Arial font and checks them through
// their measurements, the calls a recording export receives, the pixels they draw and the bytes
// they save or pack. Packed bytes serve as the fingerprint of an element: tests compare them
// before and after drawing, exporting, loading or rebuilding. Loaded runs the file round trip and
// Context supplies the drawing scale. Heights are negative throughout, following the LOGFONT
// convention for character height.
LOGFONTW Font(int height = -400, int charset = 0)
{
    LOGFONTW f;
    f.lfHeight = height;
    f.lfWeight = 400;
    f.lfCharSet = static_cast<BYTE>(charset);
    f.SetFaceName(QStringLiteral("Arial"));
    return f;
}

// Reduces recorded calls to their operation names, "SetColor 255 0 0" to "SetColor". The leading
// :: is needed because this function hides the shared one of the same name.
std::vector<std::string> Ops(const CRecordingExport& out)
{
    return ::Ops(out.Calls());
}

// Takes ownership of blank. Requiring that nothing is left over shows that Load consumes exactly
// what Save wrote; an element that read too little would otherwise pass unnoticed.
template <class T> std::unique_ptr<T> Loaded(const std::vector<BYTE>& bytes, int version, T* blank)
{
    std::unique_ptr<T> e(blank);
    CMarkupReader r(bytes);
    EXPECT_EQ(e->Load(r, version), S_OK);
    EXPECT_EQ(r.Left(), 0u);
    return e;
}

// A zoom of 0.1 maps the 2000-unit page to 200 pixels. The context keeps only a pointer to dc, so
// dc must outlive it.
MARKUPDRAWCONTEXT Context(qx::CDeviceContext& dc)
{
    MARKUPDRAWCONTEXT c;
    c.dc = &dc;
    c.zoom = 0.1;
    c.pageWidth = 2000;
    c.pageHeight = 2000;
    return c;
}

} // namespace

TEST(TextElement, RotatesInEighthsAndResizesOnlyWhenUnrotated)
{
    const LOGFONTW font = Font();
    // The fractional height is cut to -254, and three lines make the block 3 * 254 - 0.9 = 761.1
    // high, with a negative sign.
    CAnnotateElementText text(10, 20, -254.6, 0, &font, u"A\r\nB\r\nC");
    EXPECT_EQ(text.GetFont().lfHeight, -254);
    EXPECT_EQ(text.GetTextHeight(), -254);
    EXPECT_NEAR(text.GetMeasuredHeight(), -3 * 254 + 0.9, 1e-9);

    // Eight steps of 45 degrees make a full turn, and the last one has to give 0 rather than 360.
    for (int step = 1; step <= 8; ++step) {
        text.RotateStep();
        EXPECT_EQ(text.GetRotation(), step == 8 ? 0 : 45 * step);
    }

    // The vertical edges are passed in reverse. The result starts at the lower one, 1000, and the
    // span of 3000 shared by three lines gives a text height of 1000.
    text.SetBoundary(500, 4000, 900, 1000);
    EXPECT_EQ(text.GetTextHeight(), -1000);
    EXPECT_EQ(text.GetFont().lfHeight, -1000);
    double left = 0, bottom = 0, right = 0, top = 0;
    text.GetBoundary(&left, &bottom, &right, &top);
    EXPECT_EQ(left, 500);
    EXPECT_EQ(bottom, 1000);
    EXPECT_NEAR(top - bottom, 2999.1, 1e-9);

    text.SetRotation(90);
    // A box of 50 by 50 would shrink upright text, but at 90 degrees the call may only move it, so
    // the height stays at -1000.
    text.SetBoundary(0, 0, 50, 50);
    EXPECT_EQ(text.GetTextHeight(), -1000);
    text.GetBoundary(&left, &bottom, &right, &top);
    EXPECT_EQ(left, 0);
    // A quarter turn swaps the extent.
    EXPECT_NEAR(right - left, 2999.1, 1e-9);
}

TEST(TextElement, GlyphsTurnAboutTheBlock)
{
    const LOGFONTW font = Font();
    CAnnotateElementText text(100, 200, -400, 90, &font, u"AB");
    const double w = text.GetMeasuredWidth();
    // The measured height is negative like the font's, so it is negated to get a plain extent.
    const double h = -text.GetMeasuredHeight();
    // A quarter turn turns about the lower-left corner and moves right by the block height.
    const DPOINT p = text.PlaceGlyphPoint(0, 0);
    EXPECT_NEAR(p.x, 100 + h, 1e-9);
    EXPECT_NEAR(p.y, 200, 1e-9);
    // At 45 degrees the block's centre lands on the boundary's centre.
    text.SetRotation(45);
    double left = 0, bottom = 0, right = 0, top = 0;
    text.GetBoundary(&left, &bottom, &right, &top);
    const DPOINT centre = text.PlaceGlyphPoint(w / 2, h / 2);
    EXPECT_NEAR(centre.x, (left + right) / 2, 1e-9);
    EXPECT_NEAR(centre.y, (bottom + top) / 2, 1e-9);
}

TEST(TextElement, ExportsOutlinesOrRealTextForMarkupDevices)
{
    const LOGFONTW font = Font();
    CAnnotateElementText text(100, 200, -400, 90, &font, u"Hi");
    CRecordingExport outlines;
    text.Export(&outlines, 2.0, 5, 5, 0, 2000, 2000, FALSE, FALSE);
    // Without this check the loop below would pass on an export that recorded nothing.
    ASSERT_FALSE(outlines.Calls().empty());
    for (const std::string& op : Ops(outlines))
        EXPECT_EQ(op, "PolyPolygon");

    CRecordingExport markup;
    markup.SetMarkupExport(1);
    text.Export(&markup, 2.0, 5, 5, 30, 2000, 2000, TRUE, FALSE);
    // The scale of 2 turns height -400 into -800 and the position 100, 200 into 200, 400. The
    // angle is given in tenths of a degree, so 90 becomes 900.
    EXPECT_EQ(markup.Calls(), (std::vector<std::string>{"SetFont -800 900", "TextOut 200.00 400.00 \"Hi\""}));
    // Exporting changes nothing.
    EXPECT_EQ(text.GetFont().lfHeight, -400);
    EXPECT_EQ(text.GetTextHeight(), -400);
}

TEST(TextElement, DrawsGlyphsAndAnOpaqueBox)
{
    const LOGFONTW font = Font();
    CAnnotateElementText text(100, 100, -1000, 0, &font, u"I");
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The scope ends the device context, and with it the painting, before the pixels are read.
        qx::CDeviceContext dc(image);
        dc.SelectPen(qx::DcPen::Create(qx::PS_SOLID, 1, RGB(0, 0, 0)));
        dc.SelectBrush(qx::DcBrush::Solid(RGB(0, 0, 0)));
        MARKUPDRAWCONTEXT c = Context(dc);
        EXPECT_EQ(text.Draw(&c), 1);
    }
    // The I's stem: at zoom 0.1 a 100-pixel-high text stands on device y 190.
    int black = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            black += image.pixel(x, y) == qRgb(0, 0, 0);
    // A lower bound rather than an exact count, since the stem's width depends on the font the
    // machine supplies.
    EXPECT_GT(black, 300);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

TEST(TextElement, FileRecordsInBothLayouts)
{
    const LOGFONTW font = Font(-400);
    CAnnotateElementText text(10, 20, -400, 45, &font, u"AB");
    const std::vector<BYTE> v10 = Saved(text, 10);
    // After the common part come four doubles (32 bytes), the wide font (92), the character count
    // (4) and "AB" with its terminator in two-byte units (6).
    ASSERT_EQ(v10.size(), CommonSize(10) + 32 + 92 + 4 + 6);
    CMarkupReader r(v10);
    r.Seek(CommonSize(10));
    // Skips the two position doubles, leaving height and rotation next.
    r.Skip(16);
    EXPECT_EQ(r.ReadDouble(), -400);
    EXPECT_EQ(r.ReadDouble(), 45);
    r.Skip(92);
    // The count includes the terminator, hence 3 for two letters.
    EXPECT_EQ(r.ReadI32(), 3);
    EXPECT_EQ(r.ReadU16(), u'A');

    auto back = Loaded(v10, 10, new CAnnotateElementText(0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(back->Text(), u"AB");
    EXPECT_EQ(back->GetFont(), text.GetFont());
    // Equal widths show that a loaded element is measured again just as a newly built one.
    EXPECT_EQ(back->GetMeasuredWidth(), text.GetMeasuredWidth());

    // Version 9: 60-byte narrow font, the text in the code page of the font's character set.
    const LOGFONTW hebrew = Font(-400, 177);
    CAnnotateElementText shalom(0, 0, -400, 0, &hebrew, u"שלום");
    const std::vector<BYTE> v9 = Saved(shalom, 9);
    // In version 9 a character of this text takes one byte, so four letters and the terminator
    // make 5.
    ASSERT_EQ(v9.size(), CommonSize(9) + 32 + 60 + 4 + 5);
    EXPECT_EQ(v9[CommonSize(9) + 32 + 60 + 4], 0xF9); // shin in CP1255
    auto old = Loaded(v9, 9, new CAnnotateElementText(0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(old->Text(), u"שלום");
    EXPECT_EQ(old->GetFont().FaceName(), "Arial");
    EXPECT_EQ(old->GetFont().lfCharSet, 177);

    // A text count beyond the data is refused without reading past it.
    std::vector<BYTE> hostile = v10;
    // Overwrites only the character count, which sits right behind the font. Doubled to get bytes,
    // this count would no longer fit in 32 bits.
    CMarkupWriter(hostile, CommonSize(10) + 32 + 92).WriteI32(0x7FFFFFF0);
    CAnnotateElementText blank(0, 0, 0, 0, nullptr, nullptr);
    CMarkupReader h(hostile);
    EXPECT_NE(blank.Load(h, 10), S_OK);
}

TEST(TextElement, PackedRecordLayoutAndRebuild)
{
    const LOGFONTW font = Font(-300);
    CAnnotateElementText text(10, 20, -300, 90, &font, u"Hallo");
    const std::vector<BYTE> bytes = Packed(text);
    // The text starts at 1529, behind the two doubles read from 1513 on. The 1531 therefore
    // includes the two-byte terminator, and five letters add 10.
    ASSERT_EQ(bytes.size(), 1531u + 2 * 5);
    CMarkupReader r(bytes);
    // The font begins here, and its height is the first field.
    r.Seek(1405);
    EXPECT_EQ(r.ReadI32(), -300);
    r.Seek(1513);
    EXPECT_EQ(r.ReadDouble(), -300);
    EXPECT_EQ(r.ReadDouble(), 90);
    EXPECT_EQ(r.ReadU16(), u'H');

    MARKUPELEMENTRECORD record(bytes.size());
    record.bytes = bytes;
    CAnnotateElementText back(&record);
    // Packing the rebuilt element again compares all fields of the record at once.
    EXPECT_EQ(Packed(back), bytes);
    EXPECT_EQ(back.GetMeasuredWidth(), text.GetMeasuredWidth());
    CAnnotateElementText copy(&text);
    EXPECT_EQ(Packed(copy), bytes);
}

TEST(RubberStamp, FrameAndTextFitting)
{
    const std::vector<DPOINT> frame = CAnnotateElementStamp::GetFramePoints(0, 500, 2000, 0, 100, 100);
    ASSERT_EQ(frame.size(), 81u);
    EXPECT_EQ(frame.front(), frame.back());
    // The outline starts on the top edge, one corner radius of 100 in from the left.
    EXPECT_EQ(frame[0], (DPOINT{100, 500}));
    // Text 2500 wide in a frame of 2000 must shrink: 400 * 2000 / 2500 = 320, and 288 is nine
    // tenths of that. Text of 1500 already fits and keeps its height.
    EXPECT_EQ(CAnnotateElementStamp::FitHeight(400, 2000, 2500), 288);
    EXPECT_EQ(CAnnotateElementStamp::FitHeight(400, 2000, 1500), 400);

    const LOGFONTW font = Font();
    // The corners are passed in reverse, yet the exported outline further down starts at 100, 500,
    // so they are put in order on the way.
    CAnnotateElementStamp stamp(0, 2000, 500, 0, 0, RGB(255, 0, 0), RGB(255, 255, 255), &font, u"OK");
    CRecordingExport out;
    stamp.Export(&out, 1, 0, 0, 0, 4000, 4000, FALSE, FALSE);
    const std::vector<std::string> ops = Ops(out);
    ASSERT_GE(ops.size(), 6u);
    // The background is filled before the border is drawn, since the fill would otherwise cover
    // part of the line.
    EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 4),
              (std::vector<std::string>{"SetColor", "Polygon", "SetColor", "Polyline"}));
    EXPECT_EQ(out.Calls()[0], "SetColor 255 255 255");
    EXPECT_EQ(out.Calls()[2], "SetColor 255 0 0");
    EXPECT_TRUE(
        std::all_of(ops.begin() + 4, ops.end(), [](const std::string& op) { return op == "PolyPolygon"; }));
    // The corner radius is a fifth of the height: the top edge starts 100 in.
    EXPECT_NE(out.Calls()[1].find("100.00,500.00"), std::string::npos);
}

TEST(RubberStamp, RecordsKeepTheirBytesThroughDrawAndExport)
{
    const LOGFONTW font = Font(-123);
    CAnnotateElementStamp stamp(30, 0, 0, 2000, 500, RGB(255, 0, 0), RGB(255, 255, 255), &font, u"OK");
    // The two letters of "OK" account for the 4 bytes by which this exceeds the empty stamp's
    // 1547.
    EXPECT_EQ(Packed(stamp).size(), 1551u);
    CAnnotateElementStamp empty(0, 0, 0, 10, 10, 0, 0, &font, nullptr);
    EXPECT_EQ(Packed(empty).size(), 1547u);

    for (int i = 0; i < 2; ++i)
        stamp.RotateStep(); // 120
    // Waits for exactly 90, so the loop would not end if stepping on from 120 never met that
    // value.
    while (stamp.GetRotation() != 90)
        stamp.RotateStep();
    // Taken after the turning and before drawing and exporting, so a field that either of them
    // leaves changed shows up below.
    const std::vector<BYTE> before = Packed(stamp);
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        qx::CDeviceContext dc(image);
        MARKUPDRAWCONTEXT c = Context(dc);
        EXPECT_EQ(stamp.Draw(&c), 1);
    }
    CRecordingExport out;
    stamp.Export(&out, 1, 0, 0, 0, 4000, 4000, FALSE, FALSE);
    EXPECT_EQ(Packed(stamp), before);
    // Drawn turned a quarter, radius and letters follow the frame's width: taller than wide.
    int minX = 300, maxX = 0, minY = 300, maxY = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (image.pixel(x, y) == qRgb(255, 0, 0)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // Upright, the frame is 2000 by 500, four times as wide as high, so a quarter turn has to show
    // it clearly taller than wide.
    EXPECT_GT(maxY - minY, 2 * (maxX - minX));

    MARKUPELEMENTRECORD record(before.size());
    record.bytes = before;
    CAnnotateElementStamp back(&record);
    EXPECT_EQ(Packed(back), before);
    EXPECT_EQ(back.GetFont(), stamp.GetFont());

    // Both file versions must restore everything the packed record holds, the rotation of 90
    // included.
    for (int version : {10, 9}) {
        auto loaded = Loaded(Saved(stamp, version), version,
                             new CAnnotateElementStamp(0, 0, 0, 0, 0, 0, 0, nullptr, nullptr));
        EXPECT_EQ(Packed(*loaded), before) << version;
    }
}

TEST(ArrowedText, LeaderFromTipAndLabelEnd)
{
    const LOGFONTW font = Font();
    const DPOINT right[2] = {{1000, 1000}, {1500, 2000}};
    CAnnotateElementArrowText a(1500, 2000, -400, 0, &font, u"Label", 2, right, 2, 150);
    a.SetLineWidth(0);
    const double w = a.GetMeasuredWidth();
    std::span<const DPOINT> p = a.GetLeaderPoints();
    ASSERT_EQ(p.size(), 3u);
    // The tip is an absolute position, while the two points after it are offsets from the label's
    // origin.
    EXPECT_EQ(p[0], (DPOINT{1000, 1000}));
    // The tip lies 500 to the left of the label, and a fifth of that puts the bend 100 before the
    // label's start.
    EXPECT_EQ(p[1], (DPOINT{-100, -10}));
    EXPECT_NEAR(p[2].x, w, 1e-9);
    EXPECT_EQ(p[2].y, -10);

    // Label end left of the tip, wider than a fifth of the distance: g becomes minus the width.
    const DPOINT left[2] = {{2000, 1000}, {1500, 2000}};
    CAnnotateElementArrowText b(1500, 2000, -400, 0, &font, u"Label", 2, left, 2, 150);
    ASSERT_EQ(b.GetLeaderPoints().size(), 3u);
    // Coming from the right, the stroke runs the other way: first the label's right end, then its
    // start.
    EXPECT_NEAR(b.GetLeaderPoints()[1].x, w, 1e-9);
    EXPECT_EQ(b.GetLeaderPoints()[2], (DPOINT{0, -10}));

    // A turned label gets the direct leader.
    CAnnotateElementArrowText c(1500, 2000, -400, 90, &font, u"Label", 2, right, 2, 150);
    // Only the tip and the end at the label remain; the level stroke exists for upright labels
    // alone.
    EXPECT_EQ(c.GetLeaderPoints().size(), 2u);
}

// The level stroke under an upright label stays under it when the label is saved and loaded again
// and when its text changes: it follows the label's right end when the leader comes in from the
// left, and keeps to the label's start when the leader comes in from the right.
TEST(ArrowedText, StrokeUnderTheLabelSurvivesLoadAndNewText)
{
    const LOGFONTW font = Font();
    struct Case {
        const char* name;
        DPOINT tip;
        bool fromLeft;
    };
    for (const Case& c :
         {Case{"from the left", {1000, 1000}, true}, Case{"from the right", {4000, 1000}, false}}) {
        SCOPED_TRACE(c.name);
        // The label starts at x 1500, so a tip at 1000 comes in from the left and one at 4000 from
        // the right.
        const DPOINT points[2] = {c.tip, {1500, 2000}};
        CAnnotateElementArrowText a(1500, 2000, -400, 0, &font, u"Label", 2, points, 2, 150);
        // A copy rather than the returned span, which only views points that the element owns.
        const std::vector<DPOINT> drawn(a.GetLeaderPoints().begin(), a.GetLeaderPoints().end());
        ASSERT_EQ(drawn.size(), 3u);
        for (int version : {10, 9}) {
            auto loaded =
                Loaded(Saved(a, version), version,
                       new CAnnotateElementArrowText(0, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0, 0));
            const auto back = loaded->GetLeaderPoints();
            ASSERT_EQ(back.size(), 3u) << version;
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(back[i], drawn[i]) << version << " point " << i;
        }
        const double narrow = a.GetMeasuredWidth();
        ASSERT_EQ(a.SetText(QStringLiteral("A much longer label")), S_OK);
        // Makes sure the new text is really wider; with equal widths the next check could not tell
        // a stroke that followed from one that stayed.
        ASSERT_GT(a.GetMeasuredWidth(), narrow);
        EXPECT_NEAR(a.GetLeaderPoints()[2].x, c.fromLeft ? a.GetMeasuredWidth() : 0.0, 1e-9);
    }
}

TEST(ArrowedText, TurnsInQuartersAboutItsOrigin)
{
    const LOGFONTW font = Font();
    // Starts at 270, so the first step has to wrap to 0 and the second give 90. Plain text turns
    // by 45 degrees instead. No leader points are passed, as the turn does not need them.
    CAnnotateElementArrowText a(100, 200, -400, 270, &font, u"Label", 0, nullptr, 0, 150);
    a.RotateStep();
    EXPECT_EQ(a.GetRotation(), 0);
    a.RotateStep();
    EXPECT_EQ(a.GetRotation(), 90);
    double left = 0, bottom = 0, right = 0, top = 0;
    a.GetBoundary(&left, &bottom, &right, &top);
    EXPECT_EQ(left, 100);
    EXPECT_EQ(bottom, 200);
    // At a quarter turn the extents change places: the box is as wide as the text is high, and as
    // high as the text is wide.
    EXPECT_NEAR(right - left, -a.GetMeasuredHeight(), 1e-9);
    EXPECT_NEAR(top - bottom, a.GetMeasuredWidth(), 1e-9);
}

TEST(ArrowedText, ExportsLeaderHeadAndOutlines)
{
    const LOGFONTW font = Font();
    const DPOINT points[2] = {{1000, 1000}, {1500, 2000}};
    CAnnotateElementArrowText a(1500, 2000, -400, 0, &font, u"Hi", 2, points, 2, 150);
    const std::vector<BYTE> before = Packed(a);
    // Two points went in, but the level stroke adds a third, so the record holds 1539 + 48 for the
    // points + 4 for two letters = 1591 bytes.
    ASSERT_EQ(before.size(), 1539u + 16 * 3 + 2 * 2);
    CRecordingExport out;
    a.Export(&out, 1, 0, 0, 0, 4000, 4000, FALSE, FALSE);
    const std::vector<std::string> ops = Ops(out);
    ASSERT_GE(ops.size(), 4u);
    // The order is fixed: the leader line, its head, a reset of the line width, then the letters
    // as filled outlines.
    EXPECT_EQ(ops[0], "Polyline");
    EXPECT_EQ(ops[1], "Polygon");
    EXPECT_EQ(out.Calls()[2], "SetLineWidth 0.00");
    EXPECT_EQ(ops.back(), "PolyPolygon");
    // The exported leader reaches the tip.
    EXPECT_EQ(out.Calls()[0].find("Polyline 3: 1000.00,1000.00"), 0u);
    EXPECT_EQ(Packed(a), before);
}

TEST(ArrowedText, RecordsAndDefaults)
{
    const LOGFONTW font = Font(-300, 177);
    const DPOINT points[2] = {{1000, 1000}, {1500, 2000}};
    CAnnotateElementArrowText a(1500, 2000, -300, 0, &font, u"שלום", 2, points, 1, 150);
    const std::vector<BYTE> packed = Packed(a);

    auto v10 = Loaded(Saved(a, 10), 10,
                      new CAnnotateElementArrowText(0, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0, 0));
    EXPECT_EQ(v10->GetHeadLength(), 150);
    EXPECT_EQ(Packed(*v10), packed);

    // The defaults are global, so the value is kept and put back at the end. The checks in between
    // do not leave the test on failure, so the restoring line is reached.
    const double saved = theMarkupDefaults.ArrowSizeD;
    theMarkupDefaults.ArrowSizeD = 321;
    auto v9 =
        Loaded(Saved(a, 9), 9, new CAnnotateElementArrowText(0, 0, 0, 0, nullptr, nullptr, 0, nullptr, 0, 0));
    // Version 9 files carry no head length, so the current default takes its place; the version 10
    // file above gave back its own 150.
    EXPECT_EQ(v9->GetHeadLength(), 321);
    EXPECT_EQ(v9->Text(), u"שלום");
    // Equal bytes in spite of the different head length show that packed records do not hold it
    // either, which is why the rebuilt element below gets 321 too.
    EXPECT_EQ(Packed(*v9), packed);

    MARKUPELEMENTRECORD record(packed.size());
    record.bytes = packed;
    // Checks the counts against the record's size, and is asked before an element is built from
    // the record.
    EXPECT_TRUE(CAnnotateElementArrowText::RecordFits(record));
    CAnnotateElementArrowText rebuilt(&record);
    EXPECT_EQ(rebuilt.GetHeadLength(), 321);
    EXPECT_EQ(Packed(rebuilt), packed);
    theMarkupDefaults.ArrowSizeD = saved;

    // A point count past the record is refused.
    CMarkupWriter(record.bytes, CAnnotateElementArrowText::kCountOffset).WriteI32(1000);
    EXPECT_FALSE(CAnnotateElementArrowText::RecordFits(record));
}
