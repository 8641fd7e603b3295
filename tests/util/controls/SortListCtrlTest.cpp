// The sortable list as a user meets it: header clicks sort and move the arrow, the five sort
// types order their texts, the header's menu hides and shows columns, and the column layout
// goes into the profile when the list is destroyed and comes back in a new list.
#include "util/controls/SortClass.h"
#include "util/controls/SortListCtrl.h"
#include "util/controls/SortListHeader.h"

#include "platform/ProfileStore.h"
#include "support/TempProfile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Builds lists with Column() and MakeList(), works them mostly through their header with synthetic
// clicks and menu events, and reads back the row order, the widths, the arrow and the stored
// profile bytes. A sort marks its column's header item under kSortArrowRole, which is what
// HasArrow() looks for. Lists from LaidOutList() write their layout into the profile when
// destroyed, so such tests need a TempProfile that outlives the list, and those that only load
// switch the saving off before they end. The last two tests look at painted pixels instead of item
// data.
COLUMNINFO Column(const QString& heading, int numerator, int denominator, int sortType, int visible = 1)
{
    COLUMNINFO info;
    info.heading = heading;
    info.widthNumerator = numerator;
    info.widthDenominator = denominator;
    info.sortType = sortType;
    info.visible = visible;
    return info;
}

// A shown list of `width` pixels with the columns and rows given.
std::unique_ptr<CSortListCtrl> MakeList(const std::vector<COLUMNINFO>& columns,
                                        const std::vector<QStringList>& rows = {}, int width = 300)
{
    auto list = std::make_unique<CSortListCtrl>();
    list->resize(width, 240);
    EXPECT_TRUE(list->SetColumnCount(static_cast<int>(columns.size())));
    // The rect is what the column fractions are taken of: 10/30 of 300 pixels makes a column 100
    // wide.
    const RECT rect{0, 0, width, 240};
    for (const COLUMNINFO& c : columns)
        EXPECT_TRUE(list->AddColumn(&c, &rect));
    // The list takes ownership of each item. Rows go in without a sort, so they stand in the order
    // given until a test sorts them.
    for (const QStringList& texts : rows)
        list->addTopLevelItem(new QTreeWidgetItem(texts));
    return list;
}

QStringList ColumnTexts(const CSortListCtrl& list, int column)
{
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts.append(list.topLevelItem(i)->text(column));
    return texts;
}

void ClickHeading(CSortListCtrl& list, int column)
{
    QHeaderView* header = list.header();
    // The position is asked for by logical column, so the click still hits the right heading after
    // sections have been moved or resized.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

bool HasArrow(const CSortListCtrl& list, int column)
{
    return !list.headerItem()->data(column, CSortListCtrl::kSortArrowRole).isNull();
}

// Opens the header's column menu by a right click and answers it: the check marks it showed,
// after choosing the column's item (or none).
std::vector<bool> UseColumnMenu(CSortListCtrl& list, std::optional<int> choose)
{
    std::vector<bool> checks;
    // The answer has to be queued before the event is sent: sendEvent() returns only when the
    // header has dealt with it, and the timer fires in the event loop the open menu runs
    // meanwhile. That is also why the locals can be captured by reference.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            ADD_FAILURE() << "no column menu";
            return;
        }
        for (QAction* action : menu->actions())
            checks.push_back(action->isChecked());
        // The marks are already read; the menu must still be closed, or the wait for its answer
        // would not end.
        if (!choose) {
            menu->close();
            return;
        }
        // Items are named by kColumnMenuFirst plus the logical column, so the choice does not
        // depend on where the column stands in the header.
        QAction* item = menu->findChild<QAction*>(QString::number(CSortListCtrl::kColumnMenuFirst + *choose));
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    });
    QWidget* viewport = list.header()->viewport();
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    return checks;
}

