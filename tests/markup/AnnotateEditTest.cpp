// Editing markup with the mouse and keys through scripted stand-ins for the window: gestures of
// the drawing tools, placement of stamps and pictures, locked layers and the no-edit restriction,
// selection with move, resize, copy, turn and delete, hover texts and clicks.
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementPoints.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Page size in model units and also the side of the feedback image, so points used for both device
// and model stay inside the picture.
constexpr int kPage = 2000;

// Plays the window for the markup code. Questions and drags are answered at once from the public
// fields, which a test sets before the mouse event, and calls are counted or stored for checking
// afterwards. No event loop is involved.
class ScriptedView : public CAnnotateView {
public:
    void CreateBubble() override {}
    void ShowBubble(POINT at, const QString& text) override
    {
        bubbleAt = at;
        bubble = text;
    }
    // Clearing the text makes an empty bubble mean a hidden one. The last position is kept.
    void HideBubble() override { bubble.clear(); }
    // Screen and client coordinates are the same here, so bubbleAt can be compared directly with
    // the mouse point.
    POINT ClientToScreen(POINT p) const override { return p; }
    void SetCursor(HCURSOR c) override { cursor = c; }
    void Invalidate() override { ++invalidated; }
    // Stands for a complete drag: the rectangle moves by dx and dy, and grow is added to its right
    // edge alone, which turns the move into a resize. It returns true even when nothing changed,
    // so the caller has to notice an unchanged rectangle itself.
    bool TrackRect(RECT& rect, POINT, bool) override
    {
        ++tracked;
        rect.left += dx;
        rect.right += dx + grow;
        rect.top += dy;
        rect.bottom += dy;
        return true;
    }
    // Rubber bands are drawn into this image, so tests can read them back as pixels.
    QImage* GetFeedbackImage() override { return &feedback; }
    bool IsShiftDown() const override { return shift; }
    bool AskText(MARKUPTEXTINPUT& input) override
    {
        input.text = QStringLiteral("Hello");
        return true;
    }
    // An empty file name plays a cancelled dialog. Otherwise the preset path is returned.
    bool AskOpenFile(const QString&, const QString&, int*, QString* path) override
    {
        *path = file;
        return !file.isEmpty();
    }
    bool GetClipboardBitmap(std::vector<BYTE>* dib) override
    {
        // A 16 x 16 24-bit DIB: header and rows of white.
        dib->assign(40 + 16 * 48, 0xFF);
        // The first three header fields are its own size, the width and the height. The single
        // bytes that follow set one colour plane and 24 bits per pixel, low byte first.
        const std::uint32_t header[] = {40, 16, 16};
        std::memcpy(dib->data(), header, sizeof header);
        (*dib)[12] = 1;
        (*dib)[13] = 0;
        (*dib)[14] = 24;
        // Clears the rest of the 40-byte header, from the high byte of the bit count on. Left at
        // 0xFF, these bytes would be read as compression, sizes and resolution.
        std::fill(dib->begin() + 15, dib->begin() + 40, 0);
        return true;
    }
    bool AskYesNo(const QString&) override
    {
        // The answer is yes, so the count is what tells a test that the question was put.
        ++asked;
        return true;
    }

    // QImage leaves new pixels undefined. A test that reads them needs the white fill done by the
    // AnnotateEdit constructor.
    QImage feedback{kPage, kPage, QImage::Format_RGB32};
    QString bubble;
    POINT bubbleAt{};
    HCURSOR cursor = kNoCursor;
    int invalidated = 0;
    int tracked = 0;
    int dx = 0;
    int dy = 0;
    int grow = 0;
    bool shift = false;
    QString file;
    int asked = 0;
};

// Notes, links, status texts and sounds go into one list, so their order relative to each other
// can be checked. The other events are ignored.
class RecordingEvents : public CAnnotateEvents {
public:
    void OnElementAdded(int) override {}
    void OnElementDeleted(int) override {}
    void OnElementChanged(int) override {}
    void OnShowNote(int id) override { log.push_back("note " + std::to_string(id)); }
    void OnOpenLink(const char16_t* t) override
    {
        log.push_back("link " + QString::fromUtf16(t).toStdString());
    }
    void OnStatusText(const char16_t* t) override
    {
        log.push_back("status " + QString::fromUtf16(t).toStdString());
    }
    void OnPlaySound(int id) override { log.push_back("sound " + std::to_string(id)); }
    void OnMarkupLoaded() override {}
    void OnColorsChanged(int) override {}
    std::vector<std::string> log;
};

