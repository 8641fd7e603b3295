// The Markup category of the Options sheet: values shown in the display unit, read back after OK
// into the markup defaults and the settings, refused values, fonts and the path colour.
#include "docview/PdfPublisherSupport.h"
#include "markup/MarkupDefaults.h"
#include "markup/ui/SelectFont.h"
#include "markup/ui/UpDownButtons.h"
#include "frame/options/OptionsFixture.h"
#include "support/RecordingPrompt.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <clocale>
#include <cstring>

namespace {

using qx::test::COptionsSheet;
using Markup = qx::test::OptionsFixture;

// The Markup pages follow the four Application and the two Formats pages.
constexpr int kGeneral = 10;
// These are the indexes that SetActivePage takes and GetActiveIndex returns, in the order in which
// the category lists its pages.
constexpr int kFile = 11;
constexpr int kMeasurement = 12;
constexpr int kPathTool = 13;

// Looks below the active page only, because one number names different controls on different
// pages: 1149 is the arrow list on General and the save format on File. SetActivePage has to come
// first. A number that is not on the page, or belongs to another widget class, gives null.
template <class T> T* Find(COptionsSheet& sheet, int id)
{
    return sheet.GetActivePageAt()->findChild<T*>(QString::number(id));
}

TEST_F(Markup, CategoryListsItsPagesAndTheirHelp)
{
    QStringList helps;
    // The handler appends to a local list by reference, so it must be taken out again before the
    // test returns.
    qx::docview::SetHelpHandler([&helps](QWidget*, const QString& topic) { helps << topic; });
    QStringList titles;
    Run(
        [&](COptionsSheet& sheet) {
            QTreeWidget* nav = sheet.GetNavigationTree();
            // Markup is expected as the last top-level category, whatever number of categories
            // stands before it.
            QTreeWidgetItem* markup = nav->topLevelItem(nav->topLevelItemCount() - 1);
            EXPECT_EQ(markup->text(0), "Markup");
            for (int i = 0; i < markup->childCount(); ++i) {
                titles << markup->child(i)->text(0);
                // Making the item current switches the sheet to that page, so the F1 below asks
                // for the help of the page just shown.
                nav->setCurrentItem(markup->child(i));
                qx::test::SaveSheetPicture(sheet, QStringLiteral("options-markup-%1.png").arg(i));
                QTest::keyClick(&sheet, Qt::Key_F1);
            }
        },
        false);
    qx::docview::SetHelpHandler(nullptr);
    EXPECT_EQ(titles, (QStringList{"General", "File", "Measurement", "Path Tool"}));
    EXPECT_EQ(helps, (QStringList{"markup.htm", "markupfile.htm", "measurement.htm", "pathtool.htm"}));
}

TEST_F(Markup, GeneralPageShowsMillimetresAndStoresPlotterUnits)
{
    // Both passes expect the same texts: these two sizes stay in millimetres even when the display
    // unit is inches. There are 40 stored units to a millimetre, so 200 shows as 5 and 400 as 10.
    for (const int metric : {1, 0}) {
        // Each pass gets a new window and profile, and the values under test are set only after
        // that window exists.
        SetUp();
        theSettings.Metric = metric;
        theMarkupDefaults.ArrowSizeD = 200.0;
        theMarkupDefaults.EraserSize = 400;
        theMarkupDefaults.ArrowType = 2;
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kGeneral);
            EXPECT_EQ(Find<QLineEdit>(sheet, 1150)->text(), "5") << metric;
            EXPECT_EQ(Find<QLineEdit>(sheet, 1151)->text(), "10") << metric;
            auto* arrows = Find<QComboBox>(sheet, 1149);
            ASSERT_EQ(arrows->count(), 3);
            EXPECT_EQ(arrows->itemText(0), "Open");
            EXPECT_EQ(arrows->itemText(1), "Closed");
            EXPECT_EQ(arrows->currentText(), "Filled");
        });
        // Nothing was edited, so OK must write back exactly what was loaded.
        EXPECT_EQ(theMarkupDefaults.ArrowSizeD, 200.0);
        EXPECT_EQ(theMarkupDefaults.EraserSize, 400);
        EXPECT_EQ(theMarkupDefaults.ArrowType, 2);
    }
    // theSettings is one global object that the fixture does not put back, so the unit is restored
    // by hand for the tests that follow.
    theSettings.Metric = 1;

    // Each box reaches its own value.
    const struct {
        int id;
        // A function returning a reference lets one table reach integers in both global objects,
        // for reading before the click and again after OK.
        std::function<int&()> value;
    } boxes[] = {
        {1244, []() -> int& { return theMarkupDefaults.Aspect; }},
        {1249, []() -> int& { return theSettings.IncludeMarkup; }},
        {1358, []() -> int& { return theSettings.EditAfterCreate; }},
        {1384, []() -> int& { return theSettings.SnapMarkup; }},
        {1243, []() -> int& { return theMarkupDefaults.HQ; }},
    };
    for (const auto& box : boxes) {
        // Taken anew for each box, since the boxes clicked in earlier passes stay flipped.
        std::vector<int> before;
        for (const auto& b : boxes)
            before.push_back(b.value());
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kGeneral);
            qx::test::ClickBox(Find<QCheckBox>(sheet, box.id));
        });
        // Checks the whole table and not just the clicked box, so a box wired to a neighbour's
        // value fails too.
        for (std::size_t i = 0; i < std::size(boxes); ++i)
            EXPECT_EQ(boxes[i].value(), boxes[i].id == box.id ? !before[i] : before[i])
                << box.id << " " << boxes[i].id;
    }
}