TEST(SortListCtrl, HeaderClicksSortTurnAroundAndMoveTheArrow)
{
    auto list =
        MakeList({Column("Name", 1, 2, 2), Column("Size", 1, 2, 1)}, {{"b", "10"}, {"a", "9"}, {"c", "100"}});
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->topLevelItem(1)->setSelected(true); // "a"

    // Column 0 counts as sorted ascending from the start: its first click turns it round.
    ClickHeading(*list, 0);
    EXPECT_EQ(ColumnTexts(*list, 0), QStringList({"c", "b", "a"}));
    EXPECT_TRUE(HasArrow(*list, 0));
    // "a" was selected in row 1 and ends in row 2. Together with the count of one below, this
    // shows that the selection did not stay behind at the old row.
    EXPECT_TRUE(list->topLevelItem(2)->isSelected()) << "the selection moves with its row";
    EXPECT_EQ(list->selectedItems().size(), 1);

    ClickHeading(*list, 1);
    // Sort type 1 goes by value; as text, "9" would come after "10" and "100".
    EXPECT_EQ(ColumnTexts(*list, 1), QStringList({"9", "10", "100"}));
    ClickHeading(*list, 1);
    EXPECT_EQ(ColumnTexts(*list, 1), QStringList({"100", "10", "9"}));
    EXPECT_TRUE(HasArrow(*list, 1));
    EXPECT_FALSE(HasArrow(*list, 0));

    // Column 0 was last left descending, yet coming back to it from another column sorts it
    // ascending.
    ClickHeading(*list, 0);
    EXPECT_EQ(ColumnTexts(*list, 0), QStringList({"a", "b", "c"}));
    EXPECT_TRUE(HasArrow(*list, 0));
    EXPECT_FALSE(HasArrow(*list, 1)) << "the old heading keeps its text only";
    // Neither value can be a real answer, so the checks fail if GetSortState() leaves one unset.
    int column = -1, ascending = -1;
    list->GetSortState(column, ascending);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(ascending, 1);

    // A right-button click on a heading sorts nothing.
    QHeaderView* header = list->header();
    QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(ColumnTexts(*list, 0), QStringList({"a", "b", "c"}));
}

TEST(SortListCtrl, EachSortTypeOrdersItsTexts)
{
    const QLocale locale = QLocale::system();
    // The text depends on the machine's locale, so it is built here instead of being spelled out:
    // short date, two spaces, short time.
    const auto shortForm = [&](int day) {
        const QDateTime when(QDate(2024, 1, day), QTime(9, 30));
        return locale.toString(when.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
               locale.toString(when.time(), QLocale::ShortFormat);
    };
    struct Case {
        const char* what;
        int type;
        int ascending;
        QStringList texts;
        QStringList expected;
    };
    // A date without a time counts as midnight, so "2024-01-02" comes before the same day at
    // 10:00. Type 4 reads the number at the start of the text and keeps ties in their given order
    // in both directions, so descending is not simply ascending reversed. In the reals, "abc" and
    // "1e999" both count as 0 and stay in their order between -1 and 1.5.
    const Case cases[] = {
        {"integers by value", 1, 1, {"10", "9", "-3"}, {"-3", "9", "10"}},
        {"integers past 32 bits saturate",
         1,
         1,
         {"99999999999", "-99999999999", "0"},
         {"-99999999999", "0", "99999999999"}},
        {"integers descending",
         1,
         0,
         {"99999999999", "-99999999999", "0"},
         {"99999999999", "0", "-99999999999"}},
        {"text without case", 2, 1, {"9", "b", "10", "A"}, {"10", "9", "A", "b"}},
        {"ISO dates",
         3,
         1,
         {"2024-01-10", "2024-01-02T10:00:00", "2024-01-02"},
         {"2024-01-02", "2024-01-02T10:00:00", "2024-01-10"}},
        {"the locale's short date and time",
         3,
         1,
         {shortForm(10), shortForm(2)},
         {shortForm(2), shortForm(10)}},
        {"equal integers keep their order", 4, 1, {"2", "1 first", "1 second"}, {"1 first", "1 second", "2"}},
        {"equal integers keep their order descending",
         4,
         0,
         {"1 first", "2", "1 second"},
         {"2", "1 first", "1 second"}},
        {"reals", 5, 1, {"10.25", "1.5", "-0.5"}, {"-0.5", "1.5", "10.25"}},
        {"what is no number counts as 0", 5, 1, {"1.5", "abc", "1e999", "-1"}, {"-1", "abc", "1e999", "1.5"}},
        {"no sort type keeps the order", 0, 1, {"b", "c", "a"}, {"b", "c", "a"}},
    };
    for (const Case& c : cases) {
        COLUMNINFO info = Column("Values", 1, 1, c.type);
        // The direction is set before the list is built, and Resort() sorts by it as it stands,
        // without the turn that a click on the heading would make.
        info.ascending = c.ascending;
        std::vector<QStringList> rows;
        for (const QString& text : c.texts)
            rows.push_back({text});
        auto list = MakeList({info}, rows);
        list->Resort();
        EXPECT_EQ(ColumnTexts(*list, 0), c.expected) << c.what;
    }
}

TEST(SortListCtrl, UnreadableDatesSortWithoutLosingARow)
{
    // "no date" is equal to both 2024-01-02 and 2024-01-10, which are not equal to each other.
    // That is no strict weak ordering, and std::sort given such a comparison has undefined
    // behaviour. The order is therefore left open here, and only the set of rows is checked.
    std::vector<QStringList> rows;
    QStringList all;
    for (const char* text :
         {"2024-01-10", "no date", "2024-01-02", "", "2023-12-31", "31.31.2024", "2024-01-05"}) {
        rows.push_back({QString::fromLatin1(text)});
        all.append(QString::fromLatin1(text));
    }
    // Both sides are put in plain text order, so the comparison finds a lost or doubled row
    // whatever order the list has.
    std::sort(all.begin(), all.end());
    auto list = MakeList({Column("Date", 1, 1, 3)}, rows);
    // Both directions, many times over: every row stays, none is doubled.
    for (int click = 0; click < 4; ++click) {
        list->OnHeaderItemClick(0);
        QStringList texts = ColumnTexts(*list, 0);
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, all);
    }
    // Directly compared, such a date is equal to anything; readable ones keep their order.
    EXPECT_EQ(CSortClass::CompareItems({nullptr, "no date"}, {nullptr, "2024-01-02"}, 3), 0);
    EXPECT_LT(CSortClass::CompareItems({nullptr, "2024-01-02"}, {nullptr, "2024-01-10"}, 3), 0);
    // A negative sort type means descending: the same pair gives the opposite sign, while equal
    // values still give 0.
    EXPECT_GT(CSortClass::CompareItems({nullptr, "2024-01-02"}, {nullptr, "2024-01-10"}, -3), 0);
    EXPECT_EQ(CSortClass::CompareItems({nullptr, "7"}, {nullptr, "7"}, -4), 0);
}

