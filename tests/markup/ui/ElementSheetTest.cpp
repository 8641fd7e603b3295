// The element property sheet run the way the view runs it: values handed in, the pages driven
// offscreen, OK or Cancel, and what comes back.
#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "util/controls/QXCFileDialog.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/AnnotateElement.h"
#include "markup/ui/DimLineSettings.h"
#include "markup/ui/ElementSheet.h"
#include "markup/ui/EntityPages.h"
#include "markup/ui/LineWidthBox.h"
#include "markup/ui/SelectFont.h"
#include "markup/ui/WindowMarkupDialogs.h"
#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "util/controls/ColorButton.h"
#include "support/ScopedSetting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFontComboBox>
#include <QLocale>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <ctime>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qx::docview::ELEMENTSHEET;
using qx::docview::ElementPage;
using qx::markupui::CElementPage;
using qx::markupui::CElementSheet;
using qx::markupui::CLineWidthBox;
using qx::markupui::CUpDownButtons;

// Pages that SheetFor appends after the main page, in the order the tabs are expected to appear.
// CommonPagesFollowTheMainPageAndAnEraserOpensOnMetadata checks that order, so reordering this
// list means changing its titles and resources too.
constexpr ElementPage kCommonPages[] = {ElementPage::Hyperlink, ElementPage::State, ElementPage::Xml};

// Builds the input for most tests: one main page, the three common pages behind it, and a value
// other than the default-looking zero in most fields, so that a page writing a field it should
// leave alone shows up. A test that wants a common page by itself replaces `pages` afterwards;
// otherwise that page would be listed twice.
ELEMENTSHEET SheetFor(int type, ElementPage main)
{
    ELEMENTSHEET s;
    s.type = type;
    s.pages = {main};
    s.pages.insert(s.pages.end(), std::begin(kCommonPages), std::end(kCommonPages));
    // Line and fill colours differ on purpose, so a page that swaps the two or writes one into the
    // other is noticed.
    s.color = 0x0000FF;
    s.fillColor = 0x00FF00;
    s.fillStyle = 1;
    // Lengths are held at 40 units to the millimetre, which is 1016 to the inch. A width of 14 is
    // therefore 0.350 mm, one of the standard entries of the line width list.
    s.lineWidth = 14;
    s.lineStyle = 2;
    s.fillable = TRUE;
    s.hasLineStyle = TRUE;
    s.font.SetFaceName(QStringLiteral("DejaVu Sans"));
    // The font height has the same size as `textHeight` below with the sign turned. 254 units show
    // as 6.35 mm or 0.25 inch.
    s.font.lfHeight = -254;
    s.font.lfWeight = 400;
    s.textHeight = 254;
    s.text = QStringLiteral("Hello");
    s.terminatorType = 1;
    // 127 / 40 = 3.175 mm, a size that needs three decimals, which
    // ArrowPageWritesTerminatorWidthAndColour expects to see in full.
    s.terminatorSize = 127.0;
    s.hyperlink = QStringLiteral("http://example.invalid/");
    s.name = QStringLiteral("kept");
    return s;
}

// Every value a page could write, so a test sees what changed and what did not.
void ExpectSame(const ELEMENTSHEET& a, const ELEMENTSHEET& b)
{
    // The checks are non-fatal, so one run lists each field that moved. `linkMode` and
    // `description` are not compared here; MetadataPageShowsAndWritesTheLink looks at those
    // itself.
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.fillColor, b.fillColor);
    EXPECT_EQ(a.fillStyle, b.fillStyle);
    EXPECT_EQ(a.lineWidth, b.lineWidth);
    EXPECT_EQ(a.lineStyle, b.lineStyle);
    EXPECT_EQ(a.highlight, b.highlight);
    EXPECT_EQ(a.keepAspect, b.keepAspect);
    // The spacing and the terminator size are doubles compared exactly. An untouched value has to
    // come back as it was handed in, not after a trip through its displayed text, so a tolerance
    // would hide the very thing being tested.
    EXPECT_EQ(a.hatchSpacing, b.hatchSpacing);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.background, b.background);
    EXPECT_EQ(a.rotation, b.rotation);
    EXPECT_TRUE(a.font == b.font);
    EXPECT_EQ(a.textHeight, b.textHeight);
    EXPECT_EQ(a.terminatorType, b.terminatorType);
    EXPECT_EQ(a.terminatorSize, b.terminatorSize);
    EXPECT_EQ(a.hyperlink, b.hyperlink);
    EXPECT_EQ(a.name, b.name);
}

// Fixture that plays the part of the view. Run hands a sheet to the dialogs and closes it again,
// while Find and Spin reach the controls of the active page by their object names, which are
// resource numbers. Some tests build a CElementSheet directly instead; that is enough when nothing
// has to be accepted, because the first page is created along with the sheet.
class ElementSheetTest : public ::testing::Test {
protected:
    // Runs the sheet through the window program's dialogs; `act` drives the shown sheet, then OK
    // (or Cancel) is pressed. Returns what the dialogs answered.
    bool Run(ELEMENTSHEET& s, const std::function<void(CElementSheet&)>& act, bool ok = true)
    {
        // Tells a sheet that was shown and answered from a call that returned without showing one.
        // Without it, a test expecting FALSE from Cancel would also pass when no sheet came up at
        // all.
        bool shown = false;
        // Has to be set up before RunElementSheet, because that call gives back control only with
        // the answer, when the sheet is already closed.
        qx::test::WhenShown<CElementSheet>([&](CElementSheet& sheet) {
            shown = true;
            act(sheet);
            if (ok)
                sheet.accept();
            // Serves two cases. With `ok` false this is the Cancel press. With `ok` true the sheet
            // is still visible only if accept() was refused by a page's validation, and rejecting
            // it then ends the modal run with a failed answer instead of leaving the test waiting.
            if (sheet.isVisible())
                sheet.reject();
        });
        const bool answer = qx::markupui::WindowMarkupDialogs().RunElementSheet(s);
        EXPECT_TRUE(shown);
        return answer;
    }

    // Looks in the active page alone, so the same number can stand for different controls on
    // different pages: 1150 is the hatch spacing on the general page, a multi-line text on the
    // text page and the comment on the state page. The type argument has to match the control as
    // well, since findChild filters by both type and name. A miss is reported with the resource
    // number.
    template <class T> static T* Find(CElementSheet& sheet, const char* resource)
    {
        T* found = sheet.GetActivePage()->findChild<T*>(QString::fromLatin1(resource));
        EXPECT_NE(found, nullptr) << resource;
        return found;
    }

    // Presses the up button for a positive direction and the down button for anything else, zero
    // included. Callers with a "no press" case must therefore skip the call themselves.
    static void Spin(CElementSheet& sheet, const char* resource, int direction)
    {
        auto* spin = Find<CUpDownButtons>(sheet, resource);
        (direction > 0 ? spin->UpButton() : spin->DownButton())->click();
    }

    // Tests assign theSettings.Metric directly and do not put it back by hand; this member is
    // bound to the setting for the life of the fixture, and googletest makes a new fixture for
    // each test. 1 displays lengths in millimetres, 0 in inches.
    qx::test::ScopedSetting<int> m_metric{theSettings.Metric};
};