TEST_F(Markup, RefusedNumbersKeepThePage)
{
    // Each text is out of range, is no number, or overflows a double as 1e999 does. The message
    // names the limits of that field, and whole-number fields say "integer".
    const struct {
        int page;
        int id;
        const char* text;
        const char* message;
    } cases[] = {
        {kGeneral, 1150, "101", "Enter a number between 0 and 100."},
        {kGeneral, 1151, "0.05", "Enter a number between 0.1 and 50."},
        {kGeneral, 1150, "abc", "Enter a number."},
        {kGeneral, 1150, "1,5", "Enter a number."},
        {kGeneral, 1151, "1e999", "Enter a number."},
        {kMeasurement, 1065, "11", "Enter an integer between 0 and 10."},
        {kPathTool, 1456, "51", "Enter a number between 0 and 50."},
        {kPathTool, 1152, "6", "Enter a number between 0 and 5."},
    };
    // The German locale has a decimal comma, yet "1,5" must be refused there as well: what counts
    // as a number may not depend on the C locale.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // Copied into a string because the buffer setlocale returns may be overwritten by the next
        // call.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, locale);
        for (const auto& c : cases) {
            // A new recorder for each case, so the first text in it belongs to this case.
            qx::test::RecordingPrompt prompt;
            bool stayed = false;
            Run([&](COptionsSheet& sheet) {
                sheet.SetActivePage(c.page);
                auto* edit = Find<QLineEdit>(sheet, c.id);
                // A field may be switched off by a check box on its page, and a disabled field
                // could not take the focus that is checked below.
                edit->setEnabled(true);
                edit->setText(QString::fromLatin1(c.text));
                // The OK button has the object name "1".
                QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                stayed = sheet.isVisible() && sheet.GetActiveIndex() == c.page;
                EXPECT_EQ(QApplication::focusWidget(), edit) << c.text;
                // Closes the sheet here. Run presses OK on a sheet that is still visible, which
                // would send the refused text through a second time.
                sheet.reject();
            });
            EXPECT_TRUE(stayed) << c.text << " " << locale;
            ASSERT_FALSE(prompt.texts.isEmpty()) << c.text;
            EXPECT_EQ(prompt.texts.front(), QLatin1String(c.message)) << c.text << " " << locale;
        }
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST_F(Markup, TextHeightsInTheDisplayUnitOnBothPages)
{
    // With 40 units to a millimetre an inch is 1016 units. 400 shows as 10.00 mm or 0.39 inch, and
    // a typed 0.40 inch gives 406.4, kept as 406. The untouched 0.39 would read back as 396, so
    // the 400 expected there proves that an unchanged text leaves the value alone. A negative
    // height shows without its sign and keeps it when untouched.
    const struct {
        int metric;
        int stored;
        const char* shown;
        const char* unit;
        const char* typed; // null: left as shown
        int back;
    } cases[] = {
        {1, 400, "10.00", "mm", "12.00", 480},   {1, 400, "10.00", "mm", nullptr, 400},
        {0, 400, "0.39", "inch", "0.40", 406},   {0, 400, "0.39", "inch", nullptr, 400},
        {1, -400, "10.00", "mm", nullptr, -400},
    };
    for (const int page : {kGeneral, kMeasurement}) {
        for (const auto& c : cases) {
            SetUp();
            theSettings.Metric = c.metric;
            theMarkupDefaults.TextHeight = c.stored;
            // Both heights start from the same value, so one table serves both pages; the check
            // below picks the height that belongs to the page shown.
            theMarkupDefaults.MeasureTextHeight = c.stored;
            Run([&](COptionsSheet& sheet) {
                sheet.SetActivePage(page);
                auto* height = Find<QLineEdit>(sheet, 1291);
                EXPECT_EQ(height->text(), QLatin1String(c.shown));
                EXPECT_EQ(Find<QLabel>(sheet, 1322)->text(), QLatin1String(c.unit));
                if (c.typed)
                    height->setText(QString::fromLatin1(c.typed));
            });
            EXPECT_EQ(page == kGeneral ? theMarkupDefaults.TextHeight : theMarkupDefaults.MeasureTextHeight,
                      c.back)
                << page << " " << c.shown << " " << (c.typed ? c.typed : "-");
        }
    }
    theSettings.Metric = 1;

    // The arrows hold the height between 1.00 and 1000.00 mm, or 0.01 and 100.00 inch. That is why
    // a click down from 0.95 mm ends higher, at 1.00. A text that is no number ends at the lower
    // bound after a click up.
    const struct {
        int metric;
        const char* start;
        bool up;
        const char* shown;
    } steps[] = {{1, "1.05", false, "1.00"}, {1, "0.95", false, "1.00"},   {1, "999.95", true, "1000.00"},
                 {0, "0.01", false, "0.01"}, {0, "99.99", true, "100.00"}, {1, "abc", true, "1.00"}};
    for (const auto& s : steps) {
        theSettings.Metric = s.metric;
        SetUp();
        Run(
            [&](COptionsSheet& sheet) {
                sheet.SetActivePage(kGeneral);
                auto* height = Find<QLineEdit>(sheet, 1291);
                height->setText(QString::fromLatin1(s.start));
                auto* spin = Find<qx::markupui::CUpDownButtons>(sheet, 1293);
                // Only the text in the field is of interest here; the sheet is cancelled
                // afterwards, so no stepped height reaches the defaults.
                QTest::mouseClick(s.up ? spin->UpButton() : spin->DownButton(), Qt::LeftButton);
                EXPECT_EQ(height->text(), QLatin1String(s.shown)) << s.start;
            },
            false);
    }
    theSettings.Metric = 1;
}

TEST_F(Markup, MeasurementLengthsListsAndDecimals)
{
    for (const int metric : {1, 0}) {
        SetUp();
        theSettings.Metric = metric;
        // 50 units are 1.25 mm, or 0.0492 inch, which shows as 0.05. Read back, 0.05 inch would be
        // 50.8, so the check for 50.0 after OK fails if an untouched field is converted again.
        theMarkupDefaults.DimExt = 50.0;
        theMarkupDefaults.TerminatorSize = 200.0;
        theMarkupDefaults.MeasureUnit = 5;
        theMarkupDefaults.TerminatorType = 3;
        theMarkupDefaults.Decimals = 2;
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kMeasurement);
            // Every unit label on the page has to follow the display unit, not just the one beside
            // the text height.
            for (int id : {1321, 1324, 1187, 1327, 1322})
                EXPECT_EQ(Find<QLabel>(sheet, id)->text(), metric ? "mm" : "inch") << id;
            EXPECT_EQ(Find<QLineEdit>(sheet, 1245)->text(), metric ? "1.25" : "0.05");
            auto* units = Find<QComboBox>(sheet, 1388);
            ASSERT_EQ(units->count(), 9);
            EXPECT_EQ(units->itemText(0), "Millimeter");
            EXPECT_EQ(units->itemText(8), "Mile");
            EXPECT_EQ(units->currentText(), "Inch");
            auto* terminators = Find<QComboBox>(sheet, 1149);
            ASSERT_EQ(terminators->count(), 6);
            EXPECT_EQ(terminators->itemText(0), "None");
            EXPECT_EQ(terminators->itemText(5), "Slash");
            EXPECT_EQ(terminators->currentText(), "Filled Arrow");
            // The edits are made in the metric pass only, where the numbers come out even: 2.00 mm
            // is 80 units.
            if (metric) {
                EXPECT_EQ(Find<QLineEdit>(sheet, 1153)->text(), "5.00");
                Find<QLineEdit>(sheet, 1153)->setText(QStringLiteral("2.00"));
                // Unlike the General page, this field does not refuse "abc": OK goes through and
                // the offset becomes 0.
                Find<QLineEdit>(sheet, 1150)->setText(QStringLiteral("abc"));
                Find<QLineEdit>(sheet, 1065)->setText(QStringLiteral("4"));
            }
        });
        EXPECT_EQ(theMarkupDefaults.DimExt, 50.0) << "an untouched length keeps its value";
        if (metric) {
            EXPECT_EQ(theMarkupDefaults.TerminatorSize, 80.0);
            EXPECT_EQ(theMarkupDefaults.DimOffset, 0.0);
            EXPECT_EQ(theMarkupDefaults.Decimals, 4);
            // The window writes the profile as it is destroyed, so it has to go before the stored
            // values are read. The profile itself stays until TearDown.
            frame.reset();
            QByteArray stored;
            qx::Profile().GetProfileBinary(kMarkupSection, QStringLiteral("TerminatorSize"), stored);
            // The size is stored as the eight raw bytes of a double. The assertion keeps the copy
            // below from reading past the end of a shorter value.
            ASSERT_EQ(stored.size(), 8);
            double value = 0.0;
            std::memcpy(&value, stored.constData(), 8);
            EXPECT_EQ(value, 80.0);
            // The fallback of -1 comes back only when the key is absent, which is what is wanted
            // here.
            EXPECT_EQ(qx::Profile().GetProfileInt(kMarkupSection, QStringLiteral("Decimals"), -1), -1)
                << "decimals live for the run only";
            theMarkupDefaults.Decimals = 2;
            // The inch pass does not set the offset itself, so it is put back here along with the
            // decimals.
            theMarkupDefaults.DimOffset = 50.0;
        }
    }
    theSettings.Metric = 1;
}