TEST(SortListCtrl, ColumnsTakeTheirShareAndTheMenuHidesAndShowsThem)
{
    auto list = MakeList({Column("Property", 10, 30, 2), Column("Value", 16, 30, 2)});
    EXPECT_EQ(list->columnWidth(0), 100);
    EXPECT_EQ(list->columnWidth(1), 160);

    COLUMNINFO hidden = Column("Hidden", 10, 30, 2, 0);
    auto second = MakeList({hidden});
    // A hidden column has no width on the screen, but currentWidth keeps the 100 pixels it takes
    // when it is shown.
    EXPECT_EQ(second->columnWidth(0), 0);
    EXPECT_EQ(second->GetColumnInfo(0)->currentWidth, 100);
    EXPECT_FALSE(second->AddColumn(&hidden, nullptr));
    EXPECT_FALSE(second->SetColumnCount(0));

    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    EXPECT_EQ(UseColumnMenu(*list, std::nullopt), std::vector<bool>({true, true}));

    // Dragged shut, the column shows unchecked; choosing it gives it its width back.
    list->header()->resizeSection(1, 0);
    // The marks are read before the choice is made, so column 1 is still unchecked here although
    // the call has shown it.
    EXPECT_EQ(UseColumnMenu(*list, 1), std::vector<bool>({true, false}));
    // The width comes back as 160, its 16/30 of 300: the 0 it was dragged to is not remembered.
    EXPECT_EQ(list->columnWidth(1), 160);
    EXPECT_EQ(list->GetColumnInfo(1)->visible, 1);

    // Hidden from the menu, it remembers the width it had then.
    list->header()->resizeSection(0, 120);
    UseColumnMenu(*list, 0);
    EXPECT_EQ(list->columnWidth(0), 0);
    EXPECT_EQ(list->GetColumnInfo(0)->visible, 0);
    EXPECT_EQ(UseColumnMenu(*list, 0), std::vector<bool>({false, true}));
    // This is the dragged width and not the 100 the column began with, because hiding it from the
    // menu stored 120.
    EXPECT_EQ(list->columnWidth(0), 120);
}

