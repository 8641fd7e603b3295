// The layer dialogs: every command acts on the markup itself, the refusals and their messages,
// unlocking by password, and moving an element to another layer.
#include "docview/PenDialogSupport.h"
#include "docview/PdfPublisherSupport.h"
#include "markup/TestElement.h"

#include "app/Settings.h"
#include "util/StandardColors.h"
#include "markup/Annotate.h"
#include "markup/ui/AnnotateLayers.h"
#include "markup/ui/EnableMarkupLayer.h"
#include "markup/ui/MarkupLayerChange.h"
#include "markup/ui/NewMarkupLayer.h"
#include "markup/ui/WindowMarkupDialogs.h"
#include "support/RecordingPrompt.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qx::test::Column;
using qx::test::WhenShown;

// The tests compare these with the recorded prompts as whole strings, so they must match the
// dialogs' wording letter for letter.
const QString kNoLayerSelected = QStringLiteral("No Layer Selected!");
const QString kCannotRemove = QStringLiteral("Cannot remove this layer");
const QString kCannotEdit = QStringLiteral("Can't edit this layer. The layer are protected.");
const QString kCannotView = QStringLiteral("Can't view this layer. The layer are protected.");
const QString kWrongModify = QStringLiteral("Wrong password for edit access.");
const QString kWrongView = QStringLiteral("Wrong password for view access.");

// The part of a layer the dialogs may change.
struct Layer {
    QString name;
    int enabled = 0;
    int viewUnlocked = 0;
    int modifyUnlocked = 0;
    QString viewPassword;
    QString modifyPassword;
    COLORREF color = 0;
    int changeable = 0;
    // Compares every field, so comparing two snapshots catches a change to any of them, and a
    // field added to the struct is covered without further work.
    bool operator==(const Layer&) const = default;
};

Layer ReadLayer(const CAnnotate& markup, int index)
{
    // The buffers have the full size of the layer's fields and start zeroed, so a string that is
    // not filled reads as empty.
    char16_t name[MARKUPLAYER::kNameSize] = {};
    char16_t view[MARKUPLAYER::kPasswordSize] = {};
    char16_t modify[MARKUPLAYER::kPasswordSize] = {};
    Layer l;
    EXPECT_EQ(markup.GetLayerEx(index, name, &l.enabled, &l.viewUnlocked, &l.modifyUnlocked, view, modify),
              S_OK);
    // Colour and its flag come from a separate call, as GetLayerEx does not deliver them.
    markup.GetLayerColor(index, &l.color, &l.changeable);
    l.name = QString::fromUtf16(name);
    l.viewPassword = QString::fromUtf16(view);
    l.modifyPassword = QString::fromUtf16(modify);
    return l;
}

int LayerCount(const CAnnotate& markup)
{
    int n = 0;
    markup.GetLayerCount(&n);
    return n;
}

int CurrentLayer(const CAnnotate& markup)
{
    // Starts at -1 so that a call which writes nothing cannot pass for layer 0.
    int n = -1;
    markup.GetCurrentLayer(&n);
    return n;
}

// Holds the state of all layers in index order. Which layer is current is not part of it, so tests
// that expect no change check CurrentLayer as well.
std::vector<Layer> Snapshot(const CAnnotate& markup)
{
    std::vector<Layer> layers;
    for (int i = 0; i < LayerCount(markup); ++i)
        layers.push_back(ReadLayer(markup, i));
    return layers;
}

