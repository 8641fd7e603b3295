/*
 * Drives a CAnnotate container through its public calls: adding, selecting, reordering and
 * deleting elements, the layer and view tables, hit testing and the mapping between device and
 * model points. The container owns an element once AddElement has taken it, so the tests keep raw
 * pointers just for reading and comparing. RecordingEvents takes the place of the view and turns
 * callbacks into strings, which shows both what was sent and in what order. Tests that change the
 * global theMarkupDefaults save it first and put it back at the end.
 */
#include "TestElement.h"

#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "app/Settings.h"
#include "support/TempProfile.h"
#include "util/SystemHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records every callback as a line.
class RecordingEvents : public CAnnotateEvents {
public:
    void OnElementAdded(int id) override { Log("added", id); }
    void OnElementDeleted(int id) override
    {
        Log("deleted", id);
        // Most tests set no hook, and calling an empty std::function throws.
        if (onDeleted)
            onDeleted(id);
    }
    void OnElementChanged(int id) override { Log("changed", id); }
    void OnShowNote(int id) override { Log("note", id); }
    void OnOpenLink(const char16_t*) override { Log("link", 0); }
    void OnStatusText(const char16_t*) override { Log("status", 0); }
    void OnPlaySound(int id) override { Log("sound", id); }
    void OnMarkupLoaded() override { Log("loaded", 0); }
    void OnColorsChanged(int layer) override { Log("colors", layer); }

    void Log(const char* what, int v) { calls.push_back(std::string(what) + ' ' + std::to_string(v)); }
    std::vector<std::string> calls;
    std::function<void(int)> onDeleted;
};

std::unique_ptr<CAnnotateElement> Element(double left = 0, double bottom = 0, double right = 100,
                                          double top = 100)
{
    return std::make_unique<TestElement>(qx::markup::kLine, left, bottom, right, top);
}

// Adds an element placed on a layer and page of its own choosing.
CAnnotateElement* Add(CAnnotate& markup, int layer, int page = 0, double left = 0, double right = 100)
{
    auto e = std::make_unique<TestElement>(qx::markup::kLine, left, 0, right, 100);
    e->SetLayerIndex(layer);
    e->SetPage(page);
    // Taken before the move, since e is null afterwards. The first FALSE below keeps the layer and
    // page chosen here, and the second suppresses the added event.
    CAnnotateElement* raw = e.get();
    // An EXPECT because ASSERT returns without a value, which does not compile in a function that
    // has to return one.
    EXPECT_EQ(markup.AddElement(std::move(e), FALSE, FALSE), S_OK);
    return raw;
}

} // namespace

// Ids count up from 4096, and a deleted one is not given out again: after 4096 is deleted the next
// is 4098. Elements put in by Add leave no entry in the event list, as they are added without
// notification, while DeleteElement reports without being asked.
TEST(Annotate, IdsAreNeverReusedAndTheArrayKeepsASpareSlot)
{
    CAnnotate markup;
    RecordingEvents events;
    markup.SetEvents(&events);
    markup.SetUserName(u"ann");
    auto first = Element();
    CAnnotateElement* a = first.get();
    ASSERT_EQ(markup.AddElement(std::move(first), FALSE, TRUE), S_OK);
    CAnnotateElement* b = Add(markup, 0);
    EXPECT_EQ(a->GetId(), 4096);
    EXPECT_EQ(b->GetId(), 4097);
    EXPECT_EQ(QString::fromUtf16(a->GetUser()), "ann");
    ASSERT_EQ(markup.DeleteElement(a), S_OK);
    EXPECT_EQ(Add(markup, 0)->GetId(), 4098);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"added 4096", "deleted 4096"}));
    int modified = 0;
    markup.GetModified(&modified);
    EXPECT_EQ(modified, 1);

    // With 99 elements in 100 slots one is still free. The hundredth would take it, so the array
    // grows to 300 first.
    CAnnotate big;
    for (int i = 0; i < 99; ++i)
        Add(big, 0);
    EXPECT_EQ(big.GetCapacity(), 100);
    Add(big, 0); // would leave no spare slot
    EXPECT_EQ(big.GetCapacity(), 300);

    std::unique_ptr<CAnnotateElement> none;
    EXPECT_EQ(markup.AddElement(std::move(none), FALSE, FALSE), E_OUTOFMEMORY);
    EXPECT_EQ(markup.DeleteElement(nullptr), E_POINTER);
    TestElement stranger;
    EXPECT_EQ(markup.DeleteElement(&stranger), E_POINTER);
    EXPECT_EQ(markup.RecordUndo(&stranger), E_POINTER);
}

