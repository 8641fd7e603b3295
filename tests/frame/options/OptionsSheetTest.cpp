// The Options sheet opened from the main window's command, driven by clicks and keys: its pages,
// what OK and Cancel leave in the settings, and what reaches the profile when the window goes.
#include "app/ScopedEnv.h"
#include "frame/options/OptionsFixture.h"
#include "app/Settings.h"
#include "docview/PdfPublisherSupport.h"
#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"
#include "frame/options/AdvancedSettings.h"
#include "frame/options/OptionsSheet.h"
#include "frame/options/OtherOptions.h"
#include "frame/options/WorkSpaceOptions.h"
#include "markup/ui/UpDownButtons.h"
#include "platform/ProfileStore.h"
#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"
#include "util/ClassesRoot.h"
#include "util/controls/ColorButton.h"
#include "util/controls/TreeOptionsCtrl.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <clocale>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qx::options::COptionsSheet;
using qx::util::CTreeOptionsCtrl;

using qx::test::kWorkspace;

// The check-box rows of "Advanced" and the values they carry.
struct CHECKROW {
    // Compared with the start of the row's text, and the first match wins, so no label may be the
    // beginning of a row that stands above it.
    const char* label;
    // The key in the workspace section of the profile. It also keys the map of earlier values, so
    // it has to be unique in the table.
    const char* name;
    // A member pointer lets one loop read and restore any of these settings through theSettings.
    int CSettings::*member;
};
const CHECKROW kCheckRows[] = {
    {"Show Measure Report Dialog", "measuredlg", &CSettings::ShowMeasureReport},
    {"Show Measure Results in Tooltip", "mtooltip", &CSettings::MeasureTooltip},
    {"Optimized Redraw", "drwoptimize", &CSettings::OptimizedRedraw},
    {"Anti-Aliase Raster Images", "AA", &CSettings::AntiAlias},
    {"Transparent Raster Images", "TRB", &CSettings::TransparentRaster},
    {"Enable MDI Tabs", "MDITabs", &CSettings::MDITabs},
    {"Zoom and Pan with Mouse Wheel", "CadZP", &CSettings::WheelZoomPan},
    {"Stay Centered when Zooming using Mouse Wheel", "mwcz", &CSettings::WheelZoomCentered},
    {"Filled Zoom Window Rectangle", "xpzw", &CSettings::FilledZoomWindow},
    {"Create Thumbnails in Page Bar", "pagethumb", &CSettings::PageThumbnails},
    {"Allow Only One Instance of Application", "SI", &CSettings::SingleInstance},
    {"Enable Internal File and Folder Explorer", "allowexplorer", &CSettings::AllowExplorer},
    {"Remember Last Used Printer", "remp", &CSettings::RememberPrinter},
    {"Use Raster Image Processor when Printing", "printrip", &CSettings::PrintRip},
};

using OptionsSheet = qx::test::OptionsFixture;

TEST_F(OptionsSheet, ApplicationCategoryListsItsPagesAndTheirHelp)
{
    QStringList helps;
    qx::docview::SetHelpHandler([&helps](QWidget*, const QString& topic) { helps << topic; });
    QStringList titles;
    Run(
        [&](COptionsSheet& sheet) {
            EXPECT_EQ(sheet.windowTitle(), "Options");
            QTreeWidget* nav = sheet.GetNavigationTree();
            // A failed ASSERT leaves only this lambda. Run then still closes the sheet, so the
            // modal dialog does not hang the test.
            ASSERT_GE(nav->topLevelItemCount(), 1);
            QTreeWidgetItem* application = nav->topLevelItem(0);
            EXPECT_EQ(application->text(0), "Application");
            for (int i = 0; i < application->childCount(); ++i)
                titles << application->child(i)->text(0);
            for (int i = 0; i < application->childCount(); ++i) {
                nav->setCurrentItem(application->child(i));
                // Application is the first category, so the position of a page within it is also
                // its index in the whole sheet.
                EXPECT_EQ(sheet.GetActiveIndex(), i);
                qx::test::SaveSheetPicture(sheet, QStringLiteral("options-application-%1.png").arg(i));
                QTest::keyClick(&sheet, Qt::Key_F1);
            }
        },
        false);
    // The handler refers to the local list above and must not outlive it.
    qx::docview::SetHelpHandler(nullptr);
    EXPECT_EQ(titles, (QStringList{"General", "Advanced", "Association", "Look"}));
    // Three topics for four pages: F1 on Look asks for no help.
    EXPECT_EQ(helps, (QStringList{"general.htm", "advanced.htm", "extension.htm"}));
}