// Looks a control up by its id, which is its object name as text. A missing control or one of
// another type fails the test with the id and gives null, which a caller that goes on to use the
// pointer has to reckon with.
template <class W = QWidget> W* Control(QWidget& dialog, int id)
{
    W* w = dialog.findChild<W*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// In these dialogs id 1 is the button that confirms (Done in the layer list) and id 2 the one that
// cancels. The other ids are constants of the dialog classes.
void Click(QWidget& dialog, int id)
{
    if (auto* button = Control<QPushButton>(dialog, id))
        button->click();
}

QTreeWidget* List(QWidget& dialog)
{
    return Control<QTreeWidget>(dialog, CAnnotateLayers::kListId);
}

// A negative row leaves nothing selected. The clearing is needed in either case, since the list
// opens with the current layer selected.
void Select(QWidget& dialog, int row)
{
    QTreeWidget* list = List(dialog);
    list->clearSelection();
    if (row >= 0)
        list->topLevelItem(row)->setSelected(true);
}

void PressHelp(QWidget& dialog)
{
    // F1 is a window shortcut: it reaches only the active window.
    dialog.activateWindow();
    // Activation is up to the window system and may come late. Without the wait the key could
    // arrive before the window is active, and no help topic would be recorded.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, Qt::Key_F1);
}

// Opens "Markup Layers" the way the view does, runs `act` in it and closes it with Done.
bool RunLayers(CAnnotate& markup, std::function<void(CAnnotateLayers&)> act)
{
    // Registered before EditLayers, which returns only after the dialog has closed. Done is
    // clicked after `act`, so `act` must leave the dialog open; a test that wants to cancel sets
    // up its own WhenShown.
    WhenShown<CAnnotateLayers>([act](CAnnotateLayers& d) {
        act(d);
        Click(d, 1);
    });
    return qx::markupui::WindowMarkupDialogs().EditLayers(&markup);
}

// Clicks a button of the layers dialog that opens the layer dialog D, which `fill` answers.
template <class D> void ClickInto(CAnnotateLayers& d, int id, std::function<void(D&)> fill)
{
    // `fill` must be registered before the click, because the click returns only when the inner
    // dialog has been answered. Code after ClickInto therefore sees the list already updated.
    WhenShown<D>(std::move(fill));
    Click(d, id);
}

// A markup with `count` layers "L0", "L1", ... all shown and unlocked; layer 0 current.
std::unique_ptr<CAnnotate> Markup(int count)
{
    auto markup = std::make_unique<CAnnotate>();
    // A new markup already has one layer. It is renamed here and the loop starts at 1, so
    // Markup(3) gives L0, L1 and L2 and not four layers.
    markup->SetLayerEx(0, u"L0", 1, 1, 1, u"", u"");
    // The QString built in the loop lives until the end of its statement, so the pointer to its
    // text is good for the AddLayer call only.
    for (int i = 1; i < count; ++i)
        markup->AddLayer(reinterpret_cast<const char16_t*>(QStringLiteral("L%1").arg(i).utf16()), u"", u"");
    return markup;
}

// A layer as a markup file with both passwords brings it: hidden and locked both ways.
void LockLayer(CAnnotate& markup, int index, const char16_t* view, const char16_t* modify)
{
    // SetLayerEx writes the name together with the flags, so the present name is read first and
    // passed back. The three zeros are enabled, view unlocked and modify unlocked, in that order.
    const Layer l = ReadLayer(markup, index);
    markup.SetLayerEx(index, reinterpret_cast<const char16_t*>(l.name.utf16()), 0, 0, 0, view, modify);
}

class LayerDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The list's words and the default layer name come from the text resources.
        theSettings.LoadStartupSettings();
    }
};

} // namespace

TEST_F(LayerDialogs, ListShowsEachLayersStateAndSelectsTheCurrentOne)
{
    auto markup = Markup(3);
    // Three different states: L0 is current and open, L1 is hidden but unlocked, L2 is hidden and
    // locked both ways.
    LockLayer(*markup, 2, u"v", u"m");
    markup->SetLayerEx(1, u"L1", 0, 1, 1, u"", u"");
    RunLayers(*markup, [](CAnnotateLayers& d) {
        QTreeWidget* list = List(d);
        EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Modify Access"));
        EXPECT_EQ(Column(list, 0), (QStringList{"L0", "L1", "L2"}));
        // "Current" takes the place of the shown or hidden word, so column 1 does not tell whether
        // the current layer is visible.
        EXPECT_EQ(Column(list, 1), (QStringList{"Current", "Hidden", "Hidden"}));
        EXPECT_EQ(Column(list, 2), (QStringList{"Unlocked", "Unlocked", "Locked"}));
        EXPECT_EQ(Column(list, 3), (QStringList{"Unlocked", "Unlocked", "Locked"}));
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
        d.grab().save(QStringLiteral("/tmp/layers-list.png"));
    });
}

