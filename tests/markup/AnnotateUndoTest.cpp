// The undo ring and the markup clipboard block.
#include "TestElement.h"
#include "MarkupAccess.h"

#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementRectangle.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace {

// Stands in for the window. It draws nothing and counts the Invalidate calls, so a test can take
// the number before an undo and see afterwards whether a redraw was asked for.
class CountingView : public CAnnotateView {
public:
    void CreateBubble() override {}
    void ShowBubble(POINT, const QString&) override {}
    void HideBubble() override {}
    POINT ClientToScreen(POINT p) const override { return p; }
    void SetCursor(HCURSOR) override {}
    void Invalidate() override { ++invalidated; }
    bool TrackRect(RECT&, POINT, bool) override { return false; }
    // The two halves differ on purpose: the clipboard test reads 0x55667788 and then 0x11223344,
    // which shows that the block stores the low 32 bits first.
    std::uint64_t GetWindowId() const override { return 0x1122334455667788ull; }
    int invalidated = 0;
};

// The raw pointer is taken before the move, which leaves the unique_ptr empty. The markup owns the
// element from then on, so callers only borrow the result. EXPECT is used because the ASSERT
// macros cannot stand in a function that returns a value.
CAnnotateElement* AddRect(CAnnotate& markup, double x1, double y1, double x2, double y2)
{
    auto rect = std::make_unique<CAnnotateElementRectangle>(x1, y1, x2, y2);
    CAnnotateElement* e = rect.get();
    EXPECT_EQ(markup.AddElement(std::move(rect), TRUE, FALSE), S_OK);
    return e;
}

SYSTEMTIME Time(WORD year)
{
    SYSTEMTIME t;
    t.wYear = year;
    t.wMonth = 3;
    t.wDay = 4;
    return t;
}

} // namespace

// Records are pushed straight into the ring without moving the element, so a position read after
// an undo can only come from the record just taken back.
TEST(AnnotateUndo, RingKeepsTheNewestTwentyFour)
{
    CAnnotate markup;
    CAnnotateElement* e = AddRect(markup, 0, 0, 10, 10);
    // The coordinates name the record: number 7 holds (7, 14), so a lost or swapped record shows
    // up as a wrong position.
    for (int i = 0; i < 30; ++i)
        markup.GetUndo().PushMove(e->GetId(), i, 2 * i);
    EXPECT_EQ(markup.GetUndo().GetCount(), 24);
    // Thirty pushes into 24 places drop the six oldest, 0 to 5. The undo therefore starts at (29,
    // 58) and ends at (6, 12).
    for (int i = 29; i >= 6; --i) {
        ASSERT_EQ(markup.Undo(), 1);
        double x = 0, y = 0;
        e->GetPosition(&x, &y);
        EXPECT_EQ(x, i);
        EXPECT_EQ(y, 2 * i);
    }
    EXPECT_FALSE(markup.CanUndo());
    EXPECT_EQ(markup.Undo(), 0);

    // Emptied (as a load does), the ring has nothing at once.
    markup.GetUndo().PushMove(e->GetId(), 1, 1);
    // A second kind of record joins the move, so emptying has to drop both.
    markup.RecordUndo(e);
    markup.EmptyUndo();
    EXPECT_EQ(markup.Undo(), 0);
    // A pop of another kind than the newest record changes nothing.
    markup.GetUndo().PushMove(e->GetId(), 1, 1);
    int id = 0;
    MarkupRecordPtr record;
    // The newest record is a move, so asking for a change returns 0 and must leave the move in the
    // ring; the next line would fail if the pop had consumed it.
    EXPECT_EQ(markup.GetUndo().PopChange(&id, &record), 0);
    EXPECT_TRUE(markup.CanUndo());
}