// Stands in for message boxes. It records "caption|text" and returns the answer handed in with the
// question, so a test never waits for a user.
class RecordingPrompt : public qx::Prompt {
public:
    qx::PromptAnswer Ask(const QString& text, const QString& caption, qx::PromptButtons buttons,
                         qx::PromptIcon, qx::PromptAnswer answer) override
    {
        asked.push_back((caption + u'|' + text).toStdString());
        // Describes the latest question only; an earlier one is overwritten.
        okOnly = buttons == qx::PromptButtons::Ok;
        return answer;
    }
    std::vector<std::string> asked;
    bool okOnly = false;
};

class AnnotateEdit : public ::testing::Test {
protected:
    AnnotateEdit()
    {
        a.SetPageSize(kPage, kPage);
        a.SetView(&view);
        a.SetEvents(&events);
        view.feedback.fill(Qt::white);
        qx::SetPrompt(&prompt);
    }
    // The prompt is registered outside the fixture but lives in it. Taking it back here keeps a
    // dangling pointer from staying behind after the test.
    ~AnnotateEdit() override { qx::SetPrompt(nullptr); }

    int Count() const
    {
        int n = 0;
        a.GetElementCount(&n);
        return n;
    }
    CAnnotateElement* At(int index) const
    {
        CAnnotateElement* e = nullptr;
        a.GetElementAt(index, &e);
        return e;
    }
    // A click at a point that stands for both the device and the model point.
    void Click(int x, int y)
    {
        a.OnLButtonDown(0, POINT{x, y}, POINT{x, y});
        a.OnLButtonUp(0, POINT{x, y}, POINT{x, y});
    }
    // Sends a single move between press and release, so the tool sees the two ends and no points
    // in between.
    void Drag(POINT from, POINT to)
    {
        a.OnLButtonDown(0, from, from);
        a.OnMouseMove(0, to, to);
        a.OnLButtonUp(0, to, to);
    }
    CAnnotateElement* Add(std::unique_ptr<CAnnotateElement> e)
    {
        CAnnotateElement* p = e.get();
        EXPECT_EQ(a.AddElement(std::move(e), TRUE, FALSE), S_OK);
        return p;
    }
    static std::vector<double> Box(const CAnnotateElement& e)
    {
        double l = 0, b = 0, r = 0, t = 0;
        e.GetBoundary(&l, &b, &r, &t);
        // The order is left, bottom, right, top with y upwards, so the second number is the
        // smaller y. Tests compare the four values exactly.
        return {l, b, r, t};
    }
    // Puts the view in select mode at zoom 1 with the page corner shifted by the offsets.
    void SelectMode(double rotation)
    {
        // The placement is complete before select mode starts. The offset of 37 and 12 makes
        // client and model points differ, so mixing the two up would make a press miss.
        a.SetZoom(1.0);
        a.SetRotation(rotation, FALSE, FALSE);
        a.SetOffset(37, 12);
        a.SetMode(1);
    }
    // The client point of a model point, for presses in select mode.
    POINT Client(double x, double y) const
    {
        const DPOINT p = a.ModelToClient(x, y);
        // Rounds to the nearest pixel; a plain cast would turn 336.9999 into 336 and shift the
        // press.
        return POINT{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))};
    }

    CAnnotate a;
    ScriptedView view;
    RecordingEvents events;
    RecordingPrompt prompt;
};

// Two element classes carry point lists, each with its own GetPoints. Other kinds give an empty
// vector, which then fails a size check. The points are copied, so the result doesn't depend on
// the element staying alive.
std::vector<DPOINT> PointsOf(const CAnnotateElement* e)
{
    if (const auto* p = dynamic_cast<const CAnnotateElementPoints*>(e)) {
        const auto s = p->GetPoints();
        return {s.begin(), s.end()};
    }
    if (const auto* area = dynamic_cast<const CAnnotateElementArea*>(e)) {
        const auto s = area->GetPoints();
        return {s.begin(), s.end()};
    }
    return {};
}

// The points of a point-list element on the page: its position plus its own points.
std::vector<DPOINT> PagePointsOf(const CAnnotateElement* e)
{
    double x = 0, y = 0;
    e->GetPosition(&x, &y);
    std::vector<DPOINT> points = PointsOf(e);
    // The stored points are relative to the element's position. Adding it back allows comparison
    // with the places that were clicked.
    for (DPOINT& p : points) {
        p.x += x;
        p.y += y;
    }
    return points;
}

} // namespace

