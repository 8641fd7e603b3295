// The batch conversion dialog and the new folder dialog, driven through their controls: the
// format box with and without a merged file, the raster controls, the checks at Start, the rows
// of the list and their list files.
#include "batch/BatchConvert.h"
#include "batch/NewFolder.h"

#include "app/Settings.h"
#include "export/ExportTestSupport.h"
#include "support/RecordingPrompt.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using qx::test::TempFolder;

// Looks a control up by its object name, which in these dialogs is a number. A missing one fails
// with EXPECT, so the test goes on with a null pointer; the id in the message tells which lookup
// it was.
template <typename T> T* Control(QWidget& dialog, const char* id)
{
    T* control = dialog.findChild<T*>(QLatin1String(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Turns format numbers into the names theSettings gives them, so an expected list can be written
// as numbers. The call fills all its out parameters, and only the name is used here.
QStringList FormatNames(std::initializer_list<int> formats)
{
    QStringList names;
    for (int format : formats) {
        QString name, extension;
        BOOL multi = FALSE, raster = FALSE, documents = FALSE;
        theSettings.GetExportFormatInfo(format, name, extension, multi, raster, documents);
        names << name;
    }
    return names;
}

TEST(BatchConvertDialog, MergedFileListsOnlyMultiPageFormats)
{
    CBatchConvert dialog;
    // Format 15 is not among the multi-page formats expected below (1, 2, 9, 10, 16), so ticking
    // the merged file box cannot keep it and has to move the selection.
    dialog.SetFormat(15);
    dialog.OnInitDialog();
    auto* formats = Control<QComboBox>(dialog, "1149");
    auto* single = Control<QCheckBox>(dialog, "1263");
    auto* penTable = Control<QCheckBox>(dialog, "1173");
    ASSERT_EQ(formats->count(), 19);
    // Ticked before the format changes twice, so that the last check can tell whether one of those
    // changes reset it.
    penTable->click();

    single->click();
    EXPECT_EQ(Items(formats), FormatNames({1, 2, 9, 10, 16}));
    EXPECT_EQ(formats->currentText(), QStringLiteral("Adobe PDF"));
    // 1245 holds the file extension. It is off while all output goes into one file, whose name is
    // typed in full in 1264.
    EXPECT_FALSE(Control<QLineEdit>(dialog, "1245")->isEnabled());

    // Unticking brings back all 19 formats, but the selection stays where the merged file moved it
    // and does not return to format 15.
    single->click();
    EXPECT_EQ(formats->count(), 19);
    EXPECT_EQ(formats->currentText(), QStringLiteral("Adobe PDF"));
    EXPECT_TRUE(penTable->isChecked()) << "changing the format keeps the pen table choice";
}

TEST(BatchConvertDialog, RasterFormatsEnableResolutionAndDepth)
{
    CBatchConvert dialog;
    dialog.OnInitDialog();
    auto* formats = Control<QComboBox>(dialog, "1149");
    auto* dpi = Control<QLineEdit>(dialog, "1246");
    auto* bits = Control<QComboBox>(dialog, "1454");
    EXPECT_EQ(Items(bits), (QStringList{"1", "4", "8", "24"}));
    // Walking the whole box makes the raster controls switch both on and off. The format is looked
    // up by its shown name, so the test does not rely on a box index being a format number.
    for (int i = 0; i < formats->count(); ++i) {
        formats->setCurrentIndex(i);
        QString name, extension;
        BOOL multi = FALSE, raster = FALSE, documents = FALSE;
        theSettings.GetExportFormatInfo(CSettings::FindExportFormatByName(formats->itemText(i)), name,
                                        extension, multi, raster, documents);
        // BOOL is an integer type; the cast to bool lets any nonzero flag count as true in the
        // comparison.
        EXPECT_EQ(dpi->isEnabled(), bool(raster)) << name.toStdString();
        EXPECT_EQ(bits->isEnabled(), bool(raster)) << name.toStdString();
        EXPECT_EQ(Control<QLineEdit>(dialog, "1245")->text(), extension);
    }
}

TEST(BatchConvertDialog, StartNeedsAnExistingOutputFolder)
{
    TempFolder dir;
    qx::test::RecordingPrompt prompt;
    // An accepted dialog writes its raster values into theSettings, which outlives this test, so
    // both fields are handed to the restore guard first.
    qx::test::SettingsRestore restore{&theSettings.RasterDpi, &theSettings.RasterBitsPerPixel};
    CBatchConvert dialog;
    dialog.SetOutputFolder(dir.File(QStringLiteral("missing")));
    dialog.SetRotation(180);
    dialog.show();
    dialog.accept();
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Please Select a Valid Folder")});
    // A QDialog that was never closed also reports Rejected, so the result alone does not show
    // that Start was refused. Being still visible does.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    Control<QLineEdit>(dialog, "1246")->setText(QStringLiteral("300"));
    // The trailing slash is deliberate: a folder typed with a separator at its end has to be
    // accepted as well.
    dialog.findChild<QLineEdit*>(QStringLiteral("1150"))->setText(dir.Path() + u'/');
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetRotation(), 180);
    EXPECT_EQ(theSettings.RasterDpi, 300);
}

TEST(BatchConvertDialog, StartNeedsTheMergedFileWithItsFolder)
{
    TempFolder dir;
    qx::test::RecordingPrompt prompt;
    qx::test::SettingsRestore restore{&theSettings.RasterDpi, &theSettings.RasterBitsPerPixel};
    CBatchConvert dialog;
    dialog.SetOutputFolder(dir.Path());
    dialog.show();
    // One row in the list, so that the loop below can see a refused Start leave the list as it
    // was.
    dialog.InsertFile(0, dir.Write(QStringLiteral("a.plt"), "IN;SP1;PU0,0;PD100,100;"));
    Control<QCheckBox>(dialog, "1263")->click();
    auto* file = Control<QLineEdit>(dialog, "1264");
    // An empty name, one of blanks only and one without a folder are all refused with the same
    // message. The last shows that a plain file name is not enough.
    for (const char* typed : {"", "  ", "merged.pdf"}) {
        SCOPED_TRACE(std::string("file '") + typed + "'");
        prompt.texts.clear();
        file->setText(QLatin1String(typed));
        dialog.accept();
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Please specify a file")});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(dialog.focusWidget(), file);
        EXPECT_EQ(dialog.GetList()->topLevelItemCount(), 1);
        EXPECT_TRUE(Control<QCheckBox>(dialog, "1263")->isChecked());
    }
    // Emptied first, so that the check for no prompt speaks of this accept alone and not of the
    // refused ones.
    prompt.texts.clear();
    file->setText(dir.File(QStringLiteral("merged.pdf")));
    dialog.accept();
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetOutputFile(), dir.File(QStringLiteral("merged.pdf")));
    EXPECT_EQ(dialog.GetFileCount(), 1);
}

TEST(BatchConvertDialog, RowsMoveAndKeepTheirPaths)
{
    TempFolder dir;
    const QString a = dir.Write(QStringLiteral("a.plt"), "IN;");
    const QString noExtension = dir.Write(QStringLiteral("plan"), "IN;");
    // File() only builds the path here; nothing is written, so this row stands for a file that is
    // gone.
    const QString missing = dir.File(QStringLiteral("gone.tif"));
    CBatchConvert dialog;
    dialog.OnInitDialog();
    dialog.AddFiles({a, noExtension, missing});
    EXPECT_EQ(dialog.GetRows(), (std::vector<QString>{a, noExtension, missing}));
    QTreeWidget* list = dialog.GetList();
    // The name column leaves the extension out, as that has a column of its own. The size 3 is the
    // byte count of "IN;".
    EXPECT_EQ(list->topLevelItem(0)->text(CBatchConvert::kColName), QStringLiteral("a"));
    EXPECT_EQ(list->topLevelItem(0)->text(CBatchConvert::kColSize), QStringLiteral("3"));
    EXPECT_FALSE(list->topLevelItem(0)->text(CBatchConvert::kColDate).isEmpty());
    EXPECT_EQ(list->topLevelItem(1)->text(CBatchConvert::kColExt), QString());
    EXPECT_EQ(list->topLevelItem(2)->text(CBatchConvert::kColSize), QString())
        << "a missing file shows no size";

    list->topLevelItem(0)->setSelected(true);
    dialog.MoveSelected(-1);
    EXPECT_EQ(dialog.GetRows(), (std::vector<QString>{a, noExtension, missing}))
        << "the first row stays first";
    // One step down swaps the selected row with its neighbour: a, plan, gone becomes plan, a,
    // gone.
    dialog.MoveSelected(1);
    EXPECT_EQ(dialog.GetRows(), (std::vector<QString>{noExtension, a, missing}));
    // The earlier row is deselected first, so that only the last row is asked to move.
    list->clearSelection();
    list->topLevelItem(2)->setSelected(true);
    dialog.MoveSelected(1);
    EXPECT_EQ(dialog.GetRows(), (std::vector<QString>{noExtension, a, missing})) << "the last row stays last";

    // The missing file is still selected after the move that did nothing, so this drops it and the
    // saved list holds two rows.
    dialog.RemoveSelected();
    const QString saved = dir.File(QStringLiteral("list.qbl"));
    ASSERT_TRUE(dialog.SaveList(saved));
    CBatchConvert other;
    other.OnInitDialog();
    // A row that is not in the saved file. It has to vanish on loading, which shows that LoadList
    // replaces the rows and does not add to them.
    other.InsertFile(0, QStringLiteral("/replaced.plt"));
    ASSERT_TRUE(other.LoadList(saved));
    EXPECT_EQ(other.GetRows(), (std::vector<QString>{noExtension, a}));
    // A list that cannot be read returns false and leaves the rows of the previous load in place.
    EXPECT_FALSE(other.LoadList(dir.File(QStringLiteral("none.qbl"))));
    EXPECT_EQ(other.GetRows(), (std::vector<QString>{noExtension, a}));

    // The file table taken at Start holds the paths as given, also one without an extension.
    other.findChild<QLineEdit*>(QStringLiteral("1150"))->setText(dir.Path());
    other.accept();
    QString first;
    ASSERT_TRUE(other.GetFile(0, first));
    EXPECT_EQ(first, noExtension);
    // Two rows give the indexes 0 and 1, so 2 is the first one past the end and is refused.
    EXPECT_FALSE(other.GetFile(2, first));
    EXPECT_EQ(theSettings.LastBatchPath, dir.Path());
}

TEST(NewFolderDialog, CreatesEveryLevelBelowAnExistingFolder)
{
    TempFolder dir;
    qx::test::RecordingPrompt prompt;
    CNewFolder dialog;
    auto* current = dialog.findChild<QLineEdit*>(QStringLiteral("1096"));
    auto* name = Control<QLineEdit>(dialog, "1151");

    // The parent folder has to exist already. The refused accept must not create it on the way,
    // which the exists check below looks at.
    current->setText(dir.File(QStringLiteral("missing")));
    name->setText(QStringLiteral("x"));
    dialog.show();
    qx::test::SaveScreenshot(dialog, QStringLiteral("new-folder.png"));
    dialog.accept();
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Please Select a Valid Folder")});
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("missing"))));

    // The slash at the end must not be doubled in the resulting path, which is compared as text.
    current->setText(dir.Path() + u'/');
    // None of these three levels exists yet; one accept creates them all.
    name->setText(QStringLiteral("out/2026/plots"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetNewFolderPath(), dir.Path() + QStringLiteral("/out/2026/plots"));
    EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("out/2026/plots"))).isDir());
}

} // namespace