TEST(Annotate, AddingWithCurrentAttributesUsesTheDefaultsLayerAndPage)
{
    // The defaults are global, so they are saved here and restored in the last line. An ASSERT in
    // between could return early and skip the restore.
    const MARKUPDEFAULTS saved = theMarkupDefaults;
    theMarkupDefaults.LineWidth = 17;
    theMarkupDefaults.Transp = 1;
    CAnnotate markup;
    markup.AddLayer(u"two", u"", u"");
    markup.SetLayerColor(1, 0x123456, 1);
    markup.SetCurrentLayer(1);
    // Has to come after SetCurrentLayer, which copies the layer's colour 0x123456 into both
    // default colours and would overwrite this fill colour.
    theMarkupDefaults.FillColor = 0x654321;
    markup.SetPage(3);
    auto e = Element();
    CAnnotateElement* raw = e.get();
    markup.AddElement(std::move(e), TRUE, FALSE);
    COLORREF color, fill;
    int width, layer, page;
    BOOL transparent;
    raw->GetAttributes(&color, &fill, nullptr, &width, nullptr, &transparent, &layer, &page);
    EXPECT_EQ(color, 0x123456u);
    EXPECT_EQ(fill, 0x654321u);
    EXPECT_EQ(width, 17);
    EXPECT_EQ(transparent, TRUE);
    EXPECT_EQ(layer, 1);
    EXPECT_EQ(page, 3);
    theMarkupDefaults = saved;
}

// A new markup already has one layer, so 254 additions fill the table of 255; views start empty
// and stop at 31. The two tables fail differently: a full one gives E_OUTOFMEMORY for layers and
// E_FAIL for views, a bad index E_POINTER for layers and E_FAIL for views.
TEST(Annotate, LayerAndViewTablesHaveTheirLimits)
{
    CAnnotate markup;
    int count = 0;
    for (int i = 1; i < 255; ++i)
        ASSERT_EQ(markup.AddLayer(u"L", nullptr, nullptr), S_OK) << i;
    markup.GetLayerCount(&count);
    EXPECT_EQ(count, 255);
    EXPECT_EQ(markup.AddLayer(u"one too many", nullptr, nullptr), E_OUTOFMEMORY);
    EXPECT_EQ(markup.AddLayerWithColor(u"one too many", 0, 1), E_OUTOFMEMORY);

    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(markup.AddView(u"v", 0, 0, 0, 0, 10, 10), S_OK);
    EXPECT_EQ(markup.AddView(u"v", 0, 0, 0, 0, 10, 10), E_FAIL);
    markup.GetNumberOfViews(&count);
    EXPECT_EQ(count, 31);

    EXPECT_EQ(markup.GetLayerCount(nullptr), E_POINTER);
    EXPECT_EQ(markup.GetNumberOfViews(nullptr), E_POINTER);
    EXPECT_EQ(markup.GetCurrentLayer(nullptr), E_POINTER);
    EXPECT_EQ(markup.GetLayerName(255, nullptr), E_POINTER);
    EXPECT_EQ(markup.SetLayerColor(-1, 0, 0), E_POINTER);
    EXPECT_EQ(markup.GetViewName(31, nullptr), E_FAIL);
}

