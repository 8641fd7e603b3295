// The Formats category of the Options sheet: the plot-file page that works on the settings
// itself and the importer page, driven through their trees and edits.
#include "frame/options/OptionsFixture.h"
#include "support/RecordingPrompt.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>

#include <clocale>

namespace {

using qx::test::COptionsSheet;
using qx::test::CTreeOptionsCtrl;
using Formats = qx::test::OptionsFixture;

// Page positions handed to SetActivePage. They must follow the order of the sheet's pages, or each
// test would look for its controls on the wrong page.
constexpr int kHpgl = 8;
constexpr int kOther = 9;

// Controls carry their numeric id as object name, so 1150 is looked up as "1150". The search
// covers only the active page: call SetActivePage first. An unknown id or a different widget type
// gives null, which most callers dereference without a check.
template <class T> T* Find(COptionsSheet& sheet, int id)
{
    return sheet.GetActivePageAt()->findChild<T*>(QString::number(id));
}

// Both pages name their tree 1158, so the active page alone decides which one comes back. Fetch it
// again after switching pages.
CTreeOptionsCtrl* Tree(COptionsSheet& sheet)
{
    return Find<CTreeOptionsCtrl>(sheet, 1158);
}

// Matches on the start of the text because rows append their current value, as in "Resolution
// (DPI): 300". The first match in tree order wins, so the prefix must be long enough to single out
// one row.
QTreeWidgetItem* Row(CTreeOptionsCtrl* tree, const QString& start)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0).startsWith(start))
            return *it;
    return nullptr;
}

void ClickRow(CTreeOptionsCtrl* tree, QTreeWidgetItem* row)
{
    // Scrolling comes first because visualItemRect gives viewport coordinates, and a row out of
    // view would put the click outside the viewport.
    tree->scrollToItem(row);
    const QRect r = tree->visualItemRect(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 30, r.center().y()));
}

// Types a value into a tree row through its in-place edit.
void TypeInRow(CTreeOptionsCtrl* tree, QTreeWidgetItem* row, const QString& text)
{
    ClickRow(tree, row);
    // The edit is looked up after the click, which is expected to open it in the row. The
    // assertion leaves only this helper; the calling test carries on.
    auto* edit = tree->findChild<QLineEdit*>(QStringLiteral("101"));
    ASSERT_NE(edit, nullptr);
    // No Enter key is sent. The tests rely on the pending text being taken over when another row
    // is clicked or the sheet is accepted.
    edit->setText(text);
}

TEST_F(Formats, PaperSizeInTheDisplayUnit)
{
    // Widths are stored at 40 units per millimetre: 10160 / 40 = 254 mm, or 10160 / 1016 = 10
    // inches. 12345 / 40 = 308.625 shows that the decimals are not rounded away.
    const struct {
        int metric;
        double width;
        const char* shown;
        const char* unit;
    } cases[] = {{1, 10160.0, "254", "mm"}, {0, 10160.0, "10", "inch"}, {1, 12345.0, "308.625", "mm"}};
    for (const auto& c : cases) {
        // The fixture is set up again for each case, so the settings have to be assigned after
        // this call and before Run opens the sheet.
        SetUp();
        theSettings.Metric = c.metric;
        theSettings.CustomPaperWidth = c.width;
        theSettings.DefaultPaper = 0;
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kHpgl);
            EXPECT_EQ(Find<QLineEdit>(sheet, 1150)->text(), QLatin1String(c.shown));
            EXPECT_EQ(Find<QLabel>(sheet, 1186)->text(), QLatin1String(c.unit));
            auto* paper = Find<QComboBox>(sheet, 1152);
            EXPECT_EQ(paper->currentText(), "Custom Paper Size");
            EXPECT_TRUE(Find<QLineEdit>(sheet, 1150)->isEnabled());
            // Entry 0 is the custom size and leaves the width editable. Choosing a fixed format
            // such as entry 1 must disable both the width and height edits.
            paper->setCurrentIndex(1);
            EXPECT_EQ(paper->currentText(), "ISO A0 (841 x 1189 mm)");
            EXPECT_FALSE(Find<QLineEdit>(sheet, 1150)->isEnabled());
            EXPECT_FALSE(Find<QLineEdit>(sheet, 1151)->isEnabled());
        });
        // Compared exactly, without a tolerance: a width that was only displayed must not pass
        // through the unit conversion and back.
        EXPECT_EQ(theSettings.CustomPaperWidth, c.width) << "untouched keeps the value exactly";
        EXPECT_EQ(theSettings.DefaultPaper, 1);
    }
    theSettings.Metric = 1;

    // W and H take numbers only, whatever the locale.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // Copied into a string because the buffer returned by setlocale may be overwritten by the
        // next call.
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, locale);
        // Three kinds of bad number: no digits at all, a decimal comma that a German locale would
        // accept, and a value too large for a double.
        for (const char* bad : {"abc", "1,5", "1e999"}) {
            // A new recorder for each input, so that the first recorded text belongs to this
            // attempt.
            qx::test::RecordingPrompt prompt;
            // The custom entry keeps the width edit enabled, so it can receive the focus checked
            // below.
            theSettings.DefaultPaper = 0;
            bool stayed = false;
            Run([&](COptionsSheet& sheet) {
                sheet.SetActivePage(kHpgl);
                auto* width = Find<QLineEdit>(sheet, 1150);
                width->setText(QString::fromLatin1(bad));
                QTest::mouseClick(sheet.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
                // Visibility is read inside the callback, before reject closes the sheet. A
                // refused input must leave the sheet open with the focus on the faulty edit.
                stayed = sheet.isVisible();
                EXPECT_EQ(QApplication::focusWidget(), width);
                sheet.reject();
            });
            EXPECT_TRUE(stayed) << bad;
            ASSERT_FALSE(prompt.texts.isEmpty());
            EXPECT_EQ(prompt.texts.front(), "Enter a number.") << bad << " " << locale;
        }
        // The locale applies to the whole process and would otherwise carry over into later tests.
        std::setlocale(LC_ALL, previous.c_str());
    }
}

