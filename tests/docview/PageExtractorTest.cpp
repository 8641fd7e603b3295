// The Page Extractor as the user meets it: the formats it offers for a drawing and for a picture,
// the controls its choices enable, the files one extraction writes (judged by pdfinfo and
// tiffinfo), the settings it keeps and restores, and what it does when it cannot write.
#include "app/Settings.h"
#include "batch/NewFolder.h"
#include "docview/DocFixtures.h"
#include "docview/PageExtractor.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "export/ExportTestSupport.h"
#include "support/DialogControls.h"
#include "support/ModalDialog.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"
#include "support/TextTable.h"
#include "util/controls/GetFolderControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using qx::test::Control;
using qx::test::ComboTexts;

namespace {

constexpr unsigned kPageExtractor = 33107;
const QString kCannotCreate =
    QStringLiteral("Can't create or overwrite file. File is probably opened by another application.");

// Picks an entry of a closed list with the arrow keys, as a person would.
void Choose(QComboBox* combo, const QString& text)
{
    const int target = combo->findText(text);
    // Also guards the loops: with a target of -1 the second one would press Up for ever, as the
    // key stops at entry 0. The assertion leaves this function only, and the caller goes on.
    ASSERT_GE(target, 0) << text.toStdString();
    combo->setFocus();
    // At most one of the two loops runs, depending on which side of the current entry the target
    // lies. Each key press moves by one entry.
    while (combo->currentIndex() < target)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > target)
        QTest::keyClick(combo, Qt::Key_Up);
}

// Selecting everything first lets the typed text replace the old. Empty text sends no keys, so the
// selection then needs a Backspace to be removed.
void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Counts pages by the heading that tiffinfo prints for each image directory in the file.
int TiffDirectories(const QString& path)
{
    return static_cast<int>(
        qx::test::RunTool(QStringLiteral("tiffinfo"), {path}).count("TIFF Directory at offset"));
}

// Fixture that runs the extractor on a real document and view, with the frame and the prompts
// replaced by recorders. Tests open a document, drive the dialog through Extract and then look at
// files, settings and recorded texts.
class PageExtractor : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.RasterDpi = 100;
        theSettings.RasterBitsPerPixel = 8;
        theSettings.MultiFile = 0;
        theSettings.MultiPage = 1;
        theSettings.InitRotated = 0;
        theSettings.UseRotateInstruction = 0;
        theSettings.ExportRotation = 0;
        theSettings.SvgCompression = 0;
        theSettings.ScalingType = 0;
        // The dialog starts with this folder in its folder field, so pages land in `out` unless a
        // test changes it. The folder is created next, since extraction into a missing one is
        // refused.
        theSettings.LastExportPath = out;
        QDir().mkpath(out);
        qx::docview::SetHelpHandler([this](QWidget*, const QString& topic) { helps << topic; });
    }
    void TearDown() override
    {
        qx::docview::SetHelpHandler(nullptr);
        // The runner belongs to the class and not to one dialog, so it would otherwise carry over
        // into later tests.
        CPageExtractor::SetNewFolderRunner(nullptr);
    }

    // Opens a drawing of three pages (or the given file) in the view.
    void Open(const QString& path)
    {
        // The view lets go of the old document before the next line destroys it; otherwise it
        // would be left pointing at freed memory.
        view.SetDocument(nullptr);
        doc = std::make_unique<CQuorvexDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        view.SetDocument(doc.get());
    }
    // Three pages by default because the command is not available for a single page.
    QString Plot(const QString& name, int pages = 3) { return dir.Write(name, qx::test::HpglPages(pages)); }

    // A TIFF of three pages, written from a plot by the program itself.
    QString Tiff(const QString& name)
    {
        // A document of its own, so that making the file disturbs neither `doc` nor the view. The
        // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
        CQuorvexDoc plot;
        EXPECT_TRUE(plot.OnOpenDocument(Plot(QStringLiteral("source.plt"))));
        const QString path = dir.File(name);
        EXPECT_TRUE(plot.ConvertTo(path, CSettings::FindExportFormatByName(QStringLiteral("TIFF Raster")),
                                   nullptr, 0.0, nullptr));
        return path;
    }

    // Runs the command with `act` playing the person in front of the dialog; whether the dialog
    // was shown.
    bool Extract(std::function<void(CPageExtractor&)> act)
    {
        bool shown = false;
        // Queued before the command, the timer fires inside the modal dialog's own event loop,
        // which is the one chance to act while OnCommand is blocked.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CPageExtractor*>(QApplication::activeModalWidget());
            if (!dialog) {
                // A different modal window is closed, as OnCommand would otherwise never return;
                // the result stays false.
                if (QWidget* other = QApplication::activeModalWidget())
                    other->close();
                return;
            }
            shown = true;
            act(*dialog);
            // Closes a dialog that `act` left open, whether on purpose or after a failed
            // assertion, so the test cannot hang.
            if (dialog->isVisible())
                dialog->reject();
        });
        view.OnCommand(kPageExtractor);
        // If no dialog came up, the timer is still pending. It has to fire here, while `shown` and
        // `act`, which it holds by reference, still exist.
        QApplication::processEvents();
        return shown;
    }

    static void Press(CPageExtractor& dialog, const char* id) { Control<QPushButton>(&dialog, id)->click(); }

    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    // Computed from `dir`, so it has to be declared after it.
    const QString out = dir.File(QStringLiteral("out"));
    qx::test::TextTable texts;
    qx::test::RecordingFrame frame;
    qx::test::RecordingPrompt prompt;
    // InitRotation is in the list although SetUp leaves it alone, because the rotation test
    // changes it.
    qx::test::SettingsRestore restore{&theSettings.RasterDpi,      &theSettings.RasterBitsPerPixel,
                                      &theSettings.MultiFile,      &theSettings.MultiPage,
                                      &theSettings.InitRotated,    &theSettings.InitRotation,
                                      &theSettings.ExportRotation, &theSettings.UseRotateInstruction,
                                      &theSettings.SvgCompression, &theSettings.ScalingType};
    qx::test::ScopedSetting<QString> m_lastExportPath{theSettings.LastExportPath};
    QStringList helps;
    std::unique_ptr<CQuorvexDoc> doc;
    // Declared after `doc` so that it is destroyed first and never outlives the document it shows.
    CQuorvexView view;
};

