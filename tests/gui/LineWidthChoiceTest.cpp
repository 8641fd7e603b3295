// The line-width gallery of the ribbon and the drawn line-width entries of the classic Markup
// toolbar: their measures and pictures, the preview while the pointer moves over the gallery, and
// the widths the choices set.
#include "AppFixture.h"

#include "docview/QuorvexView.h"
#include "frame/FrameCommands.h"
#include "frame/LineStyleMenuItem.h"
#include "frame/RibbonBar.h"
#include "frame/RibbonListButton.h"
#include "markup/MarkupDefaults.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using qx::frame::CLineStyleMenuItem;
using qx::frame::CRibbonListButton;
using qx::test::AppWorld;

namespace {

const QStringList kGalleryLabels = {"0.250 mm", "0.300 mm", "0.350 mm", "0.500 mm", "0.600 mm",
                                    "0.800 mm", "1.000 mm", "1.200 mm", "1.400 mm", "2.000 mm"};

void SaveShot(QWidget* widget, const char* name)
{
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(folder) + u'/' + QLatin1String(name));
}

void StartLook(AppWorld& world, int ribbon, const QStringList& arguments)
{
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), ribbon);
    ASSERT_TRUE(world.Start(arguments));
    world.Frame()->resize(1024, 768);
    ASSERT_TRUE(qx::test::WaitFor([&] { return world.Frame()->GetActiveView() != nullptr; }));
    world.Frame()->UpdateCommandUI();
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Columns of `image` in row y holding `color`.
std::pair<int, int> ColorSpan(const QImage& image, int y, QColor color)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == color) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

// The leftmost column that differs from the background colour, looking from `from` on.
int FirstInk(const QImage& image, int from, QColor background)
{
    for (int x = from; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != background)
                return x;
    return -1;
}

} // namespace

// ---- the gallery ----------------------------------------------------------------------------------

TEST(LineWidthGallery, RowsAsTheRibbonBuildsThemFormOneColumnAboveTheCustomWidthEntry)
{
    QWidget window;
    CRibbonListButton gallery(32890, QStringLiteral("Line Width"), 22, -1, qx::frame::LineWidthSamples(), 96,
                              kGalleryLabels, true, &window);
    QAction custom(QStringLiteral("A rather long custom line width entry..."));
    gallery.AddSubItem(&custom);
    EXPECT_EQ(gallery.GetImageCount(), 10);
    EXPECT_EQ(gallery.GetImageSize(), QSize(96, 13));
    EXPECT_EQ(gallery.GetTextSize(), QSize(0, 0));

    gallery.ShowPopup();
    qx::frame::CRibbonListPopup* popup = gallery.GetPopup();
    ASSERT_NE(popup, nullptr);
    const QFontMetrics metrics(window.font());
    int widest = 0;
    for (const QString& label : kGalleryLabels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const int textWidth = gallery.GetTextSize().width();
    EXPECT_GE(textWidth, widest);
    EXPECT_GE(textWidth, metrics.horizontalAdvance(custom.text()) - 96);
    // Picture, its margins, the gap, the label and the row's insets (2 left, 4 right).
    EXPECT_EQ(gallery.GetItemSize(), QSize(96 + textWidth + 4 + 11 + 6, 13));
    EXPECT_EQ(gallery.GetColumns(), 1);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(popup->ItemRect(row), QRect(0, row * 13, 96 + textWidth + 21, 13)) << row;
    // Every label is drawn whole in its row: a wider row shows nothing more of it.
    for (int row = 0; row < 10; ++row) {
        const QSize item = gallery.GetItemSize();
        QImage exact(item, QImage::Format_RGB32), roomy(item + QSize(60, 0), QImage::Format_RGB32);
        for (QImage* image : {&exact, &roomy}) {
            image->fill(Qt::white);
            QPainter painter(image);
            painter.setFont(window.font());
            gallery.DrawItem(painter, image->rect(), row, false, false, Qt::black);
        }
        EXPECT_EQ(roomy.copy(QRect(QPoint(0, 0), item)), exact) << row;
        int ink = 0;
        const QImage beyond = roomy.copy(QRect(QPoint(item.width() - 4, 0), QSize(64, item.height())));
        for (int y = 0; y < beyond.height(); ++y)
            for (int x = 0; x < beyond.width(); ++x)
                ink += beyond.pixelColor(x, y) != QColor(Qt::white) ? 1 : 0;
        EXPECT_EQ(ink, 0) << row;
    }
    auto* entry = popup->findChild<QToolButton*>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->defaultAction(), &custom);
    const QRect rows(popup->GetRows()->mapTo(popup, QPoint(0, 0)), popup->GetRows()->size());
    EXPECT_GE(entry->geometry().top(), rows.bottom());
    EXPECT_EQ(popup->minimumWidth(), popup->maximumWidth());
    SaveShot(popup, "gallery-dropdown.png");
    popup->close();
}

