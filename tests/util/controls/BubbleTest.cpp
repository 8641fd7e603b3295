// The tool-tip bubble: its size from its text, where it lands on a single screen, its timing,
// and that it never takes the activation from the window under it.
#include "util/controls/Bubble.h"

#include "support/Screenshot.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Shows real CBubble windows and compares their size, place and timing with values worked out from
// the shared font and the primary screen. Create() comes before Show(), whose last argument is the
// time-out in milliseconds; with 0 the bubble stays up until Hide(). The font belongs to the class
// and not to one bubble, so a bubble's size can be predicted from it. HideTimer() finds the timer
// as a child of the bubble's window by its object name, and gives null while there is no window.
QTimer* HideTimer(const CBubble& bubble)
{
    return bubble.GetWindow() ? bubble.GetWindow()->findChild<QTimer*>(QStringLiteral("1000")) : nullptr;
}

QRect Desktop()
{
    return QGuiApplication::primaryScreen()->geometry();
}

TEST(Bubble, SizesItselfToItsLinesAndPaintsTheYellowGradient)
{
    QWidget main;
    main.resize(200, 100);
    main.show();
    main.activateWindow();
    // With this window active beforehand, the checks in the loop can tell whether a shown bubble
    // took the activation.
    QApplication::setActiveWindow(&main);

    CBubble bubble;
    ASSERT_TRUE(bubble.Create());
    ASSERT_NE(CBubble::GetSharedFont(), nullptr);
    const QFontMetrics metrics(*CBubble::GetSharedFont());
    EXPECT_TRUE(CBubble::GetSharedFont()->bold());
    const int blankHeight = metrics.height();
    const int blankWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    const struct {
        const char* text;
        int lines;
        const char* widest;
    } cases[] = {{"A\nB\nC", 3, "A"},
                 {"A\r\nB", 2, "A"},
                 {"Type  : Note\r\nnote text here", 2, "note text here"},
                 {"one", 1, "one"}};
    const QPoint at = Desktop().center();
    // One bubble serves all the cases, so it has to shrink as well as grow when its text changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bubble.Show(at, QString::fromLatin1(c.text), 15000);
        QWidget* window = bubble.GetWindow();
        EXPECT_TRUE(bubble.IsVisible());
        // With a font height of 16, three lines give 3 * 16 + 6 = 54. The "\r" of a line end must
        // add neither a line nor any width.
        EXPECT_EQ(window->height(), c.lines * blankHeight + 6);
        EXPECT_EQ(window->width(), metrics.horizontalAdvance(QString::fromLatin1(c.widest)) + blankWidth + 6);
        EXPECT_EQ(QApplication::activeWindow(), &main);
        EXPECT_FALSE(window->isActiveWindow());
        ASSERT_NE(HideTimer(bubble), nullptr);
        EXPECT_EQ(HideTimer(bubble)->interval(), 15000);
    }

    const QImage image = bubble.GetWindow()->grab().toImage();
    ASSERT_FALSE(image.isNull());
    for (const QPoint p :
         {QPoint(2, 2), QPoint(image.width() - 3, image.height() - 3), QPoint(image.width() - 3, 2)}) {
        const QColor c = image.pixelColor(p);
        EXPECT_EQ(c.red(), 255) << p.x() << "," << p.y();
        EXPECT_EQ(c.green(), 255);
        EXPECT_GE(c.blue(), 225);
        EXPECT_LE(c.blue(), 250);
    }
    qx::test::SaveScreenshot(*bubble.GetWindow(), QStringLiteral("bubble.png"));
}

TEST(Bubble, StaysOnTheOneScreen)
{
    if (QGuiApplication::screens().size() != 1)
        GTEST_SKIP() << "placement is corrected on a single screen only";
    CBubble bubble;
    bubble.Create();
    const QRect desktop = Desktop();
    // One past the last row of the screen, because QRect::bottom() is y + height - 1.
    const int bottom = desktop.y() + desktop.height();
    // This first show only supplies the size; w and h hold for the cases below because they use
    // the same text.
    bubble.Show(QPoint(-300, 100), QStringLiteral("centred"), 0);
    const int w = bubble.GetWindow()->width(), h = bubble.GetWindow()->height();
    // A negative x loses its sign and the bubble is centred on it; a negative y becomes 0. With
    // bottom at 1080 and h at 20, asking for y 1078 gives 1080 - 20 - 1 = 1059.
    const struct {
        QPoint asked;
        QPoint shown;
    } cases[] = {
        {{-300, 100}, {300 - w / 2, 100}},
        {{50, bottom - 2}, {50, bottom - h - 1}},
        {{50, -40}, {50, 0}},
        {{60, 70}, {60, 70}},
    };
    for (const auto& c : cases) {
        bubble.Show(c.asked, QStringLiteral("centred"), 0);
        EXPECT_EQ(bubble.GetShownPosition(), c.shown) << c.asked.x() << "," << c.asked.y();
        EXPECT_EQ(bubble.GetWindow()->pos(), c.shown);
    }
    // Lifted from the bottom, its lower edge ends one pixel above the screen's.
    bubble.Show(QPoint(50, bottom - 2), QStringLiteral("centred"), 0);
    EXPECT_EQ(bubble.GetWindow()->geometry().bottom(), bottom - 2);
}

TEST(Bubble, TimesOutOnceAndStaysUpWithoutATimeout)
{
    CBubble bubble;
    bubble.Create();
    // Shown again at the same point while up: never hidden in between, and the first timeout holds.
    int hides = 0;
    bubble.Show(QPoint(40, 40), QStringLiteral("first"), 300);
    struct HideCounter : QObject {
        int* hides;
        explicit HideCounter(int* h) : hides(h) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                ++*hides;
            // False lets the event go on to the bubble, so counting does not change how it hides.
            return false;
        }
    } counter(&hides);
    bubble.GetWindow()->installEventFilter(&counter);
    QTest::qWait(150);
    bubble.Show(QPoint(40, 40), QStringLiteral("first"), 300);
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(bubble.IsVisible());
    // 150 + 100 ms is still short of the 300 ms given, so the bubble has to be up here.
    QTest::qWait(100);
    EXPECT_TRUE(bubble.IsVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bubble.IsVisible(); }, 400));
    EXPECT_EQ(hides, 1);

    bubble.Show(QPoint(40, 40), QStringLiteral("no timeout"), 0);
    // Longer than the 300 ms used before, so a time-out carried over from the earlier text would
    // show.
    QTest::qWait(400);
    EXPECT_TRUE(bubble.IsVisible());
    bubble.Hide();
    EXPECT_FALSE(bubble.IsVisible());
}

TEST(Bubble, FontSizeCountsOnlyBeforeTheFirstWindow)
{
    CBubble first;
    first.Create();
    // A copy, because the pointer is shared: comparing through it later would compare the font
    // with itself.
    const QFont font = *CBubble::GetSharedFont();
    CBubble later;
    later.SetFontSize(30);
    later.Create();
    EXPECT_EQ(*CBubble::GetSharedFont(), font);
    EXPECT_EQ(later.GetLineHeight(), first.GetLineHeight());
}

} // namespace