TEST_F(PageExtractor, OffersTheFormatsTheDocumentCanGoInto)
{
    // The five formats a drawing can go into and a picture cannot, which accounts for the counts
    // below: 19 - 5 = 14.
    const QStringList withoutPicturesOnly = {"Adobe Postscript", "AutoDesk DXF", "CGM Binary",
                                             "Gerber RS-274X", "Scalable Vector Graphics"};
    struct Case {
        const char* name;
        bool plot;
        int formats;
    };
    for (const Case c : {Case{"plot", true, 19}, Case{"tiff", false, 14}}) {
        SCOPED_TRACE(c.name);
        Open(c.plot ? Plot(QStringLiteral("plan.plt")) : Tiff(QStringLiteral("scan.tif")));
        // The assertion also catches a dialog that never appeared, in which case none of the
        // checks inside would have run.
        ASSERT_TRUE(Extract([&](CPageExtractor& d) {
            auto* formats = Control<QComboBox>(&d, "1149");
            const QStringList names = ComboTexts(formats);
            EXPECT_EQ(names.size(), c.formats);
            QStringList sorted = names;
            sorted.sort(Qt::CaseInsensitive);
            EXPECT_EQ(names, sorted);
            for (const QString& name : withoutPicturesOnly)
                EXPECT_EQ(names.contains(name), c.plot) << name.toStdString();
            EXPECT_EQ(Control<QLineEdit>(&d, "1139")->text(), doc->GetPathName());
            EXPECT_TRUE(Control<QLineEdit>(&d, "1139")->isReadOnly());
            EXPECT_EQ(formats->currentText(), "Adobe PDF");
            EXPECT_EQ(Control<QLineEdit>(&d, "1245")->text(), "pdf");
            // PDF is the format selected at the start and is not a raster format, so resolution
            // and depth are disabled.
            EXPECT_FALSE(Control<QLineEdit>(&d, "1246")->isEnabled());
            EXPECT_FALSE(Control<QComboBox>(&d, "1454")->isEnabled());

            // A raster format offers its resolution and depth; SVG follows the compression setting.
            Choose(formats, QStringLiteral("TIFF Raster"));
            EXPECT_EQ(Control<QLineEdit>(&d, "1245")->text(), "tif");
            EXPECT_TRUE(Control<QLineEdit>(&d, "1246")->isEnabled());
            EXPECT_TRUE(Control<QComboBox>(&d, "1454")->isEnabled());
            // A picture is not offered SVG, so Choose would fail there. SetUp turned SVG
            // compression off, hence the plain "svg" extension.
            if (c.plot) {
                Choose(formats, QStringLiteral("Scalable Vector Graphics"));
                EXPECT_EQ(Control<QLineEdit>(&d, "1245")->text(), "svg");
                EXPECT_FALSE(Control<QLineEdit>(&d, "1246")->isEnabled());
            }
            QApplication::setActiveWindow(&d);
            QTest::keyClick(&d, Qt::Key_F1);
            qx::test::ScreenshotDialog(&d,
                                       QStringLiteral("page-extractor-%1.png").arg(QLatin1String(c.name)));
        }));
    }
    // One help topic for each of the two documents.
    EXPECT_EQ(helps, QStringList({"pageextractor.htm", "pageextractor.htm"}));
}