// A gesture with too few points vanishes, and a closed shape gets its first point again at the
// end. Two polygon clicks at (100, 100) and (400, 300) thus give three points, the third equal to
// the first, while a polyline keeps its two.
TEST_F(AnnotateEdit, MultiPointToolsFinishFromTwoClicks)
{
    enum Finish { Enter, DoubleClick, RightButton };
    struct Case {
        int tool;
        int clicks;
        Finish finish;
        int points; // 0: nothing made
        bool closed;
    } cases[] = {
        {qx::markup::kPolygon, 1, Enter, 0, false},        {qx::markup::kPolygon, 1, DoubleClick, 0, false},
        {qx::markup::kPolygon, 2, Enter, 3, true},         {qx::markup::kPolygon, 2, RightButton, 3, true},
        {qx::markup::kArea, 2, DoubleClick, 3, true},      {qx::markup::kPolyline, 2, Enter, 2, false},
        {qx::markup::kPolyline, 3, RightButton, 3, false},
    };
    for (const Case& c : cases) {
        // Every case starts with its own markup and without a window, so the tools also have to
        // work when no view is set.
        CAnnotate fresh;
        fresh.SetPageSize(kPage, kPage);
        fresh.SetTool(c.tool);
        for (int i = 0; i < c.clicks; ++i) {
            // The clicks zigzag, (100, 100), (400, 300), (700, 100), so no two neighbours coincide
            // and a repeated point can come only from closing the shape.
            const POINT p{100 + 300 * i, 100 + 200 * (i % 2)};
            fresh.OnLButtonDown(0, p, p);
            fresh.OnLButtonUp(0, p, p);
        }
        // 13 is the key code of Enter. A double click and the right button end the gesture as well
        // and ignore where they happen.
        if (c.finish == Enter)
            fresh.OnKeyDown(13, 1, 0);
        else if (c.finish == DoubleClick)
            fresh.OnLButtonDblClk(0, POINT{});
        else
            fresh.OnRButtonDown(0, POINT{}, POINT{});
        int n = 0;
        fresh.GetElementCount(&n);
        SCOPED_TRACE("tool " + std::to_string(c.tool) + " clicks " + std::to_string(c.clicks));
        // Collecting has to be over whether or not an element came out of it, so this is checked
        // before the cases part.
        EXPECT_FALSE(fresh.IsCollecting());
        EXPECT_EQ(fresh.GetCollectedCount(), 0);
        if (c.points == 0) {
            EXPECT_EQ(n, 0);
            continue;
        }
        ASSERT_EQ(n, 1);
        CAnnotateElement* e = nullptr;
        fresh.GetElementAt(0, &e);
        const auto points = PointsOf(e);
        ASSERT_EQ(static_cast<int>(points.size()), c.points);
        EXPECT_EQ(points.back().x == points.front().x && points.back().y == points.front().y, c.closed);
        int mode = 0;
        fresh.GetMode(&mode);
        EXPECT_EQ(mode, 2); // the tool stays for the next element
    }
}

TEST_F(AnnotateEdit, BackspaceKeepsTheFirstPointAndEscapeEndsDrawing)
{
    a.SetTool(qx::markup::kPolygon);
    Click(100, 100);
    // 8 is Backspace. With a single point collected it removes nothing, so the gesture stays
    // anchored at (100, 100).
    a.OnKeyDown(8, 1, 0);
    EXPECT_EQ(a.GetCollectedCount(), 1);
    Click(500, 100);
    // Here there are two points and the later one goes, which brings the count from 2 back to 1.
    a.OnKeyDown(8, 1, 0);
    EXPECT_EQ(a.GetCollectedCount(), 1);
    // Collects a second point again so that Escape, key code 27, has an unfinished shape to throw
    // away.
    Click(500, 300);
    a.OnKeyDown(27, 1, 0);
    int mode = -1;
    a.GetMode(&mode);
    // Escape goes further than dropping the points: the tool is put away too and the mode returns
    // to 0.
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(a.GetCollectedCount(), 0);
    EXPECT_EQ(Count(), 0);
}