TEST_F(ElementSheetTest, BuildsTheMainPageOfTheKindFirstAndSkipsWhatItCannotShow)
{
    // The element type stays kLine for each row while the expected resource changes, so the main
    // page is shown to follow from the `pages` list and not from the type.
    const struct {
        ElementPage main;
        const char* resource;
    } cases[] = {
        {ElementPage::Properties, "240"}, {ElementPage::ArrowElement, "285"}, {ElementPage::Text, "278"},
        {ElementPage::ArrowText, "269"},  {ElementPage::Stamp, "268"},        {ElementPage::Note, "277"},
    };
    for (const auto& c : cases) {
        CElementSheet sheet(SheetFor(qx::markup::kLine, c.main));
        ASSERT_GE(sheet.GetPageCount(), 1);
        EXPECT_EQ(sheet.GetPage(0)->objectName(), QLatin1String(c.resource));
        EXPECT_EQ(sheet.GetActivePage(), sheet.GetPage(0));
        EXPECT_TRUE(sheet.GetPage(0)->IsCreated());
    }
    ELEMENTSHEET two = SheetFor(qx::markup::kNote, ElementPage::Note);
    // Puts the text page between the note page and the common ones. The sheet has to keep the
    // order of the list, giving 277 and then 278.
    two.pages.insert(two.pages.begin() + 1, ElementPage::Text);
    CElementSheet sheet(two);
    ASSERT_GE(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPage(0)->objectName(), QLatin1String("277"));
    EXPECT_EQ(sheet.GetPage(1)->objectName(), QLatin1String("278"));
    // Pages are created lazily: a page that has not been opened exists and has a name, but its
    // controls are not built yet. Looking for a control on it would find nothing.
    EXPECT_FALSE(sheet.GetPage(1)->IsCreated());
    EXPECT_EQ(sheet.windowTitle(), theSettings.GetUIText(21));
}

TEST_F(ElementSheetTest, HelpOpensTheActivePagesTopic)
{
    const struct {
        ElementPage page;
        const char* topic; // null: the page has none
    } cases[] = {
        {ElementPage::Properties, "generalentityprop.htm"},
        {ElementPage::ArrowElement, "generalentityprop.htm"},
        {ElementPage::Text, "textprop.htm"},
        {ElementPage::ArrowText, "textarrowprop.htm"},
        {ElementPage::Stamp, "stampprop.htm"},
        {ElementPage::Note, nullptr},
        {ElementPage::DimensionLine, "dimlineprop.htm"},
        {ElementPage::Area, "measureareaprop.htm"},
        {ElementPage::Hyperlink, "generalentityprop.htm#hyperlink"},
        {ElementPage::State, "generalentityprop.htm#state"},
        {ElementPage::Xml, nullptr},
    };
    QStringList helps;
    // The handler writes into a local list by reference, so it has to be taken out again before
    // this function returns.
    qx::docview::SetHelpHandler([&helps](QWidget*, const QString& topic) { helps << topic; });
    for (const auto& c : cases) {
        helps.clear();
        ELEMENTSHEET s = SheetFor(qx::markup::kLine, c.page);
        // Leaves the page under test as the only one, which also makes it the active page whose
        // topic F1 asks for.
        s.pages = {c.page};
        EXPECT_FALSE(Run(
            s,
            [](CElementSheet& sheet) {
                // Activation is a request that the window system answers later, so the key is sent
                // after waiting for it to take effect.
                sheet.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
                QTest::keyClick(&sheet, Qt::Key_F1);
            },
            false));
        // Comparing whole lists checks the number of calls too: exactly one for a page with a
        // topic, and none at all for a page without one, rather than a call with an empty topic.
        EXPECT_EQ(helps, c.topic ? QStringList{QLatin1String(c.topic)} : QStringList{})
            << static_cast<int>(c.page);
    }
    qx::docview::SetHelpHandler(nullptr);
}

TEST_F(ElementSheetTest, LineWidthListSelectsTheStandardWidthOrTheCustomEntry)
{
    // The list holds eleven standard widths at 0 to 10 and the custom entry at 11. Width 14 is 14
    // / 40 = 0.350 mm and matches entry 3; 13 is 0.325 mm, matches none and lands on the custom
    // entry with its text filled in. Zero is not a standard width either, so it shows as custom
    // "0.000".
    const struct {
        int width;
        int selected;
        bool customEnabled;
        const char* customText;
    } cases[] = {{14, 3, false, ""},
                 {13, 11, true, "0.325"},
                 {5, 0, false, ""},
                 {80, 10, false, ""},
                 {0, 11, true, "0.000"}};
    for (const auto& c : cases) {
        ELEMENTSHEET s = SheetFor(qx::markup::kRectangle, ElementPage::Properties);
        s.lineWidth = c.width;
        CElementSheet sheet(s);
        auto* box = Find<CLineWidthBox>(sheet, "1242");
        auto* custom = Find<QLineEdit>(sheet, "1151");
        EXPECT_EQ(box->count(), 12);
        EXPECT_EQ(box->currentIndex(), c.selected) << c.width;
        EXPECT_EQ(custom->isEnabled(), c.customEnabled) << c.width;
        EXPECT_EQ(custom->text(), QLatin1String(c.customText)) << c.width;
        // Going to the custom entry and back shows that the edit follows the selection as it
        // changes, not just the state the page was opened with.
        box->setCurrentIndex(11);
        EXPECT_TRUE(custom->isEnabled());
        box->setCurrentIndex(2);
        EXPECT_FALSE(custom->isEnabled());
    }
}

TEST_F(ElementSheetTest, GeneralPageWritesLineWidthSpacingAndColours)
{
    // Custom widths are typed in millimetres: 0.7 x 40 = 28, and 0.71 x 40 = 28.4 is stored as 28.
    // Entry 7 stands for 40 units, or 1 mm. The spacing follows the unit setting, so 0.5 inch
    // becomes 0.5 x 1016 = 508. Text that is not a number is stored as zero on this page, unlike
    // the fields covered by OutOfRangeValuesKeepTheSheetOpen.
    const struct {
        int metric;
        int width;
        int item;
        const char* custom;  // typed into the custom width when not null
        const char* spacing; // typed into the spacing when not null
        int wantWidth;
        double wantSpacing;
    } cases[] = {
        {1, 14, 11, "0.7", nullptr, 28, 100.0},
        {1, 14, 11, "0.71", nullptr, 28, 100.0},
        {1, 14, 11, "abc", nullptr, 0, 100.0},
        {1, 14, 7, nullptr, "2.50", 40, 100.0},
        {0, 14, 3, nullptr, "0.5", 14, 508.0},
        {0, 14, 3, nullptr, "x", 14, 0.0},
        // Untouched fields give back what they were handed, not their rounded display.
        {0, 13, 11, nullptr, nullptr, 13, 100.0},
        {1, 17, 11, nullptr, nullptr, 17, 100.0},
    };
    for (const auto& c : cases) {
        theSettings.Metric = c.metric;
        ELEMENTSHEET s = SheetFor(qx::markup::kRectangle, ElementPage::Properties);
        // A hatch style is needed for the spacing edit to be enabled, which the body of the run
        // checks.
        s.fillStyle = 3;
        s.lineWidth = c.width;
        const ELEMENTSHEET before = s;
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            Find<CLineWidthBox>(sheet, "1242")->setCurrentIndex(c.item);
            if (c.custom)
                Find<QLineEdit>(sheet, "1151")->setText(QLatin1String(c.custom));
            auto* spacing = Find<QLineEdit>(sheet, "1150");
            EXPECT_TRUE(spacing->isEnabled());
            // 100 units are exactly 2.50 mm but 0.098 inch, shown as 0.10. Reading that text back
            // would give 101.6, which is why the rows with no typed spacing still expect 100.
            EXPECT_EQ(spacing->text(), QLatin1String(c.metric ? "2.50" : "0.10"));
            EXPECT_EQ(Find<QLabel>(sheet, "1186")->text(), QLatin1String(c.metric ? "mm" : "inch"));
            if (c.spacing)
                spacing->setText(QLatin1String(c.spacing));
            Find<qx::util::CColorButton>(sheet, "1244")->SetColor(0x123456);
            Find<qx::util::CColorButton>(sheet, "1241")->SetColor(0x654321);
            // The new line style and fill style both differ from what came in (2 and 3), so the
            // checks after the run cannot pass on unchanged values.
            Find<QComboBox>(sheet, "1243")->setCurrentIndex(4);
            Find<QComboBox>(sheet, "1149")->setCurrentIndex(6);
            Find<QCheckBox>(sheet, "1227")->setChecked(true);
        }));
        EXPECT_EQ(s.lineWidth, c.wantWidth) << c.custom;
        EXPECT_EQ(s.hatchSpacing, c.wantSpacing) << c.spacing;
        EXPECT_EQ(s.color, 0x123456u);
        EXPECT_EQ(s.fillColor, 0x654321u);
        EXPECT_EQ(s.lineStyle, 4);
        EXPECT_EQ(s.fillStyle, 6);
        EXPECT_TRUE(s.highlight);
        // Nothing of the other pages moved.
        EXPECT_EQ(s.text, before.text);
        EXPECT_TRUE(s.font == before.font);
        EXPECT_EQ(s.terminatorSize, before.terminatorSize);
        EXPECT_EQ(s.keepAspect, before.keepAspect);
    }
}