TEST_F(LayerDialogs, AddEditAndRemoveChangeTheMarkupAtOnce)
{
    auto markup = Markup(1);
    qx::test::RecordingPrompt prompt;
    // Static so that the handler below can add to it without a capture.
    static QStringList topics;
    qx::docview::SetHelpHandler([](QWidget*, const QString& topic) { topics << topic; });
    // Closing with Cancel undoes nothing: the commands went to the markup already.
    WhenShown<CAnnotateLayers>([](CAnnotateLayers& d) {
        // The proposals follow from the number of layers already there. With one layer the name is
        // "Layer 2" and the colour is entry 1 of the table.
        ClickInto<CNewMarkupLayer>(d, CAnnotateLayers::kAddId, [](CNewMarkupLayer& n) {
            EXPECT_EQ(n.windowTitle(), QStringLiteral("New Markup Layer"));
            EXPECT_EQ(Control<QLabel>(n, CNewMarkupLayer::kPromptId)->text(),
                      QStringLiteral("Enter Name of New Markup Layer:"));
            EXPECT_EQ(Control<QLineEdit>(n, CNewMarkupLayer::kNameId)->text(), QStringLiteral("Layer 2"));
            EXPECT_TRUE(Control<QCheckBox>(n, CNewMarkupLayer::kUserColorId)->isChecked());
            EXPECT_EQ(Control<qx::util::CColorButton>(n, CNewMarkupLayer::kColorId)->GetColor(),
                      qx::STANDARDCOLORS[1].color);
            n.grab().save(QStringLiteral("/tmp/layers-new.png"));
            PressHelp(n);
            Control<QLineEdit>(n, CNewMarkupLayer::kNameId)->setText(QStringLiteral("Checked"));
            Control<QLineEdit>(n, CNewMarkupLayer::kModifyPasswordId)->setText(QStringLiteral("Mod"));
            // Unchecking this is what makes `changeable` 0 in the layer expected at the end.
            Control<QCheckBox>(n, CNewMarkupLayer::kUserColorId)->setChecked(false);
            Click(n, 1);
        });
        // Adding also makes the new layer current, so L0 falls back from "Current" to "Shown".
        EXPECT_EQ(Column(List(d), 1), (QStringList{"Shown", "Current"}));

        // No row is selected by hand here: the list has to have the new layer selected after
        // adding, or Edit would open another one.
        ClickInto<CNewMarkupLayer>(d, CAnnotateLayers::kEditId, [](CNewMarkupLayer& n) {
            EXPECT_EQ(n.windowTitle(), QStringLiteral("Edit Markup Layer"));
            EXPECT_EQ(Control<QLabel>(n, CNewMarkupLayer::kPromptId)->text(),
                      QStringLiteral("Enter New Name:"));
            EXPECT_EQ(Control<QLineEdit>(n, CNewMarkupLayer::kNameId)->text(), QStringLiteral("Checked"));
            EXPECT_EQ(Control<QLineEdit>(n, CNewMarkupLayer::kModifyPasswordId)->text(),
                      QStringLiteral("Mod"));
            EXPECT_FALSE(Control<QCheckBox>(n, CNewMarkupLayer::kUserColorId)->isChecked());
            PressHelp(n);
            Control<QLineEdit>(n, CNewMarkupLayer::kNameId)->setText(QStringLiteral("Approved"));
            Control<qx::util::CColorButton>(n, CNewMarkupLayer::kColorId)->SetColor(0x123456);
            Click(n, 1);
        });
        EXPECT_EQ(Column(List(d), 0), (QStringList{"L0", "Approved"}));
        d.reject();
    });
    EXPECT_FALSE(qx::markupui::WindowMarkupDialogs().EditLayers(markup.get()));
    // The handler outlives this test unless it is taken out again.
    qx::docview::SetHelpHandler(nullptr);
    // The same dialog class serves both commands, but each has its own help topic.
    EXPECT_EQ(topics, (QStringList{"markupaddlayer.htm", "markupeditlayer.htm"}));

    ASSERT_EQ(LayerCount(*markup), 2);
    EXPECT_EQ(CurrentLayer(*markup), 1);
    // The fields in order: name, enabled, view and modify unlocked, the two passwords, colour,
    // changeable. A layer given the modify password "Mod" stays unlocked for the one who made it:
    // the password alone does not lock it.
    const Layer added{"Approved", 1, 1, 1, "", "Mod", 0x123456, 0};
    EXPECT_EQ(ReadLayer(*markup, 1), added);

    // Removing the current last layer makes the one before it current.
    RunLayers(*markup, [](CAnnotateLayers& d) {
        Select(d, 1);
        Click(d, CAnnotateLayers::kRemoveId);
        // The list is read while the dialog is still open, so it must have moved "Current" to L0
        // at once.
        EXPECT_EQ(Column(List(d), 1), (QStringList{"Current"}));
    });
    EXPECT_EQ(LayerCount(*markup), 1);
    EXPECT_EQ(CurrentLayer(*markup), 0);
    EXPECT_TRUE(prompt.texts.isEmpty());
}

