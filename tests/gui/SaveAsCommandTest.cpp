// Save As from the File menu of the running window: its key, the dialog it opens and the file it
// writes for the active document.
#include "AppFixture.h"

#include "support/OutsideTools.h"
#include "util/controls/QXCFileDialog.h"

#include <QAction>

#include <gtest/gtest.h>

using qx::test::AppWorld;

TEST(SaveAsCommand, FileMenuSavesTheActiveDocument)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    const QString out = world.dir.File(QStringLiteral("a.svg"));
    QString offered;
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        offered = dialog.GetPathName();
        for (const QString& f : dialog.nameFilters())
            if (f.startsWith(QStringLiteral("Scalable Vector Graphics")))
                dialog.selectNameFilter(f);
        dialog.selectFile(out);
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(world.Start({plan}));
    auto* action = world.Frame()->findChild<QAction*>(QStringLiteral("32780"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F12));
    action->trigger();
    QXCFileDialog::SetModalRunner(nullptr);
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_TRUE(qx::test::XmlWellFormed(out));
}