TEST_F(AnnotateEdit, AnotherToolGivesUpAGestureHalfMade)
{
    // The first tool collects points and is left half made; the second tool's element holds
    // only the points clicked with it.
    struct Case {
        int first;
        int second;
        bool drag; // the second tool is dragged instead of clicked
        // An empty expected list means that the element keeps no point list; the rectangle is
        // checked by its box and the dimension line by its two ends.
        std::vector<POINT> clicks;
        std::vector<DPOINT> expected;
    } cases[] = {
        {qx::markup::kArrow,
         qx::markup::kPolyline,
         false,
         {{600, 600}, {900, 600}, {900, 900}},
         {{600, 600}, {900, 600}, {900, 900}}},
        {qx::markup::kPolygon, qx::markup::kArrow, false, {{600, 600}, {900, 900}}, {{600, 600}, {900, 900}}},
        {qx::markup::kPolyline, qx::markup::kRectangle, true, {{600, 600}, {900, 800}}, {}},
        {qx::markup::kArrow, qx::markup::kDimensionLine, false, {{600, 400}, {900, 400}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("tool " + std::to_string(c.first) + " then " + std::to_string(c.second));
        CAnnotate fresh;
        ScriptedView window;
        fresh.SetPageSize(kPage, kPage);
        fresh.SetView(&window);
        fresh.SetTool(c.first);
        // Two clicks are already enough for the first tool to make an element. That none appears
        // shows that changing tools discards the gesture and doesn't finish it.
        for (const POINT p : {POINT{100, 100}, POINT{300, 150}}) {
            fresh.OnLButtonDown(0, p, p);
            fresh.OnLButtonUp(0, p, p);
        }
        // Read just before the tool change, because the clicks may have asked for repaints of
        // their own.
        const int before = window.invalidated;
        fresh.SetTool(c.second);
        EXPECT_GT(window.invalidated, before); // its rubber lines are wiped
        EXPECT_FALSE(fresh.IsCollecting());
        if (c.drag) {
            fresh.OnLButtonDown(0, c.clicks[0], c.clicks[0]);
            fresh.OnMouseMove(0, c.clicks[1], c.clicks[1]);
            fresh.OnLButtonUp(0, c.clicks[1], c.clicks[1]);
        } else {
            for (const POINT p : c.clicks) {
                fresh.OnLButtonDown(0, p, p);
                fresh.OnLButtonUp(0, p, p);
            }
            // Enter ends the tools that collect points. The count of one element below also shows
            // that it adds nothing after the dimension line.
            fresh.OnKeyDown(13, 1, 0);
        }
        int n = 0;
        fresh.GetElementCount(&n);
        ASSERT_EQ(n, 1);
        CAnnotateElement* e = nullptr;
        fresh.GetElementAt(0, &e);
        // Tool numbers and element types share the same values, so the tool that was set can be
        // compared with the type of the result.
        EXPECT_EQ(e->GetType(), c.second);
        if (c.second == qx::markup::kRectangle) {
            EXPECT_EQ(Box(*e), (std::vector<double>{600, 600, 900, 800}));
        } else if (c.second == qx::markup::kDimensionLine) {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            static_cast<const CAnnotateElementDimensionLine*>(e)->GetPoints(&x1, &y1, &x2, &y2);
            EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{600, 400, 900, 400}));
        } else {
            const auto points = PagePointsOf(e);
            ASSERT_EQ(points.size(), c.expected.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                EXPECT_EQ(points[i].x, c.expected[i].x);
                EXPECT_EQ(points[i].y, c.expected[i].y);
            }
        }
    }
}

TEST_F(AnnotateEdit, SelectModeEndsAGestureHalfMade)
{
    a.SetTool(qx::markup::kArrow);
    Click(100, 100);
    // A QImage copy shares its pixels until one side is written to, so this stays a snapshot of
    // the window after the first click.
    const QImage blank = view.feedback;
    a.SetMode(1);
    EXPECT_FALSE(a.IsCollecting());
    EXPECT_EQ(a.GetCollectedCount(), 0);
    // No rubber line follows the pointer from the arrow's first point.
    a.OnMouseMove(0, POINT{600, 400}, POINT{600, 400});
    EXPECT_EQ(view.feedback, blank);
    // Back to the arrow, it starts at its own first click.
    a.SetTool(qx::markup::kArrow);
    Click(800, 800);
    Click(1200, 800);
    a.OnKeyDown(13, 1, 0);
    // One element with the two new points shows that nothing of the abandoned click at (100, 100)
    // was carried over.
    ASSERT_EQ(Count(), 1);
    const auto points = PagePointsOf(At(0));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 800);
    EXPECT_EQ(points[1].x, 1200);
}