TEST_F(OptionsSheet, EachAdvancedCheckRowFlipsExactlyItsValue)
{
    // Kept for the end of the test, because the loop leaves the global settings flipped.
    std::vector<int> initial;
    for (const CHECKROW& r : kCheckRows)
        initial.push_back(theSettings.*r.member);
    for (const CHECKROW& row : kCheckRows) {
        SetUp();
        std::map<std::string, int> before;
        // Read after SetUp and before the click, so the comparison starts from what the sheet is
        // about to show.
        for (const CHECKROW& r : kCheckRows)
            before[r.name] = theSettings.*r.member;
        // Watched separately, as this value is not written to the profile and so cannot be in the
        // table.
        const int hatching = theSettings.AreaHatching;
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(1);
            CTreeOptionsCtrl* tree = Tree(sheet);
            QTreeWidgetItem* item = Row(tree, QString::fromLatin1(row.label));
            ASSERT_NE(item, nullptr) << row.label;
            ClickRow(tree, item);
        });
        EXPECT_EQ(theSettings.AreaHatching, hatching);
        // Destroying the window is what writes the settings, so the profile is read only after
        // this.
        frame.reset();
        for (const CHECKROW& r : kCheckRows) {
            // The std::string makes this a comparison of text, not of two pointers. The clicked
            // row must hold the opposite of its earlier value and each other row its old one; a
            // missing key reads as -1 and fails in both cases.
            const int expected = r.name == std::string(row.name) ? !before[r.name] : before[r.name];
            EXPECT_EQ(qx::Profile().GetProfileInt(kWorkspace, QString::fromLatin1(r.name), -1), expected)
                << "toggled " << row.name << ", read " << r.name;
        }
    }
    // Area hatching lives for the run only.
    SetUp();
    // The loop ended with the window destroyed. Run sends its command through the window, which is
    // why SetUp comes first here.
    const int hatching = theSettings.AreaHatching;
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(1);
        ClickRow(Tree(sheet), Row(Tree(sheet), QStringLiteral("Use Hatching for Area Measurement")));
    });
    EXPECT_EQ(theSettings.AreaHatching, !hatching);
    // Restored by hand, because it is not one of the table's rows that the loop below puts back.
    theSettings.AreaHatching = hatching;
    for (std::size_t i = 0; i < std::size(kCheckRows); ++i)
        theSettings.*kCheckRows[i].member = initial[i];
}