TEST(Annotate, LayerTextsAndViewsReadBack)
{
    CAnnotate markup;
    markup.SetUserName(u"ann");
    // Layer 0 exists from the start, so this one gets index 1. Its 80-character name is cut to 63,
    // which with the terminator fills the 64-unit buffer below.
    ASSERT_EQ(markup.AddLayer(std::u16string(80, u'n').c_str(), u"see", u"change"), S_OK);
    char16_t name[64], view[24], modify[24];
    int enabled = 0, viewUnlocked = 0, modifyUnlocked = 0;
    ASSERT_EQ(markup.GetLayerEx(1, name, &enabled, &viewUnlocked, &modifyUnlocked, view, modify), S_OK);
    EXPECT_EQ(std::u16string(name).size(), 63u);
    EXPECT_EQ(QString::fromUtf16(view) + '/' + QString::fromUtf16(modify), "see/change");
    // The three flags are 1: a new layer is enabled and unlocked even when it is given a view and
    // a modify text.
    EXPECT_EQ(enabled + viewUnlocked + modifyUnlocked, 3);
    ASSERT_EQ(markup.SetLayerEx(1, u"B", 0, 0, 1, u"", u""), S_OK);
    markup.GetLayerEx(1, name, &enabled, &viewUnlocked, &modifyUnlocked, view, modify);
    EXPECT_EQ(QString::fromUtf16(name), "B");
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(viewUnlocked, 0);

    ASSERT_EQ(markup.AddView(u"PLAN", 2, 90.0, 1, 2, 3, 4), S_OK);
    int page = 0, left = 0, bottom = 0, width = 0, height = 0;
    double rotation = 0;
    // Names are compared whole and without regard to case, so plan finds PLAN but plans finds
    // nothing.
    ASSERT_EQ(markup.FindView(u"plan", &page, &rotation, &left, &bottom, &width, &height), S_OK);
    EXPECT_EQ(page, 2);
    EXPECT_EQ(rotation, 90.0);
    EXPECT_EQ(left + bottom + width + height, 10);
    EXPECT_EQ(markup.FindView(u"plans", &page, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
    char16_t user[128];
    SYSTEMTIME created;
    ASSERT_EQ(markup.GetViewInfo(0, user, &created), S_OK);
    EXPECT_EQ(QString::fromUtf16(user), "ann");
    EXPECT_GT(created.wYear, 2000);
}

// DeleteLayer matches the name without regard to case and refuses a markup's sole layer, a layer
// that is not the last, a locked one and one that holds an element. The test removes one obstacle
// before it tries the next, so a refusal can be traced to a single cause.
TEST(Annotate, OnlyAnUnlockedEmptyLastLayerIsDeleted)
{
    CAnnotate lone;
    EXPECT_EQ(lone.DeleteLayer(u"Layer 1"), E_FAIL);

    CAnnotate markup;
    markup.AddLayer(u"second", nullptr, nullptr);
    markup.AddLayer(u"third", nullptr, nullptr);
    EXPECT_EQ(markup.DeleteLayer(u"SECOND"), E_FAIL); // not the last
    EXPECT_EQ(markup.DeleteLayer(u"nothing"), E_FAIL);

    markup.SetLayerEx(2, u"third", 1, 1, 0, nullptr, u"pw");
    EXPECT_EQ(markup.DeleteLayer(u"third"), E_FAIL); // locked
    markup.SetLayerEx(2, u"third", 1, 1, 1, nullptr, nullptr);

    CAnnotateElement* e = Add(markup, 2);
    EXPECT_EQ(markup.DeleteLayer(u"third"), E_FAIL); // holds an element
    markup.DeleteElement(e);

    // The layer about to be deleted is made current, so the markup has to pick another: index 2
    // disappears and the current layer falls back to 1.
    markup.SetCurrentLayer(2);
    EXPECT_EQ(markup.DeleteLayer(u"Third"), S_OK);
    int count = 0, current = 0;
    markup.GetLayerCount(&count);
    markup.GetCurrentLayer(&current);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(current, 1);
}

TEST(Annotate, MovingAnElementToAnotherLayerTellsTheView)
{
    CAnnotate markup;
    markup.AddLayer(u"second", nullptr, u"locked");
    // Layer 1 is both disabled and locked here, and neither keeps SetElementLayer from moving an
    // element there.
    markup.SetLayerEx(1, u"second", 0, 0, 0, nullptr, u"locked");
    CAnnotateElement* e = Add(markup, 0);
    RecordingEvents events;
    markup.SetEvents(&events);

    // Unknown ids and layers outside the table change nothing.
    EXPECT_EQ(markup.SetElementLayer(e->GetId() + 1, 1), E_FAIL);
    // The table has layers 0 and 1, so 2 is the first index outside it.
    EXPECT_EQ(markup.SetElementLayer(e->GetId(), 2), E_INVALIDARG);
    EXPECT_EQ(markup.SetElementLayer(e->GetId(), -1), E_INVALIDARG);
    EXPECT_TRUE(events.calls.empty());
    EXPECT_EQ(e->GetLayer(), 0);

    // A locked layer takes the element all the same.
    EXPECT_EQ(markup.SetElementLayer(e->GetId(), 1), S_OK);
    EXPECT_EQ(e->GetLayer(), 1);
    EXPECT_EQ(events.calls, std::vector<std::string>{"changed " + std::to_string(e->GetId())});
}

TEST(Annotate, CurrentLayerTakesTheMarkupColours)
{
    const MARKUPDEFAULTS saved = theMarkupDefaults;
    CAnnotate markup;
    RecordingEvents events;
    markup.SetEvents(&events);
    markup.AddLayer(u"red", nullptr, nullptr);
    markup.SetLayerColor(1, 0x0000FF, 1);
    // The layer is switched off first so that the check below can show that making it current
    // enables it again.
    markup.SetLayerEx(1, u"red", 0, 1, 1, nullptr, nullptr);
    ASSERT_EQ(markup.SetCurrentLayer(1), S_OK);
    int enabled = 0;
    markup.GetLayer(1, nullptr, &enabled, nullptr, nullptr);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(theMarkupDefaults.Color, 0x0000FFu);
    EXPECT_EQ(theMarkupDefaults.FillColor, 0x0000FFu);
    EXPECT_EQ(markup.SetCurrentLayer(2), E_FAIL);
    EXPECT_EQ(markup.SetCurrentLayer(-1), E_FAIL);
    // One event is expected: setting the colour of layer 1 while layer 0 was current sent none,
    // and neither did the two refused calls.
    EXPECT_EQ(events.calls, std::vector<std::string>{"colors 1"});
    theMarkupDefaults = saved;
}

// Both lines cover (50, 50), and above was added later. The current layer is preferred, so the
// earlier element wins while layer 0 is current and the later one while layer 1 is. The element on
// page 1 lies at the same place and must not be returned for page 0.
TEST(Annotate, HitTestPrefersTheCurrentLayer)
{
    CAnnotate markup;
    markup.AddLayer(u"other", nullptr, nullptr);
    CAnnotateElement* mine = Add(markup, 0);
    CAnnotateElement* above = Add(markup, 1);
    Add(markup, 0, 1); // another page
    EXPECT_EQ(markup.HitTest(50, 50, 0, 2), mine);
    markup.SetCurrentLayer(1);
    EXPECT_EQ(markup.HitTest(50, 50, 0, 2), above);
    // Outside the current layer only enabled layers count.
    markup.SetCurrentLayer(0);
    CAnnotateElement* far = Add(markup, 1, 0, 500, 600);
    EXPECT_EQ(markup.HitTest(550, 50, 0, 2), far);
    markup.SetLayer(1, u"other", 0, nullptr, nullptr);
    EXPECT_EQ(markup.HitTest(550, 50, 0, 2), nullptr);
    int type = -1;
    EXPECT_TRUE(markup.GetElementTypeAt(&type, 50, 50, 0));
    EXPECT_EQ(type, qx::markup::kLine);
    EXPECT_FALSE(markup.GetElementTypeAt(&type, 50, 50, 7));
}

TEST(Annotate, SelectionDeletesWithTheCallbackFirstAndReorders)
{
    CAnnotate markup;
    RecordingEvents events;
    markup.SetEvents(&events);
    CAnnotateElement* a = Add(markup, 0);
    CAnnotateElement* b = Add(markup, 0);
    CAnnotateElement* c = Add(markup, 0);
    int selected = -1;
    EXPECT_EQ(markup.HasSelection(nullptr), E_POINTER);
    markup.HasSelection(&selected);
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(markup.DeleteSelected(), E_FAIL);
    EXPECT_EQ(markup.SendSelectedToBack(), E_FAIL);

    // SelectElementByIndex returns 0 when it selected an element and 1 for an index outside the
    // array.
    EXPECT_EQ(markup.SelectElementByIndex(2), 0);
    markup.HasSelection(&selected);
    EXPECT_EQ(selected, 1);
    // Back is index 0 and front the last index. From a, b, c this gives c, a, b, and bringing c to
    // the front restores a, b, c. The selection follows the element, so c need not be selected
    // again between the moves.
    ASSERT_EQ(markup.SendSelectedToBack(), S_OK);
    CAnnotateElement* at = nullptr;
    markup.GetElementAt(0, &at);
    EXPECT_EQ(at, c);
    ASSERT_EQ(markup.SendSelectedToBack(), S_OK); // already first
    markup.GetElementAt(0, &at);
    EXPECT_EQ(at, c);
    ASSERT_EQ(markup.BringSelectedToFront(), S_OK);
    markup.GetElementAt(2, &at);
    EXPECT_EQ(at, c);
    markup.GetElementAt(0, &at);
    EXPECT_EQ(at, a);

    // The view looks the element up while it hears of the deletion.
    int foundIndex = -1;
    // The hook runs in the middle of DeleteSelected. Finding b at index 1 shows that
    // OnElementDeleted is sent before the element leaves the array, which a view that looks up the
    // id depends on.
    events.onDeleted = [&](int id) { markup.FindElementIndex(id, &foundIndex); };
    EXPECT_EQ(markup.SelectElementByIndex(1), 0);
    // Read now, because b must not be used once its element has been deleted.
    const int id = b->GetId();
    ASSERT_EQ(markup.DeleteSelected(), S_OK);
    EXPECT_EQ(foundIndex, 1);
    EXPECT_EQ(markup.FindElementIndex(id, nullptr), E_FAIL);
    markup.HasSelection(&selected);
    EXPECT_EQ(selected, 0);

    EXPECT_EQ(markup.SelectElementByIndex(0), 0);
    // An index outside the array does more than fail: it also drops the selection made just above.
    EXPECT_EQ(markup.SelectElementByIndex(5), 1);
    markup.HasSelection(&selected);
    EXPECT_EQ(selected, 0);
}

TEST(Annotate, ViewChangesDropTheSelection)
{
    CAnnotate markup;
    Add(markup, 0);
    int selected = 0;
    struct Step {
        std::function<void()> change;
        bool keeps;
    };
    // The steps share one markup, so a step starts from the view its predecessor left.
    // SetZoom(1.0) and the first SetRotation repeat the starting values and keep the selection;
    // mirror and angle then change one at a time, and both drop it. A new offset keeps it.
    const Step steps[] = {
        {[&] { markup.SetZoom(1.0); }, true},
        {[&] { markup.SetZoom(2.0); }, false},
        {[&] { markup.SetRotation(0, FALSE, FALSE); }, true},
        {[&] { markup.SetRotation(0, TRUE, FALSE); }, false},
        {[&] { markup.SetRotation(90, TRUE, FALSE); }, false},
        {[&] { markup.SetOffset(10, 10); }, true},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Selected anew each time, since a step that dropped the selection would otherwise spoil
        // the result of the next.
        markup.SelectElementByIndex(0);
        steps[i].change();
        markup.HasSelection(&selected);
        EXPECT_EQ(selected, steps[i].keeps ? 1 : 0) << i;
    }
    // A full turn is brought back to 0, while 270 stays as given.
    markup.SetTextAngle(360);
    EXPECT_EQ(markup.GetTextAngle(), 0.0);
    markup.SetTextAngle(270);
    EXPECT_EQ(markup.GetTextAngle(), 270.0);
}

TEST(Annotate, ElementQueriesOutsideTheArrayLeaveOutputsAlone)
{
    CAnnotate markup;
    // The four elements take indices 0 to 3, which makes 4 the first index outside. Element 0
    // shows its link; element 1 has a link and a description and shows the description. Element 2
    // has neither and element 3 is a text, so for those two the string is left as it was.
    auto e = std::make_unique<TestElement>();
    e->SetHyperlink(u"https://example.org", qx::markup::kFlagLinkShell);
    e->SetElementName(u"pump");
    e->SetState(2);
    markup.AddElement(std::move(e), FALSE, FALSE);
    auto described = std::make_unique<TestElement>();
    described->SetHyperlink(u"target", qx::markup::kFlagLinkDocument);
    described->SetDescription(u"the description");
    markup.AddElement(std::move(described), FALSE, FALSE);
    markup.AddElement(std::make_unique<TestElement>(), FALSE, FALSE);
    // A text element shows its own text, never its link.
    auto linkedText = std::make_unique<TestElement>(qx::markup::kText);
    linkedText->SetHyperlink(u"target", qx::markup::kFlagLinkShell);
    markup.AddElement(std::move(linkedText), FALSE, FALSE);

    QString text = "untouched";
    markup.GetElementListInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &text);
    EXPECT_EQ(text, "https://example.org");
    markup.GetElementListInfo(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &text);
    EXPECT_EQ(text, "the description");
    for (int plain : {2, 3}) {
        text = "untouched";
        markup.GetElementListInfo(plain, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &text);
        EXPECT_EQ(text, "untouched") << plain;
    }
    int id = -1;
    markup.GetElementListInfo(4, &id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &text);
    EXPECT_EQ(id, -1);

    QString name = "x";
    markup.GetElementName(0, &name);
    EXPECT_EQ(name, "pump");
    name = "x";
    markup.GetElementName(4, &name);
    EXPECT_EQ(name, "x");
    int state = -1, type = -1;
    markup.GetElementStatus(0, &state);
    EXPECT_EQ(state, 2);
    // Unlike the id, name and type queries, this one writes its output for an index outside the
    // array: state goes from 2 to 0.
    markup.GetElementStatus(4, &state);
    EXPECT_EQ(state, 0);
    markup.GetElementType(4, &type);
    EXPECT_EQ(type, -1);
    CAnnotateElement* at = nullptr;
    EXPECT_EQ(markup.GetElementAt(4, &at), E_FAIL);
    EXPECT_EQ(markup.GetElementAt(-1, &at), E_FAIL);
    EXPECT_EQ(markup.GetElementInfoText(nullptr, &text, FALSE, 0, nullptr), 0);
}

// ---- coordinates ---------------------------------------------------------------------------

TEST(AnnotateMapping, DeviceToModelUndoesTheDrawingAtTheNegatedRotation)
{
    // The page is not square, so a mix-up of width and height would show. Four rotations, four
    // mirror combinations and four points make 64 round trips.
    const int w = 6000, h = 4000;
    const double zoom = 0.25;
    const DPOINT points[] = {{0, 0}, {1234, 567}, {6000, 4000}, {3000, 10}};
    for (double r : {0.0, 90.0, 180.0, 270.0}) {
        for (BOOL mx : {FALSE, TRUE}) {
            for (BOOL my : {FALSE, TRUE}) {
                CAnnotate markup;
                markup.SetPageSize(w, h);
                markup.SetZoom(zoom);
                markup.SetRotation(r, mx, my);
                for (const DPOINT& p : points) {
                    // Drawing uses the angle with its sign reversed: a markup turned by 90 is
                    // drawn with -90. DeviceToModel works from the markup's own angle, so passing
                    // r here would break the match at 90 and 270.
                    const DPOINT d = qx::markup::ModelToDevice(p.x, p.y, zoom, 0, 0, -r, w, h, mx, my);
                    double x = d.x, y = d.y;
                    markup.DeviceToModel(&x, &y);
                    EXPECT_NEAR(x, p.x, 1e-6) << r << ' ' << mx << ' ' << my;
                    EXPECT_NEAR(y, p.y, 1e-6) << r << ' ' << mx << ' ' << my;
                }
            }
        }
    }
}

TEST(AnnotateMapping, OffsetsAreTakenAwayForClientPointsAndAddedBack)
{
    for (double r : {0.0, 90.0}) {
        CAnnotate markup;
        markup.SetPageSize(6000, 4000);
        markup.SetZoom(0.5);
        markup.SetRotation(r, FALSE, FALSE);
        markup.SetOffset(130, -40);
        const DPOINT c = markup.ModelToClient(1000, 2500);
        // ModelToClient has taken the offset away, but DeviceToModel expects points that still
        // include it, so 130 and -40 are added back.
        double x = c.x + 130, y = c.y - 40;
        markup.DeviceToModel(&x, &y);
        EXPECT_NEAR(x, 1000, 1e-6) << r;
        EXPECT_NEAR(y, 2500, 1e-6) << r;
    }
    CAnnotate plain;
    plain.SetPageSize(6000, 4000);
    plain.SetZoom(0.5);
    plain.SetOffset(130, -40);
    // The model origin is at the bottom of the page, at device y 4000 * 0.5 = 2000. Taking away
    // the offset (130, -40) gives x = -130 and y = 2040.
    EXPECT_EQ(plain.ModelToClient(0, 0), (DPOINT{-130, 2000 + 40}));
}

TEST(Annotate, InfoTextNamesTheLayerAndTheSecondAsTheElementListDoes)
{
    qx::test::TempProfile profile;
    theSettings.LoadStartupSettings(); // the labels
    CAnnotate markup;
    ASSERT_EQ(markup.AddLayer(u"Walls", u"", u""), S_OK);
    SYSTEMTIME created{};
    created.wYear = 2021;
    created.wMonth = 3;
    created.wDay = 4;
    created.wHour = 5;
    created.wMinute = 6;
    // With hour 5 and minute 6, the 07 looked for in the time line can come from nothing but the
    // seconds, so the check fails if the text leaves them out.
    created.wSecond = 7;
    for (const int layer : {0, 1}) {
        auto rect = std::make_unique<CAnnotateElementRectangle>(0, 0, 100, 100);
        // The layer is passed with the attributes, and AddElement is told not to apply the current
        // ones, so the rectangle stays on the loop's layer.
        rect->SetAttributes(0x0000FF, 0x0000FF, 0, 5, 0, FALSE, layer, 0);
        rect->SetCreated(&created);
        CAnnotateElement* element = rect.get();
        ASSERT_EQ(markup.AddElement(std::move(rect), FALSE, FALSE), S_OK);
        QString text;
        markup.GetElementInfoText(element, &text, TRUE, 0, nullptr);
        const QStringList lines = text.split(u'\n');
        ASSERT_GE(lines.size(), 6) << layer;
        QString name;
        ASSERT_EQ(markup.GetLayerName(layer, &name), S_OK);
        // The markup has the layer table, so its text gives the layer's name where an element's
        // own header prints a number.
        EXPECT_EQ(lines[3], QStringLiteral("Layer: ") + name);
        EXPECT_EQ(lines[4], QStringLiteral("Time : ") + qx::util::LocaleTimeText(created));
        EXPECT_TRUE(lines[4].contains(QStringLiteral("07"))) << lines[4].toStdString();
        EXPECT_EQ(lines[5], QStringLiteral("Date : ") + qx::util::LocaleDateText(created));
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Area : "))) << "the kind's own lines follow";
    }
}