TEST_F(LayerDialogs, CancelledLayerDialogsChangeNothing)
{
    auto markup = Markup(2);
    const std::vector<Layer> before = Snapshot(*markup);
    RunLayers(*markup, [](CAnnotateLayers& d) {
        ClickInto<CNewMarkupLayer>(d, CAnnotateLayers::kAddId, [](CNewMarkupLayer& n) {
            Control<QLineEdit>(n, CNewMarkupLayer::kNameId)->setText(QStringLiteral("never"));
            Click(n, 2);
        });
        // Row 1 is not the current layer, so this also shows that selecting a row and opening Edit
        // on it does not make it current.
        Select(d, 1);
        ClickInto<CNewMarkupLayer>(d, CAnnotateLayers::kEditId, [](CNewMarkupLayer& n) {
            Control<QLineEdit>(n, CNewMarkupLayer::kNameId)->setText(QStringLiteral("never"));
            Click(n, 2);
        });
    });
    EXPECT_EQ(Snapshot(*markup), before);
    EXPECT_EQ(CurrentLayer(*markup), 0);
}

TEST_F(LayerDialogs, NewLayersTakeTheirColourFromTheTableThenRed)
{
    // `existing` is the number of layers before the new one, which is also the index of the new
    // layer and of its colour in the table.
    struct Case {
        int existing;
        COLORREF color;
    };
    // The cases sit on both sides of the end of the table: with 38 layers entry 38 is still used,
    // with 39 the colour turns to red. A COLORREF keeps red in its low byte, so 0x0000FF is red
    // and not blue.
    const Case cases[] = {
        {1, qx::STANDARDCOLORS[1].color}, {38, qx::STANDARDCOLORS[38].color}, {39, 0x0000FF}, {60, 0x0000FF}};
    for (const Case& c : cases) {
        auto markup = Markup(c.existing);
        RunLayers(*markup, [](CAnnotateLayers& d) {
            // The dialog is confirmed untouched, so the layer gets exactly the proposed name and
            // colour.
            ClickInto<CNewMarkupLayer>(d, CAnnotateLayers::kAddId, [](CNewMarkupLayer& n) { Click(n, 1); });
        });
        ASSERT_EQ(LayerCount(*markup), c.existing + 1) << c.existing;
        const Layer l = ReadLayer(*markup, c.existing);
        EXPECT_EQ(l.color, c.color) << c.existing;
        // Names count from one and indexes from zero: the layer added to 38 others has index 38
        // and is called "Layer 39".
        EXPECT_EQ(l.name, QStringLiteral("Layer %1").arg(c.existing + 1));
    }
}

TEST_F(LayerDialogs, FullLayerTableTakesNoMoreLayers)
{
    auto markup = Markup(CAnnotate::kMaxLayers);
    // A successful add moves the current layer to the new one. Starting from a layer other than 0
    // shows that a refused add neither moves it nor resets it to the first.
    markup->SetCurrentLayer(7);
    const std::vector<Layer> before = Snapshot(*markup);
    qx::test::RecordingPrompt prompt;
    RunLayers(*markup, [](CAnnotateLayers& d) {
        ClickInto<CNewMarkupLayer>(d, CAnnotateLayers::kAddId, [](CNewMarkupLayer& n) { Click(n, 1); });
    });
    EXPECT_EQ(Snapshot(*markup), before);
    EXPECT_EQ(CurrentLayer(*markup), 7);
    // Unlike the refusals on locked layers, this one comes without a message.
    EXPECT_TRUE(prompt.texts.isEmpty());
}

