// The export pages in both sheets that show them: the Options sheet's export category and the
// export options sheet that "More Options..." opens from Save As and Batch Convert. Values go in
// from the settings, come back after OK only, and reach the profile when the window goes.
#include "frame/options/OptionsFixture.h"

#include "batch/BatchConvert.h"
#include "docview/DocFixtures.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/QXCFileDialogExport.h"
#include "docview/QuorvexDoc.h"
#include "frame/options/ExportOptionsSheet.h"
#include "frame/options/FormatSecurity.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>

#include <algorithm>
#include <clocale>

namespace {

using qx::options::CExportOptionsSheet;
using qx::test::COptionsSheet;
using qx::test::CTreeOptionsCtrl;

// Pages of the export options sheet, in its order.
enum SheetPage { kGeneral, kFormats, kSecurity, kAdvanced };
// The same pages in the Options sheet, after the four of "Application".
constexpr int kOptionsPage[] = {4, 5, 7, 6};

// The profile section that StoredExport and the direct profile reads look in.
const QString kExport = QStringLiteral("Export");

// Finds a control by its number, which is its object name, on the active page only. Numbers repeat
// between pages: 1150 is the width on General, the JPEG quality on Format Settings and the
// password on Security. The right page must therefore be active before the call. A control that is
// not there is reported as a failure and returned as null.
template <class T> T* On(qx::util::CPropertySheetBase& sheet, int id)
{
    T* control = sheet.GetActivePageAt()->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// The OK button is found by the object name "1", the value of IDOK. Taking a QDialog lets the same
// helper serve the sheets and the security dialog.
void ClickOk(QDialog& sheet)
{
    QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
}

// Picks an entry of a drop-down list as a person does: open it, click the entry.
void Choose(QComboBox* list, const QString& text)
{
    // The text must match an entry exactly. A missing entry ends this helper only, and the calling
    // test goes on. The selection is made with setCurrentIndex, which signals currentIndexChanged
    // but not activated.
    const int index = list->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    list->setFocus();
    list->setCurrentIndex(index);
}

// Goes to a page of the export options sheet by clicking its tab.
void ClickTab(CExportOptionsSheet& sheet, int page)
{
    // A real click on the middle of the tab takes the same way as a user's page change, so the
    // page being left can refuse. NumberEditsRefuseWhatIsNoNumber depends on that.
    QTabBar* tabs = sheet.GetTabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
}

// The check rows of "Advanced" and the settings they show.
struct ADVANCEDCASE {
    // The label in the tree, the key in the profile section, and the setting that both stand for.
    const char* row;
    const char* name;
    int CSettings::*member;
};
// A label's trailing space is part of the compared text. The position in this table also decides a
// row's starting value in EachAdvancedRowFlipsExactlyItsValue, where odd positions start switched
// on.
const ADVANCEDCASE kAdvancedRows[] = {
    {"Save to same folder as opened file", "SaveAsOpenFolder", &CSettings::SaveAsOpenFolder},
    {"Use Active Background Color for Converted Files", "CWB", &CSettings::UseActiveBackColor},
    {"Create Conversion Log File", "Log", &CSettings::ConversionLogEnabled},
    {"Enable Transparent Images in Converted Files", "TRB", &CSettings::TransparentRasterExport},
    {"Include All Pages in Single Multipage Files ", "csmap", &CSettings::IncludeAllPages},
    {"Enable CCITT Group 4 Compression", "PDFG4Enable", &CSettings::PdfG4Enable},
    {"Allow Transparency", "pdftransp", &CSettings::PdfTransparency},
    {"Enable Large Format Files (Maximum 20x20 meters)", "pdflargem", &CSettings::PdfLargeFormat},
    {"Create Compressed PDF Files", "PDF Compression", &CSettings::PdfCompression},
    {"AutoCAD R12 Compatible DXF", "AcadR12", &CSettings::AcadR12},
    {"Don't Export White Areas", "AcadIgnore", &CSettings::AcadIgnoreWhite},
    {"Export MText Entities", "dxftext", &CSettings::DxfMText},
    {"Enable DWF Compression", "DWF Compression", &CSettings::DwfCompression},
    {"Enable SVG Compression", "SVG Compression", &CSettings::SvgCompression},
};

class ExportOptions : public qx::test::OptionsFixture {
protected:
    // Tests also call this at the start of each table case, so that no case starts from the values
    // left by the one before. Metric 1 makes millimetres the display unit unless a case changes
    // it.
    void SetUp() override
    {
        OptionsFixture::SetUp();
        theSettings.Metric = 1;
        theSettings.ResetSaveSecurity();
    }
    void TearDown() override
    {
        theSettings.ResetSaveSecurity();
        // The runner set by the Save As test refers to locals of that test, so it must not outlive
        // it.
        QXCFileDialog::SetModalRunner(nullptr);
        OptionsFixture::TearDown();
    }

    // Opens the export options sheet as Save As does, runs `act` on it at `page` and ends it with
    // OK (or Cancel).
    void RunSheet(int page, const std::function<void(CExportOptionsSheet&)>& act, bool ok = true,
                  BOOL enableRaster = TRUE)
    {
        // The callback has to be registered before EditExportOptions below opens the sheet,
        // because that call comes back only after the sheet has been closed.
        qx::test::WhenShown<CExportOptionsSheet>([&](CExportOptionsSheet& sheet) {
            // Keyboard input and the focus checks need the sheet to be the active window.
            sheet.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
            // The sheet opens on General, so that page needs no click.
            if (page != kGeneral)
                ClickTab(sheet, page);
            EXPECT_EQ(sheet.GetActiveIndex(), page);
            act(sheet);
            // act may already have closed the sheet itself, in which case OK must not be pressed
            // again.
            if (sheet.isVisible() && ok)
                ClickOk(sheet);
            // Covers both the Cancel case and an OK that the page refused. Without it the sheet
            // would stay open and the modal call would not return.
            if (sheet.isVisible())
                sheet.reject();
        });
        theSettings.EditExportOptions(enableRaster);
    }
    // The same page in either sheet: the export options sheet (0) or the Options sheet (1).
    void RunEither(int which, int page, const std::function<void(qx::util::CPropertySheetBase&)>& act,
                   bool ok = true)
    {
        if (which == 0)
            RunSheet(page, act, ok);
        else
            Run(
                [&](COptionsSheet& sheet) {
                    // The page numbers differ between the sheets, so they go through kOptionsPage.
                    // Security is page 2 in the export sheet and 7 here, and Advanced is 3 there
                    // and 6 here.
                    sheet.SetActivePage(kOptionsPage[page]);
                    act(sheet);
                },
                ok);
    }
    int StoredExport(const char* name)
    {
        // Destroying the frame window is what writes the settings to the profile, so it has to
        // come before the read. The default of -12345 makes a missing key differ from the values
        // the tests expect. A test that needs the window again calls SetUp first.
        frame.reset();
        return qx::Profile().GetProfileInt(kExport, QString::fromLatin1(name), -12345);
    }
};

TEST_F(ExportOptions, OptionsSheetListsTheExportCategorySecond)
{
    QStringList helps;
    qx::docview::SetHelpHandler([&helps](QWidget*, const QString& topic) { helps << topic; });
    QStringList titles;
    Run(
        [&](COptionsSheet& sheet) {
            QTreeWidget* nav = sheet.GetNavigationTree();
            // Guards the topLevelItem calls below, which would give null for a missing category.
            // It leaves only the lambda, and RunSheet or Run still closes the sheet.
            ASSERT_GE(nav->topLevelItemCount(), 3);
            EXPECT_EQ(nav->topLevelItem(0)->text(0), "Application");
            QTreeWidgetItem* category = nav->topLevelItem(1);
            // The caption is compared with text 52 of the settings and with the literal word, so a
            // change in either place is noticed.
            EXPECT_EQ(category->text(0), theSettings.GetUIText(52));
            EXPECT_EQ(category->text(0), "Export");
            EXPECT_EQ(nav->topLevelItem(2)->text(0), "Formats");
            for (int i = 0; i < category->childCount(); ++i) {
                titles << category->child(i)->text(0);
                // Selecting an entry shows its page, and F1 then reports that page's topic. The
                // order of helps therefore follows the order of the titles.
                nav->setCurrentItem(category->child(i));
                qx::test::SaveSheetPicture(sheet, QStringLiteral("options-export-%1.png").arg(i));
                QTest::keyClick(&sheet, Qt::Key_F1);
            }
        },
        false);
    // The handler holds a reference to the local list and must be removed before the list goes.
    qx::docview::SetHelpHandler(nullptr);
    // In this sheet Advanced comes before Security, the other way round from the tabs of the
    // export sheet.
    EXPECT_EQ(titles, (QStringList{"General", "Format Settings", "Advanced", "Security"}));
    EXPECT_EQ(helps, (QStringList{"conversion.htm", "formats.htm", "convertadvanced.htm", "security.htm"}));
}

// The sheet itself: caption, tabs in their order, the logo, no Apply, help on every tab.
TEST_F(ExportOptions, ExportSheetShowsItsPagesUnderTheLogo)
{
    QStringList helps;
    qx::docview::SetHelpHandler([&helps](QWidget*, const QString& topic) { helps << topic; });
    RunSheet(
        kGeneral,
        [&](CExportOptionsSheet& sheet) {
            EXPECT_EQ(sheet.windowTitle(), "Options");
            QStringList tabs;
            for (int i = 0; i < sheet.GetTabBar()->count(); ++i)
                tabs << sheet.GetTabBar()->tabText(i);
            EXPECT_EQ(tabs, (QStringList{"General", "Format Settings", "Security", "Advanced"}));
            QStringList buttons;
            // Hidden buttons are left out, and so are those whose window is a menu. The ampersand
            // that marks the shortcut key is removed so that the plain captions can be compared.
            for (QPushButton* b : sheet.findChildren<QPushButton*>())
                if (!b->window()->inherits("QMenu") && b->isVisible())
                    buttons << b->text().remove(u'&');
            buttons.sort();
            EXPECT_FALSE(buttons.contains("Apply"));
            EXPECT_TRUE(buttons.contains("OK") && buttons.contains("Cancel"));
            EXPECT_EQ(sheet.GetLogoText(), "Quorvex");
            EXPECT_EQ(sheet.GetLogoFont().pixelSize(), 28);
            EXPECT_TRUE(sheet.GetLogoFont().bold() && sheet.GetLogoFont().italic());
            // QFontInfo names the font really in use, not the one asked for, so this also depends
            // on the fonts of the machine.
            EXPECT_EQ(QFontInfo(sheet.GetLogoFont()).family(), "Liberation Serif");
            EXPECT_TRUE(On<QComboBox>(sheet, 1182)->isEnabled());
            EXPECT_TRUE(On<QLineEdit>(sheet, 1184)->isEnabled());
            const char* names[] = {"general", "formats", "security", "advanced"};
            for (int page = kGeneral; page <= kAdvanced; ++page) {
                ClickTab(sheet, page);
                EXPECT_EQ(sheet.GetActiveIndex(), page);
                qx::test::SaveSheetPicture(sheet, QStringLiteral("export-sheet-%1.png").arg(names[page]));
                QTest::keyClick(&sheet, Qt::Key_F1);
            }
            // The logo stands in the button row, left of OK, and is drawn there.
            const QRect logo = sheet.LogoRect();
            // The picture is in device pixels and the logo rectangle in logical ones, so each
            // position is multiplied by the ratio. Counting pixels that differ from the window
            // colour shows that something is drawn without tying the test to exact glyph shapes.
            const QImage shot = sheet.grab().toImage();
            const QRgb ground = sheet.palette().color(QPalette::Window).rgb();
            int inked = 0;
            for (int x = logo.left(); x < logo.left() + 120; ++x)
                for (int y = logo.top(); y <= logo.bottom(); ++y)
                    inked += shot.pixel(x * shot.devicePixelRatio(), y * shot.devicePixelRatio()) != ground;
            EXPECT_GT(inked, 50) << "the logo is painted";
        },
        false);
    qx::docview::SetHelpHandler(nullptr);
    EXPECT_EQ(helps, (QStringList{"conversion.htm", "formats.htm", "security.htm", "convertadvanced.htm"}));

    // Without raster options the resolution and depth are shown only.
    RunSheet(
        kGeneral,
        [&](CExportOptionsSheet& sheet) {
            EXPECT_FALSE(On<QComboBox>(sheet, 1182)->isEnabled());
            EXPECT_FALSE(On<QLineEdit>(sheet, 1184)->isEnabled());
        },
        false, FALSE);
}

TEST_F(ExportOptions, MultiPageModeInAndOut)
{
    // Button 1215 stands for one multipage file, 1216 for multiple files and 1309 for neither. If
    // both settings are on, 1216 wins and OK clears the other, so 1,1 comes back as 0,1 although
    // nothing was clicked.
    const struct {
        int multiPage, multiFile;
        int checked;
        int pick; // 0 keeps the shown choice
        int outPage, outFile;
    } cases[] = {
        {1, 1, 1216, 0, 0, 1}, {0, 0, 1309, 0, 0, 0},    {1, 0, 1215, 0, 1, 0},
        {0, 1, 1216, 0, 0, 1}, {0, 0, 1309, 1215, 1, 0}, {1, 0, 1215, 1309, 0, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        theSettings.MultiPage = c.multiPage;
        theSettings.MultiFile = c.multiFile;
        RunSheet(kGeneral, [&](CExportOptionsSheet& sheet) {
            EXPECT_TRUE(On<QRadioButton>(sheet, c.checked)->isChecked()) << c.checked;
            // With 0 the page is confirmed as shown, which tests how it reads and writes the
            // values without any input.
            if (c.pick)
                qx::test::ClickBox(On<QRadioButton>(sheet, c.pick));
        });
        EXPECT_EQ(theSettings.MultiPage, c.outPage) << c.multiPage << c.multiFile << c.pick;
        EXPECT_EQ(theSettings.MultiFile, c.outFile) << c.multiPage << c.multiFile << c.pick;
    }
}

TEST_F(ExportOptions, ScaleListAndTypedPercents)
{
    // The setting is a factor and the list shows percent, so 1.5 appears as "150" and a typed 33
    // gives 0.33. Text that is no number gives 0. A null typed value leaves the list alone.
    const struct {
        double scale;
        const char* shown;
        const char* typed;
        double out;
    } cases[] = {
        {1.5, "150", nullptr, 1.5}, {1.0, "100", "33", 0.33}, {0.1, "10", nullptr, 0.1},
        {1.0, "100", "abc", 0.0},   {1.0, "100", "29", 0.29},
    };
    for (const auto& c : cases) {
        SetUp();
        theSettings.ExportScale = c.scale;
        QStringList entries;
        RunSheet(kGeneral, [&](CExportOptionsSheet& sheet) {
            auto* list = On<QComboBox>(sheet, 1149);
            for (int i = 0; i < list->count(); ++i)
                entries << list->itemText(i);
            EXPECT_EQ(list->currentText(), QLatin1String(c.shown));
            if (c.typed) {
                // Selecting everything first makes the typed text replace the shown percentage and
                // not add to it.
                list->lineEdit()->selectAll();
                QTest::keyClicks(list->lineEdit(), QString::fromLatin1(c.typed));
            }
        });
        EXPECT_DOUBLE_EQ(theSettings.ExportScale, c.out) << c.shown << " " << (c.typed ? c.typed : "-");
        // The entries are in text order and not in order of size, since the comparison is between
        // strings: "100" comes before "25".
        EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end())) << entries.join(',').toStdString();
        EXPECT_TRUE(entries.contains(QLatin1String(c.shown)));
    }
    // The last case left 0.29 in the settings. In binary, 0.29 * 100 is slightly below 29, so
    // cutting off the fraction would store 28.
    EXPECT_EQ(StoredExport("Scale"), 29) << "a typed 29 % is stored as 29";
    // A second settings object reads the profile as a new start would, which checks the way back
    // from 29 to 0.29.
    CSettings restarted;
    restarted.LoadFromRegistry();
    EXPECT_DOUBLE_EQ(restarted.ExportScale, 0.29);
}

TEST_F(ExportOptions, UserSizeInTheDisplayUnit)
{
    // Sizes are kept in inches and shown in the display unit: 7.1 * 25.4 = 180.34 mm, and a typed
    // 254 mm becomes 10 inches. With metric 0 the numbers pass as they are.
    const struct {
        int metric;
        double width, height;
        const char* unit;
        const char* shownWidth;
        const char* shownHeight;
        const char* typedWidth;
        double outWidth, outHeight;
    } cases[] = {
        {1, 8.5, 11.0, "(mm)", "215.9", "279.4", nullptr, 8.5, 11.0},
        {1, 7.1, 11.0, "(mm)", "180.34", "279.4", nullptr, 7.1, 11.0},
        {1, 7.1, 11.0, "(mm)", "180.34", "279.4", "254", 10.0, 11.0},
        {0, 7.1, 11.0, "(Inches)", "7.1", "11", "12.5", 12.5, 11.0},
    };
    for (const auto& c : cases) {
        SetUp();
        theSettings.Metric = c.metric;
        theSettings.UserWidth = c.width;
        theSettings.UserHeight = c.height;
        // Type 2 is the user size, the choice under which the width and height edits are enabled.
        theSettings.ScalingType = 2;
        RunSheet(kGeneral, [&](CExportOptionsSheet& sheet) {
            EXPECT_EQ(On<QLabel>(sheet, 1186)->text(), QLatin1String(c.unit));
            EXPECT_EQ(On<QLineEdit>(sheet, 1150)->text(), QLatin1String(c.shownWidth));
            EXPECT_EQ(On<QLineEdit>(sheet, 1151)->text(), QLatin1String(c.shownHeight));
            if (c.typedWidth) {
                On<QLineEdit>(sheet, 1150)->selectAll();
                QTest::keyClicks(On<QLineEdit>(sheet, 1150), QString::fromLatin1(c.typedWidth));
            }
        });
        // The comparison is exact on purpose of the rule that an unedited size must come back as
        // the same double, with no drift from converting to millimetres and back.
        EXPECT_EQ(theSettings.UserWidth, c.outWidth) << c.shownWidth;
        EXPECT_EQ(theSettings.UserHeight, c.outHeight) << c.shownHeight;
    }
}

TEST_F(ExportOptions, ScalingTypeEnablesItsControls)
{
    // Each radio button enables its own group and disables the others: 1176 the scale and file
    // paper controls, 1177 the paper list, 1178 the two size edits.
    const struct {
        int click;
        bool scale, filePaper, paper, width, height;
        int type;
    } cases[] = {
        {1177, false, false, true, false, false, 1},
        {1178, false, false, false, true, true, 2},
        {1176, true, true, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        // Starts from a type other than the one clicked, so the click really changes the choice.
        // Type 0 starts from 2, and types 1 and 2 start from 0.
        theSettings.ScalingType = c.type == 0 ? 2 : 0;
        RunSheet(kGeneral, [&](CExportOptionsSheet& sheet) {
            qx::test::ClickBox(On<QRadioButton>(sheet, c.click));
            EXPECT_EQ(On<QWidget>(sheet, 1149)->isEnabled(), c.scale) << c.click;
            EXPECT_EQ(On<QWidget>(sheet, 1329)->isEnabled(), c.filePaper) << c.click;
            EXPECT_EQ(On<QWidget>(sheet, 1152)->isEnabled(), c.paper) << c.click;
            EXPECT_EQ(On<QWidget>(sheet, 1150)->isEnabled(), c.width) << c.click;
            EXPECT_EQ(On<QWidget>(sheet, 1151)->isEnabled(), c.height) << c.click;
            for (int id : {1176, 1177, 1178})
                EXPECT_EQ(On<QRadioButton>(sheet, id)->isChecked(), id == c.click);
        });
        EXPECT_EQ(theSettings.ScalingType, c.type);
    }
}

TEST_F(ExportOptions, BitsPerPixelAndTheNumberOfColors)
{
    // Depths outside the list are treated in two ways. 2 is shown as 24 and saved as 24, while 16
    // leaves the list empty, still names its colours, and is saved as 16.
    const struct {
        int stored;
        const char* shown;
        const char* colors;
        const char* pick;
        const char* pickedColors;
        int out;
    } cases[] = {
        {8, "8", "256 Colors", "24", "True Color (24 Bit)", 24},
        {1, "1", "Black and White", "4", "16 Colors", 4},
        {2, "24", "True Color (24 Bit)", nullptr, nullptr, 24},
        // A depth the list does not offer is kept.
        {16, "", "High Color (16 Bit)", nullptr, nullptr, 16},
    };
    for (const auto& c : cases) {
        SetUp();
        theSettings.RasterBitsPerPixel = c.stored;
        theSettings.PaperIndex = 3;
        RunSheet(kGeneral, [&](CExportOptionsSheet& sheet) {
            auto* bits = On<QComboBox>(sheet, 1182);
            EXPECT_EQ(bits->count(), 4);
            EXPECT_EQ(bits->currentText(), QLatin1String(c.shown));
            EXPECT_EQ(On<QLineEdit>(sheet, 1213)->text(), QLatin1String(c.colors));
            EXPECT_TRUE(On<QLineEdit>(sheet, 1213)->isReadOnly());
            if (c.pick) {
                Choose(bits, QString::fromLatin1(c.pick));
                // The read-only text has to follow the new choice at once, before OK.
                EXPECT_EQ(On<QLineEdit>(sheet, 1213)->text(), QLatin1String(c.pickedColors));
            }
            // The paper index is not touched on the page and must come back as 3. The list has to
            // offer as many sizes as the settings know, since the index is a position in it.
            EXPECT_EQ(On<QComboBox>(sheet, 1152)->currentIndex(), 3);
            EXPECT_EQ(On<QComboBox>(sheet, 1152)->count(), CSettings::GetPaperSizeCount());
        });
        EXPECT_EQ(theSettings.RasterBitsPerPixel, c.out) << c.stored;
        EXPECT_EQ(theSettings.PaperIndex, 3);
    }
}

// Numbers that are no numbers keep the page open with the edit focused, whatever the locale.
TEST_F(ExportOptions, NumberEditsRefuseWhatIsNoNumber)
{
    // The table includes a decimal comma, which is refused under the German locale too, and 1e999,
    // which is too large for a double. The quality edits accept 0 to 100, so 101 and -1 lie just
    // outside.
    const struct {
        int sheetPage;
        int edit;
        const char* typed;
        const char* message;
    } cases[] = {
        {kGeneral, 1150, "abc", "Enter a number."},
        {kGeneral, 1151, "1,5", "Enter a number."},
        {kGeneral, 1150, "1e999", "Enter a number."},
        {kGeneral, 1184, "abc", "Enter an integer."},
        {kGeneral, 1334, "1.5", "Enter an integer."},
        {kFormats, 1150, "101", "Enter an integer between 0 and 100."},
        {kFormats, 1151, "-1", "Enter an integer between 0 and 100."},
        {kFormats, 1150, "x", "Enter an integer."},
    };
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // Copied into a string because the next setlocale call may overwrite the buffer that the
        // returned pointer refers to.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, locale);
        for (const auto& c : cases) {
            SetUp();
            // The width and height edits are enabled only for the user size, and they need to be
            // enabled to take the focus.
            theSettings.ScalingType = 2;
            const int dpi = theSettings.RasterDpi;
            const double width = theSettings.UserWidth;
            const int quality = theSettings.JpegQuality;
            qx::test::RecordingPrompt prompt;
            // Both ways of leaving a page have to check the edit: pressing OK and going to another
            // tab.
            for (const bool byTab : {false, true}) {
                RunSheet(c.sheetPage, [&](CExportOptionsSheet& sheet) {
                    auto* edit = On<QLineEdit>(sheet, c.edit);
                    edit->setText(QString::fromLatin1(c.typed));
                    // The click must go to a page other than the current one, or nothing would be
                    // left: General goes to Advanced and Format Settings goes to General.
                    if (byTab)
                        ClickTab(sheet, c.sheetPage == kGeneral ? kAdvanced : kGeneral);
                    else
                        ClickOk(sheet);
                    EXPECT_TRUE(sheet.isVisible()) << c.typed;
                    EXPECT_EQ(sheet.GetActiveIndex(), c.sheetPage) << c.typed;
                    // The tab bar had already received the click, so its own index has to be set
                    // back along with the page.
                    EXPECT_EQ(sheet.GetTabBar()->currentIndex(), c.sheetPage) << c.typed;
                    EXPECT_EQ(QApplication::focusWidget(), edit) << c.typed << " " << locale;
                    // Closing here keeps RunSheet from pressing OK once more, which would bring up
                    // another message and spoil the count below.
                    sheet.reject();
                });
            }
            // One message for OK and one for the tab click, recorded by the same prompt.
            ASSERT_EQ(prompt.texts.size(), 2);
            EXPECT_EQ(prompt.texts.front(), QLatin1String(c.message)) << c.typed << " " << locale;
            EXPECT_EQ(theSettings.RasterDpi, dpi);
            EXPECT_EQ(theSettings.UserWidth, width);
            EXPECT_EQ(theSettings.JpegQuality, quality);
        }
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST_F(ExportOptions, FormatSettingsListsAndCodes)
{
    // The numbers are TIFF compression codes: 1 none, 3 and 4 CCITT, 5 LZW, 32773 Packbits. In the
    // last case neither code is in its list. The mono list then shows nothing and the colour list
    // shows None, and both are saved as 1.
    const struct {
        int mono, color, pdf;
        const char* monoShown;
        const char* colorShown;
        const char* pdfShown;
        const char* monoPick;
        const char* colorPick;
        int monoOut, colorOut, pdfOut;
    } cases[] = {
        {1, 1, 0, "None", "None", "None", nullptr, nullptr, 1, 1, 0},
        {3, 5, 1, "CCITT-G3", "LZW", "PDF/A-2B", nullptr, nullptr, 3, 5, 1},
        {4, 32773, 0, "CCITT-G4", "Packbits", "None", nullptr, nullptr, 4, 32773, 0},
        {5, 1, 0, "LZW", "None", "None", "Packbits", "Packbits", 32773, 32773, 0},
        {32773, 5, 0, "Packbits", "LZW", "None", "CCITT-G4", "None", 4, 1, 0},
        {2, 4, 0, "", "None", "None", nullptr, nullptr, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        theSettings.TiffMonoCompression = c.mono;
        theSettings.TiffColorCompression = c.color;
        theSettings.PdfStandard = c.pdf;
        RunSheet(kFormats, [&](CExportOptionsSheet& sheet) {
            auto* mono = On<QComboBox>(sheet, 1183);
            auto* color = On<QComboBox>(sheet, 1184);
            auto* pdf = On<QComboBox>(sheet, 1149);
            // The two compression lists differ in length because the CCITT methods are offered for
            // mono images only.
            EXPECT_EQ(mono->count(), 5);
            EXPECT_EQ(color->count(), 3);
            EXPECT_EQ(pdf->count(), 2);
            EXPECT_EQ(mono->currentText(), QLatin1String(c.monoShown)) << c.mono;
            EXPECT_EQ(color->currentText(), QLatin1String(c.colorShown)) << c.color;
            EXPECT_EQ(pdf->currentText(), QLatin1String(c.pdfShown)) << c.pdf;
            if (c.monoPick)
                Choose(mono, QString::fromLatin1(c.monoPick));
            if (c.colorPick)
                Choose(color, QString::fromLatin1(c.colorPick));
        });
        EXPECT_EQ(theSettings.TiffMonoCompression, c.monoOut) << c.mono;
        EXPECT_EQ(theSettings.TiffColorCompression, c.colorOut) << c.color;
        EXPECT_EQ(theSettings.PdfStandard, c.pdfOut) << c.pdf;
    }

    // The quality bounds pass; the rest of the page goes in and out unchanged.
    for (const auto& [quality, level] : {std::pair{0, 100}, std::pair{100, 0}}) {
        // The two values run in opposite directions, 0 with 100 and then 100 with 0, so swapped
        // fields would be noticed as well as a refused bound.
        SetUp();
        theSettings.IntelTiff = 1;
        RunSheet(kFormats, [&](CExportOptionsSheet& sheet) {
            EXPECT_TRUE(On<QCheckBox>(sheet, 1278)->isChecked());
            On<QLineEdit>(sheet, 1150)->setText(QString::number(quality));
            On<QLineEdit>(sheet, 1151)->setText(QString::number(level));
            qx::test::ClickBox(On<QCheckBox>(sheet, 1278));
        });
        EXPECT_EQ(theSettings.JpegQuality, quality);
        EXPECT_EQ(theSettings.Jpeg2000Level, level);
        EXPECT_EQ(theSettings.IntelTiff, 0);
    }
}

TEST_F(ExportOptions, AdvancedTreeGroupsItsRows)
{
    RunSheet(
        kAdvanced,
        [&](CExportOptionsSheet& sheet) {
            CTreeOptionsCtrl* tree = On<CTreeOptionsCtrl>(sheet, 1158);
            ASSERT_EQ(tree->topLevelItemCount(), 1);
            QTreeWidgetItem* conversion = tree->topLevelItem(0);
            EXPECT_EQ(conversion->text(0), "Conversion Settings");
            QStringList children;
            for (int i = 0; i < conversion->childCount(); ++i)
                children << conversion->child(i)->text(0);
            EXPECT_EQ(
                children,
                (QStringList{"Save to same folder as opened file",
                             "Use Active Background Color for Converted Files", "Create Conversion Log File",
                             "Enable Transparent Images in Converted Files",
                             "Include All Pages in Single Multipage Files ", "PDF Conversion Settings",
                             "AutoCAD DXF Settings", "Enable DWF Compression", "Enable SVG Compression"}));
            // Checks each group's icon and number of direct children. Of the nine rows under the
            // root, two are groups themselves, with four and three rows, so 7 + 4 + 3 gives the 14
            // entries of kAdvancedRows. The indexes 5 and 6 are their places in the list above.
            const struct {
                QTreeWidgetItem* group;
                int image;
                int rows;
            } groups[] = {{conversion, 5, 9}, {conversion->child(5), 8, 4}, {conversion->child(6), 9, 3}};
            for (const auto& g : groups) {
                EXPECT_TRUE(g.group->isExpanded()) << g.group->text(0).toStdString();
                EXPECT_EQ(g.group->childCount(), g.rows) << g.group->text(0).toStdString();
                // Icons cannot be compared directly, but copies of the same icon share a cache
                // key.
                EXPECT_EQ(g.group->icon(0).cacheKey(), tree->Image(g.image).cacheKey())
                    << g.group->text(0).toStdString();
            }
        },
        false);
}

// Each row toggled flips exactly its own value, in both sheets.
TEST_F(ExportOptions, EachAdvancedRowFlipsExactlyItsValue)
{
    for (int which : {0, 1}) {
        for (const ADVANCEDCASE& row : kAdvancedRows) {
            SetUp();
            std::vector<int> before;
            for (const ADVANCEDCASE& r : kAdvancedRows) {
                // Neighbouring rows start with opposite values, so across the table both switching
                // on and switching off are tested. The address of r gives its index because the
                // loop runs by reference.
                theSettings.*r.member = (&r - kAdvancedRows) % 2;
                before.push_back(theSettings.*r.member);
            }
            RunEither(which, kAdvanced, [&](qx::util::CPropertySheetBase& sheet) {
                CTreeOptionsCtrl* tree = On<CTreeOptionsCtrl>(sheet, 1158);
                QTreeWidgetItem* item = qx::test::OptionsFixture::Row(tree, QString::fromLatin1(row.row));
                ASSERT_NE(item, nullptr) << row.row;
                // The full label is compared here because Row also finds an entry by the beginning
                // of its text, as the Cancel test below uses it.
                EXPECT_EQ(item->text(0), QLatin1String(row.row));
                BOOL checked = FALSE;
                tree->GetCheckBox(item, checked);
                EXPECT_EQ(checked != 0, before[&row - kAdvancedRows] != 0) << row.row;
                ClickRow(tree, item);
            });
            // All rows are looked at, not just the clicked one, so a row wired to another row's
            // setting shows up here.
            for (const ADVANCEDCASE& r : kAdvancedRows) {
                const int expected = &r == &row ? !before[&r - kAdvancedRows] : before[&r - kAdvancedRows];
                EXPECT_EQ(theSettings.*r.member, expected) << which << " " << row.row << " -> " << r.name;
            }
            // This destroys the frame window, so it comes last, and SetUp begins the next round.
            EXPECT_EQ(StoredExport(row.name), theSettings.*row.member) << row.name;
        }
    }
}

TEST_F(ExportOptions, SecurityPageAndTheSaveSecurityDialog)
{
    RunSheet(kSecurity, [&](CExportOptionsSheet& sheet) {
        // The three boxes belong to printing, modifications and copying, in this order, and all
        // are ticked after a reset.
        for (int id : {1331, 1302, 1301})
            EXPECT_TRUE(On<QCheckBox>(sheet, id)->isChecked()) << id;
        auto* password = On<QLineEdit>(sheet, 1150);
        EXPECT_TRUE(password->text().isEmpty());
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // The edit needs the focus before the keys are sent, as a user would have it.
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("pw"));
        qx::test::ClickBox(On<QCheckBox>(sheet, 1301));
    });
    EXPECT_EQ(theSettings.SavePassword, "pw");
    EXPECT_EQ(theSettings.AllowCopying, 0);
    EXPECT_EQ(theSettings.AllowPrinting, 1);
    EXPECT_EQ(theSettings.AllowModifications, 1);
    // Clears the password and permissions of the first half.
    theSettings.ResetSaveSecurity();

    // The dialog: OK hands the four values back, Cancel none of them; F1 gives its topic.
    QStringList helps;
    qx::docview::SetHelpHandler([&helps](QWidget*, const QString& topic) { helps << topic; });
    for (const bool ok : {true, false}) {
        // Set again for each round, because the OK round has replaced the password and cleared the
        // permissions before the Cancel round starts.
        theSettings.SavePassword = QStringLiteral("old");
        theSettings.AllowPrinting = theSettings.AllowModifications = theSettings.AllowCopying = 1;
        qx::test::WhenShown<qx::options::CFormatSecurity>([&](qx::options::CFormatSecurity& dialog) {
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            EXPECT_EQ(dialog.windowTitle(), "Save Security Options");
            auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("1150"));
            EXPECT_EQ(password->text(), "old");
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            password->setText(QStringLiteral("new"));
            // Each box goes from ticked to clear, so after OK the three permissions are 0.
            for (int id : {1331, 1302, 1301})
                qx::test::ClickBox(dialog.findChild<QCheckBox*>(QString::number(id)));
            QTest::keyClick(&dialog, Qt::Key_F1);
            qx::test::SaveSheetPicture(dialog, QStringLiteral("save-security-options.png"));
            if (ok)
                ClickOk(dialog);
            else
                dialog.reject();
        });
        // Opens the dialog and returns after it has closed, so the callback above had to be
        // registered first.
        qx::options::EditSaveSecurity(theSettings);
        EXPECT_EQ(theSettings.SavePassword, ok ? "new" : "old");
        EXPECT_EQ(theSettings.AllowPrinting, ok ? 0 : 1);
        EXPECT_EQ(theSettings.AllowModifications, ok ? 0 : 1);
        EXPECT_EQ(theSettings.AllowCopying, ok ? 0 : 1);
    }
    qx::docview::SetHelpHandler(nullptr);
    // F1 is pressed once in the OK round and once in the Cancel round.
    EXPECT_EQ(helps, (QStringList{"security.htm", "security.htm"}));
}

// Cancel after changing every page changes nothing, in either sheet; OK changes the settings
// at once and the profile when the window goes.
TEST_F(ExportOptions, CancelKeepsEverythingAndOkReachesTheProfileAtTheEnd)
{
    for (int which : {0, 1}) {
        SetUp();
        // These starting values differ from what changeEveryPage enters, such as 200 against 300
        // dpi and 75 against a quality of 10, so a value kept and a value changed cannot be
        // confused.
        theSettings.RasterDpi = 200;
        theSettings.JpegQuality = 75;
        theSettings.PdfG4Enable = 0;
        theSettings.MultiPage = 1;
        theSettings.MultiFile = 0;
        // The raw bytes of the profile are kept for the comparison after OK. A file that cannot be
        // opened counts as empty, and the later read uses the same rule.
        const QByteArray profileBefore = [] {
            QFile f(qx::Profile().FileName());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        qx::test::RecordingPrompt prompt;
        // Changes something on each of the four pages. SetActivePage has to come before the
        // lookups because On searches the active page and the numbers repeat. The pages array
        // turns a SheetPage into the page number of the sheet in use.
        const auto changeEveryPage = [&](qx::util::CPropertySheetBase& sheet, const int* pages) {
            sheet.SetActivePage(pages[kGeneral]);
            On<QLineEdit>(sheet, 1184)->setText(QStringLiteral("300"));
            qx::test::ClickBox(On<QRadioButton>(sheet, 1309));
            sheet.SetActivePage(pages[kFormats]);
            On<QLineEdit>(sheet, 1150)->setText(QStringLiteral("10"));
            sheet.SetActivePage(pages[kSecurity]);
            On<QLineEdit>(sheet, 1150)->setText(QStringLiteral("pw"));
            sheet.SetActivePage(pages[kAdvanced]);
            CTreeOptionsCtrl* tree = On<CTreeOptionsCtrl>(sheet, 1158);
            ClickRow(tree, qx::test::OptionsFixture::Row(tree, QStringLiteral("Enable CCITT Group 4")));
        };
        // In the export sheet each page keeps its own number, while kOptionsPage moves Security
        // and Advanced for the other sheet.
        constexpr int kSheetPages[] = {kGeneral, kFormats, kSecurity, kAdvanced};
        const int* pages = which == 0 ? kSheetPages : kOptionsPage;
        RunEither(
            which, kGeneral, [&](qx::util::CPropertySheetBase& sheet) { changeEveryPage(sheet, pages); },
            false);
        EXPECT_EQ(theSettings.RasterDpi, 200);
        EXPECT_EQ(theSettings.JpegQuality, 75);
        EXPECT_EQ(theSettings.PdfG4Enable, 0);
        EXPECT_EQ(theSettings.MultiPage, 1);
        EXPECT_TRUE(theSettings.SavePassword.isEmpty());

        RunEither(which, kGeneral,
                  [&](qx::util::CPropertySheetBase& sheet) { changeEveryPage(sheet, pages); });
        // The prompt covers both runs, so neither Cancel nor OK may have raised a message.
        EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('|').toStdString();
        EXPECT_EQ(theSettings.RasterDpi, 300);
        EXPECT_EQ(theSettings.JpegQuality, 10);
        EXPECT_EQ(theSettings.PdfG4Enable, 1);
        EXPECT_EQ(theSettings.MultiPage, 0);
        EXPECT_EQ(theSettings.MultiFile, 0);
        EXPECT_EQ(theSettings.SavePassword, "pw");
        // Read while the frame still exists. StoredExport below destroys it, so this comparison
        // cannot come later.
        QFile f(qx::Profile().FileName());
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), profileBefore)
            << "nothing is written before the window goes";
        EXPECT_EQ(StoredExport("RasterDPI"), 300);
        // Reads the profile directly, because the call above has already destroyed the window and
        // caused the write.
        EXPECT_EQ(qx::Profile().GetProfileInt(kExport, QStringLiteral("JQ"), -1), 10);
        EXPECT_FALSE(qx::test::FileContents(qx::Profile().FileName()).contains("=pw"))
            << "the password is never stored";
    }
}

// "More Options..." of Save As opens the sheet; a password given there protects that one file.
TEST_F(ExportOptions, MoreOptionsFromSaveAsProtectsThatFileOnly)
{
    if (!qx::test::HaveTools({"qpdf"}))
        GTEST_SKIP() << "qpdf is needed";
    qx::test::TempFolder dir;
    theSettings.LastExportPath = dir.Path();
    theSettings.LastExportFormatName = QStringLiteral("Adobe PDF");
    theSettings.SaveAsOpenFolder = 0;
    auto doc = std::make_unique<CQuorvexDoc>();
    ASSERT_TRUE(doc->OnOpenDocument(dir.Write(QStringLiteral("plan.plt"), qx::test::HpglPages(1))));

    // Tells the two saves apart. It becomes true when the sheet opens during the first save, so
    // the first file is locked.pdf and the second, made without the sheet, is open.pdf.
    bool sheetSeen = false;
    // Stands in for the modal run of the Save As dialog: it handles the dialog, selects the file
    // and returns Accepted as if the user had confirmed.
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        const QString out = dir.File(sheetSeen ? QStringLiteral("open.pdf") : QStringLiteral("locked.pdf"));
        if (!sheetSeen) {
            // The dialog has to be visible for the mouse click on its button to work.
            dialog.show();
            auto* more = dialog.findChild<QPushButton*>(QStringLiteral("1000"));
            EXPECT_NE(more, nullptr);
            // Registered before the click, since the click opens the sheet and does not return
            // until it is closed.
            qx::test::WhenShown<CExportOptionsSheet>([&](CExportOptionsSheet& sheet) {
                sheetSeen = true;
                EXPECT_EQ(sheet.windowTitle(), "Options");
                EXPECT_TRUE(On<QComboBox>(sheet, 1182)->isEnabled());
                EXPECT_TRUE(On<QLineEdit>(sheet, 1184)->isEnabled());
                ClickTab(sheet, kSecurity);
                auto* password = On<QLineEdit>(sheet, 1150);
                password->setFocus();
                QTest::keyClicks(password, QStringLiteral("pw"));
                // Clears the box for modifications and leaves printing ticked, which gives one
                // refused and one allowed permission to look for in the file.
                qx::test::ClickBox(On<QCheckBox>(sheet, 1302));
                ClickOk(sheet);
            });
            if (more)
                QTest::mouseClick(more, Qt::LeftButton);
            dialog.hide();
        }
        dialog.selectFile(out);
        return int(QDialog::Accepted);
    });
    doc->OnFileSaveAs();
    // Stops here if the sheet did not open, because the next save would then follow the first
    // branch again.
    ASSERT_TRUE(sheetSeen);
    const QString locked = dir.File(QStringLiteral("locked.pdf"));
    ASSERT_TRUE(QFile::exists(locked));
    const QString show =
        QString::fromUtf8(qx::test::RunTool("qpdf", {"--show-encryption", "--password=pw", locked}));
    // The file has to show both results: printing still allowed and modification refused.
    EXPECT_TRUE(show.contains("print high resolution: allowed")) << show.toStdString();
    EXPECT_TRUE(show.contains("modify other: not allowed")) << show.toStdString();
    // The save itself has put password and permissions back, and no test code did so. The second
    // save relies on this to give an unprotected file.
    EXPECT_TRUE(theSettings.SavePassword.isEmpty());
    EXPECT_EQ(theSettings.AllowModifications, 1);

    doc->OnFileSaveAs();
    const QString open = dir.File(QStringLiteral("open.pdf"));
    ASSERT_TRUE(QFile::exists(open));
    EXPECT_TRUE(
        QString::fromUtf8(qx::test::RunTool("qpdf", {"--show-encryption", open})).contains("not encrypted"));
    // The profile is written when the window goes, so looking for the password earlier would prove
    // nothing.
    frame.reset();
    EXPECT_FALSE(qx::test::FileContents(qx::Profile().FileName()).contains("=pw"));
}