TEST_F(PageExtractor, OriginalFolderSwitchesTheFolderControlsAndNewFolderFillsTheFolder)
{
    Open(Plot(QStringLiteral("plan.plt")));
    // Has to come before the dialog's button 1151 is pressed, as this supplies the dialog the
    // button opens.
    qx::batch::InstallNewFolderDialog();
    ASSERT_TRUE(Extract([&](CPageExtractor& d) {
        auto* original = Control<QCheckBox>(&d, "1453");
        EXPECT_EQ(original->text(), "&Use Original Folder");
        EXPECT_FALSE(original->isChecked());
        EXPECT_EQ(Control<QLineEdit>(&d, "1150")->text(), out);
        auto* folder = qobject_cast<CGetFolderControl*>(Control<QLineEdit>(&d, "1150"));
        // Checks the cast before the browse button is used; a failure leaves the lambda, and
        // Extract then closes the dialog.
        ASSERT_TRUE(folder && folder->GetBrowseButton());
        const std::vector<QWidget*> folderControls = {
            folder, folder->GetBrowseButton(), Control<QPushButton>(&d, "1151"), Control<QLabel>(&d, "1409")};
        // The first click checks the box and must disable all four controls; the second unchecks
        // it and must bring all of them back.
        original->click();
        for (QWidget* w : folderControls)
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        original->click();
        for (QWidget* w : folderControls)
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();

        // Armed before the press below, because the second dialog is modal on top of the first and
        // Press does not return until it closes.
        qx::test::WhenShown<CNewFolder>([&](CNewFolder& folder) {
            // Ids are unique within one dialog only: 1151 is the name field here but a button in
            // the extractor.
            Control<QLineEdit>(&folder, "1096")->setText(out);
            Type(Control<QLineEdit>(&folder, "1151"), QStringLiteral("pages"));
            folder.accept();
        });
        Press(d, "1151");
        EXPECT_EQ(Control<QLineEdit>(&d, "1150")->text(), out + QStringLiteral("/pages"));
        qx::test::SaveScreenshot(d, QStringLiteral("page-extractor.png"));
    }));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/pages")).isDir());
}

TEST_F(PageExtractor, WritesEveryPageToAFileOfItsOwn)
{
    // A folder with a dot in its name, for a document without an extension. Cutting the path at
    // its last dot would give "v1" instead of "plan".
    QDir().mkpath(dir.File(QStringLiteral("v1.2")));
    struct Case {
        const char* document;
        bool originalFolder;
        const char* format;    // null keeps "Adobe PDF"
        const char* extension; // typed over the format's own; null keeps it
        const char* firstOutput;
    };
    const Case cases[] = {
        {"plan.plt", false, nullptr, nullptr, "out/plan_%1.pdf"},
        {"plan.plt", true, nullptr, nullptr, "plan_%1.pdf"},
        {"plan.plt", false, "TIFF Raster", "tiff", "out/plan_%1.tiff"},
        {"plan", false, nullptr, nullptr, "out/plan_%1.pdf"},
        {"v1.2/plan", false, nullptr, nullptr, "out/plan_%1.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " " + c.firstOutput);
        Open(Plot(QLatin1String(c.document)));
        ASSERT_TRUE(Extract([&](CPageExtractor& d) {
            if (c.originalFolder)
                Control<QCheckBox>(&d, "1453")->click();
            // The format comes before the extension, since choosing a format puts its own
            // extension in the field and would overwrite a typed one.
            if (c.format)
                Choose(Control<QComboBox>(&d, "1149"), QLatin1String(c.format));
            if (c.extension)
                Type(Control<QLineEdit>(&d, "1245"), QLatin1String(c.extension));
            Press(d, "1");
        }));
        for (int page = 1; page <= 3; ++page) {
            // Page numbers are padded with zeros to three digits, so page 1 of "out/plan_%1.pdf"
            // is out/plan_001.pdf.
            const QString file =
                dir.File(QString::fromLatin1(c.firstOutput).arg(page, 3, 10, QLatin1Char(u'0')));
            ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
            // One directory or page in each file shows that the pages were split, not that the
            // whole document was written three times.
            if (c.format)
                EXPECT_EQ(TiffDirectories(file), 1);
            else
                EXPECT_EQ(qx::test::PdfInfo(file).value(QStringLiteral("Pages")), "1");
            // Several cases write the same names, so a file left behind could let a later case
            // pass without writing anything.
            QFile::remove(file);
        }
        // A fourth file would mean that the extraction ran past the last page.
        EXPECT_FALSE(
            QFileInfo::exists(dir.File(QString::fromLatin1(c.firstOutput).arg(QStringLiteral("004")))));
        EXPECT_TRUE(prompt.texts.isEmpty());
    }
}

// What the status bar said before (a batch's result) goes: it shows the extraction while it runs
// and nothing of it afterwards.
TEST_F(PageExtractor, TheStatusBarShowsTheExtractionNotTheLastBatch)
{
    Open(Plot(QStringLiteral("plan.plt")));
    // Stands for the result of an earlier batch and is itself the first of the calls counted
    // below.
    frame.SetStatusMessage(QStringLiteral("Batch conversion: 4 file(s) written"));
    ASSERT_TRUE(Extract([&](CPageExtractor& d) { Press(d, "1"); }));
    ASSERT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("out/plan_003.pdf"))));
    const QStringList said = frame.calls.filter(QStringLiteral("SetStatusMessage "));
    // At least the old message, "Converting..." and the final clearing. The assertion also keeps
    // the index size - 2 in range.
    ASSERT_GE(said.size(), 3);
    EXPECT_EQ(said[said.size() - 2], QStringLiteral("SetStatusMessage Converting..."));
    // The recorder writes the call's name, a space and the text, so a cleared message ends in the
    // space.
    EXPECT_EQ(said.back(), QStringLiteral("SetStatusMessage "));
}

