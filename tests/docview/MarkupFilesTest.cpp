// The view's markup file commands (save beside the drawing, save as, export of the page shown,
// import, reload), finding and showing elements, and the views saved in the markup.
#include "docview/DocFixtures.h"
#include "docview/MarkupDialogs.h"
#include "docview/PaintedView.h"
#include "docview/PdfPublisherSupport.h"
#include "docview/SaveView.h"
#include "docview/SavedViews.h"
#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementText.h"
#include "platform/Process.h"
#include "support/ModalDialog.h"
#include "support/OutsideTools.h"
#include "support/RecordingPrompt.h"
#include "support/ScopedSetting.h"
#include "support/TextTable.h"
#include "util/SystemHelpers.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

#include <unistd.h>

namespace {

using qx::test::MarkupElementCount;

// Sent to OnCommand as plain numbers, so that a changed id in the program fails here.
enum : unsigned {
    kSaveMarkup = 32889,
    kSaveAs = 33101,
    kExport = 33102,
    kImport = 32923,
    kReload = 33044,
    kFind = 32980,
    kNext = 32977,
    kSaveView = 33096,
    kViews = 33097,
};

const QString kCannotWrite =
    QStringLiteral("Can't create or overwrite file. File is probably opened by another application.");

// File choosers and the find dialog that answer from the test and record what they were offered.
class ScriptedDialogs : public qx::docview::CMarkupDialogs {
public:
    // What a chooser was offered when it opened. An open dialog has no default extension and a
    // save dialog no title, so that field stays empty; entry is 0 when the caller passed no filter
    // index.
    struct Offer {
        QString filter;
        QString start;
        QString extension;
        QString title;
        int entry;
    };
    // The registration is global, so the destructor has to clear it before the object goes.
    ScriptedDialogs() { qx::docview::SetMarkupDialogs(this); }
    ~ScriptedDialogs() override { qx::docview::SetMarkupDialogs(nullptr); }

    bool AskOpenFile(const QString& filter, const QString& folder, int* filterIndex, QString* path,
                     const QString& title) override
    {
        return Answer({filter, folder, QString(), title, filterIndex ? *filterIndex : 0}, filterIndex, path);
    }
    bool AskSaveFile(const QString& filter, const QString& proposed, const QString& extension, QString* path,
                     int* filterIndex) override
    {
        return Answer({filter, proposed, extension, QString(), filterIndex ? *filterIndex : 0}, filterIndex,
                      path);
    }
    // Answers OK with the test's criteria whatever the view proposed, so `findsShown` counts the
    // openings and the find fields decide the search.
    bool FindMarkup(CAnnotate*, QString* name, QString* text, int* matchCase, int* searchNotes) override
    {
        ++findsShown;
        *name = findName;
        *text = findText;
        *matchCase = findCase;
        *searchNotes = findNotes;
        return true;
    }

    std::vector<Offer> offers;
    // Empty: the chooser is cancelled.
    QString path;
    int entry = 1;
    QString findName, findText;
    int findCase = 0, findNotes = 1, findsShown = 0;

private:
    bool Answer(const Offer& offer, int* filterIndex, QString* out)
    {
        // Recorded before the check for Cancel, so a cancelled chooser counts as an offer. A
        // command that is not allowed to ask leaves the count as it was, which is how the tests
        // tell the two apart.
        offers.push_back(offer);
        if (path.isEmpty())
            return false;
        *out = path;
        if (filterIndex)
            *filterIndex = entry;
        return true;
    }
};

// Hands the base class the addresses of the settings these tests assign: the two last-used folders
// and the markup defaults as a whole. A test that changes another setting has to add it here.
class SettingsBackup : public qx::test::SettingsRestore {
public:
    SettingsBackup()
        : SettingsRestore(&theSettings.LastExportPath, &theSettings.LastLoadPath, &theMarkupDefaults)
    {
    }
};

// The binary layout a markup file names in its header; -1 for anything else.
int FileVersion(const QString& path)
{
    const QByteArray bytes = qx::test::FileContents(path);
    // The magic text is 33 characters long and four more bytes follow it, which puts the layout
    // number at byte 37. The size check asks for 41 bytes, so neither byte read below can lie
    // beyond the end.
    constexpr int kLayoutAt = 33 + 4;
    if (!bytes.startsWith("Oltrane Systemworks Markup Format") || bytes.size() < kLayoutAt + 4)
        return -1;
    // Low byte first: 0A 00 gives 10. The casts matter because a plain char may be signed, and a
    // byte of 0x80 or more would then fill the upper bits.
    return static_cast<unsigned char>(bytes[kLayoutAt]) | static_cast<unsigned char>(bytes[kLayoutAt + 1])
                                                              << 8;
}

LOGFONTW Arial()
{
    LOGFONTW f;
    f.lfHeight = -200;
    f.lfWeight = 400;
    f.SetFaceName(QStringLiteral("Arial"));
    return f;
}

// View and document are declared last and so destroyed first, while the dialogs, the prompt and
// the settings they use still exist. The recorded prompt keeps messages from waiting for a user
// and lets a test check that there were none.
class MarkupFilesTest : public ::testing::Test {
protected:
    qx::test::TempProfile profile;
    qx::test::TempFolder dir;
    qx::test::ViewSettingsGuard guard;
    qx::test::TextTable texts;
    SettingsBackup settings;
    qx::test::RecordingFrame frame;
    qx::test::RecordingPrompt prompt;
    ScriptedDialogs dialogs;
    CQuorvexDoc doc;
    CQuorvexView view;