TEST_F(Formats, DefaultPenWidthAndArcResolution)
{
    // A null typed value leaves the row alone. In inches 0.35 mm shows as 0.014, yet 0.35 must
    // survive: converting the shown text back would give 0.3556. Typing 0.015 stores 0.381. Unlike
    // the paper width, text such as "abc" or "0,35" is expected to store 0.
    const struct {
        int metric;
        const char* row;
        const char* typed;
        double back;
    } cases[] = {
        {1, "Default Pen Width (mm): 0.35", nullptr, 0.35},
        {0, "Default Pen Width (inch): 0.014", nullptr, 0.35},
        {0, "Default Pen Width (inch): 0.014", "0.015", 0.015 * 25.4},
        {1, "Default Pen Width (mm): 0.35", "0,35", 0.0},
        {1, "Default Pen Width (mm): 0.35", "abc", 0.0},
    };
    for (const auto& c : cases) {
        SetUp();
        theSettings.Metric = c.metric;
        theSettings.HpglDefaultPenWidth = 0.35;
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kHpgl);
            QTreeWidgetItem* row = Row(Tree(sheet), QStringLiteral("Default Pen Width"));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->text(0), QLatin1String(c.row));
            if (c.typed)
                TypeInRow(Tree(sheet), row, QString::fromLatin1(c.typed));
        });
        EXPECT_DOUBLE_EQ(theSettings.HpglDefaultPenWidth, c.back)
            << c.row << " " << (c.typed ? c.typed : "-");
    }
    theSettings.Metric = 1;

    // Text without a number becomes 0, and a number beyond the int range stops at 2147483647
    // instead of wrapping.
    const struct {
        const char* typed;
        int value;
    } arcs[] = {{"x", 0}, {"99999999999", 2147483647}, {"72", 72}};
    for (const auto& a : arcs) {
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kHpgl);
            TypeInRow(Tree(sheet), Row(Tree(sheet), QStringLiteral("Arc Resolution")),
                      QString::fromLatin1(a.typed));
        });
        EXPECT_EQ(theSettings.ArcResolution, a.value) << a.typed;
    }
    // 72 has to stay the last entry of the loop, since the stored value reflects the final run.
    EXPECT_EQ(Stored("ArcResolution"), 72);
}