TEST_F(OptionsSheet, AdvancedTreeShowsTheValuesAndReadsTypedOnes)
{
    theSettings.SnapBoxSize = 10;
    theSettings.RipMemoryLimit = 0;
    // Format 2 is the radio row "Both". The click on "Bitmap" below turns it into 0.
    theSettings.ClipboardFormat = 2;
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(1);
        CTreeOptionsCtrl* tree = Tree(sheet);
        // An edit row carries its value in its text, so finding the row by this longer start also
        // checks the number shown.
        EXPECT_NE(Row(tree, QStringLiteral("Snap Box Size (in pixels): 10")), nullptr);
        EXPECT_NE(Row(tree, QStringLiteral("Maximum memory usage for Raster Image Processor (MB): 0")),
                  nullptr);
        QTreeWidgetItem* both = Row(tree, QStringLiteral("Both"));
        BOOL checked = FALSE;
        EXPECT_TRUE(tree->GetRadioButton(both, checked));
        EXPECT_TRUE(checked);
        ClickRow(tree, Row(tree, QStringLiteral("Bitmap")));
        // The snap box row opens its edit; "abc" is no number and reads as 0.
        ClickRow(tree, Row(tree, QStringLiteral("Snap Box Size")));
        // The edit is looked up only after the click on its row, and inside the tree, because it
        // belongs to the tree and not to the page.
        auto* edit = tree->findChild<QLineEdit*>(QStringLiteral("101"));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        // No Enter follows: OK has to pick up the text of an edit that is still open.
        QTest::keyClicks(edit, QStringLiteral("abc"));
    });
    EXPECT_EQ(theSettings.SnapBoxSize, 0);
    // Stored destroys the window first, so the next line can read the profile directly.
    EXPECT_EQ(Stored("Clipboard"), 0);
    EXPECT_EQ(qx::Profile().GetProfileInt(kWorkspace, QStringLiteral("Tol"), -1), 0);
}

TEST_F(OptionsSheet, WithoutTheExplorerTheRowIsMissingAndTheValueSurvives)
{
    // Set to 1 because a missing row that was read as unchecked would turn it into 0.
    theSettings.AllowExplorer = 1;
    qx::options::OPTIONSHOST host;
    host.explorerAvailable = false;
    // The sheet is opened by calling RunOptionsSheet instead of the menu command, since only this
    // way can the test pass its own host. The handler must be in place before that call, which
    // returns once the sheet has closed.
    qx::test::WhenShown<COptionsSheet>([&](COptionsSheet& sheet) {
        sheet.SetActivePage(1);
        EXPECT_EQ(Row(Tree(sheet), QStringLiteral("Enable Internal File and Folder Explorer")), nullptr);
        // Shows that the tree was filled, so the missing row above is not just the sign of an
        // empty tree.
        EXPECT_NE(Row(Tree(sheet), QStringLiteral("Remember Last Used Printer")), nullptr);
        sheet.accept();
    });
    EXPECT_TRUE(qx::options::RunOptionsSheet(host, frame.get()));
    EXPECT_EQ(theSettings.AllowExplorer, 1);
}

TEST_F(OptionsSheet, MagnifierArrowsStepByHalvesWithinTheBounds)
{
    // A click moves the scale by 0.5: 9.8 up would be 10.3 and stops at 10. Down from 0.8 gives
    // 0.3, which is let stand, but down from 0.3 would give -0.2 and becomes 0.5.
    const struct {
        double start;
        bool up;
        const char* shown;
    } cases[] = {{9.8, true, "10"}, {10.0, true, "10"}, {0.8, false, "0.3"}, {0.3, false, "0.5"}};
    for (const auto& c : cases) {
        theSettings.MagnifierScale = c.start;
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(1);
            auto* spin = Find<qx::markupui::CUpDownButtons>(sheet, 1201);
            ASSERT_NE(spin, nullptr);
            QTest::mouseClick(c.up ? spin->UpButton() : spin->DownButton(), Qt::LeftButton);
            EXPECT_EQ(Find<QLineEdit>(sheet, 1200)->text(), QLatin1String(c.shown)) << c.start;
        });
        // The shown text is turned back into a number, and the small tolerance allows for the
        // rounding of binary fractions.
        EXPECT_NEAR(theSettings.MagnifierScale, QString::fromLatin1(c.shown).toDouble(), 1e-9) << c.start;
    }
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(1);
        Find<QLineEdit>(sheet, 1200)->setText(QStringLiteral("2.5"));
        auto* minimize = Find<QCheckBox>(sheet, 1074);
        // Puts the box into a known state, so the first click below is certain to clear it and the
        // second to set it.
        minimize->setChecked(true);
        qx::test::ClickBox(minimize);
        EXPECT_FALSE(Find<QLineEdit>(sheet, 1150)->isEnabled());
        qx::test::ClickBox(minimize);
        EXPECT_TRUE(Find<QLineEdit>(sheet, 1150)->isEnabled());
    });
    frame.reset();
    // The scale is stored as text with four decimals, not as a binary value.
    EXPECT_EQ(qx::Profile().GetProfileString(kWorkspace, QStringLiteral("MagnifierScale"), QString()),
              "2.5000");
}