TEST_F(ElementSheetTest, GeneralPageEnablesWhatTheKindUses)
{
    // Each row fixes what a kind may edit. A picture and a symbol keep an aspect ratio and have no
    // colours here, and the symbol's spacing stays disabled even with hatch style 3. A sound has
    // colours but no fill. The ellipse and the polygon differ in fill style alone: 0 needs no
    // spacing, 2 is a hatch and does.
    const struct {
        int type;
        BOOL fillable;
        BOOL hasLineStyle;
        int fillStyle;
        bool keepAspect, colors, fillList, spacing, lineStyle;
    } cases[] = {
        {qx::markup::kPicture, TRUE, FALSE, 0, true, false, false, false, false},
        {qx::markup::kSymbol, TRUE, TRUE, 3, true, false, false, false, true},
        {qx::markup::kSound, FALSE, FALSE, 0, false, true, false, false, false},
        {qx::markup::kEllipse, TRUE, TRUE, 0, false, true, true, false, true},
        {qx::markup::kPolygon, TRUE, TRUE, 2, false, true, true, true, true},
    };
    for (const auto& c : cases) {
        ELEMENTSHEET s = SheetFor(c.type, ElementPage::Properties);
        s.fillable = c.fillable;
        s.hasLineStyle = c.hasLineStyle;
        s.fillStyle = c.fillStyle;
        s.keepAspect = TRUE;
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            auto* keep = Find<QCheckBox>(sheet, "1303");
            EXPECT_EQ(keep->isEnabled(), c.keepAspect) << c.type;
            EXPECT_TRUE(Find<QCheckBox>(sheet, "1227")->isEnabled());
            EXPECT_EQ(Find<QWidget>(sheet, "1244")->isEnabled(), c.colors) << c.type;
            EXPECT_EQ(Find<QWidget>(sheet, "1242")->isEnabled(), c.colors) << c.type;
            // The fill colour needs both conditions. The picture is fillable but has no colours,
            // the sound has colours but is not fillable, and the button is disabled for either.
            EXPECT_EQ(Find<QWidget>(sheet, "1241")->isEnabled(), c.colors && c.fillable) << c.type;
            auto* fill = Find<QComboBox>(sheet, "1149");
            EXPECT_EQ(fill->isEnabled(), c.fillList) << c.type;
            // Filling the list and enabling it are separate decisions. The picture is fillable, so
            // its list holds the seven styles although the control is disabled; for the sound the
            // list stays empty.
            EXPECT_EQ(fill->count(), c.fillable ? 7 : 0) << c.type;
            EXPECT_EQ(Find<QWidget>(sheet, "1150")->isEnabled(), c.spacing) << c.type;
            EXPECT_EQ(Find<QWidget>(sheet, "1243")->isEnabled(), c.lineStyle) << c.type;
            // setChecked works on a disabled box too, so this clears the box for kinds that have
            // no aspect ratio as well. Those must then ignore the box when writing back, which the
            // check after the run relies on.
            keep->setChecked(false);
            if (c.fillList) {
                // A hatch wants a spacing, outline and solid do not.
                fill->setCurrentIndex(5);
                EXPECT_TRUE(Find<QWidget>(sheet, "1150")->isEnabled());
                fill->setCurrentIndex(1);
                EXPECT_FALSE(Find<QWidget>(sheet, "1150")->isEnabled());
                // Goes back to the style that came in, since the run ends with OK and the stored
                // style is compared with it.
                fill->setCurrentIndex(c.fillStyle);
            }
        }));
        // Only pictures and symbols keep an aspect ratio to write back.
        EXPECT_EQ(s.keepAspect, c.keepAspect ? FALSE : TRUE) << c.type;
        EXPECT_EQ(s.fillStyle, c.fillStyle) << c.type;
    }
}

TEST_F(ElementSheetTest, CancelHandsBackNothing)
{
    // Names one edit per page that gets a new value before Cancel. The note page has no
    // single-line edit in this table and is changed through its multi-line text instead.
    const struct {
        ElementPage page;
        const char* edit;
    } cases[] = {{ElementPage::Properties, "1150"}, {ElementPage::ArrowElement, "1153"},
                 {ElementPage::Text, "1294"},       {ElementPage::ArrowText, "1150"},
                 {ElementPage::Stamp, "1150"},      {ElementPage::Note, nullptr}};
    for (const auto& c : cases) {
        ELEMENTSHEET s = SheetFor(qx::markup::kLine, c.page);
        const ELEMENTSHEET before = s;
        EXPECT_FALSE(Run(
            s,
            [&](CElementSheet& sheet) {
                // 7 is in range for a spacing, a terminator size and a rotation alike and serves
                // as plain text on the other pages, so the values stay unwritten because of Cancel
                // and not because validation turned them down.
                if (c.edit)
                    Find<QLineEdit>(sheet, c.edit)->setText(QStringLiteral("7"));
                else
                    Find<QPlainTextEdit>(sheet, "1150")->setPlainText(QStringLiteral("changed"));
                // Uses findChild directly because not each page needs to have a highlight box;
                // Find would report a failure where it is absent.
                if (auto* highlight = sheet.GetActivePage()->findChild<QCheckBox*>(QStringLiteral("1227")))
                    highlight->setChecked(true);
            },
            false));
        ExpectSame(s, before);
    }
}

TEST_F(ElementSheetTest, OkOnUntouchedPagesHandsBackWhatCameIn)
{
    // Runs in both units because a value that survives display in one may be rounded in the other.
    // A text height of 200 is exactly 5.00 mm, but 0.197 inch, which two decimals turn into 0.20
    // and a re-read into 203.
    for (int metric : {0, 1}) {
        theSettings.Metric = metric;
        for (ElementPage page : {ElementPage::Properties, ElementPage::ArrowElement, ElementPage::Text,
                                 ElementPage::ArrowText, ElementPage::Stamp, ElementPage::Note}) {
            ELEMENTSHEET s = SheetFor(qx::markup::kLine, page);
            // A width between the standard entries, so the page opens on the custom entry and OK
            // goes through the custom edit rather than the list.
            s.lineWidth = 13;
            s.textHeight = 200;
            s.terminatorSize = 101.0;
            s.hatchSpacing = 100.0;
            // QPlainTextEdit hands its text back with bare line feeds. A page that simply stored
            // the control's text would drop the carriage return, so an unedited text has to be
            // recognised as such.
            s.text = QStringLiteral("two\r\nlines");
            const ELEMENTSHEET before = s;
            ASSERT_TRUE(Run(s, [](CElementSheet&) {}));
            ExpectSame(s, before);
        }
    }
}

TEST_F(ElementSheetTest, TextPageHeightSpinAndOk)
{
    // One press moves the height by 0.1 mm: 254 units show as 6.35, go to 6.45 and are stored as
    // 6.45 x 40 = 258. The other rows sit on the limits, 0.01 inch at the bottom and 1000 mm or
    // 100 inch at the top, where a press changes neither the text nor the stored height.
    const struct {
        int metric;
        int height;
        const char* shown;
        int direction;
        const char* stepped;
        int want;
    } cases[] = {
        {1, 254, "6.35", 1, "6.45", 258},
        {1, 254, "6.35", -1, "6.25", 250},
        {0, 10, "0.01", -1, "0.01", 10},
        {1, 40000, "1000.00", 1, "1000.00", 40000},
        {0, 101600, "100.00", 1, "100.00", 101600},
    };
    for (const auto& c : cases) {
        theSettings.Metric = c.metric;
        ELEMENTSHEET s = SheetFor(qx::markup::kText, ElementPage::Text);
        s.textHeight = c.height;
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            auto* height = Find<QLineEdit>(sheet, "1291");
            EXPECT_EQ(height->text(), QLatin1String(c.shown));
            EXPECT_EQ(Find<QLabel>(sheet, "1186")->text(), QLatin1String(c.metric ? "mm" : "inch"));
            Spin(sheet, "1293", c.direction);
            EXPECT_EQ(height->text(), QLatin1String(c.stepped));
        }));
        EXPECT_EQ(s.textHeight, c.want) << c.shown;
    }
}