TEST(AnnotateUndo, DeletedElementComesBackWithItsIdentityOnTop)
{
    // Deleting by pointer (the list pane) and through the selection (the Delete key) alike.
    for (const bool throughSelection : {false, true}) {
        SCOPED_TRACE(throughSelection ? "selection" : "element");
        CAnnotate markup;
        // The line is added under this name and deleted under another, so an undo that stamped the
        // current user on the element would be noticed.
        markup.SetUserName(u"alice");
        markup.AddLayer(u"second", u"", u"");
        // A line-shaped test element: its record is a line's, so it comes back as a line.
        auto line = std::make_unique<TestElement>(qx::markup::kLine, 10, 10, 30, 40);
        line->SetHyperlink(u"https://example.org/v", qx::markup::kFlagLinkShell);
        // The last two arguments are layer 1 and page 5, both different from 0, so values that
        // were merely defaulted after the undo would fail the checks below.
        line->SetAttributes(RGB(1, 2, 3), RGB(4, 5, 6), 3, 7, 0, TRUE, 1, 5);
        line->SetElementName(u"valve");
        CAnnotateElement* p = line.get();
        ASSERT_EQ(markup.AddElement(std::move(line), FALSE, FALSE), S_OK);
        // Added after the line, this puts the line at index 0. Coming back at index 1 then proves
        // that it returns on top and not to its old place.
        AddRect(markup, 0, 0, 5, 5);
        const SYSTEMTIME created = Time(2001);
        p->SetCreated(&created);
        // Kept as a value, because after the deletion the element is looked up by index and p is
        // no longer used.
        const int id = p->GetId();

        markup.SetUserName(u"bob");
        // Neither the additions nor the setters left a record, so the one undone below is the
        // deletion's own.
        EXPECT_FALSE(markup.CanUndo());
        if (throughSelection) {
            ASSERT_EQ(markup.SelectElementByIndex(0), 0);
            ASSERT_EQ(markup.DeleteSelected(), S_OK);
        } else {
            ASSERT_EQ(markup.DeleteElement(p), S_OK);
        }
        EXPECT_EQ(Count(markup), 1);
        ASSERT_TRUE(markup.CanUndo());
        ASSERT_EQ(markup.Undo(), 1);
        ASSERT_EQ(Count(markup), 2);
        CAnnotateElement* back = At(markup, 1); // drawn last
        EXPECT_EQ(back->GetId(), id);
        EXPECT_EQ(QString::fromUtf16(back->GetUser()), "alice");
        EXPECT_EQ(*back->GetCreated(), created);
        EXPECT_EQ(QString::fromUtf16(back->GetElementName()), "valve");
        EXPECT_EQ(QString::fromUtf16(back->GetHyperlink()), "https://example.org/v");
        EXPECT_EQ(back->GetPage(), 5);
        EXPECT_EQ(back->GetLayer(), 1);
        EXPECT_EQ(back->GetType(), qx::markup::kLine);
        double left = 0, bottom = 0, right = 0, top = 0;
        back->GetBoundary(&left, &bottom, &right, &top);
        EXPECT_EQ(left, 10);
        EXPECT_EQ(bottom, 10);
        EXPECT_EQ(right, 30);
        EXPECT_EQ(top, 40);
        // One deletion makes one record, and taking it back does not push another.
        EXPECT_FALSE(markup.CanUndo());
    }
}

TEST(AnnotateUndo, ChangeIsUndoneInPlaceAndResizeDeselects)
{
    // Declared before the markup, so it is destroyed after it; the markup is only handed a
    // pointer.
    CountingView view;
    CAnnotate markup;
    markup.SetView(&view);
    markup.SetUserName(u"carol");
    CAnnotateElement* first = AddRect(markup, 0, 0, 100, 100);
    CAnnotateElement* second = AddRect(markup, 200, 200, 300, 300);
    second->SetElementName(u"door");
    const int id = second->GetId();

    // The record must be made before the edits, since it keeps the state to return to. One undo
    // then takes back both the colour and the boundary.
    markup.RecordUndo(second);
    second->SetColor(RGB(9, 9, 9));
    second->SetBoundary(0, 0, 1, 1);
    ASSERT_EQ(markup.Undo(), 1);
    // Looked up again by index: the test does not require the undo to keep the same object, only
    // the same id, contents and place in the order.
    CAnnotateElement* restored = At(markup, 1);
    EXPECT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetId(), id);
    EXPECT_EQ(QString::fromUtf16(restored->GetElementName()), "door");
    EXPECT_EQ(QString::fromUtf16(restored->GetUser()), "carol");
    double left = 0, bottom = 0, right = 0, top = 0;
    restored->GetBoundary(&left, &bottom, &right, &top);
    EXPECT_EQ(right, 300);
    COLORREF color = 0;
    restored->GetAttributes(&color, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The starting colour is whatever the rectangle was built with, so the test only asks that the
    // edited colour is gone.
    EXPECT_NE(color, RGB(9, 9, 9));
    EXPECT_EQ(At(markup, 0), first);

    // Undoing the resize of the selected rectangle restores it and drops the selection.
    markup.SelectElementByIndex(0);
    // The old rectangle goes into the record before SetBoundary changes it. The record finds its
    // element by id, not by pointer.
    markup.GetUndo().PushResize(first->GetId(), 0, 0, 100, 100);
    first->SetBoundary(10, 10, 500, 600);
    // Read after the edit, so only redraws caused by the undo can raise the count.
    const int before = view.invalidated;
    ASSERT_EQ(markup.Undo(), 1);
    first->GetBoundary(&left, &bottom, &right, &top);
    EXPECT_EQ(right, 100);
    EXPECT_EQ(top, 100);
    // Starts at 1, so a call that failed to write the result would not pass as "nothing selected".
    int selected = 1;
    markup.HasSelection(&selected);
    EXPECT_EQ(selected, 0);
    EXPECT_GT(view.invalidated, before);

    // A record whose element is gone is consumed without effect.
    markup.GetUndo().PushMove(99999, 5, 5);
    // The result 1 means that a record was taken, not that something changed; 0 is what an empty
    // ring returns.
    EXPECT_EQ(markup.Undo(), 1);
    EXPECT_FALSE(markup.CanUndo());
    markup.SetView(nullptr);
}