TEST_F(AnnotateEdit, FreehandStrokeKeepsAtMost1023Points)
{
    a.SetTool(qx::markup::kFreeHand);
    a.OnLButtonDown(0, POINT{0, 0}, POINT{0, 0});
    // The press and 1030 moves offer 1031 points, more than the stroke may keep. Device points
    // wrap at 500 to stay inside the picture, while the model points (i, i / 2) keep advancing, so
    // none repeats its neighbour.
    for (int i = 1; i <= 1030; ++i)
        a.OnMouseMove(0, POINT{i % 500, i / 500}, POINT{i, i / 2});
    a.OnLButtonUp(0, POINT{5, 5}, POINT{5, 5});
    ASSERT_EQ(Count(), 1);
    // The surplus points are dropped and the stroke still becomes an element.
    EXPECT_EQ(PointsOf(At(0)).size(), 1023u);
    // The stroke was drawn onto the window's rubber-band picture.
    EXPECT_NE(view.feedback.pixel(250, 0) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(AnnotateEdit, RubberBandsGoAwayWhenDrawnTwice)
{
    a.SetTool(qx::markup::kRectangle);
    // A snapshot of the white window, against which the first band has to show a difference.
    const QImage before = view.feedback;
    a.OnLButtonDown(0, POINT{10, 10}, POINT{10, 10});
    a.OnMouseMove(0, POINT{300, 200}, POINT{300, 200});
    EXPECT_NE(view.feedback, before);
    a.OnMouseMove(0, POINT{400, 250}, POINT{400, 250});
    // At (300, 100) the right edge of the first band was drawn, and the second band has just its
    // inside there. The white pixel shows that the move erased the old band before drawing the new
    // one at x = 400.
    EXPECT_EQ(view.feedback.pixel(300, 100) & 0xFFFFFF, 0xFFFFFFu); // the first band is gone
    EXPECT_NE(view.feedback.pixel(400, 100) & 0xFFFFFF, 0xFFFFFFu);
    a.OnLButtonUp(0, POINT{400, 250}, POINT{400, 250});
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Box(*At(0)), (std::vector<double>{10, 10, 400, 250}));
}

TEST_F(AnnotateEdit, StampsAndPicturesGetTheirSmallestSize)
{
    a.SetStampText(u"APPROVED");
    a.SetTextAngle(30);
    a.SetTool(qx::markup::kStamp);
    // The drag spans 100 x 100 units, less than a stamp may measure, and still makes one. Text and
    // angle were set before the press and go into the new stamp.
    Drag(POINT{1000, 1100}, POINT{1100, 1000});
    ASSERT_EQ(Count(), 1);
    auto* stamp = dynamic_cast<CAnnotateElementStamp*>(At(0));
    ASSERT_NE(stamp, nullptr);
    QString text;
    stamp->GetText(&text);
    EXPECT_EQ(text, QStringLiteral("APPROVED"));
    EXPECT_EQ(stamp->GetRotation(), 30.0);

    // A separate markup without the 30 degrees, so that the box shows the plain size of the stamp.
    CAnnotate flat;
    flat.SetPageSize(kPage, kPage);
    flat.SetTool(qx::markup::kStamp);
    flat.OnLButtonDown(0, POINT{1000, 1100}, POINT{1000, 1100});
    flat.OnLButtonUp(0, POINT{1100, 1000}, POINT{1100, 1000});
    CAnnotateElement* e = nullptr;
    flat.GetElementAt(0, &e);
    ASSERT_NE(e, nullptr);
    // The drag ran down to (1100, 1000). Its lower left corner (1000, 1000) is kept and the size
    // is raised to 800 x 300, giving 1800 and 1300.
    EXPECT_EQ(Box(*e), (std::vector<double>{1000, 1000, 1800, 1300}));

    // A click whose pointer moved three pixels over a drawing shown very small: those pixels are
    // a thousand units, and still the stamp is placed at its smallest size at the press, wider
    // than tall.
    CAnnotate small;
    small.SetPageSize(kPage, kPage);
    small.SetTool(qx::markup::kStamp);
    small.OnLButtonDown(0, POINT{100, 100}, POINT{1000, 1500});
    small.OnLButtonUp(0, POINT{101, 103}, POINT{1030, 500});
    small.GetElementAt(0, &e);
    ASSERT_NE(e, nullptr);
    // The release is 1000 units below the press. Taken as a drag it would have given a tall stamp
    // starting at y = 500, but the short way in pixels makes it a click.
    EXPECT_EQ(Box(*e), (std::vector<double>{1000, 1500, 1800, 1800}));

    QTemporaryDir dir;
    QImage picture(600, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // 11811 dots per metre are 300 per inch, so 600 x 300 pixels are 2 x 1 inches.
    picture.setDotsPerMeterX(11811);
    picture.setDotsPerMeterY(11811);
    view.file = dir.filePath("plan.png");
    ASSERT_TRUE(picture.save(view.file));
    a.SetTool(qx::markup::kPicture);
    Click(500, 500);
    ASSERT_EQ(Count(), 2);
    // 2 x 1 inches are 2032 x 1016 units. Added to the click at (500, 500), this gives 2532 and
    // 1516.
    EXPECT_EQ(Box(*At(1)), (std::vector<double>{500, 500, 2532, 1516}));

    // From here the picture tool asks the view for the clipboard bitmap and no longer for a file.
    // The square 16 x 16 bitmap becomes a square of 2000 units.
    a.SetPictureFromClipboard(TRUE);
    Click(100, 100);
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Box(*At(2)), (std::vector<double>{100, 100, 2100, 2100}));
}

TEST_F(AnnotateEdit, LockedLayerAndNoEditMakeNothing)
{
    // The last number before the two null pointers decides about editing: 0 locks the layer, and
    // the later call with 1 opens it again.
    ASSERT_EQ(a.SetLayerEx(0, u"Layer 1", 1, 1, 0, nullptr, nullptr), S_OK);
    a.SetTool(qx::markup::kRectangle);
    Drag(POINT{10, 10}, POINT{300, 300});
    EXPECT_EQ(Count(), 0);
    // One refused drag gives exactly one message, although it consists of a press, a move and a
    // release.
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.asked[0], "Markup|You can't create markup on the active layer. The layer is locked.");
    EXPECT_TRUE(prompt.okOnly);

    ASSERT_EQ(a.SetLayerEx(0, u"Layer 1", 1, 1, 1, nullptr, nullptr), S_OK);
    // Now the layer is open, so the restriction alone must stop both a dragged tool and one that
    // collects clicks.
    a.SetNoEdit(TRUE);
    Drag(POINT{10, 10}, POINT{300, 300});
    a.SetTool(qx::markup::kPolygon);
    Click(10, 10);
    Click(300, 10);
    a.OnKeyDown(13, 1, 0);
    EXPECT_EQ(Count(), 0);

    // The restriction is lifted while the line is added, so that the selection part has an element
    // to work on, and is set again before the press.
    a.SetNoEdit(FALSE);
    CAnnotateElement* line = Add(std::make_unique<CAnnotateElementLine>(100, 100, 500, 100));
    a.SetNoEdit(TRUE);
    SelectMode(0);
    // Makes the scripted drag move by 50. If the press were allowed to drag, the line would end up
    // at 150 to 550.
    view.dx = 50;
    const POINT p = Client(300, 100);
    a.OnLButtonDown(0, p, POINT{300, 100});
    // 46 is the Delete key. The line has to stay, and the undo list stays empty because nothing
    // was changed.
    a.OnKeyDown(46, 1, 0);
    EXPECT_EQ(Box(*line), (std::vector<double>{100, 100, 500, 100}));
    EXPECT_EQ(Count(), 1);
    EXPECT_FALSE(a.CanUndo());
}

