#include "AppFixture.h"

#include "frame/IconSet.h"
#include "res/CommandIcons.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <set>

#include <gtest/gtest.h>

namespace ids = qx::frame::ids;
using qx::test::AppWorld;
using qx::test::SaveScreenshot;

namespace {

// Mean lightness of the drawn (not transparent) pixels of a picture; -1 when nothing is drawn.
double InkLightness(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > 128) {
                sum += c.lightnessF();
                ++count;
            }
    return count == 0 ? -1 : sum / count;
}

// What a user sees of a command's image at one size: drawn, from the icon theme (not a picture
// made up from text), with something on it.
::testing::AssertionResult ShowsAnImage(unsigned id, int size)
{
    const QIcon icon = qx::frame::CommandIcon(id);
    if (icon.isNull())
        return ::testing::AssertionFailure() << "command " << id << " has no icon";
    if (icon.name().isEmpty())
        return ::testing::AssertionFailure() << "command " << id << " is not drawn from the icon theme";
    const QPixmap pixmap = icon.pixmap(size, size);
    if (pixmap.isNull() || InkLightness(pixmap.toImage()) < 0)
        return ::testing::AssertionFailure()
               << "command " << id << " (" << qx::frame::CommandIconName(id).toStdString()
               << ") draws nothing at " << size << " pixels";
    return ::testing::AssertionSuccess();
}

// Every command the classic frame shows on a toolbar, and every command the ribbon's image
// strips show.
std::set<unsigned> CommandsShownWithAnImage(CMainFrame* frame)
{
    std::set<unsigned> commands;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        for (QAction* action : bar->actions()) {
            bool numbered = false;
            const unsigned id = action->objectName().toUInt(&numbered);
            if (numbered && !action->isSeparator())
                commands.insert(id);
        }
    for (const qx::res::StripRow& strip : qx::res::kStrips)
        for (const qx::res::StripImage& image : strip.images)
            if (image.command != 0)
                commands.insert(image.command);
    return commands;
}

} // namespace

TEST(IconSet, EveryCommandShownWithAnImageHasOneInBothLooksAtBothSizes)
{
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrameWithPlot(world, 0), nullptr);
    const std::set<unsigned> commands = CommandsShownWithAnImage(world.Frame());
    ASSERT_FALSE(commands.empty());
    for (const bool dark : {false, true}) {
        world.Frame()->ApplyVisualManager(dark ? 4 : 0);
        for (const unsigned id : commands) {
            for (const int size : {16, 32}) {
                EXPECT_TRUE(ShowsAnImage(id, size)) << (dark ? "dark look" : "light look");
            }
        }
    }
    world.Frame()->ApplyVisualManager(0);
    // The toolbar buttons carry those icons, not pictures of letters.
    for (QToolBar* bar : world.Frame()->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (!action->isSeparator() && !action->objectName().isEmpty()) {
                EXPECT_EQ(action->icon().name(), qx::frame::CommandIconName(action->objectName().toUInt()))
                    << action->objectName().toStdString();
            }
        }
    }
}