// Saved, then an edit taken back: what is on screen is no longer what is in the file, so closing
// must still offer to save, whichever kind of edit it was.
TEST(AnnotateUndo, UndoAfterASaveLeavesTheMarkupModified)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("plan.qxm");
    // Each entry first records the old state and then edits, as an editing command would. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    const struct {
        const char* edit;
        void (*make)(CAnnotate&, CAnnotateElement*);
    } cases[] = {
        {"move",
         [](CAnnotate& m, CAnnotateElement* e) {
             // (0, 0) is the lower left corner AddRect gave the rectangle, so the undo has a real
             // move to take back.
             m.GetUndo().PushMove(e->GetId(), 0, 0);
             e->MoveTo(40, 40);
         }},
        {"resize",
         [](CAnnotate& m, CAnnotateElement* e) {
             m.GetUndo().PushResize(e->GetId(), 0, 0, 100, 100);
             e->SetBoundary(0, 0, 300, 300);
         }},
        {"change",
         [](CAnnotate& m, CAnnotateElement* e) {
             m.RecordUndo(e);
             e->SetColor(RGB(9, 9, 9));
         }},
        {"delete", [](CAnnotate& m, CAnnotateElement* e) { EXPECT_EQ(m.DeleteElement(e), S_OK); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        CountingView view;
        // A new markup for each case keeps the ring down to the single record of that edit.
        CAnnotate markup;
        markup.SetView(&view);
        CAnnotateElement* rect = AddRect(markup, 0, 0, 100, 100);
        c.make(markup, rect);
        // Saving clears the modified flag but must leave the ring alone, because the undo below
        // still needs its record.
        ASSERT_EQ(markup.SaveMarkupFile(path, 10), S_OK);
        int modified = 1;
        markup.GetModified(&modified);
        ASSERT_EQ(modified, 0);
        ASSERT_EQ(markup.Undo(), 1);
        markup.GetModified(&modified);
        EXPECT_EQ(modified, 1);
        markup.SetView(nullptr);
    }
}

// The block is a 16-byte head (version, record count, window id in two halves) followed by the
// packed record, which begins with its own length and its kind.
TEST(AnnotateClipboard, BlockCarriesOneRecordAfterItsHead)
{
    CountingView view;
    CAnnotate markup;
    markup.SetView(&view);
    std::vector<BYTE> block;
    EXPECT_EQ(markup.CopySelected(&block), E_FAIL);
    AddRect(markup, 10, 20, 30, 40);
    markup.SelectElementByIndex(0);
    ASSERT_EQ(markup.CopySelected(&block), S_OK);
    // 2858 bytes in all, more than the head and one record need; the surplus is checked below.
    ASSERT_EQ(block.size(), 1421u + 1437u);
    CMarkupReader r(block);
    EXPECT_EQ(r.ReadI32(), 2);
    EXPECT_EQ(r.ReadI32(), 1);
    EXPECT_EQ(r.ReadU32(), 0x55667788u);
    EXPECT_EQ(r.ReadU32(), 0x11223344u);
    EXPECT_EQ(r.ReadI32(), 1437);
    EXPECT_EQ(r.ReadI32(), qx::markup::kRectangle);
    // The record ends at 16 + 1437 = 1453, which leaves 1405 bytes up to 2858. They must be zero,
    // not leftover memory.
    EXPECT_TRUE(std::all_of(block.begin() + 16 + 1437, block.end(), [](BYTE b) { return b == 0; }));

    // A kind without a packed form gives no block.
    struct NoRecord : TestElement {
        // Reports success without supplying a record, which is how a kind says that it cannot be
        // packed.
        HRESULT Pack(MarkupRecordPtr*) const override { return S_OK; }
    };
    markup.AddElement(std::make_unique<NoRecord>(), FALSE, FALSE);
    markup.SelectElementByIndex(1);
    // A marker byte: the copy must leave the caller's buffer as it was, although it returns S_OK.
    std::vector<BYTE> untouched{7};
    EXPECT_EQ(markup.CopySelected(&untouched), S_OK);
    EXPECT_EQ(untouched, std::vector<BYTE>{7});
    markup.SetView(nullptr);
}

TEST(AnnotateClipboard, PasteLandsOnTheCurrentPageAndLayer)
{
    CAnnotate source;
    CAnnotateElement* rect = AddRect(source, 10, 20, 30, 40);
    source.AddLayer(u"2", u"", u"");
    source.AddLayer(u"3", u"", u"");
    // Layer 0 and page 3. The target stands on page 1, so the page has to change, while layer 0
    // exists there and is kept.
    rect->SetAttributes(RGB(1, 1, 1), RGB(2, 2, 2), 1, 3, 0, FALSE, 0, 3);
    source.SelectElementByIndex(0);
    std::vector<BYTE> block;
    ASSERT_EQ(source.CopySelected(&block), S_OK);

    CAnnotate target;
    target.SetUserName(u"dave");
    target.AddLayer(u"2", u"", u"");
    target.SetCurrentLayer(1);
    target.SetPage(1);
    ASSERT_EQ(target.Paste(block), S_OK);
    // The second paste of the same block shows that pasting does not use the block up and that the
    // new elements get ids of their own.
    ASSERT_EQ(target.Paste(block), S_OK);
    ASSERT_EQ(Count(target), 2);
    const SYSTEMTIME before = qx::markup::LocalTimeNow();
    for (int i = 0; i < 2; ++i) {
        CAnnotateElement* e = At(target, i);
        EXPECT_EQ(e->GetType(), qx::markup::kRectangle);
        EXPECT_EQ(e->GetPage(), 1);
        EXPECT_EQ(e->GetLayer(), 0); // layer 0 stays
        EXPECT_EQ(QString::fromUtf16(e->GetUser()), "dave");
        // Only the year is compared, since the clock runs on between the paste and the reading
        // above.
        EXPECT_EQ(e->GetCreated()->wYear, before.wYear);
        double left = 0, bottom = 0;
        e->GetBoundary(&left, &bottom, nullptr, nullptr);
        EXPECT_EQ(left, 10);
        EXPECT_EQ(bottom, 20);
    }
    EXPECT_NE(At(target, 0)->GetId(), At(target, 1)->GetId());
    EXPECT_FALSE(target.CanUndo());

    // Layers the target does not have, negative ones included, become its current layer.
    for (std::int32_t layer : {7, 2, -1}) {
        // Patches the layer inside the record, which starts behind the 16-byte head. The target
        // has layers 0 and 1, so 2 is the first index past the end, 7 lies well beyond it and -1
        // below the range.
        CMarkupWriter(block, 16 + MARKUPELEMENTRECORD::kLayerOffset).WriteI32(layer);
        ASSERT_EQ(target.Paste(block), S_OK);
        EXPECT_EQ(At(target, Count(target) - 1)->GetLayer(), 1) << layer;
    }
}

TEST(AnnotateClipboard, BadBlocksAddNothing)
{
    CAnnotate source;
    AddRect(source, 10, 20, 30, 40);
    source.SelectElementByIndex(0);
    std::vector<BYTE> good;
    ASSERT_EQ(source.CopySelected(&good), S_OK);

    // Returns a changed copy and leaves the good block intact, so each case has a single fault.
    // Offset 0 is the version, 4 the record count, 16 the record's length and 20 its kind.
    auto patched = [&](std::size_t offset, std::int32_t value) {
        std::vector<BYTE> copy = good;
        CMarkupWriter(copy, offset).WriteI32(value);
        return copy;
    };
    std::vector<std::vector<BYTE>> bad = {
        patched(0, 1),
        patched(0, 3), // other versions
        patched(4, 2),
        patched(4, -1), // more records than the block holds, a negative count
        patched(16, 4000),
        patched(16, 100), // a record running past the block, one too short
        patched(16, -5),
        std::vector<BYTE>(good.begin(), good.begin() + 12), // cut in the head
        {},
    };
    // One target serves all the bad blocks, so anything added by one of them would also show in
    // the counts that follow.
    CAnnotate target;
    for (auto& block : bad) {
        EXPECT_EQ(target.Paste(block), E_FAIL);
        EXPECT_EQ(Count(target), 0);
    }
    // A record of a kind without a record constructor is skipped; the block itself is fine.
    auto unknown = patched(20, qx::markup::kDimensionLine);
    EXPECT_EQ(target.Paste(unknown), S_OK);
    EXPECT_EQ(Count(target), 0);
}