TEST_F(ElementSheetTest, RotationSpinWrapsAndAFullTurnIsStoredAsNone)
{
    // The spin moves in steps of 45 degrees. From 315 a step up reaches 360, which is stored as 0;
    // from 0 a step down wraps to 315. A typed 360 passes validation but is stored as 0 too, so
    // one orientation does not end up with two stored values.
    const struct {
        ElementPage page;
        int rotation;
        int direction;
        const char* typed;
        int want;
    } cases[] = {
        {ElementPage::Text, 315, 1, nullptr, 0},  {ElementPage::Text, 0, -1, nullptr, 315},
        {ElementPage::Text, 90, 1, nullptr, 135}, {ElementPage::Text, 10, 0, "360", 0},
        {ElementPage::Stamp, 315, 1, nullptr, 0}, {ElementPage::Stamp, 0, -1, nullptr, 315},
        {ElementPage::Stamp, 10, 0, "180", 180},
    };
    for (const auto& c : cases) {
        ELEMENTSHEET s = SheetFor(qx::markup::kText, c.page);
        s.rotation = c.rotation;
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            EXPECT_EQ(Find<QLineEdit>(sheet, "1294")->text(), QString::number(c.rotation));
            // A direction of 0 means the row types its value. Calling Spin with it would press the
            // down button.
            if (c.direction)
                Spin(sheet, "1295", c.direction);
            if (c.typed)
                Find<QLineEdit>(sheet, "1294")->setText(QLatin1String(c.typed));
        }));
        EXPECT_EQ(s.rotation, c.want) << c.rotation << " " << c.direction;
    }
}

TEST_F(ElementSheetTest, OutOfRangeValuesKeepTheSheetOpen)
{
    // Two kinds of refusal with different messages: text that is no number, the empty string
    // included, and a number outside the range, where the message names the limits. "400" and
    // "100.5" are well-formed but too large.
    const struct {
        ElementPage page;
        const char* edit;
        const char* bad;
        const char* message;
        const char* good;
    } cases[] = {
        {ElementPage::Text, "1294", "400", "Enter an integer between 0 and 360.", "45"},
        {ElementPage::Stamp, "1294", "ten", "Enter an integer.", "45"},
        {ElementPage::ArrowElement, "1153", "100.5", "Enter a number between 0 and 100.", "2"},
        {ElementPage::ArrowText, "1153", "", "Enter a number.", "2"},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so the list of messages compared below starts out empty, and in
        // place before the sheet runs, so that the message is recorded.
        qx::test::RecordingPrompt prompt;
        ELEMENTSHEET s = SheetFor(qx::markup::kText, c.page);
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            auto* edit = Find<QLineEdit>(sheet, c.edit);
            edit->setText(QLatin1String(c.bad));
            // This first OK has to be refused, leaving the sheet open. The good value is entered
            // afterwards and Run presses OK a second time, which has to succeed for the
            // ASSERT_TRUE around it to hold.
            sheet.accept();
            EXPECT_TRUE(sheet.isVisible()) << c.bad;
            edit->setText(QLatin1String(c.good));
        }));
        // One message in all: the refused OK raised it, and the second OK with the corrected value
        // raised none.
        EXPECT_EQ(prompt.texts, QStringList{QLatin1String(c.message)});
    }
}

TEST_F(ElementSheetTest, TextPageWritesTextColourBackgroundAndFont)
{
    ELEMENTSHEET s = SheetFor(qx::markup::kText, ElementPage::Text);
    // 1 corresponds to radio button 1300 and 0 to 1299, as the opening check and the stored result
    // show.
    s.background = 1;
    s.text = QStringLiteral("first\r\nsecond");
    const ELEMENTSHEET before = s;
    ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
        auto* text = Find<QPlainTextEdit>(sheet, "1150");
        // The control shows line feeds only, whatever line ends the sheet was given.
        EXPECT_EQ(text->toPlainText(), QStringLiteral("first\nsecond"));
        EXPECT_TRUE(Find<QRadioButton>(sheet, "1300")->isChecked());
        EXPECT_TRUE(Find<QPushButton>(sheet, "1045")->isEnabled());
        text->setPlainText(QStringLiteral("one\ntwo\nthree"));
        Find<QRadioButton>(sheet, "1299")->setChecked(true);
        // On this page button 1241 sets the text colour, stored in `color`. On the general page
        // the same number is the fill colour, so `fillColor` is checked below for staying as it
        // was.
        Find<qx::util::CColorButton>(sheet, "1241")->SetColor(0xABCDEF);
        Find<QCheckBox>(sheet, "1227")->setChecked(true);
    }));
    // Edited text leaves this page with carriage return and line feed pairs. The note page gives
    // bare line feeds for its text, as StampAndNotePagesWriteTheirOwnValues expects.
    EXPECT_EQ(s.text, QStringLiteral("one\r\ntwo\r\nthree"));
    EXPECT_EQ(s.background, 0);
    EXPECT_EQ(s.color, 0xABCDEFu);
    EXPECT_TRUE(s.highlight);
    EXPECT_EQ(s.textHeight, 254);
    EXPECT_EQ(s.fillColor, before.fillColor);
    EXPECT_EQ(s.lineWidth, before.lineWidth);
    EXPECT_EQ(s.terminatorSize, before.terminatorSize);

    // Without a font record there is nothing to choose from.
    ELEMENTSHEET bare = SheetFor(qx::markup::kText, ElementPage::Text);
    bare.font = LOGFONTW{};
    CElementSheet sheet(bare);
    EXPECT_FALSE(Find<QPushButton>(sheet, "1045")->isEnabled());
}

TEST_F(ElementSheetTest, ChoosingAFontKeepsTheHeightAndCancelKeepsTheSample)
{
    // Runs the same steps with the font dialog confirmed and dismissed. The sheet itself is
    // confirmed both times, so any difference in the stored font comes from the inner dialog
    // alone.
    for (bool choose : {true, false}) {
        ELEMENTSHEET s = SheetFor(qx::markup::kText, ElementPage::Text);
        QString chosen;
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            auto* sample = Find<QLabel>(sheet, "1117");
            EXPECT_EQ(sample->text(), QStringLiteral("Sample Text"));
            // The sample is drawn at 18 pixels, a size that does not follow from the text height
            // of 254 units.
            EXPECT_EQ(sample->font().pixelSize(), 18);
            const QString face = sample->font().family();
            // Set up before the click on the font button, because the dialog is over by the time
            // click() returns and the checks after it already look at the outcome.
            qx::test::WhenShown<qx::markupui::CSelectFont>([&](qx::markupui::CSelectFont& dialog) {
                QFontComboBox* faces = dialog.FaceList();
                // Needs at least two faces, or there would be no other one to choose. A failed
                // ASSERT leaves just this callback, not the test.
                ASSERT_GT(faces->count(), 1);
                // Another face than the current one.
                faces->setCurrentIndex(faces->currentIndex() == 0 ? 1 : 0);
                chosen = faces->currentText();
                choose ? dialog.accept() : dialog.reject();
            });
            Find<QPushButton>(sheet, "1045")->click();
            // The sample keeps its family exactly when the dialog was cancelled; comparing against
            // `!choose` covers both passes in one line.
            EXPECT_EQ(sample->font().family() == face, !choose);
            EXPECT_EQ(Find<QLineEdit>(sheet, "1291")->text(), QStringLiteral("6.35"));
        }));
        // On Cancel `chosen` still holds the face that was picked in the list, so the comparison
        // has to come out false: the pick must not have reached the sheet's font.
        EXPECT_EQ(s.font.FaceName() == chosen, choose);
        EXPECT_EQ(s.textHeight, 254);
    }
}