TEST_F(Markup, PathToolWidthColourAndEnableRule)
{
    // The width shows at full precision: 100 units are 2.5 mm, or 2.5 / 25.4 = 0.0984251968503937
    // inch. On the way back the fraction is cut off, not rounded: 0.098 inch is 99.568 units and
    // becomes 99. An untouched text has to return 100 in both units.
    const struct {
        int metric;
        const char* shown;
        const char* typed;
        int back;
    } cases[] = {{1, "2.5", nullptr, 100},
                 {0, "0.0984251968503937", nullptr, 100},
                 {0, "0.0984251968503937", "0.098", 99}};
    for (const auto& c : cases) {
        SetUp();
        theSettings.Metric = c.metric;
        theMarkupDefaults.PathWidth = 100;
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kPathTool);
            auto* width = Find<QLineEdit>(sheet, 1456);
            EXPECT_EQ(width->text(), QLatin1String(c.shown));
            if (c.typed)
                width->setText(QString::fromLatin1(c.typed));
        });
        EXPECT_EQ(theMarkupDefaults.PathWidth, c.back) << c.shown;
    }
    theSettings.Metric = 1;
    // With the defaults box off, the width and the colour can be edited; ticking it disables both,
    // as the clicks below show.
    theMarkupDefaults.PathDefaults = 0;
    theMarkupDefaults.PathColor = 0x5BADFF;
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(kPathTool);
        auto* defaults = Find<QCheckBox>(sheet, 1454);
        auto* color = Find<qx::util::CColorButton>(sheet, 1241);
        EXPECT_TRUE(color->isEnabled());
        EXPECT_EQ(color->GetColor(), 0x5BADFFu);
        const QString folder = QStringLiteral(QX_BIN_DIR "/../test-output");
        QDir().mkpath(folder);
        // Lets pending layout and paint events run, so the saved picture shows the finished page.
        QApplication::processEvents();
        sheet.grab().save(folder + QStringLiteral("/options-pathtool.png"));
        qx::test::ClickBox(defaults);
        EXPECT_FALSE(Find<QLineEdit>(sheet, 1456)->isEnabled());
        EXPECT_FALSE(color->isEnabled());
        // This second click is needed for more than the check: a disabled button ignores click(),
        // so the swatch below works only with the colour button enabled again.
        qx::test::ClickBox(defaults);
        EXPECT_TRUE(Find<QLineEdit>(sheet, 1456)->isEnabled());
        EXPECT_TRUE(color->isEnabled());
        // Swatch 18 of the standard colours.
        auto* lime = color->findChild<QToolButton*>(QStringLiteral("color18"));
        ASSERT_NE(lime, nullptr);
        EXPECT_EQ(lime->toolTip(), "Lime");
        lime->click();
    });
    // 3329330 is 0x32CD32. Its red and blue bytes are equal, so this number holds for either byte
    // order.
    EXPECT_EQ(theMarkupDefaults.PathColor, 3329330u);
}

