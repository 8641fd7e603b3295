// Save As from the File menu of the running window: its key, the dialog it opens and the file it
// writes for the active document.
#include "AppFixture.h"

#include "support/OutsideTools.h"
#include "util/controls/QXCFileDialog.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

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

// The person in front of the dialog picks a type from its list (or keeps the one it opened with)
// and types a bare name: the file is written under that name with the type's extension.
TEST(SaveAsCommand, ANameTypedWithoutExtensionTakesTheChosenTypes)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    ASSERT_TRUE(world.Start({plan}));
    auto* action = world.Frame()->findChild<QAction*>(QStringLiteral("32780"));
    ASSERT_NE(action, nullptr);
    const struct {
        const char* lastType; // the type the dialog opens with
        const char* picked;   // the list entry the user picks, or none
        const char* typed;
        const char* written;
    } cases[] = {
        {"Adobe PDF", nullptr, "plan", "plan.pdf"},
        {"TIFF Raster", nullptr, "sheet", "sheet.tif"},
        {"Adobe PDF", "Scalable Vector Graphics", "drawing", "drawing.svg"},
        {"Adobe PDF", "AutoDesk DXF", "rev", "rev.dxf"},
        // A name that has an extension keeps it.
        {"Adobe PDF", "Scalable Vector Graphics", "kept.xml", "kept.xml"},
    };
    for (const auto& c : cases) {
        theSettings.LastExportFormatName = QString::fromLatin1(c.lastType);
        QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
            if (c.picked) {
                auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                const int index =
                    types ? types->findText(QString::fromLatin1(c.picked), Qt::MatchStartsWith) : -1;
                if (index < 0)
                    return int(QDialog::Rejected);
                types->setCurrentIndex(index);
                // What the list sends when the user picks an entry.
                Q_EMIT types->activated(index);
                Q_EMIT types->textActivated(types->itemText(index));
            }
            dialog.setDirectory(world.dir.Path());
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return int(QDialog::Rejected);
            name->setText(QString::fromLatin1(c.typed));
            return int(QDialog::Accepted);
        });
        action->trigger();
        QXCFileDialog::SetModalRunner(nullptr);
        const QString written = world.dir.File(QString::fromLatin1(c.written));
        EXPECT_TRUE(QFileInfo(written).size() > 0)
            << c.written << ": " << QDir(world.dir.Path()).entryList(QDir::Files).join(u' ').toStdString();
        if (QString::fromLatin1(c.written) != QString::fromLatin1(c.typed)) {
            EXPECT_FALSE(QFileInfo::exists(world.dir.File(QString::fromLatin1(c.typed)))) << c.typed;
        }
    }
    EXPECT_TRUE(qx::test::XmlWellFormed(world.dir.File(QStringLiteral("drawing.svg"))));
    EXPECT_TRUE(qx::test::XmlWellFormed(world.dir.File(QStringLiteral("kept.xml"))));
}
