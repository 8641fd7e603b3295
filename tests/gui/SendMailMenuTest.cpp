// The File menu offers "Send by E-mail" only where the desktop has a mail program, without
// leaving two separators side by side where it is left out.
#include "AppFixture.h"

#include "frame/FrameCommands.h"
#include "frame/MainFrame.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

using qx::test::AppWorld;

namespace {

QMenu* FileMenu(CMainFrame* frame)
{
    for (QAction* top : frame->menuBar()->actions())
        if (top->text() == QStringLiteral("&File"))
            return top->menu();
    return nullptr;
}

} // namespace

TEST(SendMailMenu, SendByEmailIsOfferedOnlyWithAMailProgram)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    const QString bin = world.dir.File(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile stub(bin + QStringLiteral("/xdg-email"));
    ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
    stub.write("#!/bin/sh\nexit 0\n");
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        qputenv("PATH", present ? bin.toLocal8Bit() + ':' + path : world.dir.File("none").toLocal8Bit());
        CMainFrame* frame = qx::test::StartClassicFrame(world, {plan});
        ASSERT_NE(frame, nullptr);
        QMenu* file = FileMenu(frame);
        ASSERT_NE(file, nullptr);
        const QList<QAction*> actions = file->actions();
        EXPECT_EQ(actions.contains(frame->Commands().Action(57612)), present);
        EXPECT_EQ(frame->Commands().State(57612).enabled, present);
        // Sending as PDF, JPEG or ZIP needs the mail program as much: greyed without it.
        for (int id : {33034, 33065, 33069}) {
            EXPECT_TRUE(actions.contains(frame->Commands().Action(id))) << id;
            EXPECT_EQ(frame->Commands().State(id).enabled, present) << id;
        }
        // The send commands stand in a group of their own: one separator before it either way.
        const qsizetype pdf = actions.indexOf(frame->Commands().Action(33034));
        ASSERT_GE(pdf, 2);
        const qsizetype separator = present ? pdf - 2 : pdf - 1;
        EXPECT_TRUE(actions[separator]->isSeparator());
        EXPECT_FALSE(actions[separator - 1]->isSeparator());
        world.Stop();
    }
    qputenv("PATH", path);
}