TEST_F(Markup, FontsShowTheirSampleAndKeepTheSampleHeight)
{
    theMarkupDefaults.tf.SetFaceName(QStringLiteral("DejaVu Sans"));
    // Deliberately not the size of the sample, which is drawn at 18 pixels whatever height is
    // stored.
    theMarkupDefaults.tf.lfHeight = -40;
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(kGeneral);
        auto* sample = Find<QLabel>(sheet, 1117);
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->text(), "Sample Text");
        EXPECT_EQ(sample->font().pixelSize(), 18);
        EXPECT_EQ(sample->font().family(), "DejaVu Sans");
        // "Select..." then Cancel: the face stays, the height becomes the sample's.
        qx::test::WhenShown<qx::markupui::CSelectFont>([](qx::markupui::CSelectFont& dialog) {
            EXPECT_NE(dialog.Sample(), nullptr) << "the option pages' font dialog shows a sample";
            dialog.reject();
        });
        // The handler for the font dialog is set up before this click, because the dialog opens
        // from within it.
        QTest::mouseClick(Find<QPushButton>(sheet, 1390), Qt::LeftButton);
    });
    EXPECT_EQ(theMarkupDefaults.tf.FaceName(), "DejaVu Sans");
    // A negative height in a LOGFONT means the character height in pixels, so the 18 pixels of the
    // sample become -18, even though the dialog was cancelled.
    EXPECT_EQ(theMarkupDefaults.tf.lfHeight, -18);

    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(kMeasurement);
        qx::test::WhenShown<qx::markupui::CSelectFont>([](qx::markupui::CSelectFont& dialog) {
            // The sample in the dialog must follow the list at once, before the choice is
            // accepted.
            dialog.FaceList()->setCurrentFont(QFont(QStringLiteral("DejaVu Serif")));
            EXPECT_EQ(dialog.Sample()->font().family(), "DejaVu Serif");
            dialog.accept();
        });
        QTest::mouseClick(Find<QPushButton>(sheet, 1390), Qt::LeftButton);
        EXPECT_EQ(Find<QLabel>(sheet, 1117)->font().family(), "DejaVu Serif");
    });
    EXPECT_EQ(theMarkupDefaults.mf.FaceName(), "DejaVu Serif");
    frame.reset();
    QByteArray stored;
    qx::Profile().GetProfileBinary(kMarkupSection, QStringLiteral("mf"), stored);
    // A LOGFONTW takes 92 bytes: five 32-bit integers, eight single bytes and a face name of 32
    // two-byte characters, so 20 + 8 + 64.
    ASSERT_EQ(stored.size(), 92);
    LOGFONTW read;
    read.OverwriteFromBytes(stored);
    EXPECT_EQ(read.FaceName(), "DejaVu Serif");

    // The element pages' font dialog has no sample of its own.
    qx::markupui::CSelectFont plain(theMarkupDefaults.tf);
    // The dialog is only constructed, never shown; whether it has a sample is already settled by
    // then.
    EXPECT_EQ(plain.Sample(), nullptr);
}