TEST(IconSet, StripsHoldTheirImagesAndNothingPastTheirEnds)
{
    struct Case {
        int strip;
        int index;
        bool image;
    };
    const Case cases[] = {
        {317, 9, true},   {317, 1, true},   {317, 17, false}, {318, 0, true},  {319, 14, true},
        {319, 15, false}, {320, 23, true},  {320, 24, false}, {321, 17, true}, {322, 38, true},
        {322, 39, false}, {326, 19, true},  {327, 30, true},  {328, 13, true}, {329, 3, true},
        {329, 4, false},  {329, -1, false}, {332, 0, true},   {332, 9, true},  {332, 10, false},
        {265, 2, true},   {323, 0, true},   {259, 0, true},   {262, 0, true},  {330, 0, false},
    };
    for (const Case& c : cases) {
        const QIcon icon = qx::frame::StripIcon(c.strip, c.index);
        EXPECT_EQ(!icon.isNull(), c.image) << c.strip << "/" << c.index;
        if (c.image) {
            const QSize size = icon.availableSizes().value(0, QSize(32, 32));
            EXPECT_GE(InkLightness(icon.pixmap(size).toImage()), 0) << c.strip << "/" << c.index;
        }
    }
    // An image of a strip that shows a command is that command's icon.
    EXPECT_EQ(qx::frame::StripIcon(322, 33).name(), qx::frame::CommandIcon(32774).name());
    EXPECT_EQ(qx::frame::StripIcon(326, 3).name(), qx::frame::CommandIcon(32888).name());
    // The line-width rows get thicker down the gallery.
    const auto ink = [](int row) {
        const QImage image =
            qx::frame::StripIcon(332, row).pixmap(96, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += qAlpha(image.pixel(48, y)) > 128 ? 1 : 0;
        return rows;
    };
    EXPECT_LT(ink(0), ink(9));
}

TEST(IconSet, TheDarkLookDrawsLightInkAndKeepsEveryMarkVisible)
{
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrameWithPlot(world, 4), nullptr);
    CMainFrame* frame = world.Frame();
    // Bars and panes take the dark palette, not only the document area.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{frame->menuBar(), frame->findChild<QToolBar*>(),
                                         frame->findChild<QWidget*>(QString::number(ids::kPageList))}) {
        ASSERT_NE(widget, nullptr);
        EXPECT_LT(widget->palette().color(widget->backgroundRole()).lightnessF(), 0.35)
            << widget->objectName().toStdString();
    }
    // Our own drawings and the standard ones both switch to light ink.
    for (const unsigned id : {unsigned(ids::kMagnifier), 57601u, 32888u}) {
        const double dark = InkLightness(qx::frame::CommandIcon(id).pixmap(16, 16).toImage());
        frame->ApplyVisualManager(0);
        const double light = InkLightness(qx::frame::CommandIcon(id).pixmap(16, 16).toImage());
        frame->ApplyVisualManager(4);
        EXPECT_GT(dark, light + 0.1) << id;
    }
    // The checked entry of the Window menu's tab positions shows its check mark, light on the
    // dark menu.
    QMenu* window = nullptr;
    for (QAction* entry : frame->menuBar()->actions())
        if (entry->text() == u"&Window")
            window = entry->menu();
    ASSERT_NE(window, nullptr);
    window->popup(frame->mapToGlobal(QPoint(40, 40)));
    qx::test::WaitFor([&] { return window->isVisible(); }, 2000);
    QAction* checked = nullptr;
    QAction* unchecked = nullptr;
    for (const int id : {ids::kTabsOnTop, ids::kTabsAtBottom})
        if (QAction* tabs = frame->findChild<QAction*>(QString::number(id)))
            (tabs->isChecked() ? checked : unchecked) = tabs;
    ASSERT_NE(checked, nullptr);
    ASSERT_NE(unchecked, nullptr);
    const QImage menu = window->grab().toImage();
    SaveScreenshot(window, QStringLiteral("icons-dark-window-menu.png"));
    // The brightest pixel of the mark at the start of an entry's row.
    const auto mark = [&](QAction* action) {
        const QRect row = window->actionGeometry(action);
        double brightest = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x < row.left() + row.height(); ++x)
                brightest = std::max(brightest, double(QColor(menu.pixel(x, y)).lightnessF()));
        return brightest;
    };
    window->hide();
    EXPECT_GT(mark(checked), 0.7);
    // An unticked box is seen as well, not a dark square on the dark menu.
    EXPECT_GT(mark(unchecked), 0.4);
    frame->ApplyVisualManager(0);
}

TEST(IconSet, EveryMenuShowsThemeIconsOrCheckMarksInBothLooks)
{
    AppWorld world;
    ASSERT_NE(qx::test::StartClassicFrameWithPlot(world, 0), nullptr);
    CMainFrame* frame = world.Frame();
    for (const int look : {0, 4}) {
        frame->ApplyVisualManager(look);
        frame->UpdateCommandUI();
        const QString suffix = look == 4 ? QStringLiteral("dark") : QStringLiteral("light");
        qx::test::WaitFor([] { return false; }, 50);
        SaveScreenshot(frame, QStringLiteral("frame-%1.png").arg(suffix));
        for (QAction* entry : frame->menuBar()->actions()) {
            QMenu* menu = entry->menu();
            if (!menu)
                continue;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator() || action->menu())
                    continue;
                // An image in a menu is a theme icon, never a picture made from letters, and a
                // command with a check mark shows the mark instead.
                if (!action->icon().isNull() && action->isIconVisibleInMenu()) {
                    EXPECT_FALSE(action->icon().name().isEmpty()) << action->text().toStdString();
                    EXPECT_FALSE(action->isCheckable()) << action->text().toStdString();
                }
            }
            menu->popup(frame->mapToGlobal(QPoint(40, 40)));
            qx::test::WaitFor([&] { return menu->isVisible(); }, 2000);
            QString name = entry->text();
            name.remove(u'&');
            SaveScreenshot(menu, QStringLiteral("menu-%1-%2.png").arg(name, suffix));
            menu->hide();
        }
    }
    frame->ApplyVisualManager(0);
}