TEST_F(Formats, EachCheckRowFlipsExactlyItsValue)
{
    // The test's own list of rows and the values they carry.
    const struct {
        const char* label;
        // A pointer to member lets one loop read the setting for the initial check, the snapshot
        // and the final comparison.
        int CSettings::*member;
        // True where the label states the opposite of the value: "Disable Clipping" is checked
        // when AllowClipping is 0.
        bool inverted;
    } rows[] = {
        {"Load Raster Images (RTL)", &CSettings::LoadRTLImages, false},
        {"Use Rotate (RO) Instruction", &CSettings::UseRotateInstruction, false},
        {"Display Paper Size (if defined in the plotter file).", &CSettings::ShowFilePaperSize, false},
        {"Enable Line Attributes (LA)", &CSettings::UseLA, false},
        {"Enable User Defined Line Types (UL)", &CSettings::UseUL, false},
        {"Use Windows Linestyles", &CSettings::UseWindowsLineStyles, false},
        {"Use Pen Table for Text", &CSettings::TextPenTable, false},
        {"Use Fixed Space Font as Default Font", &CSettings::FixedSpaceDefaultFont, false},
        {"Force Merge Mode", &CSettings::ForceMergeMode, false},
        {"Strict File Type Detection", &CSettings::StrictTypeDetection, false},
        {"Disable Clipping", &CSettings::AllowClipping, true},
        {"Create Compressed HPGL/2 Files (Encoded)", &CSettings::HpglEncoded, false},
    };
    for (const auto& row : rows) {
        // All values are recorded before each run, because flips from earlier rows stay in place
        // and a row wired to the wrong setting must show up too.
        std::vector<int> before;
        for (const auto& r : rows)
            before.push_back(theSettings.*r.member);
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kHpgl);
            QTreeWidgetItem* item = Row(Tree(sheet), QString::fromLatin1(row.label));
            ASSERT_NE(item, nullptr) << row.label;
            BOOL checked = FALSE;
            Tree(sheet)->GetCheckBox(item, checked);
            // The inequality acts as an exclusive or: AllowClipping 1 with inverted true expects
            // an unchecked box.
            EXPECT_EQ(checked != 0, (theSettings.*row.member != 0) != row.inverted) << row.label;
            ClickRow(Tree(sheet), item);
        });
        // The clicked row's value must flip between 0 and 1, whether inverted or not, while the
        // other values stay as recorded.
        for (std::size_t i = 0; i < std::size(rows); ++i)
            EXPECT_EQ(theSettings.*rows[i].member, rows[i].member == row.member ? !before[i] : before[i])
                << "toggled " << row.label << ", read " << rows[i].label;
    }
}

TEST_F(Formats, OtherPageImportersAndFontFolder)
{
    // A stored 2 matches neither radio button, and accepting the sheet then turns it into 0.
    const struct {
        int stored;
        bool metricChecked;
        bool imperialChecked;
    } units[] = {{1, true, false}, {0, false, true}, {2, false, false}};
    for (const auto& u : units) {
        theSettings.DxfImportUnits = u.stored;
        Run([&](COptionsSheet& sheet) {
            sheet.SetActivePage(kOther);
            BOOL metric = FALSE;
            BOOL imperial = FALSE;
            Tree(sheet)->GetRadioButton(Row(Tree(sheet), QStringLiteral("Metric")), metric);
            Tree(sheet)->GetRadioButton(Row(Tree(sheet), QStringLiteral("Imperial")), imperial);
            EXPECT_EQ(metric != 0, u.metricChecked) << u.stored;
            EXPECT_EQ(imperial != 0, u.imperialChecked) << u.stored;
        });
        EXPECT_EQ(theSettings.DxfImportUnits, u.stored == 1 ? 1 : 0);
    }

    // Each starting value differs from the one expected at the end, so a click or edit that has no
    // effect fails the test.
    theSettings.PdfImportDpi = 300;
    theSettings.PsDisablePageCropping = 1;
    theSettings.DxfImportUnits = 1;
    // 400 characters in all, so a path cut to a shorter fixed length would fail the comparisons.
    const QString longPath = u'/' + QString(399, u'f');
    QString dialogTitle;
    Run([&](COptionsSheet& sheet) {
        sheet.SetActivePage(kOther);
        CTreeOptionsCtrl* tree = Tree(sheet);
        EXPECT_NE(Row(tree, QStringLiteral("Resolution (DPI): 300")), nullptr);
        TypeInRow(tree, Row(tree, QStringLiteral("Resolution (DPI)")), QStringLiteral("600"));
        ClickRow(tree, Row(tree, QStringLiteral("Disable Page Cropping")));
        ClickRow(tree, Row(tree, QStringLiteral("Imperial")));
        // The folder row's "..." opens the folder dialog; cancelling it keeps the text.
        TypeInRow(tree, Row(tree, QStringLiteral("Font Folder")), longPath);
        // Registered before the button is clicked, so the handler is ready when the dialog
        // appears.
        qx::test::WhenShown<QFileDialog>([&](QFileDialog& dialog) {
            dialogTitle = dialog.windowTitle();
            dialog.reject();
        });
        auto* browse = tree->findChild<QToolButton*>(QStringLiteral("103"));
        ASSERT_NE(browse, nullptr);
        QTest::mouseClick(browse, Qt::LeftButton);
        EXPECT_EQ(tree->findChild<QLineEdit*>(QStringLiteral("101"))->text(), longPath);
    });
    EXPECT_EQ(dialogTitle, "Please specify a folder");
    EXPECT_EQ(theSettings.PdfImportDpi, 600);
    EXPECT_EQ(theSettings.PsDisablePageCropping, 0);
    EXPECT_EQ(theSettings.DxfImportUnits, 0);
    EXPECT_EQ(theSettings.DxfFontFolder, longPath);
    // Destroying the window writes the profile, so this must come before the reads below. Their
    // defaults, -1 and an empty string, cannot be mistaken for the expected values.
    frame.reset();
    EXPECT_EQ(qx::Profile().GetProfileInt(QStringLiteral("Import"), QStringLiteral("pdfdpi"), -1), 600);
    EXPECT_EQ(qx::Profile().GetProfileString(QStringLiteral("Import"), QStringLiteral("dxff"), QString()),
              longPath);
}