TEST_F(LayerDialogs, NamesAndPasswordsKeepToTheirFields)
{
    auto markup = Markup(1);
    RunLayers(*markup, [](CAnnotateLayers& d) {
        ClickInto<CNewMarkupLayer>(d, CAnnotateLayers::kAddId, [](CNewMarkupLayer& n) {
            QLineEdit* name = Control<QLineEdit>(n, CNewMarkupLayer::kNameId);
            QLineEdit* password = Control<QLineEdit>(n, CNewMarkupLayer::kViewPasswordId);
            // The field opens with a proposed name. Left in place, it would take up part of the
            // room and the typed letters would follow it.
            name->clear();
            // Typed key by key, so the field itself has to stop taking letters. Of 70 typed for
            // the name 63 stay, and of 30 for the password 23.
            QTest::keyClicks(name, QString(70, QLatin1Char('n')));
            QTest::keyClicks(password, QString(30, QLatin1Char('p')));
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            Click(n, 1);
        });
    });
    const Layer l = ReadLayer(*markup, 1);
    EXPECT_EQ(l.name, QString(63, QLatin1Char('n')));
    EXPECT_EQ(l.viewPassword, QString(23, QLatin1Char('p')));
}

TEST_F(LayerDialogs, CommandsOnLockedOrMissingLayersAreRefused)
{
    // Row -1 stands for no selection, and an empty message means that no prompt may appear.
    struct Case {
        int button;
        int row;
        QString message;
    };
    // Layers: 0 current, 1 holding an element and not the last, 2 locked both ways.
    const Case cases[] = {
        {CAnnotateLayers::kToggleId, -1, kNoLayerSelected},
        {CAnnotateLayers::kEnableId, -1, kNoLayerSelected},
        {CAnnotateLayers::kEditId, -1, kNoLayerSelected},
        {CAnnotateLayers::kRemoveId, -1, kNoLayerSelected},
        {CAnnotateLayers::kSetActiveId, -1, QString()},
        {CAnnotateLayers::kToggleId, 2, kCannotView},
        {CAnnotateLayers::kSetActiveId, 2, kCannotView},
        {CAnnotateLayers::kEditId, 2, kCannotEdit},
        {CAnnotateLayers::kRemoveId, 2, kCannotRemove},
        {CAnnotateLayers::kRemoveId, 1, kCannotRemove},
    };
    for (const Case& c : cases) {
        // Each case gets its own markup and its own prompt recorder, so neither a change nor a
        // message from one case can reach the next.
        auto markup = Markup(3);
        auto element = std::make_unique<TestElement>();
        // The element is what protects layer 1 from removal. That layer is unlocked, so the last
        // case tests this reason apart from the lock on layer 2.
        element->SetLayer(1);
        ASSERT_EQ(markup->AddElement(std::move(element), FALSE, FALSE), S_OK);
        LockLayer(*markup, 2, u"v", u"m");
        const std::vector<Layer> before = Snapshot(*markup);
        qx::test::RecordingPrompt prompt;
        RunLayers(*markup, [&c](CAnnotateLayers& d) {
            Select(d, c.row);
            Click(d, c.button);
        });
        // An empty message has to become an empty list, since a list holding one empty string
        // would not be equal to it. Set Active with nothing selected is the one such case; the
        // other four commands complain.
        EXPECT_EQ(prompt.texts, c.message.isEmpty() ? QStringList() : QStringList{c.message})
            << c.button << " row " << c.row;
        EXPECT_EQ(Snapshot(*markup), before) << c.button << " row " << c.row;
        EXPECT_EQ(CurrentLayer(*markup), 0);
    }
}