TEST_F(ElementSheetTest, ArrowedTextPageShowsLengthsInTheUnitAndWritesItsValues)
{
    for (int metric : {0, 1}) {
        theSettings.Metric = metric;
        ELEMENTSHEET s = SheetFor(qx::markup::kArrowText, ElementPage::ArrowText);
        s.lineWidth = 13;
        // 508 units are 12.7 mm or 0.5 inch. The terminator size is shown without trailing zeros,
        // whereas the text height in the first check keeps two decimals.
        s.terminatorSize = 508.0;
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            EXPECT_EQ(Find<QLineEdit>(sheet, "1291")->text(), QLatin1String(metric ? "6.35" : "0.25"));
            EXPECT_EQ(Find<QLineEdit>(sheet, "1153")->text(), QLatin1String(metric ? "12.7" : "0.5"));
            // The line width stays in millimetres in both passes, 13 / 40 = 0.325, and its label
            // 1324 reads "mm" even when the labels of the other two lengths read "inch".
            EXPECT_EQ(Find<QLineEdit>(sheet, "1151")->text(), QStringLiteral("0.325"));
            EXPECT_EQ(Find<QLabel>(sheet, "1321")->text(), QLatin1String(metric ? "mm" : "inch"));
            EXPECT_EQ(Find<QLabel>(sheet, "1325")->text(), QLatin1String(metric ? "mm" : "inch"));
            EXPECT_EQ(Find<QLabel>(sheet, "1324")->text(), QStringLiteral("mm"));
            auto* type = Find<QComboBox>(sheet, "1149");
            EXPECT_EQ(type->count(), 3);
            EXPECT_EQ(type->currentIndex(), 1);
            type->setCurrentIndex(2);
            // The same typed digits mean different lengths in each pass: size 1 becomes 40 or 1016
            // units and height 2 becomes 80 or 2032. The width picked from the list is 80 units in
            // both.
            Find<QLineEdit>(sheet, "1153")->setText(QStringLiteral("1"));
            Find<QLineEdit>(sheet, "1291")->setText(QStringLiteral("2"));
            Find<QLineEdit>(sheet, "1150")->setText(QStringLiteral("arrowed"));
            Find<qx::util::CColorButton>(sheet, "1244")->SetColor(0x010203);
            Find<CLineWidthBox>(sheet, "1242")->setCurrentIndex(10);
        }));
        EXPECT_EQ(s.terminatorType, 2);
        EXPECT_DOUBLE_EQ(s.terminatorSize, metric ? 40.0 : 1016.0);
        EXPECT_EQ(s.textHeight, metric ? 80 : 2032);
        EXPECT_EQ(s.text, QStringLiteral("arrowed"));
        EXPECT_EQ(s.color, 0x010203u);
        EXPECT_EQ(s.lineWidth, 80);
        EXPECT_EQ(s.fillColor, 0x00FF00u);
    }
}

TEST_F(ElementSheetTest, ArrowPageWritesTerminatorWidthAndColour)
{
    theSettings.Metric = 1;
    ELEMENTSHEET s = SheetFor(qx::markup::kArrow, ElementPage::ArrowElement);
    const ELEMENTSHEET before = s;
    ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
        auto* style = Find<QComboBox>(sheet, "1243");
        // The sheet came in with `hasLineStyle` set and a line style of 2, yet this page offers no
        // styles. The empty list must not be written back, so `lineStyle` is checked after the run
        // for still being what it was.
        EXPECT_FALSE(style->isEnabled());
        EXPECT_EQ(style->count(), 0);
        EXPECT_EQ(Find<QLineEdit>(sheet, "1153")->text(), QStringLiteral("3.175"));
        // 2.5 mm x 40 = 100 units. The custom width of 0.7 mm typed below gives 28 in the same
        // way.
        Find<QLineEdit>(sheet, "1153")->setText(QStringLiteral("2.5"));
        Find<QComboBox>(sheet, "1149")->setCurrentIndex(0);
        Find<CLineWidthBox>(sheet, "1242")->setCurrentIndex(11);
        Find<QLineEdit>(sheet, "1151")->setText(QStringLiteral("0.7"));
        Find<qx::util::CColorButton>(sheet, "1244")->SetColor(0x0A0B0C);
    }));
    EXPECT_DOUBLE_EQ(s.terminatorSize, 100.0);
    EXPECT_EQ(s.terminatorType, 0);
    EXPECT_EQ(s.lineWidth, 28);
    EXPECT_EQ(s.color, 0x0A0B0Cu);
    EXPECT_EQ(s.fillColor, before.fillColor);
    EXPECT_EQ(s.lineStyle, before.lineStyle);
}

TEST_F(ElementSheetTest, StampAndNotePagesWriteTheirOwnValues)
{
    ELEMENTSHEET stamp = SheetFor(qx::markup::kStamp, ElementPage::Stamp);
    const ELEMENTSHEET before = stamp;
    ASSERT_TRUE(Run(stamp, [&](CElementSheet& sheet) {
        EXPECT_EQ(Find<QLineEdit>(sheet, "1150")->text(), QStringLiteral("Hello"));
        Find<QLineEdit>(sheet, "1150")->setText(QStringLiteral("APPROVED"));
        // The stamp page has its own pair of buttons: 1371 goes to `color` and 1245 to
        // `fillColor`. Two different values show that they are not crossed.
        Find<qx::util::CColorButton>(sheet, "1371")->SetColor(0x111111);
        Find<qx::util::CColorButton>(sheet, "1245")->SetColor(0x222222);
        Find<QCheckBox>(sheet, "1227")->setChecked(true);
    }));
    EXPECT_EQ(stamp.text, QStringLiteral("APPROVED"));
    EXPECT_EQ(stamp.color, 0x111111u);
    EXPECT_EQ(stamp.fillColor, 0x222222u);
    EXPECT_TRUE(stamp.highlight);
    EXPECT_TRUE(stamp.font == before.font);
    EXPECT_EQ(stamp.lineWidth, before.lineWidth);

    ELEMENTSHEET note = SheetFor(qx::markup::kNote, ElementPage::Note);
    // Bare line feeds go in here and have to come out again after the edit, without carriage
    // returns being added.
    note.text = QStringLiteral("a\nb");
    const ELEMENTSHEET noteBefore = note;
    ASSERT_TRUE(Run(note, [&](CElementSheet& sheet) {
        auto* text = Find<QPlainTextEdit>(sheet, "1150");
        EXPECT_EQ(text->toPlainText(), QStringLiteral("a\nb"));
        text->setPlainText(QStringLiteral("a\nb\nc"));
    }));
    EXPECT_EQ(note.text, QStringLiteral("a\nb\nc"));
    EXPECT_EQ(note.color, noteBefore.color);
    EXPECT_EQ(note.highlight, noteBefore.highlight);
}

TEST_F(ElementSheetTest, CommonPagesFollowTheMainPageAndAnEraserOpensOnMetadata)
{
    const char* const titles[] = {"Properties", "Metadata", "State", "XML Definition"};
    const char* const resources[] = {"240", "241", "250", "314"};
    CElementSheet sheet(SheetFor(qx::markup::kLine, ElementPage::Properties));
    ASSERT_EQ(sheet.GetPageCount(), 4);
    // Opening the sheet creates the first page alone; the common pages have their titles and names
    // before they are created, so the tabs can be labelled without building the controls.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sheet.GetPage(i)->Title(), QLatin1String(titles[i]));
        EXPECT_EQ(sheet.GetPage(i)->objectName(), QLatin1String(resources[i]));
        EXPECT_EQ(sheet.GetPage(i)->IsCreated(), i == 0);
    }

    // Has no main page, just the common ones, so the first of those becomes the page the sheet
    // opens on.
    ELEMENTSHEET eraser;
    eraser.type = qx::markup::kEraser;
    eraser.pages.assign(std::begin(kCommonPages), std::end(kCommonPages));
    CElementSheet erasing(eraser);
    ASSERT_EQ(erasing.GetPageCount(), 3);
    EXPECT_EQ(erasing.GetActivePage()->Title(), QStringLiteral("Metadata"));

    // Nothing to show: nothing is shown.
    ELEMENTSHEET none;
    // Calls the dialogs directly because Run expects a sheet to appear. An empty page list has to
    // answer FALSE without showing one.
    EXPECT_FALSE(qx::markupui::WindowMarkupDialogs().RunElementSheet(none));
}