TEST(LineWidthGallery, ARowShowsItsPictureAndLabelWhereTheyBelong)
{
    QWidget window;
    // Eleven labels over ten pictures: the last row has no picture.
    QStringList labels = kGalleryLabels;
    labels << QStringLiteral("Other");
    CRibbonListButton beside(32890, QString(), 22, -1, qx::frame::LineWidthSamples(), 96, labels, true,
                             &window);
    beside.MeasureTexts(&window);
    const QColor paper(Qt::white), ink(Qt::red);
    const QSize item(beside.GetItemSize().width(), 21);

    struct Case {
        int index;
        bool checked;
        bool picture;
    };
    for (const Case c : {Case{9, false, true}, Case{10, false, false}, Case{10, true, false}}) {
        QImage image(item, QImage::Format_RGB32);
        image.fill(paper);
        QPainter painter(&image);
        beside.DrawItem(painter, image.rect(), c.index, c.checked, false, ink);
        painter.end();
        // The item shrinks by 2 left, 2 top, 4 right, 2 bottom; the picture is centred in the
        // 100 pixels at its left and the label starts 11 pixels after them.
        const int middle = 2 + (item.height() - 4) / 2;
        const auto [barFrom, barTo] = ColorSpan(image, middle, Qt::black);
        if (c.picture) {
            EXPECT_EQ(barFrom, 2 + 2 + 4) << c.index;
            EXPECT_EQ(barTo, 2 + 2 + 91) << c.index;
        } else {
            // At most a check mark, no sample bar.
            EXPECT_LT(barTo - barFrom, 20) << c.index;
        }
        const int textFrom = FirstInk(image.copy(102, 0, item.width() - 102, item.height()), 0, paper) + 102;
        EXPECT_GE(textFrom, 2 + 100 + 11) << c.index;
        EXPECT_LE(textFrom, 2 + 100 + 11 + 2) << c.index;
        // Nothing but the picture or a check mark left of the label.
        const bool marked = FirstInk(image.copy(0, 0, 102, item.height()), 0, paper) >= 0;
        EXPECT_EQ(marked, c.picture || c.checked) << c.index;
    }

    // Text under the picture: the label is centred under it and cut when too wide.
    CRibbonListButton under(1, QString(), -1, -1, qx::frame::LineWidthSamples(), 96,
                            {QStringLiteral("a label much wider than the picture above it")}, false, &window);
    under.MeasureTexts(&window);
    const QFontMetrics metrics(window.font());
    EXPECT_EQ(under.GetItemSize(), QSize(96, 13 + metrics.height() + 2));
    QImage image(QSize(104, 13 + metrics.height() + 2 + 8), QImage::Format_RGB32);
    image.fill(paper);
    QPainter painter(&image);
    under.DrawItem(painter, image.rect(), 0, false, false, ink);
    painter.end();
    int left = image.width(), right = -1;
    for (int y = 4 + 13 + 2; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != paper) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    EXPECT_GE(left, 4);
    EXPECT_LE(right, image.width() - 5);
    EXPECT_LE(std::abs((left + right) / 2 - image.width() / 2), 3);
}