TEST_F(LayerDialogs, ALayerEmptiedByChangingElementLayersCanBeRemoved)
{
    auto markup = Markup(2);
    auto owned = std::make_unique<TestElement>();
    owned->SetLayer(1);
    // The pointer is taken before ownership passes to the markup. Moving the unique_ptr leaves the
    // object where it is, so the pointer stays good while the markup keeps the element.
    CAnnotateElement* element = owned.get();
    ASSERT_EQ(markup->AddElement(std::move(owned), FALSE, FALSE), S_OK);
    qx::test::RecordingPrompt prompt;
    // Run twice with the same steps: refused while the element is on layer 1, accepted once it has
    // moved to layer 0.
    const auto remove = [](CAnnotateLayers& d) {
        Select(d, 1);
        Click(d, CAnnotateLayers::kRemoveId);
    };
    RunLayers(*markup, remove);
    EXPECT_EQ(prompt.texts, QStringList{kCannotRemove});

    // Cancel leaves the element where it is.
    WhenShown<CMarkupLayerChange>([](CMarkupLayerChange& d) {
        EXPECT_EQ(Control<QLineEdit>(d, CMarkupLayerChange::kPresentLayerId)->text(), QStringLiteral("L1"));
        auto* layers = Control<QComboBox>(d, CMarkupLayerChange::kLayerListId);
        EXPECT_EQ(layers->count(), 2);
        // The list opens on the layer the element is on now, here L1 at index 1.
        EXPECT_EQ(layers->currentIndex(), 1);
        d.grab().save(QStringLiteral("/tmp/layers-change.png"));
        // A different layer is picked before cancelling, so the test would notice a choice applied
        // before the dialog is confirmed.
        layers->setCurrentIndex(0);
        Click(d, 2);
    });
    EXPECT_FALSE(qx::markupui::WindowMarkupDialogs().ChangeElementLayer(markup.get(), element));
    EXPECT_EQ(element->GetLayer(), 1);

    WhenShown<CMarkupLayerChange>([](CMarkupLayerChange& d) {
        Control<QComboBox>(d, CMarkupLayerChange::kLayerListId)->setCurrentIndex(0);
        Click(d, 1);
    });
    EXPECT_TRUE(qx::markupui::WindowMarkupDialogs().ChangeElementLayer(markup.get(), element));
    EXPECT_EQ(element->GetLayer(), 0);

    // No element: nothing to move and no dialog.
    EXPECT_FALSE(qx::markupui::WindowMarkupDialogs().ChangeElementLayer(markup.get(), nullptr));

    RunLayers(*markup, remove);
    // Still the single message from the first attempt: the second removal went through without
    // one.
    EXPECT_EQ(prompt.texts, QStringList{kCannotRemove});
    EXPECT_EQ(LayerCount(*markup), 1);

    // The only layer stays.
    RunLayers(*markup, [](CAnnotateLayers& d) {
        Select(d, 0);
        Click(d, CAnnotateLayers::kRemoveId);
    });
    // The second message comes from trying to remove the only layer, which holds the moved element
    // as well.
    EXPECT_EQ(prompt.texts, (QStringList{kCannotRemove, kCannotRemove}));
    EXPECT_EQ(LayerCount(*markup), 1);
}

TEST_F(LayerDialogs, ShowAndHideSpareViewLockedLayers)
{
    auto markup = Markup(3);
    // L2 starts out shown although its view access is locked, so All Off has something to hide and
    // All On has something to leave alone.
    markup->SetLayerEx(2, u"L2", 1, 0, 1, u"v", u"");
    RunLayers(*markup, [](CAnnotateLayers& d) {
        // All off hides the current layer and a view-locked one too; all on spares the locked one.
        Click(d, CAnnotateLayers::kAllOffId);
        // Layer 0 still reads "Current" after being hidden, since that word wins over "Hidden".
        EXPECT_EQ(Column(List(d), 1), (QStringList{"Current", "Hidden", "Hidden"}));
        Click(d, CAnnotateLayers::kAllOnId);
        Select(d, 1);
        // The enabled flags run from 1, 1, 1 to 0, 0, 0 with All Off, then to 1, 1, 0 with All On,
        // which skips the locked L2. The toggle on row 1 then gives the 1, 0, 0 checked below.
        Click(d, CAnnotateLayers::kToggleId);
    });
    EXPECT_EQ(ReadLayer(*markup, 0).enabled, 1);
    EXPECT_EQ(ReadLayer(*markup, 1).enabled, 0);
    EXPECT_EQ(ReadLayer(*markup, 2).enabled, 0);

    // Set Active (double click) shows the layer and makes it current.
    RunLayers(*markup, [](CAnnotateLayers& d) {
        QTreeWidget* list = List(d);
        Select(d, 1);
        // The signal is sent directly, so the test depends neither on where the row is drawn nor
        // on double click timing.
        Q_EMIT list->itemDoubleClicked(list->topLevelItem(1), 0);
        // L1 was hidden by the toggle above and becomes both visible and current, while L0 drops
        // back to "Shown".
        EXPECT_EQ(Column(list, 1), (QStringList{"Shown", "Current", "Hidden"}));
    });
    EXPECT_EQ(CurrentLayer(*markup), 1);
    EXPECT_EQ(ReadLayer(*markup, 1).enabled, 1);
}