TEST_F(OptionsSheet, RefusedValuesKeepThePageAndTheFocus)
{
    // Both ends of the memory range are tried from each side: 0 and 513 are refused, 1 and 512
    // accepted. A number too large for a double, such as 1e999, counts as no number.
    const struct {
        int page;
        int id;
        const char* text;
        const char* message; // null: accepted
    } cases[] = {
        {1, 1150, "0", "Enter an integer between 1 and 512."},
        {1, 1150, "513", "Enter an integer between 1 and 512."},
        {1, 1150, "abc", "Enter an integer."},
        {1, 1150, "1", nullptr},
        {1, 1150, "512", nullptr},
        {1, 1200, "2,5", "Enter a number."},
        {1, 1200, "1e999", "Enter a number."},
        {0, 1065, "6", "Enter an integer between 0 and 5."},
    };
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // A copy, since later setlocale calls may reuse the buffer behind the returned pointer.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, locale);
        for (const auto& c : cases) {
            qx::test::RecordingPrompt prompt;
            bool stayed = false;
            bool focused = false;
            qx::test::WhenShown<COptionsSheet>([&](COptionsSheet& sheet) {
                sheet.activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
                sheet.SetActivePage(c.page);
                auto* edit = Find<QLineEdit>(sheet, c.id);
                // The memory field is disabled while its check box is off, as the magnifier test
                // shows; it must be enabled to receive the focus.
                edit->setEnabled(true);
                edit->setText(QString::fromLatin1(c.text));
                QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                // An accepted value closes the sheet with this one click, so visibility tells the
                // two outcomes apart.
                stayed = sheet.isVisible();
                // Recorded before the attempt to change pages, which could move the focus.
                focused = QApplication::focusWidget() == edit;
                if (stayed) {
                    // Leaving the page is refused the same way.
                    sheet.GetNavigationTree()->setCurrentItem(
                        sheet.GetNavigationTree()->topLevelItem(0)->child(c.page == 0 ? 1 : 0));
                    // From page 0 the attempt goes to page 1, and from any other page to page 0,
                    // so the target always differs from the current page.
                    EXPECT_EQ(sheet.GetActiveIndex(), c.page);
                    // A refused sheet stays open, and the command that opened it returns only when
                    // it has closed.
                    sheet.reject();
                }
            });
            frame->Commands().Action(32786)->trigger();
            EXPECT_EQ(stayed, c.message != nullptr) << c.text << " " << locale;
            if (c.message) {
                EXPECT_TRUE(focused) << c.text;
                ASSERT_FALSE(prompt.texts.isEmpty()) << c.text;
                // The first message is the one from OK; the refused page change may have added
                // another after it.
                EXPECT_EQ(prompt.texts.front(), QLatin1String(c.message)) << c.text << " " << locale;
            }
        }
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST_F(OptionsSheet, GeneralPageRotationDisplayModeAndBackground)
{
    // 45 is none of the four fixed angles, so the list must gain a fifth entry for it instead of
    // losing the value.
    theSettings.InitRotation = 45;
    theSettings.InitRotated = 0;
    theSettings.Monochrome = 1;
    // Both display flags are set on purpose. The list can show one mode only: monochrome wins, and
    // OK then clears the grayscale flag.
    theSettings.Grayscale = 1;
    theSettings.UseUserUnits = 0;
    theSettings.BackColorIndex = 0;
    Run([&](COptionsSheet& sheet) {
        // No page is selected first: the sheet is expected to open on General.
        auto* rotation = Find<QComboBox>(sheet, 1138);
        ASSERT_NE(rotation, nullptr);
        QStringList items;
        for (int i = 0; i < rotation->count(); ++i)
            items << rotation->itemText(i);
        // The entry for 90 has a trailing space, which must not keep it from being read as a
        // number; the second run below checks that.
        EXPECT_EQ(items, (QStringList{"0", "90 ", "180", "270", "45"}));
        EXPECT_EQ(rotation->currentText(), "45");
        EXPECT_FALSE(rotation->isEnabled());
        qx::test::ClickBox(Find<QCheckBox>(sheet, 1134));
        EXPECT_TRUE(rotation->isEnabled());
        EXPECT_EQ(Find<QComboBox>(sheet, 1149)->currentIndex(), 1);
        EXPECT_FALSE(Find<QLineEdit>(sheet, 1150)->isEnabled());
        EXPECT_FALSE(Find<QLineEdit>(sheet, 1208)->isEnabled());
        qx::test::ClickBox(Find<QCheckBox>(sheet, 1207));
        EXPECT_TRUE(Find<QLineEdit>(sheet, 1150)->isEnabled());
        EXPECT_TRUE(Find<QLineEdit>(sheet, 1208)->isEnabled());
    });
    EXPECT_EQ(theSettings.InitRotation, 45);
    EXPECT_EQ(theSettings.InitRotated, 1);
    EXPECT_EQ(theSettings.Monochrome, 1);
    EXPECT_EQ(theSettings.Grayscale, 0);
    EXPECT_EQ(theSettings.BackColorIndex, 0) << "no new colour leaves the background";

    Run([&](COptionsSheet& sheet) {
        Find<QComboBox>(sheet, 1138)->setCurrentIndex(1);
        // Flipping the green byte gives a colour that differs from the current one whatever that
        // is, so the button surely reports a new colour.
        Find<qx::util::CColorButton>(sheet, 1010)->SetColor(theSettings.CustomBackColor ^ 0x00FF00);
    });
    EXPECT_EQ(theSettings.InitRotation, 90);
    // Choosing a colour also moves the background from index 0 to 2, where the first run without a
    // new colour left it at 0.
    EXPECT_EQ(Stored("bkix"), 2);
}

TEST_F(OptionsSheet, TextsSpeakOfThisSystemsThings)
{
    // Every page's labels and buttons: none names a registry or a style of another system.
    Run([&](COptionsSheet& sheet) {
        // findChildren sees only widgets that exist already, so each page is activated once before
        // the texts are gathered.
        for (int page = 0; page < sheet.GetPageCount(); ++page)
            sheet.SetActivePage(page);
        QStringList texts;
        for (const QLabel* label : sheet.findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : sheet.findChildren<QAbstractButton*>())
            texts << button->text();
        // Keeps the test from passing on an empty or nearly empty list of texts.
        ASSERT_GT(texts.size(), 20);
        for (const QString& text : texts)
            for (const char* word : {"Registry", "Windows XP", "Windows 7"})
                EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString();
    });
}

TEST_F(OptionsSheet, AssociationRegistersPlainExtensionsOnly)
{
    qx::test::TempFolder data;
    // Points the user's data folder at a temporary one for the length of the test, so registering
    // does not touch the real file types of the account.
    ScopedEnv xdg("XDG_DATA_HOME", data.Path());
    qx::test::RecordingPrompt prompt;
    // Gives the whole registration file, or an empty array while there is none, so two calls can
    // be compared even before the first registration.
    auto store = [] {
        QFile f(qx::util::ClassesRootFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    theSettings.CustomExtensions.clear();
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(2);
        auto* list = Find<QListWidget>(sheet, 1160);
        ASSERT_EQ(list->count(), 10);
        EXPECT_EQ(list->item(0)->text(), ".GL2");
        EXPECT_EQ(list->item(9)->text(), ".SPL");
        QStringList sorted;
        for (int i = 0; i < list->count(); ++i)
            sorted << list->item(i)->text();
        QStringList expected = sorted;
        expected.sort();
        EXPECT_EQ(sorted, expected);

        // Nothing selected and a typed text that is no plain extension: nothing registers.
        auto* user = Find<QLineEdit>(sheet, 1175);
        auto* reg = Find<QPushButton>(sheet, 1138);
        const QByteArray before = store();
        // The refused texts are an empty one, a lone dot, a wildcard, one with a slash, one with a
        // space and one of 33 letters, which is too long.
        for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral("*"), QStringLiteral("a/b"),
                                   QStringLiteral("x y"), QString(33, u'a')}) {
            user->setText(bad);
            QTest::mouseClick(reg, Qt::LeftButton);
            EXPECT_EQ(store(), before) << bad.toStdString();
        }
        // The folder may exist, but it must be empty: a refused text leaves no type description
        // behind either.
        EXPECT_FALSE(QDir(data.Path() + QStringLiteral("/mime/packages")).exists() &&
                     !QDir(data.Path() + QStringLiteral("/mime/packages")).isEmpty());

        // Plain clicks without Ctrl on two rows; both extensions must be registered below, so the
        // second click may not drop the first.
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text() == ".PLT" || list->item(i)->text() == ".HP2")
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(i)).center());
        user->setText(QStringLiteral("abc"));
        // One press registers the selected rows and the typed text together. It is typed as "abc"
        // and registered as ".abc".
        QTest::mouseClick(reg, Qt::LeftButton);
        Find<QLineEdit>(sheet, 1150)->setText(QStringLiteral("*.abc,*.def"));
    });
    // Covers the refused texts as well: they are passed over without a message.
    EXPECT_TRUE(prompt.texts.isEmpty());
    for (const char* ext : {".PLT", ".HP2", ".abc"}) {
        QString type;
        qx::util::ReadClassesRootDefault(QString::fromLatin1(ext), type);
        EXPECT_EQ(type, "Quorvex.Document") << ext;
    }
    // A typed extension also gets its own type description, which carries the pattern "*.abc".
    QFile package(data.Path() + QStringLiteral("/mime/packages/quorvex-abc.xml"));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    EXPECT_TRUE(package.readAll().contains("*.abc"));
    // The list of custom extensions is a setting of its own, taken by OK. Its "*.def" was not
    // registered by the button.
    EXPECT_EQ(theSettings.CustomExtensions, "*.abc,*.def");
    frame.reset();
    EXPECT_EQ(qx::Profile().GetProfileString(kWorkspace, QStringLiteral("cff"), QString()), "*.abc,*.def");
}

