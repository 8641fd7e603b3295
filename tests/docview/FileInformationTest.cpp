// The File Information sheet as the user meets it: which pages a document gets, what each list
// shows for real files (also once the file has grown, gone or been replaced by a FIFO), the
// sorting of the file's properties, the help topic and the logo row it shares with Page Setup.
#include "app/Settings.h"
#include "docview/DocFixtures.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "docview/print/PageSetupSheet.h"
#include "export/ExportTestSupport.h"
#include "model/Zuvezed.h"
#include "support/ModalDialog.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"
#include "support/TextTable.h"
#include "util/controls/PropertySheetLogo.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimeZone>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace {

constexpr unsigned kFileInformation = 32797;

using qx::util::CPropertySheetLogo;

// A list as the user reads it: its column titles and its rows, cells joined by '|'.
struct LISTING {
    QStringList header;
    QStringList rows;
};

// Rows are read in the order the list has at the moment, so a second reading after a header click
// gives the sorted order.
LISTING Read(const QTreeWidget* list)
{
    LISTING l;
    const QTreeWidgetItem* head = list->headerItem();
    for (int c = 0; c < list->columnCount(); ++c)
        l.header << head->text(c);
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(r)->text(c);
        l.rows << cells.join(u'|');
    }
    return l;
}

// Finding the list also makes its tab the current one, and it stays so afterwards. The result is
// null if the page has no list, which Read does not accept.
QTreeWidget* ListOf(CPropertySheetLogo& sheet, int page)
{
    sheet.GetTabBar()->setCurrentIndex(page);
    return sheet.GetPageAt(page)->findChild<QTreeWidget*>();
}

// What the sheet showed: the tab titles and every page's list.
struct SHOWN {
    QStringList tabs;
    std::vector<LISTING> pages;
};

// The label of a row of "File Properties" from the text table.
QString Label(int id)
{
    return theSettings.GetUIText(id);
}

// How many pixels of the logo's place differ from the sheet's ground: the logo is drawn there.
int LogoInk(CPropertySheetLogo& sheet)
{
    // Looks at the first 100 columns of the logo's place over its full height. The comparison with
    // the window colour is exact, so the softened edges of the letters count as ink too.
    const QRect logo = sheet.LogoRect();
    const QImage shot = sheet.grab().toImage();
    const QRgb ground = sheet.palette().color(QPalette::Window).rgb();
    int inked = 0;
    for (int x = logo.left(); x < logo.left() + 100; ++x)
        for (int y = logo.top(); y <= logo.bottom(); ++y)
            inked += shot.pixel(x, y) != ground;
    return inked;
}

class FileInformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.Metric = 1;
        theSettings.UseUserUnits = 0;
        theSettings.HideLocation = 0;
        qx::docview::SetHelpHandler([this](QWidget*, const QString& topic) { helps << topic; });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to be removed before the fixture is
        // destroyed.
        qx::docview::SetHelpHandler(nullptr);
        // The user unit's scale and name are not among the settings handed to `restore`, so they
        // are reset by hand.
        theSettings.UserUnitScale = 1.0;
        theSettings.UserUnitName.clear();
    }

    void Open(const QString& path)
    {
        // The view lets go of the old document first, because the assignment below destroys it. If
        // the new file does not open, ASSERT leaves only this function: the test goes on with a
        // view that has no document.
        view.SetDocument(nullptr);
        doc = std::make_unique<CQuorvexDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path)) << path.toStdString();
        view.SetDocument(doc.get());
    }
    // A file of another format written from a plot by the program itself.
    QString Converted(const QString& name, const char* format)
    {
        // Uses a document of its own, so `doc` and the view are untouched. The written file stays
        // in the test's folder after that document is gone.
        CQuorvexDoc plot;
        EXPECT_TRUE(plot.OnOpenDocument(dir.Write(QStringLiteral("source.plt"), qx::test::HpglPages(2))));
        const QString path = dir.File(name);
        EXPECT_TRUE(plot.ConvertTo(path, CSettings::FindExportFormatByName(QLatin1String(format)), nullptr,
                                   0.0, nullptr));
        return path;
    }

    // Runs File Information; `act` may look further before the sheet is closed.
    SHOWN Show(std::function<void(CPropertySheetLogo&)> act = {})
    {
        SHOWN shown;
        // The callback has to be in place before the command is sent, because the command returns
        // only once the sheet is closed. It then runs while the sheet is up, reads each page into
        // `shown` and closes the sheet.
        qx::test::WhenShown<CPropertySheetLogo>([&](CPropertySheetLogo& sheet) {
            for (int i = 0; i < sheet.GetTabBar()->count(); ++i) {
                shown.tabs << sheet.GetTabBar()->tabText(i);
                shown.pages.push_back(Read(ListOf(sheet, i)));
            }
            // Reading the lists left the last tab current; `act` can rely on starting at the first
            // page.
            sheet.GetTabBar()->setCurrentIndex(0);
            // `act` may be empty, and calling an empty std::function throws.
            if (act)
                act(sheet);
            sheet.reject();
        });
        view.OnCommand(kFileInformation);
        return shown;
    }
    // Opens the sheet afresh on each call without reopening the document, which is how the tests
    // see changes made to the file on disk in between.
    QStringList FileProperties() { return Show().pages.at(0).rows; }

    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::TextTable texts;
    qx::test::RecordingFrame frame;
    // Members are constructed before SetUp runs, so `restore` receives these settings while they
    // still have their values from before the test.
    qx::test::SettingsRestore restore{&theSettings.Metric, &theSettings.UseUserUnits,
                                      &theSettings.HideLocation, &theSettings.MultiPage};
    QStringList helps;
    // Declared before the view, so the view is destroyed first and never outlives its document.
    std::unique_ptr<CQuorvexDoc> doc;
    CQuorvexView view;
};