TEST_F(ElementSheetTest, MetadataPageShowsAndWritesTheLink)
{
    // Modes 0 and 1 open with radio button 1284 and 1285 set. Mode 3 matches no button, and OK
    // with none set stores -1. Entering a file path switches the mode to 2 and, if the description
    // is empty, fills it with the file name: "site.plt" from a path with backslashes. A
    // description that is already there, such as "mine", is kept.
    const struct {
        int linkMode;
        const char* description;
        const char* typed;   // into the destination, when not null
        const char* checked; // the radio button set on opening, or null
        int wantMode;
        const char* wantDescription;
    } cases[] = {
        {1, "", nullptr, "1285", 1, ""},
        {0, "tip", nullptr, "1284", 0, "tip"},
        {3, "", nullptr, nullptr, -1, ""},
        {0, "", "C:\\plans\\site.plt", "1284", 2, "site.plt"},
        {1, "mine", "/plans/site.plt", "1285", 2, "mine"},
    };
    for (const auto& c : cases) {
        ELEMENTSHEET s = SheetFor(qx::markup::kEraser, ElementPage::Hyperlink);
        s.pages = {ElementPage::Hyperlink};
        s.linkMode = c.linkMode;
        s.description = QLatin1String(c.description);
        const ELEMENTSHEET before = s;
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            // Checks all three buttons before anything is typed, so a second button set by mistake
            // is caught as well as a missing one.
            for (const char* radio : {"1284", "1285", "1286"})
                EXPECT_EQ(Find<QRadioButton>(sheet, radio)->isChecked(),
                          c.checked && !qstrcmp(radio, c.checked))
                    << radio << " " << c.linkMode;
            auto* destination = Find<QLineEdit>(sheet, "1116");
            EXPECT_EQ(destination->text(), before.hyperlink);
            if (c.typed) {
                // Passes through an empty destination first, as when the field is wiped before
                // typing. The state in between must not affect the mode or the description
                // expected at the end.
                destination->clear();
                destination->setText(QLatin1String(c.typed));
            }
        }));
        EXPECT_EQ(s.linkMode, c.wantMode) << c.linkMode;
        EXPECT_EQ(s.description, QLatin1String(c.wantDescription));
        EXPECT_EQ(s.hyperlink, c.typed ? QLatin1String(c.typed) : before.hyperlink);
        EXPECT_EQ(s.name, before.name);
        EXPECT_EQ(s.color, before.color);
    }

    // Emptying a field is a change like any other: the description and the name have to come back
    // empty, not fall back to the values the sheet was opened with.
    ELEMENTSHEET cleared = SheetFor(qx::markup::kLine, ElementPage::Hyperlink);
    cleared.pages = {ElementPage::Hyperlink};
    cleared.description = QStringLiteral("tip");
    ASSERT_TRUE(Run(cleared, [&](CElementSheet& sheet) {
        EXPECT_EQ(Find<QLineEdit>(sheet, "1117")->text(), QStringLiteral("tip"));
        EXPECT_EQ(Find<QLineEdit>(sheet, "1118")->text(), QStringLiteral("kept"));
        Find<QLineEdit>(sheet, "1117")->clear();
        Find<QLineEdit>(sheet, "1118")->clear();
    }));
    EXPECT_TRUE(cleared.description.isEmpty());
    EXPECT_TRUE(cleared.name.isEmpty());
}

TEST_F(ElementSheetTest, StatePageAddsHistoryAtOnceEvenWhenCancelled)
{
    CAnnotate markup;
    auto owned = std::make_unique<CAnnotateElementRectangle>(0.0, 0.0, 1016.0, 1016.0);
    // The raw pointer is taken before ownership moves into the markup below. It stays usable
    // because the markup is declared first and outlives the sheet's run.
    CAnnotateElement* element = owned.get();
    ASSERT_EQ(markup.AddElement(std::move(owned), FALSE, FALSE), S_OK);
    ELEMENTSHEET s = SheetFor(qx::markup::kRectangle, ElementPage::State);
    s.pages = {ElementPage::State};
    s.markup = &markup;
    s.element = element;
    s.userName = QStringLiteral("reviewer");
    // Half an hour off UTC, so a time turned local would show other minutes.
    const QByteArray zone = qgetenv("TZ");
    // POSIX writes the offset with the sign turned, so "IST-5:30" is 5 hours 30 minutes ahead of
    // UTC. The C library picks up the change through the tzset() that follows.
    qputenv("TZ", "IST-5:30");
    tzset();
    // The sheet is cancelled here although both entries are expected to remain: Add writes to the
    // element immediately and does not wait for OK.
    EXPECT_FALSE(Run(
        s,
        [&](CElementSheet& sheet) {
            auto* list = Find<QTreeWidget>(sheet, "1363");
            auto* state = Find<QComboBox>(sheet, "1336");
            EXPECT_EQ(list->topLevelItemCount(), 0);
            EXPECT_EQ(state->count(), 5);
            EXPECT_EQ(state->currentText(), QStringLiteral("None"));
            state->setCurrentIndex(3);
            Find<QLineEdit>(sheet, "1150")->setText(QStringLiteral("too thin"));
            Find<QPushButton>(sheet, "1353")->click();
            state->setCurrentIndex(1);
            Find<QPushButton>(sheet, "1353")->click();
            // A failure here leaves just this callback. Run still closes the sheet, and the time
            // zone is put back below.
            ASSERT_EQ(list->topLevelItemCount(), 2);
            const QStringList first = {list->topLevelItem(0)->text(0), list->topLevelItem(0)->text(1),
                                       list->topLevelItem(0)->text(2)};
            EXPECT_EQ(first, (QStringList{"reviewer", "Rejected", "too thin"}));
            EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Accepted"));
            // The time is the recorded UTC time as it is stored, not turned into local time.
            QString user, comment;
            int code = 0;
            SYSTEMTIME at;
            // Reads the first entry from the element itself, so the displayed row is compared with
            // the time really recorded and not with the clock at this point.
            element->GetHistoryEntry(element->GetFirstHistoryPosition(), &user, &comment, &code, &at);
            const QString shown = list->topLevelItem(0)->text(3);
            EXPECT_TRUE(shown.startsWith(
                QLocale::system().toString(QDate(at.wYear, at.wMonth, at.wDay), QLocale::ShortFormat) +
                QStringLiteral(" - ")))
                << shown.toStdString();
            // Minutes and seconds are enough to tell the two times apart. An entry recorded at
            // 10:05:07 UTC would be 15:35:07 in the zone set above, and ":05:07" would not appear
            // in it.
            EXPECT_TRUE(shown.contains(QString::asprintf(":%02d:%02d", at.wMinute, at.wSecond)))
                << shown.toStdString();
        },
        false));
    // A null array means the variable was not set at all, which differs from being set to nothing,
    // so it is removed rather than set to an empty value.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    EXPECT_EQ(element->GetHistoryCount(), 2);
    // The state of the element follows the entry added last: 3 was recorded first, then 1.
    EXPECT_EQ(element->GetState(), 1);

    // Without an element Add does nothing.
    ELEMENTSHEET bare = SheetFor(qx::markup::kRectangle, ElementPage::State);
    bare.pages = {ElementPage::State};
    ASSERT_TRUE(Run(bare, [&](CElementSheet& sheet) {
        Find<QPushButton>(sheet, "1353")->click();
        EXPECT_EQ(Find<QTreeWidget>(sheet, "1363")->topLevelItemCount(), 0);
    }));
}