// The scripted drag returns true with an unchanged rectangle. The element must then be left
// exactly as it was, also at 90 degrees, where converting to client pixels and back swaps the
// axes.
TEST_F(AnnotateEdit, SelectPressWithoutMovingChangesNothing)
{
    for (double rotation : {0.0, 90.0}) {
        CAnnotate fresh;
        fresh.SetPageSize(kPage, kPage);
        fresh.SetView(&view);
        auto line = std::make_unique<CAnnotateElementLine>(100, 100, 500, 100);
        CAnnotateElement* e = line.get();
        fresh.AddElement(std::move(line), TRUE, FALSE);
        fresh.SetZoom(1.0);
        fresh.SetRotation(rotation, FALSE, FALSE);
        fresh.SetOffset(37, 12);
        fresh.SetMode(1);
        // The client point is worked out anew for each rotation, while the model point of the
        // press stays (300, 100).
        const DPOINT c = fresh.ModelToClient(300, 100);
        fresh.OnLButtonDown(0,
                            POINT{static_cast<LONG>(std::lround(c.x)), static_cast<LONG>(std::lround(c.y))},
                            POINT{300, 100});
        int selected = 0;
        fresh.HasSelection(&selected);
        EXPECT_EQ(selected, 1) << rotation;
        EXPECT_EQ(Box(*e), (std::vector<double>{100, 100, 500, 100})) << rotation;
        // A press that merely selects must not leave an undo step. It also shows that adding an
        // element the way this test does records none.
        EXPECT_FALSE(fresh.CanUndo()) << rotation;
    }
}

TEST_F(AnnotateEdit, DraggingMovesOrResizesAndUndoRestores)
{
    CAnnotateElement* line = Add(std::make_unique<CAnnotateElementLine>(100, 100, 500, 100));
    CAnnotateElement* rect = Add(std::make_unique<CAnnotateElementRectangle>(800, 800, 1200, 1000));
    SelectMode(0);
    view.dx = 50;
    // The view finishes its drag inside the press, so neither a move nor a release follows. At
    // zoom 1 the 50 pixels are 50 units.
    a.OnLButtonDown(0, Client(300, 100), POINT{300, 100});
    EXPECT_EQ(Box(*line), (std::vector<double>{150, 100, 550, 100}));
    // The shift is cleared first; otherwise the rectangle would move and grow in one drag.
    view.dx = 0;
    view.grow = 40;
    // The press is on the left edge of the rectangle. Growing by 40 pixels moves the right edge
    // from 1200 to 1240 and leaves the other three in place.
    a.OnLButtonDown(0, Client(800, 900), POINT{800, 900});
    EXPECT_EQ(Box(*rect), (std::vector<double>{800, 800, 1240, 1000}));

    // Steps come back newest first: the rectangle's resize, then the line's move. Each drag is one
    // step.
    EXPECT_EQ(a.Undo(), 1);
    EXPECT_EQ(Box(*rect), (std::vector<double>{800, 800, 1200, 1000}));
    EXPECT_EQ(a.Undo(), 1);
    EXPECT_EQ(Box(*line), (std::vector<double>{100, 100, 500, 100}));
}