TEST_F(FileInformation, PagesFollowWhatTheDocumentHolds)
{
    theSettings.MultiPage = 1;
    struct Case {
        const char* name;
        QString path;
        QStringList tabs;
    };
    const Case cases[] = {
        {"plot",
         dir.Write(QStringLiteral("plan.plt"), qx::test::HpglPages(1)),
         {"File Properties", "Used Pens"}},
        {"tiff",
         Converted(QStringLiteral("scan.tif"), "TIFF Raster"),
         {"File Properties", "Raster Data", "TIFF Tags"}},
        {"dxf", Converted(QStringLiteral("plan.dxf"), "AutoDesk DXF"), {"File Properties"}},
    };
    // The table above has already written its files, the conversions included, before the first
    // case is opened.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        helps.clear();
        Open(c.path);
        const SHOWN shown = Show([&](CPropertySheetLogo& sheet) {
            EXPECT_EQ(sheet.windowTitle(), "File Information");
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                sheet.GetTabBar()->setCurrentIndex(i);
                // Qt does not match shortcuts in a window that is not active, so the sheet is
                // activated before each F1.
                QApplication::setActiveWindow(&sheet);
                QTest::keyClick(&sheet, Qt::Key_F1);
            }
            qx::test::ScreenshotDialog(&sheet,
                                       QStringLiteral("file-information-%1.png").arg(QLatin1String(c.name)));
        });
        EXPECT_EQ(shown.tabs, c.tabs);
        // One F1 was pressed on each page, so the TIFF must give the topic three times; a page
        // without help, or one that asks twice, changes the number.
        EXPECT_EQ(helps, QStringList(c.tabs.size(), QStringLiteral("fileinfo.htm")));
    }
}