TEST_F(ElementSheetTest, XmlPageShowsTheElementInTheChosenUnitAndSavesIt)
{
    qx::test::TempFolder dir;
    CAnnotate markup;
    // 2032 by 1016 units, that is 2 by 1 inch, so the numbers in the XML differ clearly between
    // native units and inches.
    auto owned = std::make_unique<CAnnotateElementRectangle>(0.0, 0.0, 2032.0, 1016.0);
    CAnnotateElement* element = owned.get();
    ASSERT_EQ(markup.AddElement(std::move(owned), FALSE, FALSE), S_OK);
    ELEMENTSHEET s = SheetFor(qx::markup::kRectangle, ElementPage::Xml);
    s.pages = {ElementPage::Xml};
    s.markup = &markup;
    s.element = element;
    const QString path = dir.Path() + QStringLiteral("/saved.xml");
    QString proposed;
    // Stands in for the user in the file dialog. It notes the name the page proposed before
    // selecting another path, then answers as if the dialog had been confirmed. It refers to
    // locals of this test and is therefore removed again after the run.
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        proposed = dialog.selectedFiles().value(0);
        dialog.selectFile(path);
        return static_cast<int>(QDialog::Accepted);
    });
    ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
        auto* xml = Find<QPlainTextEdit>(sheet, "1150");
        EXPECT_TRUE(xml->isReadOnly());
        QString native;
        markup.GetElementXml(element, &native, 1.0);
        // The expected text is produced by the markup with a divisor of 1.0, the native units. Its
        // line ends are reduced to line feeds on a copy, because the text control returns no
        // carriage returns and `native` is used again below.
        EXPECT_EQ(xml->toPlainText(), QString(native).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_TRUE(native.contains(QStringLiteral("2032")));
        auto* units = Find<QComboBox>(sheet, "1149");
        EXPECT_EQ(units->count(), 3);
        units->setCurrentIndex(2);
        QString inches;
        markup.GetElementXml(element, &inches, 1016.0);
        // Makes sure the two units really give different XML; otherwise the next check would pass
        // even if the unit list did nothing.
        EXPECT_NE(inches, native);
        EXPECT_EQ(xml->toPlainText(), inches.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        // Saves while the inch unit is selected. The file is searched for "inch" afterwards, which
        // shows that the chosen unit goes into the file and not just onto the page.
        Find<QPushButton>(sheet, "4")->click();
    }));
    QXCFileDialog::SetModalRunner(nullptr);
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("entity.xml"))) << proposed.toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("inch"));
}

// Holds the results of GetAttributes by name, so a check can pick out one attribute without
// declaring eight variables.
struct Attributes {
    COLORREF color = 0, fill = 0;
    int fillStyle = 0, width = 0, lineStyle = 0, layer = 0, page = 0;
    BOOL highlight = FALSE;
};

// The order of the arguments has to follow GetAttributes: several of them are pointers to int, so
// the compiler would accept two that were swapped.
Attributes AttributesOf(const CAnnotateElement& e)
{
    Attributes a;
    e.GetAttributes(&a.color, &a.fill, &a.fillStyle, &a.width, &a.lineStyle, &a.highlight, &a.layer, &a.page);
    return a;
}

LOGFONTW MeasureFont()
{
    LOGFONTW f;
    // 200 units high, 5.00 mm, and so different from the 254 in SheetFor. A measure page that
    // showed the sheet's height instead of the element's would be noticed.
    f.lfHeight = -200;
    f.SetFaceName(QStringLiteral("Arial"));
    return f;
}

TEST_F(ElementSheetTest, DimensionLinePageWritesTheElementOnlyOnOk)
{
    theSettings.Metric = 1;
    const LOGFONTW font = MeasureFont();
    // The points lie 1016 units apart, 25.4 mm. At a drawing scale of 50 that is 25.4 x 50 = 1270
    // mm, or 1.27 m with unit 3.
    const DPOINT a{0, 0}, b{1016, 0};
    // With a custom text the measured value is not displayed, and choosing a unit has no effect on
    // the element. Clearing the custom box brings the measurement back in the chosen unit.
    const struct {
        bool customText;
        bool clearCustom;
        int unit;
        const char* want;
    } cases[] = {{false, false, 0, "1270.00 mm"},
                 {false, false, 3, "1.27 m"},
                 {true, false, 3, "typed"},
                 {true, true, 3, "1.27 m"}};
    for (const auto& c : cases) {
        CAnnotateElementDimensionLine line(-200, &font, &a, &b, 3, 100, 50.0, 2, 0);
        line.SetAttributes(0x0000FF, 0x00FF00, 0, 14, 0, FALSE, 0, 0);
        if (c.customText) {
            line.SetCustomText(TRUE);
            line.SetText(u"typed");
        }
        ELEMENTSHEET s = SheetFor(qx::markup::kDimensionLine, ElementPage::DimensionLine);
        // This page works on the element through the pointer, not on the value fields of the
        // sheet. The results are therefore read from `line` after each run.
        s.element = &line;
        s.drawingScale = 50.0;
        // Cancel first: nothing of the element moves.
        QString before;
        line.GetText(&before);
        // Cancelling and confirming are done on the same element, so the confirmed run below also
        // starts from what Cancel left behind.
        EXPECT_FALSE(Run(
            s,
            [&](CElementSheet& sheet) {
                Find<QComboBox>(sheet, "1388")->setCurrentIndex(c.unit);
                Find<qx::util::CColorButton>(sheet, "1244")->SetColor(0x123456);
            },
            false));
        QString after;
        line.GetText(&after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(AttributesOf(line).color, 0x0000FFu);

        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            auto* unit = Find<QComboBox>(sheet, "1388");
            auto* custom = Find<QCheckBox>(sheet, "1385");
            EXPECT_EQ(unit->count(), 9);
            EXPECT_EQ(custom->isChecked(), c.customText);
            // The unit list and the custom text exclude each other: one of the two is enabled,
            // depending on the box.
            EXPECT_EQ(unit->isEnabled(), !c.customText);
            EXPECT_EQ(Find<QLineEdit>(sheet, "1387")->isEnabled(), c.customText);
            EXPECT_EQ(Find<QLineEdit>(sheet, "1387")->text(), QLatin1String(c.customText ? "typed" : ""));
            EXPECT_EQ(Find<CLineWidthBox>(sheet, "1242")->currentIndex(), 3);
            // The element's font height of -200 appears as 200 / 40 = 5.00 mm.
            EXPECT_EQ(Find<QLineEdit>(sheet, "1291")->text(), QStringLiteral("5.00"));
            if (c.clearCustom) {
                custom->setChecked(false);
                EXPECT_TRUE(unit->isEnabled());
            }
            unit->setCurrentIndex(c.unit);
            Find<qx::util::CColorButton>(sheet, "1244")->SetColor(0x123456);
        }));
        line.GetText(&after);
        EXPECT_EQ(after, QLatin1String(c.want));
        EXPECT_EQ(AttributesOf(line).color, 0x123456u);
        // The page has written its one colour to the fill as well, which started out as 0x00FF00.
        EXPECT_EQ(AttributesOf(line).fill, 0x123456u);
        // While the custom text is in use the unit list is disabled, and the index set in it is
        // not taken over; the element stays at unit 0, the one it was made with.
        EXPECT_EQ(line.GetMeasureUnit(), c.customText && !c.clearCustom ? 0 : c.unit);
        // The height was displayed but not edited, so it comes back with its size and its negative
        // sign.
        EXPECT_EQ(line.GetFont().lfHeight, -200);
    }
}