TEST_F(Markup, CancelChangesNothingAndOkStoresHighQuality)
{
    // Starts from a known 0, so that the single click in the second run must store 1.
    theMarkupDefaults.HQ = 0;
    const double arrow = theMarkupDefaults.ArrowSizeD;
    const int snap = theSettings.SnapMarkup;
    Run(
        [&](COptionsSheet& sheet) {
            sheet.SetActivePage(kGeneral);
            qx::test::ClickBox(Find<QCheckBox>(sheet, 1243));
            qx::test::ClickBox(Find<QCheckBox>(sheet, 1384));
            Find<QLineEdit>(sheet, 1150)->setText(QStringLiteral("9"));
            // Edits two pages before cancelling, since moving from General to another page must
            // not commit what was typed there.
            sheet.SetActivePage(kPathTool);
            Find<QLineEdit>(sheet, 1456)->setText(QStringLiteral("9"));
        },
        false);
    EXPECT_EQ(theMarkupDefaults.HQ, 0);
    EXPECT_EQ(theMarkupDefaults.ArrowSizeD, arrow);
    EXPECT_EQ(theSettings.SnapMarkup, snap);
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(kGeneral);
        qx::test::ClickBox(Find<QCheckBox>(sheet, 1243));
    });
    frame.reset();
    EXPECT_EQ(qx::Profile().GetProfileInt(kMarkupSection, QStringLiteral("HQ"), -1), 1);
    // The value is global and outlives the window, so it is reset for later tests.
    theMarkupDefaults.HQ = 0;
}

