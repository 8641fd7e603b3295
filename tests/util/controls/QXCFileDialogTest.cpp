// The program's file dialog as a user meets it: the detail columns show whole.
#include "support/TempFolder.h"
#include "util/controls/QXCFileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

TEST(QXCFileDialog, DetailColumnsShowTheirTextsWhole)
{
    qx::test::TempFolder dir;
    dir.Write(QStringLiteral("a drawing with a rather long name of its own.plt"), "IN;");
    dir.Write(QStringLiteral("scan.tif"), "II*");
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "save");
        QXCFileDialog dialog(open, QString(), QString(), QXCFileDialog::kHideReadOnly,
                             QStringLiteral("All Files (*.*)|*.*||"));
        dialog.setDirectory(dir.Path());
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) == 2; }));
        QTest::qWait(50);
        QHeaderView* header = details->header();
        ASSERT_EQ(header->count(), 4);
        const QFontMetrics metrics = details->fontMetrics();
        for (int row = 0; row < 2; ++row) {
            for (int column = 1; column < 4; ++column) {
                const QString text =
                    details->model()->index(row, column, details->rootIndex()).data().toString();
                EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(text)) << text.toStdString();
            }
        }
        // And the four columns lie within the list: nothing is cut off at its right edge.
        EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), details->viewport()->width());
        EXPECT_GT(header->sectionSize(0), 100);
        dialog.reject();
    }
}

// A name typed without an extension in a save dialog takes the extension of the type chosen for
// it; a type of many extensions, or of every file, keeps the dialog's own default.
TEST(QXCFileDialog, TypedNameTakesTheChosenTypesExtension)
{
    qx::test::TempFolder dir;
    const QString filter =
        QStringLiteral("DXF Files (*.dxf)|*.dxf|SVG Files (*.svg)|*.svg|Pictures (*.png;*.tif)|"
                       "*.png;*.tif|All Files (*.*)|*.*||");
    struct Case {
        int entry;
        const char* extension;
    };
    for (const Case& c : {Case{0, "dxf"}, Case{1, "svg"}, Case{2, "png"}, Case{3, "dxf"}}) {
        SCOPED_TRACE(c.entry);
        for (const bool byUser : {false, true}) {
            QXCFileDialog dialog(false, QStringLiteral("dxf"), QString(), QXCFileDialog::kHideReadOnly,
                                 filter);
            dialog.setDirectory(dir.Path());
            if (byUser) {
                // The person picks the type in the dialog's list.
                auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                ASSERT_NE(types, nullptr);
                types->setCurrentIndex(c.entry);
                Q_EMIT types->activated(c.entry);
                Q_EMIT types->textActivated(types->itemText(c.entry));
            } else {
                dialog.SetFilterIndex(c.entry);
            }
            dialog.selectFile(QStringLiteral("plan"));
            EXPECT_EQ(QFileInfo(dialog.GetPathName()).fileName(), QStringLiteral("plan.") + c.extension)
                << (byUser ? "picked" : "preselected");
        }
    }
}