TEST(LineWidthGallery, RemovingAddingGroupsAndCopyingKeepTheRowsInStep)
{
    QWidget window;
    CRibbonListButton gallery(32890, QStringLiteral("Line Width"), 22, -1, qx::frame::LineWidthSamples(), 96,
                              kGalleryLabels, true, &window);
    gallery.MeasureTexts(&window);
    ASSERT_FALSE(gallery.GetTextSize().isEmpty());

    gallery.RemoveAll();
    EXPECT_EQ(gallery.GetCount(), 0);
    EXPECT_EQ(gallery.GetTextSize(), QSize(0, 0));

    gallery.AddGroup(QStringLiteral("Thin"), qx::frame::LineWidthSamples().copy(0, 0, 96 * 3, 13), 96,
                     kGalleryLabels.mid(0, 3));
    gallery.MeasureTexts(&window);
    gallery.AddGroup(QStringLiteral("Thick"), qx::frame::LineWidthSamples().copy(96 * 7, 0, 96 * 3, 13), 96,
                     kGalleryLabels.mid(7, 3));
    EXPECT_EQ(gallery.GetTextSize(), QSize(0, 0));
    EXPECT_EQ(gallery.GetLabels(), kGalleryLabels.mid(0, 3) + kGalleryLabels.mid(7, 3));
    // The pictures follow those already there.
    EXPECT_EQ(gallery.GetImageCount(), 10 + 3 + 3);
    gallery.MeasureTexts(&window);

    CRibbonListButton copy;
    copy.CopyFrom(gallery);
    EXPECT_EQ(copy.GetID(), 32890u);
    EXPECT_EQ(copy.GetLabels(), gallery.GetLabels());
    EXPECT_EQ(copy.GetImageCount(), gallery.GetImageCount());
    EXPECT_EQ(copy.GetImageSize(), gallery.GetImageSize());
    EXPECT_EQ(copy.GetMargin(), QSize(2, 2));
    EXPECT_EQ(copy.IsTextBeside(), true);
    EXPECT_EQ(copy.GetTextSize(), gallery.GetTextSize());
    QImage a(copy.GetItemSize(), QImage::Format_RGB32), b(gallery.GetItemSize(), QImage::Format_RGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    for (auto [button, image] : {std::pair{&copy, &a}, std::pair{&gallery, &b}}) {
        QPainter painter(image);
        button->DrawItem(painter, image->rect(), 14, false, false, Qt::red);
    }
    EXPECT_EQ(a, b);
}

TEST(LineWidthGallery, HighlightedRowsPreviewTheirWidthAndChoosingRunsTheGallery)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    StartLook(world, 1, {plan});
    CMainFrame* frame = world.Frame();
    qx::frame::CRibbonBar* ribbon = frame->GetRibbonBar();
    ASSERT_NE(ribbon, nullptr);
    // Wide enough for the gallery's panel to show whole.
    frame->resize(1800, 800);
    ribbon->GetTabBar()->setCurrentIndex(1);
    qx::test::WaitFor([] { return false; }, 50);
    auto* gallery = ribbon->Find<CRibbonListButton>(32890);
    ASSERT_NE(gallery, nullptr);
    ASSERT_TRUE(gallery->isVisible());
    ASSERT_TRUE(gallery->isEnabled());
    std::vector<std::pair<unsigned, int>> ran;
    ribbon->SetRunner([&](unsigned id) { ran.emplace_back(id, theMarkupDefaults.LineWidth); });

    theMarkupDefaults.LineWidth = 5;
    QTest::mouseClick(gallery, Qt::LeftButton);
    qx::frame::CRibbonListPopup* popup = gallery->GetPopup();
    ASSERT_NE(popup, nullptr);
    QWidget* rows = popup->GetRows();
    struct Case {
        int row;
        int width;
    };
    for (const Case c : {Case{0, 10}, Case{3, 20}, Case{9, 80}}) {
        SendMouse(rows, QEvent::MouseMove, popup->ItemRect(c.row).center());
        EXPECT_EQ(theMarkupDefaults.LineWidth, c.width) << c.row;
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rows, &leave);
    EXPECT_EQ(popup->GetHighlighted(), -1);
    EXPECT_EQ(theMarkupDefaults.LineWidth, 80);

    // Only the gallery's own rows preview a width.
    CRibbonListButton other(33001, QString(), -1, -1, qx::frame::LineWidthSamples(), 96, kGalleryLabels,
                            true);
    frame->OnHighlightRibbonListItem(0, &other);
    frame->OnHighlightRibbonListItem(-1, gallery);
    EXPECT_EQ(theMarkupDefaults.LineWidth, 80);

    SendMouse(rows, QEvent::MouseMove, popup->ItemRect(2).center());
    SendMouse(rows, QEvent::MouseMove, popup->ItemRect(9).center());
    SendMouse(rows, QEvent::MouseButtonRelease, popup->ItemRect(9).center());
    EXPECT_EQ(ran, (std::vector<std::pair<unsigned, int>>{{32890u, 80}}));
    EXPECT_EQ(gallery->GetSelected(), 9);
    qx::test::WaitFor([&] { return gallery->GetPopup() == nullptr; }, 1000);
    EXPECT_EQ(gallery->GetPopup(), nullptr);
    // The command itself changes nothing: the width was set by the preview.
    EXPECT_TRUE(frame->Commands().Run(32890));
    EXPECT_EQ(theMarkupDefaults.LineWidth, 80);
}