TEST_F(Formats, CancelAndUnopenedPagesChangeNothing)
{
    // The window writes its profile once; what it writes must not depend on the sheet.
    const auto profileAfter = [this](const std::function<void(COptionsSheet&)>& act, bool ok) {
        // Every run starts from the same setup and the same three settings, so a difference in the
        // bytes can only come from what was done in the sheet.
        SetUp();
        theSettings.CustomPaperWidth = 12345.0;
        theSettings.HpglDefaultPenWidth = 0.35;
        theSettings.PdfImportDpi = 300;
        Run(act, ok);
        frame.reset();
        QStringList files;
        for (QDirIterator it(profile->Folder(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        // Directory iteration has no guaranteed order, and the byte comparison needs a fixed one.
        files.sort();
        QByteArray bytes;
        for (const QString& path : files)
            if (QFile f(path); f.open(QIODevice::ReadOnly))
                bytes += path.mid(profile->Folder().size()).toUtf8() + '\n' + f.readAll();
        return bytes;
    };
    const QByteArray untouched = profileAfter([](COptionsSheet&) {}, false);
    // Edits on both pages are left pending or made, then the sheet is cancelled; none of them may
    // reach the profile.
    const QByteArray cancelled = profileAfter(
        [](COptionsSheet& sheet) {
            sheet.SetActivePage(kHpgl);
            Find<QLineEdit>(sheet, 1150)->setText(QStringLiteral("77"));
            ClickRow(Tree(sheet), Row(Tree(sheet), QStringLiteral("Force Merge Mode")));
            TypeInRow(Tree(sheet), Row(Tree(sheet), QStringLiteral("Arc Resolution")), QStringLiteral("5"));
            sheet.SetActivePage(kOther);
            TypeInRow(Tree(sheet), Row(Tree(sheet), QStringLiteral("Resolution (DPI)")),
                      QStringLiteral("72"));
        },
        false);
    // Accepting without visiting either page must not write back values from controls that were
    // never filled.
    const QByteArray okUnopened = profileAfter([](COptionsSheet&) {}, true);
    // Guards the two comparisons below, which would also pass if no run had written anything.
    EXPECT_FALSE(untouched.isEmpty());
    EXPECT_EQ(cancelled, untouched);
    EXPECT_EQ(okUnopened, untouched);
}

TEST_F(Formats, PictureOfTheHpglPage)
{
    // One line option on and one off, so the picture shows both states of a check row. Nothing is
    // compared here; the sheet is cancelled after the pictures are saved.
    theSettings.UseLA = 1;
    theSettings.UseUL = 0;
    Run(
        [&](COptionsSheet& sheet) {
            sheet.SetActivePage(kHpgl);
            qx::test::SaveSheetPicture(sheet, QStringLiteral("options-hpgl.png"));
            sheet.SetActivePage(kOther);
            qx::test::SaveSheetPicture(sheet, QStringLiteral("options-other.png"));
        },
        false);
}

} // namespace