// Three columns: column 2 moved first, column 1 sorted descending, column 0 hidden.
std::unique_ptr<CSortListCtrl> LaidOutList()
{
    auto list = MakeList({Column("A", 1, 3, 2), Column("B", 1, 3, 2), Column("C", 1, 3, 2)},
                         {{"1", "x", "p"}, {"2", "z", "q"}, {"3", "y", "r"}});
    list->m_bSaveColumnLayout = TRUE;
    list->m_strSection = QStringLiteral("TestList");
    return list;
}

// Packs three 32-bit integers, low byte first, into 12 bytes. The cast to unsigned makes the
// shifts well defined for negative values too: -1 becomes four bytes of FF.
QByteArray LayoutBytes(int a, int b, int c)
{
    QByteArray bytes;
    for (int v : {a, b, c})
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
    return bytes;
}

TEST(SortListCtrl, TheLayoutIsSavedOnDestroyAndRestoredWithoutSorting)
{
    // Declared before the lists, so it is destroyed after them and is still there when the first
    // list writes its layout.
    qx::test::TempProfile profile;
    {
        auto list = LaidOutList();
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        list->header()->moveSection(2, 0);
        // The first click sorts column 1 ascending, the second turns it descending.
        ClickHeading(*list, 1);
        ClickHeading(*list, 1);
        UseColumnMenu(*list, 0);
    }
    // The first number names the column at that place from the left: 2, 0, 1 after the move. The
    // other two belong to the column of the entry's own number: 2 marks column 1 as sorted
    // descending, and the last is its visible flag, 0 for the hidden column 0.
    const std::pair<const char*, QByteArray> expected[] = {{"Column0", LayoutBytes(2, 0, 0)},
                                                           {"Column1", LayoutBytes(0, 2, 1)},
                                                           {"Column2", LayoutBytes(1, 0, 1)}};
    for (const auto& [name, bytes] : expected) {
        QByteArray stored;
        ASSERT_TRUE(qx::Profile().GetProfileBinary("TestList", name, stored)) << name;
        EXPECT_EQ(stored.toHex(), bytes.toHex()) << name;
    }

    auto restored = LaidOutList();
    EXPECT_TRUE(restored->LoadColumnLayout());
    QHeaderView* header = restored->header();
    EXPECT_EQ(header->logicalIndex(0), 2);
    EXPECT_EQ(header->logicalIndex(1), 0);
    EXPECT_EQ(header->logicalIndex(2), 1);
    EXPECT_EQ(restored->columnWidth(0), 0);
    EXPECT_EQ(restored->GetColumnInfo(0)->currentWidth, 100);
    EXPECT_TRUE(HasArrow(*restored, 1));
    EXPECT_FALSE(HasArrow(*restored, 0));
    int column = -1, ascending = -1;
    restored->GetSortState(column, ascending);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(ascending, 0);
    // The rows stand as they were added, although column 1 already carries the arrow and the
    // descending state; the Resort() below is what applies them.
    EXPECT_EQ(ColumnTexts(*restored, 1), QStringList({"x", "z", "y"})) << "restoring sorts nothing";
    restored->Resort();
    EXPECT_EQ(ColumnTexts(*restored, 1), QStringList({"z", "y", "x"}));
    restored->m_bSaveColumnLayout = FALSE;
}

TEST(SortListCtrl, ALayoutThatIsNoOrderOfTheColumnsIsNotRestored)
{
    // Only the Column1 entry varies. The others name columns 2 and 0, so it would have to name 1:
    // the 8 bytes do but are too short, 7 and -1 are out of range, and 2 is already taken by
    // Column0.
    const std::pair<const char*, std::optional<QByteArray>> cases[] = {
        {"missing", std::nullopt},
        {"8 bytes", LayoutBytes(1, 0, 1).left(8)},
        {"column 7", LayoutBytes(7, 0, 1)},
        {"column -1", LayoutBytes(-1, 0, 1)},
        {"a repeated column", LayoutBytes(2, 0, 1)},
    };
    for (const auto& [what, column1] : cases) {
        qx::test::TempProfile profile;
        qx::Profile().WriteProfileBinary("TestList", "Column0", LayoutBytes(2, 0, 1));
        if (column1)
            qx::Profile().WriteProfileBinary("TestList", "Column1", *column1);
        qx::Profile().WriteProfileBinary("TestList", "Column2", LayoutBytes(0, 0, 1));
        auto list = LaidOutList();
        EXPECT_FALSE(list->LoadColumnLayout()) << what;
        // Nothing may be applied in part: the valid Column0 entry alone would have moved column 2
        // to the front.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->header()->logicalIndex(i), i) << what;
        list->m_bSaveColumnLayout = FALSE;
    }
}

