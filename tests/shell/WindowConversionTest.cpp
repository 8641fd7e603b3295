// The running window's side of conversions and the command line: switches that adjust the window
// once it shows (a pen table for the opened file, a list of files to open, a rotation, the markup
// restrictions) and the DDE convert command.
#include "gui/AppFixture.h"

#include "shell/UnattendedRuns.h"
#include "docview/DocFixtures.h"
#include "convert/PenTableFile.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "support/OutsideTools.h"

#include <QDir>

#include <gtest/gtest.h>

using qx::test::AppWorld;

namespace {

// Returns nullptr when there is no frame or no active view, so callers assert on the result before
// using it.
CQuorvexDoc* ActiveDocument(const AppWorld& world)
{
    CQuorvexView* view = world.Frame() ? world.Frame()->GetActiveView() : nullptr;
    return view ? view->GetDocument() : nullptr;
}

} // namespace

TEST(AfterStartSwitches, PenTableSwitchGivesTheTableToTheWindow)
{
    AppWorld world;
    theSettings.UsePenTable = 0;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    std::array<PENTABLEENTRY, kPenTableEntries> table{};
    qx::convert::ResetPenTable(table, TRUE);
    // Entry 1 gets style 2, width 0.05 and colour 0x0000FF, the values looked for in the active
    // view's table at the end.
    table[1] = PENTABLEENTRY{1, 2, 0.05, 0x0000FFu};
    const QString pens = world.dir.File(QStringLiteral("p.qpt"));
    ASSERT_TRUE(qx::convert::WritePenTableFile(pens, table));

    // An unreadable table leaves the setting alone.
    ASSERT_TRUE(world.Start({QStringLiteral("-t"), world.dir.File(QStringLiteral("none.qpt")), plan}));
    EXPECT_EQ(world.WindowTitles(), QStringList{"a.plt"});
    EXPECT_EQ(theSettings.UsePenTable, 0);
    // The run is stopped so that the second start, this time with a readable table, begins from a
    // setting still at 0.
    world.Stop();

    ASSERT_TRUE(world.Start({QStringLiteral("-t"), pens, plan}));
    EXPECT_EQ(world.WindowTitles(), QStringList{"a.plt"});
    EXPECT_EQ(theSettings.UsePenTable, 1);
    const PENTABLEENTRY* shown = world.Frame()->GetActiveView()->GetPenTable();
    EXPECT_EQ(shown[1].style, 2);
    EXPECT_DOUBLE_EQ(shown[1].width, 0.05);
    EXPECT_EQ(shown[1].color, 0x0000FFu);
}

TEST(AfterStartSwitches, FileListOpensEveryReadableLine)
{
    AppWorld world;
    const QString a = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    const QString b = world.dir.Write(QStringLiteral("b.bmp"), qx::test::BmpBytes());
    // Five lines that must give two windows: a.plt opens, the empty line is skipped, b.bmp opens
    // despite its leading space, the same file with a trailing tab adds no second window, and
    // none.plt does not exist.
    const QString list =
        world.dir.Write(QStringLiteral("list.txt"), QFile::encodeName(a) + "\n\n " + QFile::encodeName(b) +
                                                        "\n" + QFile::encodeName(b) + "\t\nnone.plt\n");
    ASSERT_TRUE(world.Start({QStringLiteral("-f"), list}));
    EXPECT_EQ(world.WindowTitles(), (QStringList{"a.plt", "b.bmp"}));
}

TEST(AfterStartSwitches, MagnifierAndReferenceWindowShowWhenAsked)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    struct Case {
        QStringList arguments;
        BOOL magnifier;
        BOOL reference;
    };
    // All four combinations are tried, which shows that each switch brings up its own window and
    // leaves the other hidden.
    const Case cases[] = {
        {{plan}, FALSE, FALSE},
        {{"-dw", plan}, TRUE, FALSE},
        {{"-rw", plan}, FALSE, TRUE},
        {{"-dw", "-rw", plan}, TRUE, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        ASSERT_TRUE(world.Start(c.arguments));
        EXPECT_EQ(world.Frame()->IsMagnifierVisible(), c.magnifier);
        EXPECT_EQ(world.Frame()->IsReferenceVisible(), c.reference);
        world.Stop();
    }
}

TEST(AfterStartSwitches, RotationAndMarkupRestrictions)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    // The switch lines differ on purpose. -NOSAVE counts in spite of its capitals, while -noedit
    // after a space does not, so a run with only this list expects saving to be barred and editing
    // to stay allowed.
    const QString list = world.dir.Write(QStringLiteral("m.txt"), "a.qxm\n/d/c.qxm\n -noedit\n-NOSAVE\n");
    struct Case {
        QStringList arguments;
        double rotation;
        BOOL canSave;
        BOOL canEdit;
    };
    const Case cases[] = {
        {{"-ro90", plan}, 90.0, TRUE, TRUE},
        {{"-ro0", plan}, 0.0, TRUE, TRUE},
        // The markup list takes every later positional argument: it comes last.
        {{plan, "-ml", list}, 0.0, FALSE, TRUE},
        {{"-noedit", plan}, 0.0, TRUE, FALSE},
        {{plan, "-nosave", "-noedit", "-ml", list}, 0.0, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        ASSERT_TRUE(world.Start(c.arguments));
        CQuorvexDoc* doc = ActiveDocument(world);
        ASSERT_NE(doc, nullptr) << world.WindowTitles().join(u',').toStdString();
        EXPECT_DOUBLE_EQ(world.Frame()->GetActiveView()->GetRotation(), c.rotation);
        EXPECT_EQ(doc->GetAnnotate()->CanSave(), c.canSave);
        EXPECT_EQ(doc->GetAnnotate()->CanEdit(), c.canEdit);
        world.Stop();
    }
}