TEST_F(AnnotateEdit, HitToleranceShrinksWithZoom)
{
    Add(std::make_unique<CAnnotateElementLine>(100, 100, 500, 100));
    struct Case {
        double zoom;
        int y;
        int selected;
    } cases[] = {{1.0, 109, 1}, {1.0, 112, 0}, {4.0, 102, 1}, {4.0, 104, 0}, {20.0, 109, 0}};
    for (const Case& c : cases) {
        // Select mode is left and entered again around each zoom change, so every case starts with
        // a new entry into it.
        a.SetMode(0);
        a.SetZoom(c.zoom);
        a.SetMode(1);
        // The client point is the same in every case, so it is the model point that decides
        // whether the line is hit.
        a.OnLButtonDown(0, POINT{0, 0}, POINT{300, c.y});
        int selected = -1;
        a.HasSelection(&selected);
        EXPECT_EQ(selected, c.selected) << c.zoom << " " << c.y;
    }
}

TEST_F(AnnotateEdit, ShiftDragsACopyAndKeysTurnAndDelete)
{
    CAnnotateElement* rect = Add(std::make_unique<CAnnotateElementRectangle>(800, 800, 1200, 1000));
    SelectMode(0);
    // Shift has to be down at the press, because the whole drag happens inside it. It is released
    // again at once so that later presses don't copy.
    view.shift = true;
    view.dx = 100;
    a.OnLButtonDown(0, Client(800, 900), POINT{800, 900});
    view.shift = false;
    ASSERT_EQ(Count(), 2);
    // The original stays where it was and the copy alone is shifted by 100, from 800 to 900 and
    // from 1200 to 1300.
    EXPECT_EQ(Box(*rect), (std::vector<double>{800, 800, 1200, 1000}));
    EXPECT_EQ(Box(*At(1)), (std::vector<double>{900, 800, 1300, 1000}));

    // R turns texts and stamps only.
    while (a.CanUndo())
        a.Undo();
    view.dx = 0;
    a.OnLButtonDown(0, Client(800, 900), POINT{800, 900});
    a.OnKeyDown('R', 1, 0);
    // The undo list was emptied above, so an entry here could come only from the key. The press
    // with no movement adds none.
    EXPECT_FALSE(a.CanUndo());
    LOGFONTW font;
    font.lfHeight = -200;
    font.SetFaceName(QStringLiteral("Arial"));
    auto* text = static_cast<CAnnotateElementText*>(
        Add(std::make_unique<CAnnotateElementText>(100, 1500, 200, 0, &font, u"Turn")));
    const double before = text->GetRotation();
    int index = 0;
    // Selection goes by index, while the new text is known by its pointer, so its place is looked
    // up through its id.
    a.FindElementIndex(text->GetId(), &index);
    a.SelectElementByIndex(index);
    a.OnKeyDown('R', 1, 0);
    // Adding the text recorded no step, so this one belongs to the turn.
    EXPECT_TRUE(a.CanUndo());
    EXPECT_NE(text->GetRotation(), before);

    // Delete, key code 46, and D do the same. The first element is selected anew in each round, as
    // the one selected before is gone.
    for (UINT key : {46u, static_cast<UINT>('D')}) {
        const int n = Count();
        a.SelectElementByIndex(0);
        a.OnKeyDown(key, 1, 0);
        EXPECT_EQ(Count(), n - 1);
    }
    const int after = Count();
    // One undo brings back the element removed last, not both.
    EXPECT_EQ(a.Undo(), 1);
    EXPECT_EQ(Count(), after + 1);
}