TEST_F(PageExtractor, KeepsTheRasterChoicesAndRestoresOneFilePerPage)
{
    Open(Plot(QStringLiteral("plan.plt")));
    theSettings.RasterBitsPerPixel = 2;
    theSettings.MultiFile = 0;
    // Cancel changes nothing, whatever was typed.
    ASSERT_TRUE(Extract([&](CPageExtractor& d) {
        // The setting is not the depth itself: 2 comes up as "24" in the list.
        EXPECT_EQ(Control<QComboBox>(&d, "1454")->currentText(), "24");
        EXPECT_EQ(Control<QLineEdit>(&d, "1246")->text(), "100");
        Choose(Control<QComboBox>(&d, "1149"), QStringLiteral("Portable Network Graphics"));
        Type(Control<QLineEdit>(&d, "1246"), QStringLiteral("50"));
        Press(d, "2");
    }));
    // Resolution, depth and format were all changed before Cancel, yet the settings hold their old
    // values and no page was written.
    EXPECT_EQ(theSettings.RasterDpi, 100);
    EXPECT_EQ(theSettings.RasterBitsPerPixel, 2);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/plan_001.png")));

    ASSERT_TRUE(Extract([&](CPageExtractor& d) {
        Choose(Control<QComboBox>(&d, "1149"), QStringLiteral("Portable Network Graphics"));
        Type(Control<QLineEdit>(&d, "1246"), QStringLiteral("50"));
        Choose(Control<QComboBox>(&d, "1454"), QStringLiteral("1"));
        Press(d, "1");
    }));
    EXPECT_EQ(theSettings.RasterDpi, 50);
    EXPECT_EQ(theSettings.RasterBitsPerPixel, 1);
    // The pages went to separate files, yet the setting that other exports use is back at the 0 it
    // had before the extraction.
    EXPECT_EQ(theSettings.MultiFile, 0);
    EXPECT_EQ(theSettings.LastExportPath, out);
    // Reads the last page back to show that the chosen depth reached the file and not just the
    // settings.
    EXPECT_EQ(QImage(out + QStringLiteral("/plan_003.png")).depth(), 1);
}