TEST_F(ElementSheetTest, DimensionLineSettingsReachTheElementOnlyWithTheSheet)
{
    theSettings.Metric = 1;
    const LOGFONTW font = MeasureFont();
    const DPOINT a{0, 0}, b{1016, 0};
    // The settings dialog is confirmed in both passes; what varies is whether the sheet around it
    // is. Its values have to wait for that second confirmation.
    for (bool sheetOk : {false, true}) {
        CAnnotateElementDimensionLine line(-200, &font, &a, &b, 3, 100, 1.0, 2, 0);
        // Taken from the new element, so the cancelled pass compares with the actual starting
        // value and does not assume one.
        const double extension = line.GetExtensionLineExtension();
        ELEMENTSHEET s = SheetFor(qx::markup::kDimensionLine, ElementPage::DimensionLine);
        s.element = &line;
        EXPECT_EQ(Run(
                      s,
                      [&](CElementSheet& sheet) {
                          // Armed before button 1386 is clicked, since the settings dialog opens
                          // inside that click.
                          qx::test::WhenShown<qx::markupui::CDimLineSettings>(
                              [](qx::markupui::CDimLineSettings& settings) {
                                  settings.findChild<QLineEdit*>(QStringLiteral("1245"))
                                      ->setText(QStringLiteral("1"));
                                  settings.findChild<QComboBox*>(QStringLiteral("1149"))->setCurrentIndex(5);
                                  settings.accept();
                              });
                          Find<QPushButton>(sheet, "1386")->click();
                          // Held by the page until the sheet is confirmed.
                          EXPECT_EQ(line.GetTerminatorType(), 3);
                      },
                      sheetOk),
                  sheetOk);
        EXPECT_EQ(line.GetTerminatorType(), sheetOk ? 5 : 3);
        // The 1 typed into the dialog is 1 mm, so 40 units reach the element.
        EXPECT_DOUBLE_EQ(line.GetExtensionLineExtension(), sheetOk ? 40.0 : extension);
    }
}

TEST_F(ElementSheetTest, MeasurePagesLabelTheHeightInTheirUnitNames)
{
    theSettings.Metric = 0;
    const LOGFONTW font = MeasureFont();
    const DPOINT a{0, 0}, b{1016, 0};
    CAnnotateElementDimensionLine line(-200, &font, &a, &b, 3, 100, 1.0, 2, 0);
    ELEMENTSHEET dimension = SheetFor(qx::markup::kDimensionLine, ElementPage::DimensionLine);
    dimension.element = &line;
    CElementSheet dimensionSheet(dimension);
    EXPECT_EQ(Find<QLabel>(dimensionSheet, "1321")->text(), theSettings.UnitNameInch);
    // Entry 11 is the custom width, whose caption comes from the interface texts, unlike the
    // widths before it.
    EXPECT_EQ(Find<CLineWidthBox>(dimensionSheet, "1242")->itemText(11), theSettings.GetUIText(17));

    // The outline is closed by repeating the first point, which is why a square is passed with
    // five points.
    const DPOINT square[] = {{0, 0}, {1016, 0}, {1016, 1016}, {0, 1016}, {0, 0}};
    CAnnotateElementArea area(-200, &font, 5, square, 0, 1.0, 2);
    ELEMENTSHEET measured = SheetFor(qx::markup::kArea, ElementPage::Area);
    measured.element = &area;
    CElementSheet areaSheet(measured);
    EXPECT_EQ(Find<QLabel>(areaSheet, "1321")->text(), QStringLiteral("inch"));
    EXPECT_EQ(Find<QLabel>(areaSheet, "1324")->text(), QStringLiteral("inch"));
}

TEST_F(ElementSheetTest, AreaPageWritesFillSpacingAndUnit)
{
    theSettings.Metric = 1;
    const LOGFONTW font = MeasureFont();
    const DPOINT square[] = {{0, 0}, {1016, 0}, {1016, 1016}, {0, 1016}, {0, 0}};
    // The typed 5 mm is 200 units and sets the hatch spacing flag. Typing 2.5 gives the 100 units
    // the element already had, so the flag stays clear, just as it does when nothing is typed. The
    // flag thus marks a spacing that really differs.
    const struct {
        const char* spacing;
        double want;
        bool flag;
    } cases[] = {{"5", 200.0, true}, {"2.5", 100.0, false}, {nullptr, 100.0, false}};
    for (const auto& c : cases) {
        CAnnotateElementArea area(-200, &font, 5, square, 0, 1.0, 2);
        // Starts with fill style 1, which needs no spacing, so the edit has to be disabled on
        // opening and enabled by the switch to the hatch 4.
        area.SetAttributes(0x0000FF, 0x00FF00, 1, 14, 0, FALSE, 0, 0);
        ELEMENTSHEET s = SheetFor(qx::markup::kArea, ElementPage::Area);
        s.element = &area;
        ASSERT_TRUE(Run(s, [&](CElementSheet& sheet) {
            auto* spacing = Find<QLineEdit>(sheet, "1150");
            auto* fill = Find<QComboBox>(sheet, "1149");
            EXPECT_EQ(fill->currentIndex(), 1);
            EXPECT_FALSE(spacing->isEnabled());
            fill->setCurrentIndex(4);
            EXPECT_TRUE(spacing->isEnabled());
            EXPECT_EQ(spacing->text(), QStringLiteral("2.50"));
            if (c.spacing)
                spacing->setText(QLatin1String(c.spacing));
            Find<QCheckBox>(sheet, "1350")->setChecked(true);
            Find<QComboBox>(sheet, "1388")->setCurrentIndex(1);
            Find<qx::util::CColorButton>(sheet, "1241")->SetColor(0x333333);
        }));
        EXPECT_EQ(area.GetHatchSpacing(), c.want);
        EXPECT_EQ((area.GetFlags() & qx::markup::kFlagHatchSpacing) != 0, c.flag);
        EXPECT_EQ(AttributesOf(area).fillStyle, 4);
        EXPECT_EQ(AttributesOf(area).fill, 0x333333u);
        // The fill button must leave the line colour alone, unlike the dimension line page, where
        // one button sets both.
        EXPECT_EQ(AttributesOf(area).color, 0x0000FFu);
        EXPECT_TRUE(area.GetIncludePerimeter());
        EXPECT_EQ(area.GetMeasureUnit(), 1);
        // The text is built anew from the unit that was chosen, entry 1, which is centimetres.
        QString text;
        area.GetText(&text);
        EXPECT_TRUE(text.contains(QStringLiteral("cm"))) << text.toStdString();
    }
}

TEST_F(ElementSheetTest, LineWidthItemsDrawTheirBarAndMillimetres)
{
    // Checks three widths, among them both ends of the list. The expected bar is in pixels and
    // grows much more slowly than the width: 2 mm is sixteen times 0.125 mm, but its bar is 9
    // pixels against 1.
    const struct {
        int item;
        int bar;
        const char* label;
    } cases[] = {{0, 1, "0.125 mm"}, {3, 2, "0.350 mm"}, {10, 9, "2.000 mm"}};
    CLineWidthBox box;
    box.addItem(QStringLiteral("0"));
    for (int i = 1; i <= 10; ++i)
        box.addItem(QString::number(i));
    for (const auto& c : cases) {
        EXPECT_EQ(CLineWidthBox::BarPixels(c.item), c.bar);
        EXPECT_EQ(CLineWidthBox::ItemLabel(c.item), QLatin1String(c.label));
        // Drawn into an image on a white ground, so the result can be counted pixel by pixel
        // without a window or a theme's colours.
        QImage image(140, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(&box);
        option.rect = QRect(0, 0, 140, 24);
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Text, Qt::black);
        // Enabled but not selected, so no highlight is asked for behind the item that could count
        // as dark.
        option.state = QStyle::State_Enabled;
        box.itemDelegate()->paint(&painter, option, box.model()->index(c.item, 0));
        // Painting has to be finished before the pixels are read.
        painter.end();
        // The bar spans x 4 to 54; count its dark rows in the middle of it.
        int dark = 0;
        // Column 30 lies well inside the bar, so each dark pixel there is one row of it, and the
        // count is the bar's height.
        for (int y = 0; y < image.height(); ++y)
            dark += qGray(image.pixel(30, y)) < 128;
        EXPECT_EQ(dark, c.bar) << c.item;
        // Column 2 lies left of the bar and has to stay white, which shows that the bar keeps its
        // margin.
        EXPECT_EQ(qGray(image.pixel(2, 12)), 255);
    }
}

} // namespace