    // Writes the drawing and shows it in a view of 400 x 300 pixels.
    void OpenIn(CQuorvexDoc& d, CQuorvexView& v, const QString& name, const QByteArray& plot)
    {
        // Some drawings lie in a subfolder, such as v1.2/plan, which has to exist before the plot
        // can be written.
        QDir().mkpath(QFileInfo(dir.File(name)).absolutePath());
        ASSERT_TRUE(d.OnOpenDocument(dir.Write(name, plot)));
        v.SetDocument(&d);
        v.setFrameStyle(QFrame::NoFrame);
        v.resize(400, 300);
        v.show();
        QApplication::processEvents();
        // Opening may leave the zoom window tool on. Its command is sent to leave it before the
        // zoom is set, so that each test starts from 0.05 pixels per unit and no tool.
        if (v.GetToolMode() == TOOLMODE_ZOOMWINDOW)
            v.OnCommand(ID_ZOOM_WINDOW);
        v.SetZoom(0.05);
    }
    void Open(const QString& name, const QByteArray& plot = qx::test::DiagonalPlot(8000, 6000))
    {
        OpenIn(doc, view, name, plot);
    }
    CAnnotate& Markup() { return *doc.GetAnnotate(); }
    int Count() { return MarkupElementCount(Markup()); }
    // The page is the last attribute, and it decides what a page export takes. No undo step is
    // asked for here; a test that needs one calls RecordUndo with the pointer returned, which is
    // valid as long as the markup keeps the line.
    static CAnnotateElement* AddLine(CAnnotate& markup, double x1, double y1, double x2, double y2,
                                     int page = 0)
    {
        auto line = std::make_unique<CAnnotateElementLine>(x1, y1, x2, y2);
        line->SetAttributes(0xFF, 0xFF, 0, 5, 0, FALSE, 0, page);
        CAnnotateElement* added = line.get();
        EXPECT_EQ(markup.AddElement(std::move(line), FALSE, FALSE), S_OK);
        return added;
    }
    CAnnotateElement* AddLine(double x1, double y1, double x2, double y2, int page = 0)
    {
        return AddLine(Markup(), x1, y1, x2, y2, page);
    }
    // The drawing point at the window's centre.
    QPoint Centre()
    {
        // ClientToPageUnits converts in place, so x and y go in as pixels and come out as drawing
        // units, with scroll, zoom, mirror and flip already taken into account.
        int x = view.viewport()->width() / 2, y = view.viewport()->height() / 2;
        view.ClientToPageUnits(x, y);
        return {x, y};
    }
    // Whether the element's box holds the window's centre; only across when `acrossOnly`.
    bool Holds(int index, bool acrossOnly)
    {
        const QPoint c = Centre();
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        Markup().GetElementBoundary(index, &x1, &y1, &x2, &y2);
        // Both edges count as inside. The vertical test is left out on request because a box shown
        // at the window's top need not reach the middle of its height.
        return c.x() >= x1 && c.x() <= x2 && (acrossOnly || (c.y() >= y1 && c.y() <= y2));
    }
    // The element shown: the one centred across the window (the elements of these tests stand
    // side by side; a shown box is centred across and has its top at the window's top).
    int ShownElement()
    {
        // The first match is taken, which is the right one only because no two elements overlap
        // across the page. New elements in these tests must keep to that, or the lower index would
        // win.
        for (int i = 0; i < Count(); ++i)
            if (Holds(i, true))
                return i;
        return -1;
    }
};

// ---- saving beside the drawing -------------------------------------------------------------------

TEST_F(MarkupFilesTest, SaveMarkupWritesBesideTheDrawingUnderTheExtensionSettingAndReopensIt)
{
    struct Case {
        const char* drawing;
        const char* extension;
        int version;
        const char* markup;
    };
    // The new extension replaces what follows the last dot of the file name alone: site.a.plt
    // becomes site.a.qxm. The dot in the folder v1.2 is no extension, so plan just gets one added,
    // and a folder named like the extension is left as it is.
    const Case cases[] = {
        {"site.a.plt", "qxm", 10, "site.a.qxm"},
        {"v1.2/plan", "qxm", 9, "v1.2/plan.qxm"},
        {"mkp/site.a.plt", "mkp", 10, "mkp/site.a.mkp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        // Set before the drawing is opened, because both the file looked for at opening and the
        // one written by the save depend on it. saveformat then picks the layout that FileVersion
        // reads back.
        theMarkupDefaults.Extension = QString::fromLatin1(c.extension);
        theMarkupDefaults.saveformat = c.version;
        CQuorvexDoc shown;
        CQuorvexView window;
        OpenIn(shown, window, QString::fromLatin1(c.drawing), qx::test::DiagonalPlot(8000, 6000));
        CAnnotate& markup = *shown.GetAnnotate();
        AddLine(markup, 1000, 1000, 3000, 2000);
        ASSERT_TRUE(window.OnCommand(kSaveMarkup));
        const QString path = dir.File(QString::fromLatin1(c.markup));
        EXPECT_EQ(FileVersion(path), c.version);
        EXPECT_EQ(CQuorvexDoc::GetMarkupPath(shown.GetPathName()), path);

        // The next open reads it; Reload reads it again over later changes and forgets their undo.
        CQuorvexDoc again;
        ASSERT_TRUE(again.OnOpenDocument(dir.File(QString::fromLatin1(c.drawing))));
        EXPECT_EQ(MarkupElementCount(*again.GetAnnotate()), 1);
        // The second line gives Reload something to discard. The count goes from 2 back to the 1
        // in the file, and the undo step must go too, since it refers to an element that no longer
        // exists.
        markup.RecordUndo(AddLine(markup, 0, 0, 500, 500));
        ASSERT_TRUE(markup.CanUndo());
        window.OnCommand(kReload);
        EXPECT_EQ(MarkupElementCount(markup), 1);
        EXPECT_FALSE(markup.CanUndo());
    }
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join('\n').toStdString();
}

TEST_F(MarkupFilesTest, SaveMarkupThatCannotBeWrittenSaysSoAndKeepsTheOldFile)
{
    Open(QStringLiteral("site.plt"));
    const QString markup = dir.File(QStringLiteral("site.qxm"));
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
        bool written;
    };
    // Each case changes one thing before the same save. In "writable" the cut file on disk is
    // simply replaced, because this markup has not tried to read it; in the last case it has tried
    // and failed, and the very same save is refused.
    const Case cases[] = {
        // Nothing may be written: no message either.
        {"no-save", [&] { Markup().SetNoSave(TRUE); }, QString(), false},
        // The folder cannot take the new file: the old one stays.
        {"folder not writable",
         [&] { QFile::setPermissions(dir.Path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
         kCannotWrite, false},
        {"writable", [] {}, QString(), true},
        // A file the open could not read is not replaced by what is shown.
        {"unreadable file", [&] { Markup().LoadMarkupFile(markup); }, QStringLiteral("could not be read"),
         false},
    };
    // A binary markup file cut short after its magic.
    const QByteArray old = "Oltrane Systemworks Markup Format\x01\x00";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (QByteArray(c.what) == "folder not writable" && ::geteuid() == 0)
            continue; // the superuser writes into any folder
        // Written anew for each case, so that every comparison starts from the same bytes even
        // after the case that replaces them.
        dir.Write(QStringLiteral("site.qxm"), old);
        prompt.texts.clear();
        AddLine(1000, 1000, 3000, 2000);
        c.arrange();
        view.OnCommand(kSaveMarkup);
        // Given back before the next case, which has to write into the folder again, and before
        // the folder is removed at the end.
        QFile::setPermissions(dir.Path(), QFile::permissions(dir.Path()) | QFileDevice::WriteOwner);
        Markup().SetNoSave(FALSE);
        // Any difference from the old bytes counts as written. A file cut short or emptied by a
        // failed save would be noticed as well.
        EXPECT_EQ(qx::test::FileContents(markup) != old, c.written);
        if (c.message.isEmpty())
            EXPECT_TRUE(prompt.texts.isEmpty());
        else
            EXPECT_TRUE(prompt.texts.size() == 1 && prompt.texts[0].contains(c.message))
                << prompt.texts.join('\n').toStdString();
    }
}

TEST_F(MarkupFilesTest, SaveAsWritesTheLayoutOfTheChosenEntry)
{
    Open(QStringLiteral("site.a.plt"));
    AddLine(1000, 1000, 3000, 2000);
    struct Case {
        int entry;
        const char* name;
        int version; // -1: XML
    };
    // The entry chosen decides the layout, not the extension: x.qxm is written as XML because
    // entry 3 was chosen. Entry 1 gives layout 10 and entry 2 gives layout 9.
    for (const Case c : {Case{1, "a.qxm", 10}, Case{2, "b.qxm", 9}, Case{3, "x.qxm", -1}}) {
        dialogs.path = dir.File(QString::fromLatin1(c.name));
        dialogs.entry = c.entry;
        view.OnCommand(kSaveAs);
        EXPECT_EQ(FileVersion(dialogs.path), c.version) << c.name;
        if (c.version < 0) {
            EXPECT_TRUE(qx::test::XmlWellFormed(dialogs.path));
        }
    }
    ASSERT_EQ(dialogs.offers.size(), 3u);
    EXPECT_EQ(dialogs.offers[0].start, dir.File(QStringLiteral("site.a.qxm")));
    EXPECT_EQ(dialogs.offers[0].extension, QStringLiteral("qxm"));
    EXPECT_EQ(dialogs.offers[0].filter, theSettings.GetUIText(20));
    // Cancel writes nothing; without the right to save no chooser opens.
    dialogs.path.clear();
    // The cancelled chooser is the fourth offer. The two commands after SetNoSave add none, so the
    // total stays at 4.
    view.OnCommand(kSaveAs);
    Markup().SetNoSave(TRUE);
    view.OnCommand(kSaveAs);
    view.OnCommand(kExport);
    EXPECT_EQ(dialogs.offers.size(), 4u);
    EXPECT_TRUE(prompt.texts.isEmpty());
}

// ---- export of the page shown --------------------------------------------------------------------

TEST_F(MarkupFilesTest, ExportMarkupWritesOnlyTheElementsOfThePageShown)
{
    theSettings.LastExportPath = dir.File(QStringLiteral("out"));
    QDir().mkpath(theSettings.LastExportPath);
    Open(QStringLiteral("site.a.plt"), qx::test::HpglPages(4));
    // One line on page 0, two on page 2 and one on page 3. Pages count from 0, so GoToPage(2)
    // shows the third, and an export limited to it holds two lines. The numbers per page differ so
    // that a wrong page is noticed.
    AddLine(100, 100, 900, 400, 0);
    AddLine(100, 100, 900, 100, 2);
    AddLine(100, 200, 900, 200, 2);
    AddLine(100, 300, 900, 300, 3);
    view.GoToPage(2);

    dialogs.path = dir.File(QStringLiteral("out/page3.dxf"));
    dialogs.entry = 2;
    view.OnCommand(kExport);
    ASSERT_EQ(dialogs.offers.size(), 1u);
    EXPECT_EQ(dialogs.offers[0].start, dir.File(QStringLiteral("out/site.a.dxf")));
    // The offer was recorded before the answer was written, so the 2 is the program's own proposal
    // for the DXF entry and not the one the test sets.
    EXPECT_EQ(dialogs.offers[0].entry, 2);
    EXPECT_EQ(dialogs.offers[0].extension, QStringLiteral("dxf"));
    EXPECT_EQ(dialogs.offers[0].filter, theSettings.GetUIText(19));
    // An independent reader opens the file and counts its lines. Polylines are counted too, since
    // a line may be written as either kind.
    const char* const kCountLines = "import sys, ezdxf\n"
                                    "doc = ezdxf.readfile(sys.argv[1])\n"
                                    "print(len(doc.modelspace().query('LINE LWPOLYLINE POLYLINE')))";
    const qx::ProcessResult lines =
        qx::RunProgram(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QString::fromLatin1(kCountLines), dialogs.path});
    // A run that fails, whether the reader is not installed or cannot parse the file, fails the
    // test instead of passing without a count.
    if (lines.Succeeded())
        EXPECT_EQ(lines.standardOutput.trimmed(), "2") << lines.standardOutput.toStdString();
    else
        ADD_FAILURE() << "ezdxf could not read the export: " << lines.standardError.toStdString();

    dialogs.path = dir.File(QStringLiteral("out/page3.svg"));
    dialogs.entry = 5;
    view.OnCommand(kExport);
    ASSERT_TRUE(QFileInfo(dialogs.path).isFile());
    EXPECT_TRUE(qx::test::XmlWellFormed(dialogs.path));

    // An output that cannot be begun leaves no file and says so.
    dialogs.path = dir.File(QStringLiteral("missing/page3.dxf"));
    dialogs.entry = 2;
    view.OnCommand(kExport);
    EXPECT_FALSE(QFileInfo::exists(dialogs.path));
    EXPECT_EQ(prompt.texts, QStringList{kCannotWrite});
}

// ---- import ----------------------------------------------------------------------------------------

TEST_F(MarkupFilesTest, ImportAppendsTheFileAndEmptiesUndoATruncatedFileChangesNothing)
{
    theSettings.LastLoadPath = dir.Path();
    Open(QStringLiteral("site.plt"));
    CAnnotateElement* own = AddLine(1000, 1000, 3000, 2000);
    // An undo step to be lost or kept: the failed import must leave it, the successful one must
    // clear it.
    Markup().RecordUndo(own);
    const QString other = dir.File(QStringLiteral("other.qxm"));
    ASSERT_TRUE(qx::test::WriteRectangleMarkup(other, 100, 100, 900, 900, 2));

    dialogs.path = dir.File(QStringLiteral("cut.qxm"));
    QByteArray whole = qx::test::FileContents(other);
    // Without its last 40 bytes the file starts well and breaks off later, so a reader that adds
    // elements as it goes would leave some behind. The count has to stay at 1.
    dir.Write(QStringLiteral("cut.qxm"), whole.left(whole.size() - 40));
    view.OnCommand(kImport);
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(Markup().CanUndo());

    dialogs.path = other;
    view.OnCommand(kImport);
    // The file holds two rectangles, which are added to the line already there. The markup is
    // extended and not replaced.
    EXPECT_EQ(Count(), 3);
    EXPECT_FALSE(Markup().CanUndo());

    ASSERT_EQ(dialogs.offers.size(), 2u);
    EXPECT_EQ(dialogs.offers[0].filter,
              QStringLiteral(
                  "Quorvex Markup Files|*.qxm;*.xml;*.olmx|Quorvex Markup Format (*.qxm)|*.qxm|XML Markup "
                  "(*.olmx,*.xml)|*.olmx;*.xml|All Files (*.*)|*.*||"));
    EXPECT_EQ(dialogs.offers[0].title, QStringLiteral("Select Markup File"));
    EXPECT_EQ(dialogs.offers[0].start, dir.Path());

    // Without the right to edit neither import nor reload changes the markup.
    Markup().SetNoEdit(TRUE);
    // The chooser still has a valid file to answer with, so a count of 3 and no third offer mean
    // that the command stops before asking.
    view.OnCommand(kImport);
    view.OnCommand(kReload);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(dialogs.offers.size(), 2u);
}

// ---- finding and showing elements ----------------------------------------------------------------

TEST_F(MarkupFilesTest, FindShowsTheFirstElementInDrawingOrderThatMatches)
{
    Open(QStringLiteral("site.plt"));
    const LOGFONTW font = Arial();
    // Elements side by side, each in its own stretch of the page.
    const auto addText = [&](double x, const char16_t* text) {
        Markup().AddElement(std::make_unique<CAnnotateElementText>(x, 3000, 200, 0, &font, text), FALSE,
                            FALSE);
    };
    Markup().AddElement(std::make_unique<CAnnotateElementNote>(500, 3000, 600, 300, u"see door"), FALSE,
                        FALSE);
    addText(1500, u"Main door");
    addText(3000, u"Door 12");
    AddLine(4500, 3000, 5500, 3500)->SetElementName(u"valve");
    AddLine(6000, 3000, 7000, 3500)->SetElementName(u"Valve");

    struct Case {
        const char* name;
        const char* text;
        int matchCase;
        int notes;
        int shown;
    };
    // With "door*" neither "see door" nor "Main door" fits, as the pattern has to match from the
    // first letter, so "Door 12" wins. "Valve" passes over the line named valve even with
    // matchCase 0, so names do not follow that option.
    const Case cases[] = {
        {"", "door*", 0, 1, 2},  // a wildcard pattern matches the whole text
        {"", "door", 0, 1, 0},   // a substring matches every one; the first wins
        {"", "door", 0, 0, 1},   // notes are left out
        {"", "Door", 1, 0, 2},   // case kept
        {"", "", 0, 0, 1},       // the first element visited
        {"Valve", "", 0, 1, 4},  // a name matches exactly
        {"", "window", 0, 1, -1} // nothing found: nothing shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.text);
        // Small zoom and no scroll before each case, so that an element still centred from the
        // case before cannot pass for a find.
        view.SetZoom(0.02);
        view.horizontalScrollBar()->setValue(0);
        dialogs.findName = QString::fromLatin1(c.name);
        dialogs.findText = QString::fromLatin1(c.text);
        dialogs.findCase = c.matchCase;
        dialogs.findNotes = c.notes;
        const double before = view.GetZoom();
        view.OnCommand(kFind);
        if (c.shown < 0)
            EXPECT_EQ(view.GetZoom(), before);
        else
            EXPECT_EQ(ShownElement(), c.shown);
    }
}

TEST_F(MarkupFilesTest, ShowNextGoesRoundTheElements)
{
    Open(QStringLiteral("site.plt"));
    AddLine(500, 500, 1500, 1500);
    AddLine(3000, 500, 4000, 1500);
    AddLine(5500, 3000, 6500, 4000);
    std::vector<int> shown;
    // Four steps over three elements: the first step shows element 0, and the fourth has to come
    // round to it again.
    for (int i = 0; i < 4; ++i) {
        view.OnCommand(kNext);
        shown.push_back(ShownElement());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
}

TEST_F(MarkupFilesTest, ZoomToElementCentresTheBoxWhereAMirroredOrFlippedViewShowsIt)
{
    Open(QStringLiteral("site.plt"));
    AddLine(1000, 1000, 3000, 2000);
    // Mirroring and flipping move the box to another place in the window, so a centre computed
    // without them would scroll to the wrong side. Zoom is reset each time, and the check covers
    // both directions.
    for (const auto& [mirror, flip] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(std::to_string(mirror) + std::to_string(flip));
        view.SetMirrored(mirror);
        view.SetFlipped(flip);
        view.SetZoom(0.02);
        view.ZoomToElement(0);
        EXPECT_TRUE(Holds(0, false)) << Centre().x() << "," << Centre().y();
    }
}

// ---- saved views -----------------------------------------------------------------------------------

class SavedViewsTest : public MarkupFilesTest {
protected:
    // "Save View" with the name typed and OK.
    void SaveView(const QString& name)
    {
        // Queued before the command, because the dialog is modal and OnCommand returns only once
        // it is closed. Set up afterwards, the answer would come too late.
        qx::test::WhenShown<CSaveView>([name](CSaveView& d) {
            QTest::keyClicks(d.GetNameEdit(), name);
            d.findChild<QPushButton*>(QStringLiteral("1"))->click();
        });
        view.OnCommand(kSaveView);
    }
    // "Views..." with a row selected and the button clicked ("1370" restore, "1" done).
    void Restore(int row, const char* button = "1370")
    {
        qx::test::WhenShown<CSavedViews>([row, button](CSavedViews& d) {
            // The row is made current in the list before the click, since the button acts on the
            // selected row.
            d.GetList()->setCurrentItem(d.GetList()->topLevelItem(row));
            d.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
        view.OnCommand(kViews);
    }
    int Views()
    {
        int count = 0;
        Markup().GetNumberOfViews(&count);
        return count;
    }
};

TEST_F(SavedViewsTest, RestoringGivesBackPageRotationZoomAndScroll)
{
    Open(QStringLiteral("site.plt"), qx::test::HpglPages(6));
    view.GoToPage(2);
    view.ApplyRotation(90);
    view.SetZoom(1.0);
    view.horizontalScrollBar()->setValue(157);
    view.verticalScrollBar()->setValue(91);
    // Read back and not assumed to be 1.0, as the view may settle on another value. The stored
    // position depends on it: a scroll of 157 pixels at zoom 1.0 is 157 units.
    const double zoom = view.GetZoom();
    SaveView(QStringLiteral("North"));
    ASSERT_EQ(Views(), 1);
    int page = 0, x = 0, y = 0, w = 0, h = 0;
    double rotation = 0;
    ASSERT_EQ(Markup().FindView(u"North", &page, &rotation, &x, &y, &w, &h), S_OK);
    EXPECT_EQ(x, static_cast<int>(157 / zoom));
    EXPECT_EQ(w, static_cast<int>(view.viewport()->width() / zoom));

    // Page, rotation and zoom are all changed, so that none of them can be right afterwards
    // without having been restored.
    view.GoToPage(5);
    view.ApplyRotation(0);
    view.SetZoom(0.05);
    Restore(0);
    EXPECT_EQ(view.GetPage(), 2);
    EXPECT_EQ(view.GetRotation(), 90);
    // The stored size is cut to whole units and the window may have lost its scroll bars meanwhile:
    // the zoom comes back the same or a little larger, never smaller.
    EXPECT_GE(view.GetZoom(), zoom);
    EXPECT_LT(view.GetZoom(), zoom * 1.1);
    // Computed from the stored unit and the zoom after restoring, because the scroll is in pixels:
    // when the zoom comes back slightly larger, the same unit lies at a larger pixel value.
    EXPECT_EQ(view.horizontalScrollBar()->value(), static_cast<int>(x * view.GetZoom()));
    EXPECT_EQ(view.verticalScrollBar()->value(), static_cast<int>(y * view.GetZoom()));
}

TEST_F(SavedViewsTest, WhichViewIsRestoredAndAtWhatZoom)
{
    Open(QStringLiteral("site.plt"));
    // Stored straight into the markup: page, rotation, x, y, width, height.
    Markup().AddView(u"North", 0, 0, 100, 200, 4000, 3000);
    Markup().AddView(u"north", 0, 0, 900, 900, 2000, 1000);
    Markup().AddView(u"empty window", 0, 0, 0, 0, 0, 0);
    struct Case {
        const char* what;
        int row;
        const char* button;
        QSize window;
        double zoom; // 0: the zoom before
    };
    const Case cases[] = {
        {"first", 0, "1370", {400, 300}, 0.1},
        {"the same name in other case restores the first", 1, "1370", {400, 300}, 0.1},
        {"a window twice as wide keeps the height's zoom", 0, "1370", {800, 300}, 0.1},
        {"done restores nothing", 0, "1", {400, 300}, 0},
        {"a view without size keeps the zoom", 2, "1370", {400, 300}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.resize(c.window);
        QApplication::processEvents();
        // A value that no restored view produces, read back afterwards in case the view adjusts
        // it. The cases that keep the zoom compare with what was read.
        view.SetZoom(0.0123);
        const double before = view.GetZoom();
        Restore(c.row, c.button);
        EXPECT_DOUBLE_EQ(view.GetZoom(), c.zoom > 0 ? c.zoom : before);
    }
}

TEST_F(SavedViewsTest, SaveViewStoresAnyNameUpToTheLimitAndNothingWithoutTheRightToEdit)
{
    Open(QStringLiteral("site.plt"));
    SaveView(QString());
    // Starts with a letter in it, so that the empty name found below must have been written by
    // GetViewName.
    char16_t name[MARKUPVIEW::kNameSize] = {u'x'};
    ASSERT_EQ(Views(), 1);
    Markup().GetViewName(0, name);
    EXPECT_EQ(QString::fromUtf16(name), QString());
    // The name field holds 63 characters: the edit takes no more.
    SaveView(QString(70, u'n'));
    Markup().GetViewName(1, name);
    EXPECT_EQ(QString::fromUtf16(name), QString(63, u'n'));
    // Cancel stores nothing.
    qx::test::WhenShown<CSaveView>([](CSaveView& d) { d.reject(); });
    view.OnCommand(kSaveView);
    EXPECT_EQ(Views(), 2);

    // Filled up directly with small views, so that the one saved through the dialog is the first
    // beyond the limit. The count must not move.
    for (int i = Views(); i < CAnnotate::kMaxViews; ++i)
        Markup().AddView(u"v", 0, 0, 0, 0, 1, 1);
    SaveView(QStringLiteral("one too many"));
    EXPECT_EQ(Views(), CAnnotate::kMaxViews);

    // No dialog opens without the right to edit (a dialog would fail the test).
    Markup().SetNoEdit(TRUE);
    view.OnCommand(kSaveView);
    EXPECT_EQ(Views(), CAnnotate::kMaxViews);
}

TEST_F(SavedViewsTest, ListShowsEveryViewAndRestoreWithoutARowAsksForOne)
{
    QString topic;
    // The handler refers to a local variable and is registered globally, so it has to be taken off
    // before the test returns.
    qx::docview::SetHelpHandler([&](QWidget*, const QString& t) { topic = t; });
    Open(QStringLiteral("site.plt"));
    Markup().SetUserName(u"Ada");
    Markup().AddView(u"North", 0, 0, 0, 0, 10, 10);
    Markup().AddView(u"South", 0, 0, 0, 0, 10, 10);
    SYSTEMTIME created{};
    Markup().GetViewInfo(1, nullptr, &created);

    CSavedViews dialog(&Markup());
    dialog.resize(600, 300);
    int answer = -2;
    // The timer fires inside exec(), which blocks until the dialog closes. All the steps run in
    // there, and the last click ends it.
    QTimer::singleShot(0, [&] {
        QTreeWidget* list = dialog.GetList();
        EXPECT_EQ(list->objectName(), QStringLiteral("1369"));
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Name"));
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Author"));
        EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Created"));
        // The columns share the list's width less 12 pixels, each cut to whole pixels. A list 588
        // wide leaves 576, which gives 144, 201 and 230.
        const int width = list->width() - 12;
        EXPECT_EQ(list->columnWidth(0), static_cast<int>(width * 0.25));
        EXPECT_EQ(list->columnWidth(1), static_cast<int>(width * 0.35));
        EXPECT_EQ(list->columnWidth(2), static_cast<int>(width * 0.40));
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("South"));
        EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Ada"));
        EXPECT_EQ(list->topLevelItem(1)->text(2), qx::util::LocaleDateText(created) + QStringLiteral(" - ") +
                                                      qx::util::LocaleTimeText(created));
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
        qx::test::ScreenshotDialog(&dialog, QStringLiteral("savedviews.png"));
        dialog.activateWindow();
        // The key press for help is sent only once the window is active, as activation takes
        // effect some time after it is asked for.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_F1);
        // The first row comes selected, so it has to be cleared to reach the case without one. The
        // click then brings the message and leaves the dialog open; with a row selected the same
        // button closes it.
        list->clearSelection();
        dialog.findChild<QPushButton*>(QStringLiteral("1370"))->click();
        EXPECT_TRUE(dialog.isVisible());
        list->topLevelItem(1)->setSelected(true);
        dialog.findChild<QPushButton*>(QStringLiteral("1370"))->click();
    });
    answer = dialog.exec();
    qx::docview::SetHelpHandler(nullptr);
    EXPECT_EQ(answer, QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedView(), 1);
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("Please select the view to restore.")});
    EXPECT_EQ(topic, QStringLiteral("markupviews.htm"));
}

TEST_F(SavedViewsTest, ASavedViewTravelsWithSaveMarkupAndSaveAsXml)
{
    theMarkupDefaults.saveformat = 10;
    Open(QStringLiteral("site.plt"));
    view.SetZoom(0.1);
    SaveView(QStringLiteral("North"));
    view.OnCommand(kSaveMarkup);
    dialogs.path = dir.File(QStringLiteral("site.xml"));
    // Entry 3 is the XML layout, so the same view is written once in the binary layout and once as
    // XML, and both files have to give it back alike.
    dialogs.entry = 3;
    view.OnCommand(kSaveAs);
    int x = 0, y = 0, w = 0, h = 0, page = 0;
    double rotation = 0;
    ASSERT_EQ(Markup().FindView(u"North", &page, &rotation, &x, &y, &w, &h), S_OK);
    for (const QString& path : {CQuorvexDoc::GetMarkupPath(doc.GetPathName()), dialogs.path}) {
        CAnnotate back;
        ASSERT_EQ(back.LoadMarkupFile(path), S_OK) << path.toStdString();
        // Starts from -1 because page, rotation and position are likely to be 0, and values not
        // written would then look right.
        int bx = -1, by = -1, bw = -1, bh = -1, bpage = -1;
        double brotation = -1;
        // Looked up in small letters although it was saved as "North": the search ignores case in
        // a loaded file too.
        ASSERT_EQ(back.FindView(u"north", &bpage, &brotation, &bx, &by, &bw, &bh), S_OK);
        EXPECT_EQ(std::tuple(bpage, brotation, bx, by, bw, bh), std::tuple(page, rotation, x, y, w, h));
    }
}

} // namespace