TEST_F(AnnotateEdit, HoverTextsAndClicksOutsideSelectMode)
{
    const QString fifty(50, u'x');
    CAnnotateElement* note = Add(std::make_unique<CAnnotateElementNote>(
        1000, 1000, 0, 0, reinterpret_cast<const char16_t*>(fifty.utf16())));
    const std::vector<BYTE> wave(64, 0);
    CAnnotateElement* sound =
        Add(std::make_unique<CAnnotateElementSound>(3000, 3000, wave.data(), wave.size()));
    // The sound and the link lie beyond the fixture's 2000 units, so the page is enlarged before
    // the pointer visits them.
    a.SetPageSize(8000, 8000);

    a.OnMouseMove(0, POINT{40, 60}, POINT{1200, 1200});
    // The bubble has the type name on the first line and no more than 40 of the note's 50
    // characters on the second.
    EXPECT_EQ(view.bubble, QString::fromUtf16(note->GetTypeName()) + "\r\n" + QString(40, u'x'));
    // The bubble opens 10 pixels to the right of and 10 above the pointer: (40, 60) becomes (50,
    // 50).
    EXPECT_EQ(view.bubbleAt.x, 50);
    EXPECT_EQ(view.bubbleAt.y, 50);
    EXPECT_EQ(view.cursor, kLinkCursor);
    a.OnMouseMove(0, POINT{40, 60}, POINT{3200, 3200});
    EXPECT_EQ(view.bubble, QString::fromUtf16(sound->GetTypeName()) + "\r\nClick to play");
    a.OnMouseMove(0, POINT{40, 60}, POINT{6000, 6000});
    // The pointer is now over no element, which has to take the bubble away.
    EXPECT_TRUE(view.bubble.isEmpty());

    auto link = std::make_unique<CAnnotateElementRectangle>(5000, 5000, 5400, 5400);
    CAnnotateElement* linked = Add(std::move(link));
    // The flags are set before packing, so the record already carries them when UnpackCommon reads
    // it back.
    linked->SetFlags(qx::markup::kFlagLinkDocument | qx::markup::kFlagDescription);
    // The hyperlink and description come through the packed record, as the dialogs set them.
    MarkupRecordPtr record;
    ASSERT_EQ(linked->Pack(&record), S_OK);
    const std::u16string target = u"other.plt";
    const std::u16string description = u"Detail A";
    // The texts go in as UTF-16 units of two bytes, so the number of bytes is twice the number of
    // characters.
    std::memcpy(record->bytes.data() + MARKUPELEMENTRECORD::kHyperlinkOffset, target.data(),
                target.size() * 2);
    std::memcpy(record->bytes.data() + MARKUPELEMENTRECORD::kDescriptionOffset, description.data(),
                description.size() * 2);
    ASSERT_EQ(linked->UnpackCommon(record.get()), S_OK);

    // This point is on the left edge of the rectangle, halfway up. The later clicks on the link
    // use it as well.
    a.OnMouseMove(0, POINT{40, 60}, POINT{5000, 5200});
    // A description is shown by itself, without the line for the type name. The link target goes
    // to the status text.
    EXPECT_EQ(view.bubble, QStringLiteral("Detail A"));
    ASSERT_FALSE(events.log.empty());
    EXPECT_EQ(events.log.back(), "status other.plt");

    // Drops what hovering logged, so the list below holds nothing but the results of the three
    // clicks, in the order they were made.
    events.log.clear();
    Click(5000, 5200);
    Click(1200, 1200);
    Click(3200, 3200);
    EXPECT_EQ(events.log, (std::vector<std::string>{"link other.plt", "note " + std::to_string(note->GetId()),
                                                    "sound " + std::to_string(sound->GetId())}));

    // A shell link to a script asks first and never runs it.
    linked->SetFlags(qx::markup::kFlagLinkShell);
    const std::u16string script = u"/tmp/cleanup.sh";
    // Clears the whole field up to the description before the new target goes in, so nothing of
    // the old one is left after it.
    std::fill(record->bytes.begin() + MARKUPELEMENTRECORD::kHyperlinkOffset,
              record->bytes.begin() + MARKUPELEMENTRECORD::kDescriptionOffset, 0);
    std::memcpy(record->bytes.data() + MARKUPELEMENTRECORD::kHyperlinkOffset, script.data(),
                script.size() * 2);
    // UnpackCommon takes the flags from the record, which still holds the earlier ones. Without
    // this byte it would undo the SetFlags call above.
    record->bytes[MARKUPELEMENTRECORD::kFlagsOffset] = static_cast<BYTE>(qx::markup::kFlagLinkShell);
    ASSERT_EQ(linked->UnpackCommon(record.get()), S_OK);
    Click(5000, 5200);
    EXPECT_EQ(view.asked, 1);
}

// Three open points and four closed ones both have to end as four: the missing closing point is
// added, and one that is already there isn't doubled.
TEST_F(AnnotateEdit, AreaAndPathElementsFromPointLists)
{
    const POINT open[] = {{0, 0}, {1016, 0}, {1016, 1016}};
    a.AddAreaElement(3, open, 0, 1.0, 2);
    const POINT closed[] = {{0, 0}, {1016, 0}, {1016, 1016}, {0, 0}};
    a.AddAreaElement(4, closed, 0, 1.0, 2);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(PointsOf(At(0)).size(), 4u);
    EXPECT_EQ(PointsOf(At(1)).size(), 4u);

    const POINT path[] = {{0, 0}, {500, 500}, {900, 100}};
    a.AddPathElement(3, path, 0x00FF00, 77, TRUE, FALSE);
    ASSERT_EQ(Count(), 3);
    COLORREF color = 0;
    int width = 0;
    BOOL transparent = FALSE;
    // Attributes that aren't wanted are passed as null. Those read back are the ones given to
    // AddPathElement.
    At(2)->GetAttributes(&color, nullptr, nullptr, &width, nullptr, &transparent, nullptr, nullptr);
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(width, 77);
    EXPECT_TRUE(transparent);
    EXPECT_TRUE(At(2)->GetFlags() & qx::markup::kFlagPathHighlight);
    // A path is left open, so unlike the area its three points stay three.
    EXPECT_EQ(PointsOf(At(2)).size(), 3u);
}