TEST(SortListCtrl, SelectRangeChangesTheRowsItCovers)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back({QString::number(i)});
    auto list = MakeList({Column("N", 1, 1, 1)}, rows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const auto selected = [&] {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->isSelected())
                texts.append(list->topLevelItem(i)->text(0));
        return texts;
    };
    struct Case {
        BOOL select;
        int first;
        int last;
        int changed;
        QStringList after;
    };
    // The cases run one after the other on the same list, and the count is of rows whose state
    // changed: clearing rows that are already clear gives 0. A range reaching past the last row,
    // 5, or running backwards changes nothing and is not trimmed to fit.
    const Case cases[] = {
        {TRUE, 2, 4, 3, {"2", "3", "4"}},
        {FALSE, 2, 4, 3, {}},
        {FALSE, 0, 5, 0, {}},
        {TRUE, 2, 6, 0, {}},
        {TRUE, 6, 5, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list->SelectRange(c.select, c.first, c.last), c.changed) << c.first << ".." << c.last;
        EXPECT_EQ(selected(), c.after) << c.first << ".." << c.last;
    }
}

TEST(SortListCtrl, PictureOfAListSortedOnItsSecondColumn)
{
    auto list =
        MakeList({Column("Name", 1, 3, 2), Column("Size", 1, 3, 1), Column("Date", 1, 3, 3)},
                 {{"plan", "120", "2024-01-02"}, {"elevation", "80", "2024-01-03"}, {"detail", "4", ""}});
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    ClickHeading(*list, 1);
    QApplication::processEvents();
    // RGB32 pixels read back with full alpha, as qRgb() values have, so the two can be compared
    // directly.
    const QImage shot = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString folder = QStringLiteral(QX_BIN_DIR "/../test-output");
    QDir().mkpath(folder);
    shot.save(folder + QStringLiteral("/sort-list-second-column.png"));

    // Where the arrow's ground shows: inside the second heading, at its right end.
    QHeaderView* header = list->header();
    // The picture is of the whole list, so the header's own coordinates must be shifted by its
    // place in the list.
    const QPoint origin = header->mapTo(list.get(), QPoint(0, 0));
    const int sectionLeft = origin.x() + header->sectionViewportPosition(1);
    const int sectionRight = sectionLeft + header->sectionSize(1);
    const QRgb ground = qRgb(231, 231, 214);
    const qreal ratio = shot.devicePixelRatio();
    int found = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == ground) {
                ++found;
                // The picture is in device pixels and the header in logical ones: at a ratio of 2,
                // pixel 300 lies at 150.
                const QPoint at = QPoint(x, y) / ratio;
                EXPECT_GE(at.x(), sectionRight - 24);
                EXPECT_LT(at.x(), sectionRight);
                EXPECT_LT(at.y(), origin.y() + header->height());
                // Stops at the first stray pixel instead of reporting each one.
                if (::testing::Test::HasFailure())
                    return;
            }
    // Without this a picture with no arrow at all would pass, as the loop would have nothing to
    // check.
    EXPECT_GT(found, 100);
}

} // namespace

namespace {

TEST(SortListHeader, PaintsTheTriangleInTheSortedHeadingOnly)
{
    auto list = MakeList({Column("Name", 1, 2, 2), Column("Size", 1, 2, 1)}, {{"a", "1"}, {"b", "2"}});
    list->setHeader(new CSortListHeader(list.get()));
    // Section widths belong to the header, so they are set again after the change; a stretched
    // last section would not keep its 150 pixels.
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, 150);
    list->setColumnWidth(1, 150);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    list->OnHeaderItemClick(1);
    QApplication::processEvents();
    QHeaderView* header = list->header();
    const QImage shot = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb shadow = header->palette().color(QPalette::Dark).rgb();
    // The triangle's shadow side near the right end of the sorted heading, not of the other.
    const auto shadows = [&](int section) {
        // Counts in a strip from 30 to 5 pixels before the section's right end, so a line drawn at
        // the very edge stays out: for a section ending at 150, x runs from 120 to 145.
        const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = right - 30; x < right - 4; ++x)
                count += shot.pixel(x, y) == shadow ? 1 : 0;
        return count;
    };
    EXPECT_GT(shadows(1), 3);
    EXPECT_EQ(shadows(0), 0);
}

} // namespace