TEST_F(PageExtractor, TurnsPagesByTheStartRotationAndSaysWhenItCannotWrite)
{
    struct Case {
        const char* name;
        int initRotated;
        const char* folder;
        bool portrait;
        QStringList messages;
    };
    const Case cases[] = {
        {"as drawn", 0, "out", false, {}},
        {"turned at start", 1, "out", true, {}},
        {"missing folder", 0, "missing", false, {kCannotCreate}},
    };
    // Stays at 90 for every case but counts only when InitRotated is 1, so the first case must
    // ignore it.
    theSettings.InitRotation = 90;
    Open(Plot(QStringLiteral("plan.plt")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.texts.clear();
        theSettings.InitRotated = c.initRotated;
        const QString folder = dir.File(QLatin1String(c.folder));
        ASSERT_TRUE(Extract([&](CPageExtractor& d) {
            Type(Control<QLineEdit>(&d, "1150"), folder);
            Press(d, "1");
        }));
        // The missing folder gives a single message for a document of three pages: extraction
        // stops at the first failure instead of reporting each page.
        EXPECT_EQ(prompt.texts, c.messages);
        const QString first = folder + QStringLiteral("/plan_001.pdf");
        if (!c.messages.isEmpty()) {
            // A folder that does not exist is not created on the way.
            EXPECT_FALSE(QFileInfo::exists(folder));
            continue;
        }
        double w = 0, h = 0;
        ASSERT_TRUE(qx::test::PdfPageSize(first, w, h));
        // The pages are wider than high as drawn, so a quarter turn makes them portrait. The
        // second case writes over the first one's file, and the changed shape shows that it was
        // really rewritten.
        EXPECT_EQ(h > w, c.portrait) << w << " x " << h;
    }
}

TEST_F(PageExtractor, AFolderThatNamesNoPlaceKeepsTheDialogOpen)
{
    // Started from the documents' folder, so that pages written relative to it would show there.
    struct BackWhereStarted {
        const QString started = QDir::currentPath();
        // A destructor puts the folder back even when an assertion ends the test early, and it
        // runs before the fixture's temporary folder goes.
        ~BackWhereStarted() { QDir::setCurrent(started); }
    } back;
    ASSERT_TRUE(QDir::setCurrent(dir.Path()));
    QDir().mkpath(dir.File(QStringLiteral("out")));
    Open(Plot(QStringLiteral("plan.plt")));
    // Nothing, blanks, and a relative name. "out" does exist below the current folder, so it is
    // refused for lacking a root and not for being missing.
    for (const char* typed : {"", "   ", "out"}) {
        SCOPED_TRACE(std::string("folder '") + typed + "'");
        prompt.texts.clear();
        ASSERT_TRUE(Extract([&](CPageExtractor& d) {
            auto* folder = Control<QLineEdit>(&d, "1150");
            Type(folder, QLatin1String(typed));
            Press(d, "1");
            // After the refusal the dialog stays open, with the focus back in the field to correct
            // and the other choices intact.
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), folder);
            EXPECT_EQ(Control<QLineEdit>(&d, "1245")->text(), "pdf");
            // The same folder with its root is taken.
            Type(folder, out);
            // The same dialog accepts a full path straight away, so a refusal leaves nothing
            // behind that blocks the next try.
            Press(d, "1");
            EXPECT_FALSE(d.isVisible());
        }));
        // Exactly one message: the first OK was refused and the second was not.
        EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Please Select a Valid Folder")});
        // With an empty folder the output name would be relative and land in the current folder,
        // which is this one.
        EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("plan_001.pdf"))));
        // Succeeds only if the last page was written, and clears it so that the next round has to
        // write it again.
        EXPECT_TRUE(QFile::remove(out + QStringLiteral("/plan_003.pdf")));
    }
    // Beside the document no folder is needed.
    prompt.texts.clear();
    ASSERT_TRUE(Extract([&](CPageExtractor& d) {
        Type(Control<QLineEdit>(&d, "1150"), QString());
        // With the original folder in use the typed folder is not consulted, so an empty one
        // brings no message and the pages go next to the document.
        Control<QCheckBox>(&d, "1453")->click();
        Press(d, "1");
    }));
    EXPECT_TRUE(prompt.texts.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("plan_003.pdf"))));
}

TEST_F(PageExtractor, NeedsSeveralPagesAndTheRightToSave)
{
    struct Case {
        const char* name;
        int pages;
        bool noSave;
    };
    // Each case breaks one condition alone: too few pages with saving allowed, then enough pages
    // with saving forbidden.
    for (const Case c : {Case{"one page", 1, false}, Case{"no saving", 3, true}}) {
        SCOPED_TRACE(c.name);
        Open(Plot(QStringLiteral("plan.plt"), c.pages));
        // The flag belongs to the document's annotations, so it is set again after each Open.
        doc->GetAnnotate()->SetNoSave(c.noSave);
        EXPECT_FALSE(view.IsCommandEnabled(kPageExtractor));
        // The command is sent although it is disabled, so its handler must refuse as well. Had a
        // dialog appeared, OK would have been pressed and the folder check below would find the
        // pages.
        EXPECT_FALSE(Extract([](CPageExtractor& d) { Press(d, "1"); }));
        EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
    }
}

} // namespace