TEST_F(FileInformation, FilePropertiesShowTheFileAsItIsNow)
{
    struct Size {
        qint64 bytes;
        const char* shown;
    };
    // The sizes sit on the borders between units: 1023 is the last size shown in bytes alone, 1024
    // is exactly 1.00 KB and 1048576, which is 1024 x 1024, exactly 1.00 MB.
    for (const Size s : {Size{1023, "1023 bytes"}, Size{1024, "1.00 KB (1024 bytes)"},
                         Size{1048576, "1.00 MB (1048576 bytes)"}}) {
        QByteArray plot = qx::test::HpglPages(3);
        // Trailing spaces bring the file to the exact size and leave the plot's commands as they
        // are. This needs a plot of no more than 1023 bytes to start from.
        plot += QByteArray(s.bytes - plot.size(), ' ');
        const QString path = dir.Write(QStringLiteral("plan.plt"), plot);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Set after the content was written, since writing would change the modification time
        // again. The time is given in UTC and 05:06:07 is looked for unchanged below, so the sheet
        // has to show UTC or the test has to run in that zone.
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), QTimeZone::utc()),
                                     QFileDevice::FileModificationTime));
        file.close();
        Open(path);
        const QStringList rows = FileProperties();
        // Stops here on a wrong number of rows, because the checks below index up to row 9.
        ASSERT_EQ(rows.size(), 10) << rows.join(u'\n').toStdString();
        EXPECT_EQ(rows[0], Label(35) + "|HPGL/2");
        EXPECT_EQ(rows[1], Label(36) + "|plan.plt");
        EXPECT_EQ(rows[2], Label(37) + u'|' + dir.Path() + u'/');
        EXPECT_EQ(rows[3], Label(38) + u'|' + QLatin1String(s.shown));
        // A spacer row: two empty cells joined by the bar.
        EXPECT_EQ(rows[4], "|");
        EXPECT_TRUE(rows[5].startsWith(Label(39) + u'|'));
        EXPECT_TRUE(rows[6].startsWith(Label(40) + u'|'));
        EXPECT_TRUE(rows[6].contains(QStringLiteral("2021")) && rows[6].contains(QStringLiteral("05:06:07")))
            << rows[6].toStdString();
        EXPECT_EQ(rows[7], "|");
        EXPECT_TRUE(rows[8].startsWith(Label(41) + u'|'));
        EXPECT_EQ(rows[9], Label(42) + "|3");
    }

    // Every value is shown whole: its column is as wide as its text, and the list shows every column.
    Show([](CPropertySheetLogo& sheet) {
        sheet.show();
        QTreeWidget* list = ListOf(sheet, 0);
        ASSERT_NE(list, nullptr);
        // Lets the layout finish, so that the column widths and the viewport have their final
        // values before they are measured.
        QApplication::processEvents();
        int columns = 0;
        for (int c = 0; c < list->columnCount(); ++c) {
            columns += list->columnWidth(c);
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                const QString text = list->topLevelItem(r)->text(c);
                EXPECT_GT(list->columnWidth(c), list->fontMetrics().horizontalAdvance(text))
                    << text.toStdString();
            }
        }
        EXPECT_GE(list->viewport()->width(), columns);
    });

    // Grown after opening, into a sparse file beyond what 32 bits hold.
    const QString path = dir.File(QStringLiteral("plan.plt"));
    // 3 << 30 is 3221225472, past the signed 32-bit maximum of 2147483647, and 3221225472 /
    // 1048576 gives 3072.00. The qint64 keeps the shift itself from overflowing an int. The
    // document stays open as it was read, so the new size can only come from the disk.
    ASSERT_TRUE(QFile::resize(path, qint64{3} << 30));
    EXPECT_EQ(FileProperties()[3], Label(38) + "|3072.00 MB (3221225472 bytes)");

    theSettings.HideLocation = 1;
    QStringList rows = FileProperties();
    // Hiding the location takes one row out of the ten, and the size moves up from row 3 to row 2.
    EXPECT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[2], Label(38) + "|3072.00 MB (3221225472 bytes)");
    theSettings.HideLocation = 0;

    // Gone, or replaced by a FIFO that nobody writes: only the facts of the file are missing.
    const QStringList kept = {Label(35) + "|HPGL/2", Label(36) + "|plan.plt",
                              Label(37) + u'|' + dir.Path() + u'/'};
    ASSERT_TRUE(QFile::remove(path));
    rows = FileProperties();
    EXPECT_EQ(rows.mid(0, 3), kept);
    // Five of the ten rows remain: the three compared above and two that do not depend on the file
    // being there.
    EXPECT_EQ(rows.size(), 5);
    // The name must be free for mkfifo, which is why the file was removed first. Opening a FIFO
    // for reading blocks until someone writes, so a sheet that simply opened the path would hang
    // here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    rows = FileProperties();
    EXPECT_EQ(rows.mid(0, 3), kept);
    EXPECT_EQ(rows.size(), 5);
}

TEST_F(FileInformation, PageSizeInTheWorkspaceUnitsWithThePaperName)
{
    struct Case {
        const char* name;
        int width, height;
        int metric, userUnits;
        const char* shown;
    };
    // At 254 dots per inch 10 pixels are one millimetre, so 2100 x 2970 is 210 x 297 mm; divided
    // by 25.4 that is 8.27 x 11.69 inches. With user units the scale of 0.001 gives 0.21 and
    // 0.297, shown as 0.30, and the paper's name is left out.
    const Case cases[] = {
        {"A4", 2100, 2970, 1, 0, "210.00 x 297.00 mm  -  ISO A4 (210 x 297 mm)"},
        {"A4 in inches", 2100, 2970, 0, 0, "8.27 x 11.69 inches  -  ISO A4 (210 x 297 mm)"},
        {"A4 in metres", 2100, 2970, 1, 1, "0.21 x 0.30 m"},
        {"no paper", 1000, 1000, 1, 0, "100.00 x 100.00 mm"},
    };
    theSettings.UserUnitScale = 0.001;
    theSettings.UserUnitName = QStringLiteral("m");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theSettings.Metric = c.metric;
        theSettings.UseUserUnits = c.userUnits;
        Open(dir.Write(QStringLiteral("page.cal"), qx::test::CalsPage(c.width, c.height, 254)));
        const QStringList rows = FileProperties();
        EXPECT_TRUE(rows.contains(Label(41) + u'|' + QLatin1String(c.shown)))
            << rows.join(u'\n').toStdString();
        EXPECT_TRUE(rows.contains(Label(43) + "|254")) << rows.join(u'\n').toStdString();
    }
}