// "More Options..." of Batch Convert opens the same sheet with the raster options; the
// dialog's own resolution comes back from it.
TEST_F(ExportOptions, MoreOptionsFromBatchConvert)
{
    CBatchConvert dialog;
    // The dialog is set up and shown without a modal loop, so the test can go on and click its
    // button.
    dialog.OnInitDialog();
    dialog.show();
    // The number is looked up in this dialog, where 1158 is the button. On the Advanced page of
    // the sheet the same number is the tree.
    auto* more = dialog.findChild<QPushButton*>(QStringLiteral("1158"));
    ASSERT_NE(more, nullptr);
    bool seen = false;
    qx::test::WhenShown<CExportOptionsSheet>([&](CExportOptionsSheet& sheet) {
        seen = true;
        QStringList tabs;
        for (int i = 0; i < sheet.GetTabBar()->count(); ++i)
            tabs << sheet.GetTabBar()->tabText(i);
        EXPECT_EQ(tabs, (QStringList{"General", "Format Settings", "Security", "Advanced"}));
        EXPECT_EQ(sheet.GetActiveIndex(), kGeneral);
        auto* dpi = On<QLineEdit>(sheet, 1184);
        EXPECT_TRUE(dpi->isEnabled());
        EXPECT_TRUE(On<QComboBox>(sheet, 1182)->isEnabled());
        dpi->setText(QStringLiteral("400"));
        ClickOk(sheet);
    });
    QTest::mouseClick(more, Qt::LeftButton);
    // The checks in the callback count only if it ran, so this makes a sheet that did not open a
    // failure.
    EXPECT_TRUE(seen);
    EXPECT_EQ(theSettings.RasterDpi, 400);
    // Closes the dialog without starting a conversion. The 400 dpi were already in the settings
    // after OK in the sheet.
    dialog.reject();
}

} // namespace