TEST_F(OptionsSheet, LookAppliesAtOnceAndTabsReapplyAfterOk)
{
    qx::test::RecordingPrompt prompt;
    // Starts from look 3, so that the click on the other look is a real change.
    theSettings.GUILook = 3;
    const int ribbon = theSettings.UseRibbon;
    Run(
        [&](COptionsSheet& sheet) {
            sheet.SetActivePage(3);
            qx::test::ClickBox(Find<QRadioButton>(sheet, 1286));
            // Checked while the sheet is still open: the look and the ribbon choice are set by the
            // click itself and do not wait for OK.
            EXPECT_EQ(theSettings.GUILook, 4);
            EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(49, 54, 59))
                << "the window is restyled";
            qx::test::ClickBox(Find<QCheckBox>(sheet, 1460));
            EXPECT_EQ(theSettings.UseRibbon, !ribbon);
        },
        false);
    EXPECT_EQ(theSettings.GUILook, 4) << "Cancel keeps the look";
    // One message for the whole visit: only the ribbon change needs a restart, the look does not.
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_EQ(prompt.texts.front(), "The new user interface takes effect the next time the program starts.");
    EXPECT_EQ(prompt.captions.front(), "Quorvex");
    // Stored destroys the window and with it writes the profile, so the values are there although
    // the sheet was cancelled.
    EXPECT_EQ(Stored("GUILook6"), 4);
    EXPECT_EQ(qx::Profile().GetProfileInt(kWorkspace, QStringLiteral("useribbon"), -1), !ribbon);
    theSettings.UseRibbon = ribbon;
    theSettings.GUILook = 3;
    // The window went with the Stored call above, and the sheets below need one as their parent.
    SetUp();

    // The tabs' look is applied again only when "Enable MDI Tabs" changed.
    for (const bool change : {true, false}) {
        int applied = 0;
        qx::options::OPTIONSHOST host;
        // Counts the calls, so the test can tell one application of the look from none or several.
        host.applyVisualManager = [&applied](int) { ++applied; };
        qx::test::WhenShown<COptionsSheet>([&](COptionsSheet& sheet) {
            sheet.SetActivePage(1);
            if (change)
                ClickRow(Tree(sheet), Row(Tree(sheet), QStringLiteral("Enable MDI Tabs")));
            // Flipping the row alone applies nothing; the call is due only after the sheet was
            // accepted.
            EXPECT_EQ(applied, 0);
            sheet.accept();
        });
        qx::options::RunOptionsSheet(host, frame.get());
        EXPECT_EQ(applied, change ? 1 : 0);
    }
}