TEST(AfterStartSwitches, MarkupFilesOfTheCommandLineAreRead)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    const QString first = world.dir.File(QStringLiteral("a.qxm"));
    const QString second = world.dir.File(QStringLiteral("d/c.qxm"));
    // The subfolder has to exist before the second markup file is written into it.
    QDir(world.dir.Path()).mkpath(QStringLiteral("d"));
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(first, 0, 0, 100, 100, 1));
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(second, 0, 0, 100, 100, 2));
    {
        CAnnotate xml;
        ASSERT_NE(qx::test::AddRedRectangle(xml, 0, 0, 50, 50), nullptr);
        ASSERT_EQ(xml.SaveXmlFile(world.dir.File(QStringLiteral("m.olmx"))), S_OK);
    }
    const QString list = world.dir.Write(
        QStringLiteral("m.txt"), QFile::encodeName(first) + "\n" + QFile::encodeName(second) + "\n-nosave\n");
    // The element counts show which files were read. a.qxm holds 1 element, c.qxm 2 and the XML
    // file 1. The list gives 1 + 2 = 3; had a.qxm been added to the markup already opened with the
    // plot, it would be 4. The XML case gives 1 + 1 = 2, and saving stays allowed because the list
    // with -nosave is not used.
    struct Case {
        QStringList arguments;
        int elements;
        BOOL canSave;
    };
    const Case cases[] = {
        // a.qxm replaces the markup opened with the plot, c.qxm is added to it once.
        {{plan, "-ml", list}, 3, FALSE},
        // The XML file is added to the markup found beside the plot.
        {{plan, "-lxml", world.dir.File(QStringLiteral("m.olmx"))}, 2, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        ASSERT_TRUE(world.Start(c.arguments));
        CQuorvexDoc* doc = ActiveDocument(world);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(qx::test::MarkupElementCount(*doc->GetAnnotate()), c.elements);
        EXPECT_EQ(doc->GetAnnotate()->CanSave(), c.canSave);
        world.Stop();
    }
}

TEST(AfterStartSwitches, MarkupListNamesFilesInOrderAndItsSwitches)
{
    // Switches may stand between file names without ending the list: the three files keep their
    // order, -NoSave is matched without regard to case, and the unknown -x is dropped, not taken
    // for a file.
    const qx::app::MARKUPLIST list =
        qx::app::ParseMarkupList({"a.qxm", "/d/c.qxm", "-NoSave", "-x", "b.qxm", "-noedit"});
    EXPECT_EQ(list.files, (std::vector<QString>{"a.qxm", "/d/c.qxm", "b.qxm"}));
    EXPECT_TRUE(list.noSave);
    EXPECT_TRUE(list.noEdit);
    EXPECT_FALSE(qx::app::ParseMarkupList({"a.qxm"}).noSave);
}

TEST(DdeConvert, WritesTheActiveDocumentAndForgetsTheProtection)
{
    AppWorld world;
    const QString plan = world.dir.Write(QStringLiteral("a.plt"), qx::test::PlotBytes());
    // The folder must exist before the conversion. The capitals in Out/A.pdf also matter: on a
    // case-sensitive file system the file is found only if the command keeps the path's spelling.
    QDir(world.dir.Path()).mkdir(QStringLiteral("Out"));
    const QString out = world.dir.File(QStringLiteral("Out/A.pdf"));

    ASSERT_TRUE(world.Start({}));
    theSettings.SavePassword = QStringLiteral("secret");
    // TRUE here does not mean that a file was written: with no document open the command is still
    // accepted, and the password is cleared all the same.
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[convert(\"pdf\",\"%1\")]").arg(out)));
    EXPECT_FALSE(QFile::exists(out)) << "no document is open";
    EXPECT_TRUE(theSettings.SavePassword.isEmpty());
    world.Stop();

    ASSERT_TRUE(world.Start({plan}));
    // Without the PDF/A claim a protected file raises no warning box in this window run.
    const int pdfStandard = theSettings.PdfStandard;
    theSettings.PdfStandard = 0;
    theSettings.AllowCopying = 0;
    EXPECT_TRUE(world.app->OnDDECommand(QStringLiteral("[convert(\"pdf\",\"%1\")]").arg(out)));
    EXPECT_EQ(qx::test::PdfInfo(out).value(QStringLiteral("Pages")), "1");
    // The protection set for this conversion does not carry over to the next one: copying is back
    // from 0 to 1.
    EXPECT_EQ(theSettings.AllowCopying, 1);
    // theSettings outlives this test, so the old value is put back for the tests that follow.
    theSettings.PdfStandard = pdfStandard;
}