TEST_F(FileInformation, UsedPensListsOnlyPensThatDraw)
{
    struct Case {
        const char* plot;
        int metric;
        QStringList rows; // pen, items and style; the width is checked by its form
    };
    // The first plot draws with pen 7 before pen 1, yet the rows are expected in the order of pen
    // numbers. LT without a parameter returns to a solid line, so pen 1 does not inherit the
    // pattern of pen 7. The closing SP0 draws nothing and gets no row.
    const Case cases[] = {
        {"IN;SP7;LT4;PU0,0;PD1000,0;SP1;LT;PD1000,1000;SP0;", 1, {"1|1|_________", "7|1|_._._._._"}},
        {"IN;SP2;LT0;PU0,0;PD1000,0;SP0;", 0, {"2|1|.        "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plot);
        theSettings.Metric = c.metric;
        Open(dir.Write(QStringLiteral("pens.plt"), c.plot));
        const LISTING pens = Show().pages.at(1);
        EXPECT_EQ(pens.header,
                  QStringList({"Pen", "Items", c.metric ? "Width (mm)" : "Width (inch)", "Style"}));
        QStringList rows;
        for (const QString& row : pens.rows) {
            const QStringList cells = row.split(u'|');
            // The width is held to digits, a point and three decimals, then left out of the row
            // that is compared, so the expected rows do not depend on a default pen width.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{3}$")).match(cells[2]).hasMatch())
                << row.toStdString();
            rows << cells[0] + u'|' + cells[1] + u'|' + cells[3];
        }
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(FileInformation, RasterDataOfAScannedPage)
{
    Open(dir.Write(QStringLiteral("scan.cal"), qx::test::CalsPage(1728, 2200, 200)));
    const SHOWN shown = Show();
    ASSERT_EQ(shown.tabs, QStringList({"File Properties", "Raster Data"}));
    const LISTING raster = shown.pages[1];
    EXPECT_EQ(raster.header, QStringList({"BPP", "Width", "Height", "Memory (kb)"}));
    ASSERT_EQ(raster.rows.size(), 1);
    // The depth, width and height must match the page that was written, while the memory figure is
    // checked only for its two decimals.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^1\\|1728\\|2200\\|\\d+\\.\\d\\d$"))
                    .match(raster.rows[0])
                    .hasMatch())
        << raster.rows[0].toStdString();
}

TEST_F(FileInformation, TiffTagsByNumberAndName)
{
    theSettings.MultiPage = 1;
    const QString tiff = Converted(QStringLiteral("scan.tif"), "TIFF Raster");
    // A table that names the width's tag but not the height's.
    qx::test::TextTable few({QStringLiteral("0-69 \"Tag\""), QStringLiteral("0-70 \"Name\""),
                             QStringLiteral("0-71 \"Value\""), QStringLiteral("5-0 \"TIFF Tags\""),
                             QStringLiteral("5-256 \"ImageWidth\"")});
    Open(tiff);
    const SHOWN shown = Show();
    ASSERT_EQ(shown.tabs.size(), 3);
    EXPECT_EQ(shown.tabs[2], "TIFF Tags");
    const LISTING tags = shown.pages[2];
    EXPECT_EQ(tags.header, QStringList({"Tag", "Name", "Value"}));
    // The expected width comes from the opened document, so the test does not depend on the size
    // the conversion chose. Without a model it is 0, and the check below fails instead of the
    // table being read.
    const int width = doc->GetModel() ? static_cast<int>(doc->GetBitmapTable()[0].width) : 0;
    EXPECT_TRUE(tags.rows.contains(QStringLiteral("256|ImageWidth|%1").arg(width)))
        << tags.rows.join(u'\n').toStdString();
    // Tag 257 is the image's height. With no name in the table it must still be listed, once, with
    // an empty name cell.
    EXPECT_TRUE(tags.rows.filter(QRegularExpression(QStringLiteral("^257\\|\\|\\d+$"))).size() == 1)
        << tags.rows.join(u'\n').toStdString();
}

TEST_F(FileInformation, AHeaderClickSortsFilePropertiesAsText)
{
    Open(dir.Write(QStringLiteral("plan.plt"), qx::test::HpglPages(1)));
    QStringList before, ascending, descending;
    Show([&](CPropertySheetLogo& sheet) {
        QTreeWidget* list = ListOf(sheet, 0);
        before = Read(list).rows;
        QHeaderView* header = list->header();
        // Five pixels into the first column at half the header's height, well away from the right
        // border, where a press would resize the column instead of sorting.
        const QPoint onProperty(header->sectionViewportPosition(0) + 5, header->height() / 2);
        // The first column counts as sorted ascending from the start: its first click turns it.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onProperty);
        descending = Read(list).rows;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onProperty);
        ascending = Read(list).rows;
        qx::test::SaveScreenshot(sheet, QStringLiteral("file-information.png"));
    });
    QStringList sorted = before;
    // The expected order is worked out from the rows as first shown, by their first cell and
    // without regard to case. The sort is stable, so rows with equal labels, such as the spacers,
    // keep their original order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.section(u'|', 0, 0).compare(b.section(u'|', 0, 0), Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(ascending, sorted);
    EXPECT_EQ(ascending.first(), "|") << "the spacer rows sort with the others";
    std::reverse(sorted.begin(), sorted.end());
    // Only the first label is compared, because the order among equal labels need not be the exact
    // reverse.
    EXPECT_EQ(descending.first().section(u'|', 0, 0), sorted.first().section(u'|', 0, 0));
    // Makes sure the rows did not start out sorted, in which case the clicks would prove nothing.
    EXPECT_NE(before, ascending);
}

TEST_F(FileInformation, SharesItsLogoRowWithPageSetup)
{
    Open(dir.Write(QStringLiteral("plan.plt"), qx::test::HpglPages(1)));
    // What is compared is copied out of each sheet, as the checks run after both sheets are gone.
    struct Logo {
        QString text;
        int pixels = 0;
        bool bold = false, italic = false;
        QString family;
        int left = 0;
        int ink = 0;
        bool leftOfOk = false;
    };
    const auto look = [](CPropertySheetLogo& sheet) {
        Logo l;
        l.text = sheet.GetLogoText();
        l.pixels = sheet.GetLogoFont().pixelSize();
        l.bold = sheet.GetLogoFont().bold();
        l.italic = sheet.GetLogoFont().italic();
        // QFontInfo names the family that is really used, not the one asked for, so the check
        // further down needs that font to be installed.
        l.family = QFontInfo(sheet.GetLogoFont()).family();
        l.left = sheet.LogoRect().left();
        l.ink = LogoInk(sheet);
        const QPushButton* ok = sheet.findChild<QPushButton*>(QStringLiteral("1"));
        // The button's position is relative to its parent, so it is mapped to the sheet before it
        // is compared with the logo's rectangle. The logo must end left of OK and start at the
        // same height.
        l.leftOfOk = ok && sheet.LogoRect().right() < ok->mapTo(&sheet, QPoint(0, 0)).x() &&
                     sheet.LogoRect().top() == ok->mapTo(&sheet, QPoint(0, 0)).y();
        const QStringList buttons = {sheet.findChild<QPushButton*>(QStringLiteral("1"))->text(),
                                     sheet.findChild<QPushButton*>(QStringLiteral("2"))->text()};
        EXPECT_EQ(buttons, QStringList({"OK", "Cancel"})) << "no Apply";
        return l;
    };
    Logo info;
    Show([&](CPropertySheetLogo& sheet) { info = look(sheet); });
    Logo setup;
    {
        // This sheet is shown without being run as a modal dialog, so the events are processed by
        // hand to lay it out before it is measured.
        CPageSetupSheet sheet;
        sheet.Load(theSettings);
        sheet.show();
        QApplication::processEvents();
        setup = look(sheet);
        qx::test::ScreenshotDialog(&sheet, QStringLiteral("page-setup.png"));
    }
    for (const Logo* l : {&info, &setup}) {
        EXPECT_EQ(l->text, "Quorvex");
        EXPECT_TRUE(l->bold && l->italic);
        EXPECT_EQ(l->family, "Liberation Serif");
        EXPECT_GT(l->ink, 50) << "the logo is painted";
        EXPECT_TRUE(l->leftOfOk);
    }
    // The two sheets share everything checked above and differ in the size of the logo's font.
    EXPECT_EQ(info.pixels, 20);
    EXPECT_EQ(setup.pixels, 28);
}

} // namespace
