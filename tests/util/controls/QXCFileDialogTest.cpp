// The program's file dialog as a user meets it: the detail columns show whole.
#include "support/TempFolder.h"
#include "util/controls/QXCFileDialog.h"

#include <QApplication>
#include <QDateTime>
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