// ---- the classic drop-down ------------------------------------------------------------------------

namespace {

struct ClassicWidths {
    QToolBar* bar = nullptr;
    QMenu* menu = nullptr;
    std::vector<CLineStyleMenuItem*> items;
};

ClassicWidths OpenWidths(CMainFrame* frame)
{
    ClassicWidths w;
    w.bar = frame->findChild<QToolBar*>(QString::number(qx::frame::ids::kToolbarMarkup));
    if (!w.bar)
        return w;
    auto* button = qobject_cast<QToolButton*>(w.bar->widgetForAction(frame->Commands().Action(32890)));
    if (!button || !button->menu())
        return w;
    w.menu = button->menu();
    w.menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    qx::test::WaitFor([&] { return w.menu->isVisible(); }, 2000);
    for (QAction* action : w.menu->actions())
        if (auto* item = qobject_cast<CLineStyleMenuItem*>(action))
            w.items.push_back(item);
    return w;
}

QWidget* EntryWidget(CLineStyleMenuItem* item)
{
    return item->GetWidget();
}

} // namespace

TEST(LineWidthMenu, ClassicDropDownDrawsElevenSamplesASeparatorAndMoreWidths)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    StartLook(world, 0, {plan});
    CMainFrame* frame = world.Frame();
    theMarkupDefaults.LineWidth = 5;
    ClassicWidths w = OpenWidths(frame);
    ASSERT_NE(w.menu, nullptr);
    ASSERT_EQ(w.items.size(), 12u);
    EXPECT_TRUE(w.menu->actions().at(11)->isSeparator());
    SaveShot(w.menu, "line-width-menu.png");

    const int thickness[] = {1, 1, 1, 2, 2, 3, 4, 5, 6, 7, 9};
    const char* texts[] = {"0.125 mm", "0.250 mm", "0.300 mm", "0.350 mm", "0.500 mm", "0.600 mm",
                           "0.800 mm", "1.000 mm", "1.200 mm", "1.400 mm", "2.000 mm", "More widths..."};
    for (int n = 1; n <= 12; ++n) {
        CLineStyleMenuItem* item = w.items[static_cast<size_t>(n - 1)];
        EXPECT_EQ(item->GetEntry(), n);
        EXPECT_EQ(item->GetCommand(), 33005u + static_cast<unsigned>(n));
        EXPECT_EQ(item->GetDisplayText(), QString::fromLatin1(texts[n - 1]));
        QWidget* widget = EntryWidget(item);
        ASSERT_NE(widget, nullptr) << n;
        const QFontMetrics metrics(widget->font());
        EXPECT_EQ(widget->sizeHint(), QSize(metrics.horizontalAdvance(QStringLiteral("0.125 mm")) + 90,
                                            std::max(metrics.height(), n) + 4))
            << n;
        const QImage grab = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor ink = widget->palette().color(QPalette::WindowText);
        const QColor background = grab.pixelColor(2, 2);
        const int h = grab.height();
        if (n <= 11) {
            const int t = thickness[n - 1];
            const int top = (0 + h - t) / 2;
            for (int y = 0; y < h; ++y) {
                const bool inBar = y >= top && y < top + t;
                const auto [from, to] = ColorSpan(grab.copy(0, 0, 82, h), y, ink);
                EXPECT_EQ(from, inBar ? 30 : -1) << n << " row " << y;
                EXPECT_EQ(to, inBar ? 79 : -1) << n << " row " << y;
            }
        }
        const int textFrom =
            FirstInk(grab.copy(n <= 11 ? 81 : 3, 2, 60, h - 4), 0, background) + (n <= 11 ? 81 : 3);
        const int expected = n <= 11 ? 85 : 30;
        EXPECT_GE(textFrom, expected) << n;
        EXPECT_LE(textFrom, expected + 2) << n;
    }
    w.menu->close();
}

