// A new user's first session, by clicks and keys only: open a plot, look around, draw a
// rectangle, take it back, draw it again, keep it, find it again and hand the drawing on as PDF.
#include "AppFixture.h"

#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "frame/FrameCommands.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <cmath>

#include <gtest/gtest.h>

using qx::test::AppWorld;

namespace {

// Acts on the next modal window as soon as it shows (the click that opens it waits for it).
void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

// Types a path into a file dialog's name field, optionally picks a file type by typing its first
// letters into the type box, and presses Enter.
void AnswerFileDialog(QWidget* modal, const QString& path, const QString& type = {})
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    if (!type.isEmpty()) {
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        QTest::keyClicks(types, type);
    }
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, path);
    QTest::keyClick(name, Qt::Key_Return);
}

void ClickButton(QWidget* modal, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    QAbstractButton* button = box->button(which);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Opens a menu of the menu bar with a click and clicks one of its commands.
void ChooseFromMenu(CMainFrame* frame, const QString& title, int command)
{
    QMenuBar* bar = frame->menuBar();
    QAction* top = nullptr;
    for (QAction* action : bar->actions())
        if (action->text() == title)
            top = action;
    ASSERT_NE(top, nullptr) << title.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    ASSERT_TRUE(qx::test::WaitFor([menu] { return menu->isVisible(); }, 2000)) << title.toStdString();
    QAction* entry = frame->Commands().Action(command);
    ASSERT_TRUE(entry && menu->actions().contains(entry)) << command;
    ASSERT_TRUE(entry->isEnabled()) << command;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}

int ElementCount(CQuorvexView* view)
{
    int count = -1;
    view->GetDocument()->GetAnnotate()->GetElementCount(&count);
    return count;
}

void Drag(QWidget* port, QPoint from, QPoint to)
{
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, (from + to) / 2);
    QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, to);
}

} // namespace

TEST(NewUserJourney, OpenLookDrawUndoKeepReopenAndPublish)
{
    AppWorld world;
    qx::Profile().WriteProfileInt(QStringLiteral("Workspace (Unicode)"), QStringLiteral("useribbon"), 0);
    ASSERT_TRUE(world.Start({}));
    CMainFrame* frame = world.Frame();
    frame->resize(1100, 800);
    frame->show();
    const QString plot = world.dir.Write(QStringLiteral("journey.plt"), qx::test::PlotBytes(8000));
    const COLORREF ink = theMarkupDefaults.Color;

    // File > Open, the name typed into the dialog.
    WhenModal([&](QWidget* modal) { AnswerFileDialog(modal, plot); });
    ChooseFromMenu(frame, QStringLiteral("&File"), 57601);
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    CQuorvexView* view = frame->GetActiveView();
    QAbstractScrollArea* area = view;
    QWidget* port = area->viewport();
    port->setFocus();

    // Ctrl+A: the whole page in the window.
    QTest::keyClick(port, Qt::Key_Plus, Qt::KeypadModifier);
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);

    // An 803-pixel view, zoomed in: Right moves it 200 pixels.
    frame->MDIGetActive()->showNormal();
    frame->MDIGetActive()->resize(frame->MDIGetActive()->width() + 803 - port->width(), 600);
    qx::test::WaitFor([] { return false; }, 50);
    ASSERT_EQ(port->width(), 803);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(port, Qt::Key_Plus, Qt::KeypadModifier);
    const int x = area->horizontalScrollBar()->value();
    QTest::keyClick(port, Qt::Key_Right);
    EXPECT_EQ(area->horizontalScrollBar()->value(), x + 200);

    // Ctrl+R turns the drawing a quarter.
    const double rotation = view->GetRotation();
    QTest::keyClick(port, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(std::fmod(view->GetRotation() - rotation + 360, 360), 90);
    QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);

    // Markup > Draw Rectangle and a drag; Edit > Undo; the rectangle again.
    ChooseFromMenu(frame, QStringLiteral("&Markup"), 32886);
    Drag(port, {200, 150}, {420, 330});
    EXPECT_EQ(ElementCount(view), 1);
    ChooseFromMenu(frame, QStringLiteral("&Edit"), 57643);
    EXPECT_EQ(ElementCount(view), 0);
    if (view->GetToolMode() != TOOLMODE_MARKUPDRAW)
        ChooseFromMenu(frame, QStringLiteral("&Markup"), 32886);
    Drag(port, {200, 150}, {420, 330});
    ASSERT_EQ(ElementCount(view), 1);

    // Closing asks whether to keep the markup: Yes writes it beside the plot.
    const QString markupFile = CQuorvexDoc::GetMarkupPath(plot);
    EXPECT_FALSE(QFileInfo::exists(markupFile));
    WhenModal([](QWidget* modal) { ClickButton(modal, QMessageBox::Yes); });
    frame->MDIGetActive()->close();
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetDocumentWindows().empty(); }));
    EXPECT_TRUE(QFileInfo::exists(markupFile));

    // Opened again, the rectangle is there.
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetMenuId() == 128; }));
    WhenModal([&](QWidget* modal) { AnswerFileDialog(modal, plot); });
    ChooseFromMenu(frame, QStringLiteral("&File"), 57601);
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetActiveView() != nullptr; }));
    view = frame->GetActiveView();
    EXPECT_EQ(ElementCount(view), 1);

    // File > Save As, PDF: the page with the rectangle's ink.
    ASSERT_TRUE(qx::test::WaitFor([&] { return frame->GetMenuId() == 129; }));
    const QString pdf = world.dir.Path() + QStringLiteral("/journey.pdf");
    WhenModal([&](QWidget* modal) { AnswerFileDialog(modal, pdf, QStringLiteral("PDF")); });
    ChooseFromMenu(frame, QStringLiteral("&File"), 32780);
    ASSERT_TRUE(qx::test::WaitFor([&] { return QFileInfo(pdf).size() > 0; }, 20000));
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                              QStringLiteral("-singlefile"), pdf, world.dir.Path() + QStringLiteral("/page")});
    ASSERT_TRUE(render.waitForFinished(30000));
    const QImage page(world.dir.Path() + QStringLiteral("/page.png"));
    ASSERT_FALSE(page.isNull());
    const QColor markup(GetRValue(ink), GetGValue(ink), GetBValue(ink));
    int inked = 0;
    for (int py = 0; py < page.height(); ++py)
        for (int px = 0; px < page.width(); ++px) {
            const QColor c = page.pixelColor(px, py);
            if (std::abs(c.red() - markup.red()) < 40 && std::abs(c.green() - markup.green()) < 40 &&
                std::abs(c.blue() - markup.blue()) < 40 && c != QColor(Qt::white) && c != QColor(Qt::black))
                ++inked;
        }
    EXPECT_GT(inked, 10) << "no pixel of the rectangle's colour";
}