TEST_F(OptionsSheet, PictureOfTheAdvancedPage)
{
    // The lowest byte of a stored colour is red: 0x0000FF must show as QColor(255, 0, 0) and
    // 0xFF0000 as blue. Two different colours also reveal swapped rows.
    theSettings.CompareBackColor = 0x0000FF;
    theSettings.CompareOverlayColor = 0xFF0000;
    Run(
        [&](COptionsSheet& sheet) {
            sheet.SetActivePage(1);
            CTreeOptionsCtrl* tree = Tree(sheet);
            QTreeWidgetItem* back = Row(tree, QStringLiteral("Background Color"));
            QTreeWidgetItem* over = Row(tree, QStringLiteral("Overlay Color"));
            // Both rows are used without further checks below, so a missing one has to stop the
            // lambda here.
            ASSERT_TRUE(back && over);
            // The colours are read from a picture, so the rows must be scrolled into view and
            // painted before it is taken.
            tree->scrollToItem(over);
            QApplication::processEvents();
            const QImage shot = sheet.grab().toImage();
            const QString folder = QStringLiteral(QX_BIN_DIR "/../test-output");
            QDir().mkpath(folder);
            shot.save(folder + QStringLiteral("/options-advanced.png"));
            // Row rectangles count from the corner of the tree's viewport and the picture from the
            // corner of the sheet, so this offset is added to each point.
            const QPoint offset = tree->viewport()->mapTo(&sheet, QPoint(0, 0));
            auto at = [&](QTreeWidgetItem* row) {
                // The picture has device pixels while widgets count in logical ones: at a ratio of
                // 2 the point (100, 50) is pixel (200, 100).
                return shot.pixelColor((tree->GetIconRect(row).center() + offset) * shot.devicePixelRatio());
            };
            EXPECT_EQ(at(back), QColor(255, 0, 0));
            EXPECT_EQ(at(over), QColor(0, 0, 255));
            EXPECT_LT(tree->mapTo(&sheet, QPoint(0, 0)).x(), sheet.width() / 2) << "the tree is on the page";
            // The navigation tree has to stand to the left of the page it controls.
            EXPECT_LT(sheet.GetNavigationTree()->mapTo(&sheet, QPoint(0, 0)).x(),
                      tree->mapTo(&sheet, QPoint(0, 0)).x());
        },
        false);
}

} // namespace