TEST(LineWidthMenu, TheCurrentWidthIsFramedSunkenAndChoosingAnEntrySetsItsWidth)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    StartLook(world, 0, {plan});
    CMainFrame* frame = world.Frame();

    struct Case {
        int width;
        int checkedEntry;
    };
    for (const Case c : {Case{24, 6}, Case{100, 12}, Case{5, 1}, Case{33, 0}}) {
        theMarkupDefaults.LineWidth = c.width;
        ClassicWidths w = OpenWidths(frame);
        ASSERT_EQ(w.items.size(), 12u);
        for (CLineStyleMenuItem* item : w.items)
            EXPECT_EQ(item->isChecked(), item->GetEntry() == c.checkedEntry)
                << c.width << " " << item->GetEntry();
        w.menu->close();
    }

    // Pressed in when checked (shadow top and left), raised under the pointer.
    theMarkupDefaults.LineWidth = 24;
    ClassicWidths w = OpenWidths(frame);
    ASSERT_EQ(w.items.size(), 12u);
    const QPalette palette = w.menu->palette();
    // As the 8-bit picture holds them.
    const QColor shadow(palette.color(QPalette::Dark).rgb()), light(palette.color(QPalette::Light).rgb());
    struct Look {
        CLineStyleMenuItem* item;
        bool highlighted;
        QColor topLeft;
        QColor bottomRight;
    };
    const QSize size(150, 20);
    for (const Look& look : {Look{w.items[5], false, shadow, light}, Look{w.items[7], true, light, shadow}}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        look.item->Draw(painter, image.rect(), look.highlighted, palette);
        painter.end();
        EXPECT_EQ(image.pixelColor(40, 1), look.topLeft);
        EXPECT_EQ(image.pixelColor(1, 10), look.topLeft);
        EXPECT_EQ(image.pixelColor(40, size.height() - 2), look.bottomRight);
        EXPECT_EQ(image.pixelColor(size.width() - 2, 10), look.bottomRight);
    }
    // A plain entry has no frame.
    QImage plain(size, QImage::Format_RGB32);
    plain.fill(Qt::white);
    QPainter painter(&plain);
    w.items[7]->Draw(painter, plain.rect(), false, palette);
    painter.end();
    EXPECT_NE(plain.pixelColor(40, 1), shadow);
    EXPECT_NE(plain.pixelColor(40, 1), light);

    // "1.000 mm" runs its command, which sets 40 plotter units.
    QWidget* entry = EntryWidget(w.items[7]);
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(40, entry->height() / 2));
    EXPECT_EQ(theMarkupDefaults.LineWidth, 40);
    EXPECT_FALSE(w.menu->isVisible());
}

TEST(LineWidthMenu, MarkupToolbarHoldsSelectAndTheDrawingTools)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes());
    StartLook(world, 0, {plan});
    CMainFrame* frame = world.Frame();
    auto* bar = frame->findChild<QToolBar*>(QString::number(qx::frame::ids::kToolbarMarkup));
    ASSERT_NE(bar, nullptr);
    QList<int> ids;
    for (QAction* action : bar->actions())
        if (!action->isSeparator())
            ids << action->objectName().toInt();
    EXPECT_EQ(ids, QList<int>({33003, 1277,  33059, 32890, 32905, 32950, 32908, 32884, 32888,
                               32903, 32886, 32885, 32904, 32902, 32887, 32919, 32953, 32974,
                               32989, 33095, 33088, 33089, 33090, 33092, 33093, 33087}));
    SaveShot(bar, "markup-toolbar.png");

    auto* rectangle = qobject_cast<QToolButton*>(bar->widgetForAction(frame->Commands().Action(32886)));
    ASSERT_NE(rectangle, nullptr);
    frame->UpdateCommandUI();
    ASSERT_TRUE(rectangle->isEnabled());
    QTest::mouseClick(rectangle, Qt::LeftButton);
    EXPECT_EQ(frame->GetActiveView()->GetToolMode(), 7);
}