TEST_F(Markup, FilePageCarriesExtensionDefaultFileAndSaveFormat)
{
    theMarkupDefaults.Extension = QStringLiteral("qxm");
    theMarkupDefaults.DefaultFile.clear();
    // The list position and the stored number differ by nine: 10 is entry 1, and entry 0 is stored
    // as 9.
    theMarkupDefaults.saveformat = 10;

    // Cancel after changing every control keeps the three values.
    Run(
        [&](COptionsSheet& sheet) {
            sheet.SetActivePage(kFile);
            EXPECT_EQ(Find<QLineEdit>(sheet, 1245)->text(), QStringLiteral("qxm"));
            EXPECT_EQ(Find<QComboBox>(sheet, 1149)->currentIndex(), 1);
            Find<QLineEdit>(sheet, 1245)->setText(QStringLiteral("zzz"));
            Find<QLineEdit>(sheet, 1252)->setText(QStringLiteral("/tmp/none.qxm"));
            Find<QComboBox>(sheet, 1149)->setCurrentIndex(0);
        },
        false);
    EXPECT_EQ(theMarkupDefaults.Extension, QStringLiteral("qxm"));
    EXPECT_TRUE(theMarkupDefaults.DefaultFile.isEmpty());
    EXPECT_EQ(theMarkupDefaults.saveformat, 10);

    // OK takes them, and the profile holds them once the window has gone.
    const QString standard = QDir::temp().filePath(QStringLiteral("standard.qxm"));
    // Nothing here creates the file at that path; OK takes the text as it stands.
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(kFile);
        Find<QLineEdit>(sheet, 1245)->setText(QStringLiteral("abc"));
        Find<QLineEdit>(sheet, 1252)->setText(standard);
        Find<QComboBox>(sheet, 1149)->setCurrentIndex(0);
    });
    EXPECT_EQ(theMarkupDefaults.Extension, QStringLiteral("abc"));
    EXPECT_EQ(theMarkupDefaults.DefaultFile, standard);
    EXPECT_EQ(theMarkupDefaults.saveformat, 9);
    frame.reset();
    EXPECT_EQ(qx::Profile().GetProfileString(kMarkupSection, QStringLiteral("Extension")),
              QStringLiteral("abc"));
    EXPECT_EQ(qx::Profile().GetProfileString(kMarkupSection, QStringLiteral("DefaultFile")), standard);
    EXPECT_EQ(qx::Profile().GetProfileInt(kMarkupSection, QStringLiteral("saveformat"), -1), 9);
    // Puts the global defaults back, as destroying the window does not undo them.
    theMarkupDefaults.Extension = QStringLiteral("qxm");
    theMarkupDefaults.DefaultFile.clear();
    theMarkupDefaults.saveformat = 10;
}

} // namespace