TEST_F(LayerDialogs, PasswordsUnlockTheirAccess)
{
    // `modify` and `view` are what the user types. The rest is what must follow: the prompts in
    // order, then the two unlocked flags of the layer.
    struct Case {
        const char* modify;
        const char* view;
        QStringList messages;
        int viewUnlocked;
        int modifyUnlocked;
    };
    // The right modify password opens both kinds of access; the checks are exact and independent.
    const Case cases[] = {
        {"Mod", "", {}, 1, 1},
        {"", "View", {}, 1, 0},
        {"wrong", "View", {kWrongModify}, 1, 0},
        {"mod", "view", {kWrongModify, kWrongView}, 0, 0},
        {"", "", {}, 0, 0},
    };
    for (const Case& c : cases) {
        auto markup = Markup(2);
        // The real passwords are "View" and "Mod", so "mod" and "view" in the fourth case fail on
        // letter case alone. A wrong modify password does not stop a right view password from
        // working, and a field left empty is passed over without a message.
        LockLayer(*markup, 1, u"View", u"Mod");
        qx::test::RecordingPrompt prompt;
        RunLayers(*markup, [&c](CAnnotateLayers& d) {
            Select(d, 1);
            ClickInto<CEnableMarkupLayer>(d, CAnnotateLayers::kEnableId, [&c](CEnableMarkupLayer& e) {
                auto* modify = Control<QLineEdit>(e, CEnableMarkupLayer::kModifyPasswordId);
                auto* view = Control<QLineEdit>(e, CEnableMarkupLayer::kViewPasswordId);
                EXPECT_TRUE(modify->isEnabled());
                EXPECT_TRUE(view->isEnabled());
                modify->setText(QString::fromLatin1(c.modify));
                view->setText(QString::fromLatin1(c.view));
                Click(e, 1);
            });
        });
        const Layer l = ReadLayer(*markup, 1);
        EXPECT_EQ(prompt.texts, c.messages) << c.modify << '/' << c.view;
        EXPECT_EQ(l.viewUnlocked, c.viewUnlocked) << c.modify << '/' << c.view;
        EXPECT_EQ(l.modifyUnlocked, c.modifyUnlocked) << c.modify << '/' << c.view;
        // An unlocked layer is shown at once.
        EXPECT_EQ(l.enabled, c.viewUnlocked) << c.modify << '/' << c.view;
        // Unlocking changes the flags and leaves the password with the layer.
        EXPECT_EQ(l.modifyPassword, QStringLiteral("Mod"));
    }
}

TEST_F(LayerDialogs, OnlyLockedAccessTakesAPassword)
{
    auto markup = Markup(2);
    // View access is open and only modify access is locked, so just the modify field may accept
    // input.
    markup->SetLayerEx(1, u"L1", 1, 1, 0, u"", u"Mod");
    RunLayers(*markup, [](CAnnotateLayers& d) {
        Select(d, 1);
        ClickInto<CEnableMarkupLayer>(d, CAnnotateLayers::kEnableId, [](CEnableMarkupLayer& e) {
            EXPECT_TRUE(Control<QLineEdit>(e, CEnableMarkupLayer::kModifyPasswordId)->isEnabled());
            EXPECT_FALSE(Control<QLineEdit>(e, CEnableMarkupLayer::kViewPasswordId)->isEnabled());
            e.grab().save(QStringLiteral("/tmp/layers-enable.png"));
            Click(e, 2);
        });
        // L0 is unlocked both ways. The dialog still opens for it, but neither field can be used.
        Select(d, 0);
        ClickInto<CEnableMarkupLayer>(d, CAnnotateLayers::kEnableId, [](CEnableMarkupLayer& e) {
            EXPECT_FALSE(Control<QLineEdit>(e, CEnableMarkupLayer::kModifyPasswordId)->isEnabled());
            EXPECT_FALSE(Control<QLineEdit>(e, CEnableMarkupLayer::kViewPasswordId)->isEnabled());
            Click(e, 2);
        });
    });
    // The first dialog was cancelled, so the layer has to be as locked as before.
    EXPECT_EQ(ReadLayer(*markup, 1).modifyUnlocked, 0);
}
