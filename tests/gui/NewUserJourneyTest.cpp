// A new user's first session in the classic look, by clicks and keys only: open a plot through
// the File menu's dialog, fit, scroll and turn it, draw a rectangle from the Markup menu, keep it
// on closing, find it again on reopening, and publish a PDF that shows it.
#include "AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "platform/Process.h"
#include "support/MarkupSaveAnswer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using qx::test::AppWorld;
using qx::test::WaitFor;

namespace {

void Settle(int ms = 50)
{
    WaitFor([] { return false; }, ms);
}

// Answers the next file dialog as a person would: types the path into its name box and clicks
// Open or Save. The dialog runs its own event loop, so the answer polls for it from a timer; a
// dialog that is still there a few seconds later is cancelled, so that the test fails instead of
// waiting for ever.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(QString path) : m_path(std::move(path))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(20);
    }
    QString title;
    QString filter;
    bool answered = false;
    bool stuck = false;

private:
    void Poll()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (answered) {
            if (++m_polls > 150) {
                stuck = true;
                dialog->reject();
            }
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!name || !buttons)
            return;
        answered = true;
        title = dialog->windowTitle();
        filter = dialog->selectedNameFilter();
        // The path goes in as pasted text: typed letter by letter, the dialog's completion list
        // pops up over the box and takes the keys.
        name->setFocus();
        name->setText(m_path);
        QPushButton* accept =
            buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                            : QDialogButtonBox::Save);
        if (accept)
            QTest::mouseClick(accept, Qt::LeftButton);
    }
    QString m_path;
    QTimer m_timer;
    int m_polls = 0;
};

// Opens a menu of the menu bar by a click on its title and clicks the entry of the command.
bool ClickMenuEntry(CMainFrame* frame, const QString& title, int command)
{
    // A document opened or closed rebuilds the menus from a queued call: the bar is read after
    // it, as a person sees it, not the menus it is about to drop.
    Settle();
    QMenuBar* bar = frame->menuBar();
    QAction* top = nullptr;
    for (QAction* action : bar->actions())
        if (QString(action->text()).remove(u'&') == title)
            top = action;
    if (!top || !top->menu())
        return false;
    QMenu* menu = top->menu();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    if (!WaitFor([menu] { return menu->isVisible(); }, 2000))
        return false;
    QAction* entry = nullptr;
    for (QAction* action : menu->actions())
        if (action->objectName() == QString::number(command))
            entry = action;
    if (!entry || !entry->isEnabled()) {
        menu->hide();
        return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    Settle();
    return true;
}

int ElementCount(CQuorvexView* view)
{
    int count = -1;
    view->GetDocument()->GetAnnotate()->GetElementCount(&count);
    return count;
}

// A drag across the middle of the view, as the rectangle tool takes it.
void Drag(CQuorvexView* view)
{
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    const QPoint from = port->rect().center() - QPoint(80, 60), to = port->rect().center() + QPoint(80, 60);
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(port, from + (to - from) * step / 4);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    Settle();
}

// How many pixels of the picture are clearly red: the markup's default ink, which the plot's
// black lines and the white paper never give (a thin line's smoothed edge still counts).
int RedPixels(const QImage& picture)
{
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) < qRed(p) - 80 && qBlue(p) < qRed(p) - 80)
                ++red;
        }
    return red;
}

// Opens the file through File > Open and its dialog; the view of the new document, first painted.
CQuorvexView* OpenThroughTheDialog(CMainFrame* frame, const QString& path)
{
    FileDialogAnswer answer(path);
    EXPECT_TRUE(ClickMenuEntry(frame, QStringLiteral("File"), 57601));
    EXPECT_TRUE(WaitFor([&] { return answer.answered; }));
    EXPECT_FALSE(answer.stuck) << "the Open dialog stayed open";
    CQuorvexView* view = nullptr;
    WaitFor([&] {
        view = frame->GetActiveView();
        return view && view->GetDocument() && view->GetDocument()->GetPathName() == path &&
               view->m_bFirstPaintDone;
    });
    Settle();
    return view && view->GetDocument()->GetPathName() == path ? view : nullptr;
}

} // namespace

TEST(Journey, NewUserOpensTurnsMarksUpKeepsAndPublishesByClicksAndKeys)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("plan.plt"), qx::test::PlotBytes(40000));
    CMainFrame* frame = qx::test::StartClassicFrame(world);
    ASSERT_NE(frame, nullptr);
    frame->activateWindow();

    // File > Open, the name typed into the dialog.
    CQuorvexView* view = OpenThroughTheDialog(frame, plan);
    ASSERT_NE(view, nullptr);
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    port->setFocus();

    // Ctrl+A fits the page after zooming in: nothing is left to scroll.
    QTest::keyClick(port, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(port, Qt::Key_Plus, Qt::KeypadModifier);
    const double zoomedIn = view->GetZoom();
    ASSERT_TRUE(view->HasHorizontalScrollBar() || view->HasVerticalScrollBar());
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    EXPECT_LT(view->GetZoom(), zoomedIn);
    EXPECT_FALSE(view->HasHorizontalScrollBar());
    EXPECT_FALSE(view->HasVerticalScrollBar());

    // Zoomed in, with the main window sized so that the drawing area is 803 pixels wide, Right
    // scrolls by a quarter of the width.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(port, Qt::Key_Plus, Qt::KeypadModifier);
    for (int i = 0; i < 3 && port->width() != 803; ++i) {
        frame->resize(frame->width() + 803 - port->width(), frame->height());
        Settle();
    }
    ASSERT_EQ(port->width(), 803);
    ASSERT_TRUE(view->HasHorizontalScrollBar());
    const int x = area->horizontalScrollBar()->value();
    QTest::keyClick(port, Qt::Key_Right);
    EXPECT_EQ(area->horizontalScrollBar()->value() - x, 200);

    // Ctrl+R turns the drawing by 90 degrees; Ctrl+A shows all of it again.
    const double rotation = view->GetRotation();
    QTest::keyClick(port, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(std::fmod(view->GetRotation() - rotation + 360, 360), 90);
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);

    // Markup > Rectangle and a drag draw one rectangle. Adding an element leaves no undo record
    // (only moves, resizes, deletions and announced changes do), so Undo is not offered and
    // Ctrl+Z leaves it.
    ASSERT_TRUE(ClickMenuEntry(frame, QStringLiteral("Markup"), 32886));
    Drag(view);
    ASSERT_EQ(ElementCount(view), 1);
    EXPECT_FALSE(ClickMenuEntry(frame, QStringLiteral("Edit"), 57643));
    QTest::keyClick(port, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(ElementCount(view), 1);

    // Closing the document by its tab's close button asks whether to keep the markup: Yes
    // writes the markup file.
    const QString markupFile = CQuorvexDoc::GetMarkupPath(plan);
    {
        qx::test::MarkupSaveAnswer yes(qx::test::MarkupSaveAnswer::Answer::Yes);
        auto* area = frame->findChild<QMdiArea*>();
        ASSERT_NE(area, nullptr);
        auto* tabs = area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(tabs && tabs->count() == 1) << "the document windows are tabbed";
        QWidget* close = tabs->tabButton(0, QTabBar::RightSide);
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return frame->GetDocumentWindows().empty(); }));
        EXPECT_EQ(yes.asked, 1);
    }
    ASSERT_TRUE(QFileInfo(markupFile).isFile());

    // Reopened, the drawing shows the rectangle again, in the markup's red.
    view = OpenThroughTheDialog(frame, plan);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ElementCount(view), 1);
    area = view;
    port = area->viewport();
    EXPECT_GT(RedPixels(port->grab().toImage()), 100);

    // File > Save As writes a PDF whose page shows the rectangle's ink.
    const QString pdf = world.dir.File(QStringLiteral("plan.pdf"));
    {
        FileDialogAnswer answer(pdf);
        ASSERT_TRUE(ClickMenuEntry(frame, QStringLiteral("File"), 32780));
        ASSERT_TRUE(WaitFor([&] { return answer.answered; }));
        EXPECT_FALSE(answer.stuck) << "the Save As dialog stayed open";
        EXPECT_TRUE(answer.filter.contains(QStringLiteral("PDF"))) << answer.filter.toStdString();
    }
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(pdf).size() > 0; }, 20000));
    Settle(200);
    const QString base = world.dir.File(QStringLiteral("page"));
    const qx::ProcessResult run =
        qx::RunProgram(QStringLiteral("pdftoppm"), {"-r", "72", "-singlefile", pdf, base});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    const QImage page(base + QStringLiteral(".ppm"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(RedPixels(page), 20);

    qx::test::MarkupSaveAnswer no(qx::test::MarkupSaveAnswer::Answer::No);
    world.Stop();
}
