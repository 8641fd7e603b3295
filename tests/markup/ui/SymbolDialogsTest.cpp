// The symbol library dialogs and "Insert Symbol" by clicks, on the program's catalogue over a
// temporary symbol folder: what each button does to the library files and to the drawing.
#include "app/ScopedEnv.h"
#include "app/Settings.h"
#include "docview/MarkupDialogs.h"
#include "util/controls/QXCFileDialog.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "markup/Annotate.h"
#include "markup/SymbolLibraries.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/ui/AddSymbolLibrary.h"
#include "markup/ui/InsertSymbol.h"
#include "markup/ui/SymbolDialogSupport.h"
#include "markup/ui/SymbolLibraryEditor.h"
#include "markup/ui/SymbolLibraryManager.h"
#include "markup/ui/SymbolProperties.h"
#include "markup/ui/WindowMarkupDialogs.h"
#include "platform/PackedDib.h"
#include "platform/Paths.h"
#include "support/DialogControls.h"
#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"
#include "support/ScopedSetting.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using qx::test::Control;

namespace {

using qx::markup::CSymbolLibraries;
using qx::markup::SymbolCatalogue;
using qx::test::RecordingPrompt;
using qx::test::TempFolder;
using qx::test::WhenShown;

// The click is skipped when the lookup gives null, so a wrong id does not crash the test here.
void Press(QWidget& dialog, int id)
{
    if (auto* button = Control<QPushButton>(dialog, id))
        QTest::mouseClick(button, Qt::LeftButton);
}

// Looks for a label first and then for an edit, so read-only texts and input fields can be checked
// alike. An id that is neither records a failure and gives an empty string, and the test goes on.
QString Text(QWidget& dialog, int id)
{
    if (auto* label = dialog.findChild<QLabel*>(QString::number(id)))
        return label->text();
    if (auto* edit = dialog.findChild<QLineEdit*>(QString::number(id)))
        return edit->text();
    ADD_FAILURE() << "no text control " << id;
    return {};
}

QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

// Clicks the items of these names, the later ones with Ctrl held so they join the selection.
void SelectItems(QListWidget* list, const QStringList& names)
{
    // Starts without modifiers, so the first click replaces whatever was selected before; Ctrl is
    // added from the second name on.
    Qt::KeyboardModifiers modifiers;
    for (const QString& name : names) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        // A missing or ambiguous name ends this helper but not the test that called it.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list->scrollToItem(found.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(found.front()).center());
        modifiers = Qt::ControlModifier;
    }
}

// The settings the dialogs change, restored after each test; the catalogue starts empty.
class SymbolDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.SymbolFolder = symbols.Path();
        // The catalogue is shared by the whole process. Scanning the still empty folder drops the
        // libraries of an earlier test.
        SymbolCatalogue().ScanFolder(symbols.Path());
    }
    void TearDown() override
    {
        // A runner may hold references to locals of the test that set it, so it must not outlive
        // that test.
        QXCFileDialog::SetModalRunner(nullptr);
        // The folder named here is not created by the fixture, so the scan finds no libraries and
        // the catalogue is left empty for whatever runs next.
        SymbolCatalogue().ScanFolder(symbols.Path() + QStringLiteral("/none"));
    }

    // A PNG file of the given size and colour in the images folder, and its full image.
    QString Image(const QString& name, int width, int height, QRgb colour,
                  std::vector<std::uint8_t>* dib = nullptr)
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(colour);
        const QString path = images.File(name);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(image.save(path));
        if (dib)
            *dib = qx::PackedDib::FromQImage(image).Release();
        return path;
    }

    // A library file in the symbol folder holding symbols made from these PNG names, scanned.
    QString MakeLibrary(const QString& file, const QString& name, const QString& description,
                        const std::vector<std::pair<QString, std::uint16_t>>& symbolNames,
                        QSize size = {300, 150})
    {
        const QString path = symbols.File(file);
        CSymbolLibraries::CreateLibrary(path, name, description, QStringLiteral("(c) Plant"));
        // The new file becomes known to the catalogue through this scan; only then can the library
        // be found by name and its index used for adding symbols.
        SymbolCatalogue().ScanFolder(symbols.Path());
        const int library = SymbolCatalogue().FindLibrary(name);
        EXPECT_GE(library, 0);
        // Each symbol gets its own colour, so the images differ: (200, 30, 30), then (160, 70,
        // 90), then (120, 110, 90). Red falls and green rises by 40 a step, which stays within 0
        // to 255 for up to six symbols.
        QRgb colour = qRgb(200, 30, 30);
        for (const auto& [symbol, dpi] : symbolNames) {
            std::vector<std::uint8_t> dib;
            const QString png =
                Image(symbol + QStringLiteral(".png"), size.width(), size.height(), colour, &dib);
            colour = qRgb(qRed(colour) - 40, qGreen(colour) + 40, 90);
            // The catalogue takes the PNG's path together with its decoded image, which is why
            // Image() hands back both.
            EXPECT_EQ(SymbolCatalogue().AddSymbol(library, png, dib, dpi), 1);
        }
        SymbolCatalogue().LoadSymbols(library, TRUE);
        return path;
    }

    // Images live in a folder of their own, so the symbol folder holds just what a test puts there
    // as libraries.
    TempFolder symbols;
    TempFolder images;

private:
    // Built with the fixture, before SetUp() changes the first setting. As the last member it is
    // destroyed first, so the settings are back before the temporary folders go. A test that
    // changes a further setting has to add it here.
    qx::test::SettingsRestore m_saved{&theSettings.SymbolFolder, &theSettings.LastImpPath,
                                      &theSettings.Metric};
};

// The stream names olefile reads in one storage of a library.
QStringList OleStreams(const QString& path, const QString& storage)
{
    QProcess python;
    // The file is read by a separate OLE implementation, so the check does not lean on the
    // program's own reader. Path and storage go in as arguments, not as part of the script, so
    // blanks and quotes in them do no harm.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import olefile,sys\nole=olefile.OleFileIO(sys.argv[1])\n"
                        "print('\\n'.join(sorted(e[1] for e in ole.listdir() if e[0]==sys.argv[2])))"),
         path, storage});
    // waitForFinished() also gives false when Python cannot be started, so that case ends here as
    // well as a script error or a run of over 30 seconds.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        ADD_FAILURE() << "olefile could not read " << path.toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    // print() ends its output with a newline; skipping empty parts keeps that from becoming an
    // extra name and turns an empty storage into an empty list.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

bool HaveOlefile()
{
    QProcess check;
    check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import olefile")});
    // False when Python is absent as well as when the import fails, since a failed import gives a
    // non-zero exit code.
    return check.waitForFinished(30000) && check.exitCode() == 0;
}

// Answers the "Add Symbol Library" dialog with a name and OK.
void AnswerNewLibrary(const QString& name)
{
    // This only registers the answer and returns; the dialog appears later, when New is pressed.
    // The name is therefore captured by value.
    WhenShown<AddSymbolLibrary>([name](AddSymbolLibrary& dialog) {
        QTest::keyClicks(Control<QLineEdit>(dialog, AddSymbolLibrary::kNameId), name);
        qx::test::SaveScreenshot(dialog, QStringLiteral("add-symbol-library.png"));
        Press(dialog, 1);
    });
}

TEST_F(SymbolDialogs, NewLibraryIsListedSelectedAndAFolderThatCannotBeMadeMakesNothing)
{
    RecordingPrompt prompt;
    CSymbolLibraryManager manager;
    manager.SetFolder(symbols.Path());
    manager.show();
    auto* list = Control<QListWidget>(manager, CSymbolLibraryManager::kListId);
    EXPECT_EQ(list->count(), 0);

    AnswerNewLibrary(QStringLiteral("Pumps"));
    Press(manager, CSymbolLibraryManager::kNewId);
    const QStringList files = QDir(symbols.Path()).entryList({QStringLiteral("*.ols")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The file is named by a lowercase GUID, with hex digits in groups of 8, 4, 4, 4 and 12, and
    // not after the library.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\.ols$"))
                    .match(files.front())
                    .hasMatch())
        << files.front().toStdString();
    EXPECT_EQ(Rows(list), QStringList{QStringLiteral("Pumps")});
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), "Pumps");
    EXPECT_EQ(Text(manager, CSymbolLibraryManager::kCountId), "0");
    EXPECT_EQ(Text(manager, CSymbolLibraryManager::kFileNameId), files.front());
    EXPECT_TRUE(prompt.texts.isEmpty());
    qx::test::SaveScreenshot(manager, QStringLiteral("symbol-library-manager.png"));

    // A folder below a plain file cannot be made: the messages, and no library.
    const QString blocked = symbols.Write(QStringLiteral("plain"), "x") + QStringLiteral("/gone");
    // Changing the setting is enough, without another SetFolder(): New Library goes by the setting
    // at the moment it is pressed.
    theSettings.SymbolFolder = blocked;
    AnswerNewLibrary(QStringLiteral("Valves"));
    Press(manager, CSymbolLibraryManager::kNewId);
    // One failure gives two messages in this order: first the storage file, then the library as a
    // whole.
    EXPECT_EQ(prompt.texts, (QStringList{"Error Creating Root Storage File", "Can't create library"}));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    EXPECT_EQ(Rows(list), QStringList{QStringLiteral("Pumps")});
}

TEST_F(SymbolDialogs, FreshProfileMakesTheSymbolFolderInTheDocumentsFolderOnFirstUse)
{
    RecordingPrompt prompt;
    // A fresh home: neither its Documents folder nor the symbol folder in it exists yet.
    TempFolder home;
    // HOME alone would not pin the path: the XDG user-dirs file in the config folder can name a
    // Documents folder somewhere else. Both variables are declared after the folder they point to,
    // so they are put back before it is destroyed.
    ScopedEnv movedHome{"HOME", home.Path()};
    ScopedEnv movedConfig{"XDG_CONFIG_HOME", home.Path() + QStringLiteral("/.config")};
    const QString folder = qx::DocumentsFolder() + QStringLiteral("/Quorvex Symbols");
    ASSERT_EQ(folder, home.Path() + QStringLiteral("/Documents/Quorvex Symbols"));
    ASSERT_FALSE(QFileInfo::exists(folder));
    theSettings.SymbolFolder = folder;

    CSymbolLibraryManager manager;
    manager.SetFolder(folder);
    manager.show();
    // Nothing but the manager has touched the path since it was found missing, so opening the
    // manager made the folder, its parent Documents included.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The folder field takes typing.
    auto* edit = Control<QLineEdit>(manager, CSymbolLibraryManager::kFolderId);
    EXPECT_EQ(edit->text(), folder);
    EXPECT_FALSE(edit->isReadOnly());
    // Gone again before New Library: made once more for the new library.
    ASSERT_TRUE(QDir(home.Path() + QStringLiteral("/Documents")).removeRecursively());
    AnswerNewLibrary(QStringLiteral("Pumps"));
    Press(manager, CSymbolLibraryManager::kNewId);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.ols")}, QDir::Files).size(), 1);
    EXPECT_EQ(Rows(Control<QListWidget>(manager, CSymbolLibraryManager::kListId)),
              QStringList{QStringLiteral("Pumps")});
    EXPECT_TRUE(prompt.texts.isEmpty());
}

TEST_F(SymbolDialogs, ManageLibrariesOpensTheManagerOnTheGivenFolder)
{
    RecordingPrompt prompt;
    bool shown = false;
    // The checks in this action run only if the manager opens; the flag makes the test fail when
    // it does not.
    qx::test::WhenShown<CSymbolLibraryManager>([&](CSymbolLibraryManager& manager) {
        shown = true;
        EXPECT_EQ(Text(manager, CSymbolLibraryManager::kFolderId), symbols.Path());
        AnswerNewLibrary(QStringLiteral("Pumps"));
        Press(manager, CSymbolLibraryManager::kNewId);
        EXPECT_EQ(Control<QListWidget>(manager, CSymbolLibraryManager::kListId)->count(), 1);
        // The manager has to be ended here, or the call that opened it would not return.
        manager.reject();
    });
    qx::markupui::WindowMarkupDialogs().ManageSymbolLibraries(symbols.Path());
    EXPECT_TRUE(shown);
    // The library file is written when it is created, so closing the manager by reject() does not
    // take it back.
    EXPECT_EQ(QDir(symbols.Path()).entryList({QStringLiteral("*.ols")}, QDir::Files).size(), 1);
}

TEST_F(SymbolDialogs, AddSymbolsTakesTheImagesAndSkipsOtherFilesSilently)
{
    RecordingPrompt prompt;
    MakeLibrary(QStringLiteral("pumps.ols"), QStringLiteral("Pumps"), QStringLiteral("Pump symbols"), {});
    Image(QStringLiteral("a.png"), 40, 20, qRgb(0, 0, 200));
    Image(QStringLiteral("b.png"), 30, 60, qRgb(0, 150, 0));
    QFile notes(images.File(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not an image\n");
    // Closed before the dialog runs, so the text is on disk when the import meets the file.
    notes.close();
    // The file dialog starts in the last import folder. Setting it to the symbol folder, away from
    // the images, lets the test see both the start folder and the update to the folder picked
    // from.
    theSettings.LastImpPath = symbols.Path();

    QStringList filters;
    QString startFolder;
    // The runner stands in for the modal run of the file dialog: it notes how the dialog was set
    // up, makes the selection, and its return value is the dialog's result.
    QXCFileDialog::SetModalRunner([&](QXCFileDialog& dialog) {
        filters = dialog.nameFilters();
        startFolder = dialog.directory().absolutePath();
        dialog.setDirectory(images.Path());
        // Several files are given as quoted names separated by blanks, relative to the folder set
        // just before.
        dialog.selectFile(QStringLiteral("\"a.png\" \"b.png\" \"notes.txt\""));
        return int(QDialog::Accepted);
    });
    CSymbolLibraryManager manager;
    manager.SetFolder(symbols.Path());
    manager.show();
    Press(manager, CSymbolLibraryManager::kAddSymbolsId);

    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.front().startsWith(QStringLiteral("Images (*.pdf *.ps *.eps")))
        << filters.front().toStdString();
    EXPECT_EQ(startFolder, QDir(symbols.Path()).absolutePath());
    EXPECT_EQ(theSettings.LastImpPath, images.Path());
    // Three files were chosen, but the text file adds no symbol and raises no message.
    EXPECT_EQ(Text(manager, CSymbolLibraryManager::kCountId), "2");
    CSymbolLibraries& catalogue = SymbolCatalogue();
    ASSERT_EQ(catalogue.GetSymbolCount(0), 2);
    for (const char* name : {"a", "b"}) {
        // A symbol is named after its file without the extension, so a.png is found as "a".
        const int symbol = catalogue.FindSymbol(0, QString::fromLatin1(name));
        ASSERT_GE(symbol, 0) << name;
        EXPECT_FALSE(qx::markupui::SymbolPreviewImage(catalogue, 0, symbol).isNull()) << name;
    }
    EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(u'|').toStdString();
}

TEST_F(SymbolDialogs, DeleteLibraryAsksWithTheQuotedNameAndOnlyYesDeletes)
{
    // The answers are used in order: the first Delete gets No, the second Yes.
    RecordingPrompt prompt({qx::PromptAnswer::No, qx::PromptAnswer::Yes});
    const QString path = MakeLibrary(QStringLiteral("pumps.ols"), QStringLiteral("Pumps"), QString(), {});
    CSymbolLibraryManager manager;
    manager.SetFolder(symbols.Path());
    manager.show();
    auto* list = Control<QListWidget>(manager, CSymbolLibraryManager::kListId);

    // No row is clicked beforehand: Delete works on the one library listed when the manager opens.
    Press(manager, CSymbolLibraryManager::kDeleteId);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(Rows(list), QStringList{QStringLiteral("Pumps")});
    Press(manager, CSymbolLibraryManager::kDeleteId);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(list->count(), 0);
    // The quotation marks belong to the message itself, and both presses ask the same question.
    EXPECT_EQ(prompt.texts,
              QStringList(2, QStringLiteral("\"Are you sure you want to delete Library: Pumps ?\"")));
}

TEST_F(SymbolDialogs, TypedFolderIsTakenAtEveryPrefixThatExists)
{
    TempFolder other;
    const QString libraries = other.File(QStringLiteral("libs"));
    ASSERT_TRUE(QDir().mkpath(libraries));
    // Made outside the scanned folder, so this library can reach the list only through the path
    // typed below.
    CSymbolLibraries::CreateLibrary(libraries + QStringLiteral("/x.ols"), QStringLiteral("Elsewhere"),
                                    QString(), QString());

    CSymbolLibraryManager manager;
    manager.SetFolder(symbols.Path());
    manager.show();
    auto* list = Control<QListWidget>(manager, CSymbolLibraryManager::kListId);
    auto* folder = Control<QLineEdit>(manager, CSymbolLibraryManager::kFolderId);
    EXPECT_EQ(list->count(), 0);
    folder->clear();
    // Stop one letter short: the parent folder exists and is taken, "lib" does not.
    QTest::keyClicks(folder, libraries.left(libraries.size() - 1));
    // The slash at the end shows that the setting keeps the text as typed: the path up to and
    // including it was the last prefix that exists, and "/l", "/li" and "/lib" changed nothing.
    EXPECT_EQ(theSettings.SymbolFolder, other.Path() + u'/');
    EXPECT_EQ(list->count(), 0);
    QTest::keyClicks(folder, QStringLiteral("s"));
    EXPECT_EQ(theSettings.SymbolFolder, libraries);
    EXPECT_EQ(Rows(list), QStringList{QStringLiteral("Elsewhere")});
    // With "libszz" there is no such folder, so the last good folder and its list stay.
    QTest::keyClicks(folder, QStringLiteral("zz"));
    EXPECT_EQ(theSettings.SymbolFolder, libraries);
    EXPECT_EQ(Rows(list), QStringList{QStringLiteral("Elsewhere")});
}

TEST_F(SymbolDialogs, EditorDeletesExactlyTheSelectedSymbolsAndSaveDropsTheirStreams)
{
    if (!HaveOlefile())
        GTEST_SKIP() << "python3-olefile is not installed";
    RecordingPrompt prompt;
    // The mixed case shows the sort order of the editor's list: ignoring case "alpha" comes first,
    // while by character code it would come last.
    const QString path = MakeLibrary(QStringLiteral("set.ols"), QStringLiteral("Set"), QString(),
                                     {{"Zulu", 100}, {"alpha", 100}, {"Mike", 100}, {"Bravo", 100}});
    CSymbolLibraryManager manager;
    manager.SetFolder(symbols.Path());
    manager.show();
    QStringList shown, after;
    WhenShown<CSymbolLibraryEditor>([&](CSymbolLibraryEditor& editor) {
        auto* list = Control<QListWidget>(editor, CSymbolLibraryEditor::kListId);
        shown = Rows(list);
        qx::test::SaveScreenshot(editor, QStringLiteral("symbol-library-editor.png"));
        // Nothing is selected yet, so this press gives the message checked below and deletes
        // nothing.
        Press(editor, CSymbolLibraryEditor::kDeleteId);
        SelectItems(list, {QStringLiteral("Mike"), QStringLiteral("alpha")});
        Press(editor, CSymbolLibraryEditor::kDeleteId);
        after = Rows(list);
        CSymbolLibraries& catalogue = SymbolCatalogue();
        // The list drops deleted symbols, but the catalogue keeps a flag for them. Going through
        // the symbols checks that the two selected ones are flagged and no other.
        for (int symbol = 0; symbol < catalogue.GetSymbolCount(0); ++symbol) {
            const QString name = qx::markupui::SymbolDisplayName(catalogue, 0, symbol);
            EXPECT_EQ(catalogue.IsSymbolDeleted(0, symbol) != FALSE, name == "Mike" || name == "alpha")
                << name.toStdString();
        }
        Press(editor, 1);
    });
    // Returns once the editor has closed, so the lists filled in by the action can be checked from
    // here on.
    Press(manager, CSymbolLibraryManager::kEditId);

    EXPECT_EQ(shown, (QStringList{"alpha", "Bravo", "Mike", "Zulu"}));
    EXPECT_EQ(after, (QStringList{"Bravo", "Zulu"}));
    EXPECT_EQ(prompt.texts, QStringList{QStringLiteral("No symbols selected!")});
    // A library keeps a stream named after the symbol in both storages, so a deleted symbol has to
    // vanish from each.
    EXPECT_EQ(OleStreams(path, QStringLiteral("Library")), (QStringList{"Bravo", "Zulu"}));
    EXPECT_EQ(OleStreams(path, QStringLiteral("Data")), (QStringList{"Bravo", "Zulu"}));
    EXPECT_EQ(Text(manager, CSymbolLibraryManager::kCountId), "2");
}

TEST_F(SymbolDialogs, PropertiesShowTheSizeRefuseADuplicateNameAndStopAtTheEnds)
{
    MakeLibrary(QStringLiteral("set.ols"), QStringLiteral("Set"), QString(), {{"Valve", 300}, {"Pump", 300}});
    CSymbolLibraries& catalogue = SymbolCatalogue();
    // Indexes are looked up by name, since the order in the catalogue need not be the order of
    // adding.
    const int valve = catalogue.FindSymbol(0, QStringLiteral("Valve"));
    const int pump = catalogue.FindSymbol(0, QStringLiteral("Pump"));
    const int last = catalogue.GetSymbolCount(0) - 1;
    ASSERT_GE(valve, 0);
    ASSERT_GE(pump, 0);

    // The images are 300 x 150 pixels at 300 dpi: 300 / 300 is 1 inch or 25.4 mm, and 150 / 300 is
    // 0.5 inch or 12.7 mm.
    const struct {
        int metric;
        const char* dimensions;
    } units[] = {{1, "25.40 x 12.70 mm"}, {0, "1.00 x 0.50 inch"}};
    for (const auto& u : units) {
        theSettings.Metric = u.metric;
        CSymbolProperties dialog;
        dialog.SetLibrary(0);
        dialog.SetSymbol(valve);
        dialog.show();
        EXPECT_EQ(Text(dialog, CSymbolProperties::kDimensionsId), u.dimensions);
        qx::test::SaveScreenshot(dialog, QStringLiteral("symbol-properties-%1.png").arg(u.metric));
    }

    RecordingPrompt prompt;
    CSymbolProperties dialog;
    dialog.SetLibrary(0);
    dialog.SetSymbol(pump);
    dialog.show();
    auto* name = Control<QLineEdit>(dialog, CSymbolProperties::kNameId);
    name->selectAll();
    // Differs from the existing "Valve" in case alone, so the refusal shows that names are
    // compared without regard to case.
    QTest::keyClicks(name, QStringLiteral("VALVE"));
    Press(dialog, CSymbolProperties::kNextId);
    EXPECT_EQ(prompt.texts,
              QStringList{QStringLiteral("Symbol name already used. Symbol names have to be unique.")});
    // After the refusal the dialog stays on the same symbol and keeps the typed name for
    // correction, while the catalogue still has the old one.
    EXPECT_EQ(dialog.GetSymbol(), pump);
    EXPECT_EQ(name->text(), "VALVE");
    EXPECT_EQ(qx::markupui::SymbolDisplayName(catalogue, 0, pump), "Pump");

    name->setText(QStringLiteral("Pump"));
    // Previous on the first symbol and Next on the last must neither wrap round nor leave the
    // range.
    const struct {
        int start;
        int button;
    } ends[] = {{0, CSymbolProperties::kPreviousId}, {last, CSymbolProperties::kNextId}};
    for (const auto& [start, button] : ends) {
        CSymbolProperties end;
        end.SetLibrary(0);
        end.SetSymbol(start);
        end.show();
        Press(end, button);
        EXPECT_EQ(end.GetSymbol(), start);
        EXPECT_EQ(Text(end, CSymbolProperties::kNameId),
                  qx::markupui::SymbolDisplayName(catalogue, 0, start));
    }

    // Escape leaves the catalogue as it was.
    WhenShown<CSymbolProperties>([](CSymbolProperties& shown) {
        // Both the description and the deleted box are changed, so that Escape has something to
        // discard.
        QTest::keyClicks(shown.findChild<QLineEdit*>(QString::number(CSymbolProperties::kDescriptionId)),
                         QStringLiteral("typed"));
        shown.findChild<QCheckBox*>(QString::number(CSymbolProperties::kDeletedId))->setChecked(true);
        QTest::keyClick(&shown, Qt::Key_Escape);
    });
    CSymbolProperties escaped;
    escaped.SetLibrary(0);
    escaped.SetSymbol(valve);
    EXPECT_EQ(escaped.exec(), QDialog::Rejected);
    EXPECT_EQ(catalogue.GetSymbolDescription(0, valve), QString());
    EXPECT_FALSE(catalogue.IsSymbolDeleted(0, valve));
}

TEST_F(SymbolDialogs, EditorAddAsksToSaveARenameBeforeItReloads)
{
    // Add reloads the library from its file. Yes writes the rename first, so "Gate" survives; No
    // leaves the file alone, and the reload brings back "Valve".
    const struct {
        qx::PromptAnswer answer;
        const char* nameAfter;
    } cases[] = {{qx::PromptAnswer::Yes, "Gate"}, {qx::PromptAnswer::No, "Valve"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameAfter);
        // The first round saves the name "Gate" into this file, so the second has to start from a
        // new one.
        QFile::remove(symbols.File(QStringLiteral("set.ols")));
        MakeLibrary(QStringLiteral("set.ols"), QStringLiteral("Set"), QString(),
                    {{"Valve", 300}, {"Pump", 300}});
        RecordingPrompt prompt({c.answer});
        // The file dialog is cancelled at once: no symbol is added, and what changes the list is
        // the reload alone.
        QXCFileDialog::SetModalRunner([](QXCFileDialog&) { return int(QDialog::Rejected); });
        CSymbolLibraryEditor editor;
        editor.SetLibrary(0);
        editor.show();
        auto* list = Control<QListWidget>(editor, CSymbolLibraryEditor::kListId);
        SelectItems(list, {QStringLiteral("Valve")});
        WhenShown<CSymbolProperties>([](CSymbolProperties& properties) {
            auto* name = properties.findChild<QLineEdit*>(QString::number(CSymbolProperties::kNameId));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Gate"));
            Press(properties, 1);
        });
        Press(editor, CSymbolLibraryEditor::kPropertiesId);
        // OK in the properties dialog renames the symbol in the list, but the library file is not
        // written yet, hence the question on Add.
        EXPECT_EQ(Rows(list), (QStringList{"Gate", "Pump"}));
        Press(editor, CSymbolLibraryEditor::kAddId);
        ASSERT_EQ(prompt.Questions().size(), 1u);
        EXPECT_EQ(prompt.texts.front(), "One or more symbols has been modified. Save changes?");
        EXPECT_EQ(prompt.captions.front(), "Symbol Library Changed");
        // Sorted like the editor's list: Gate, Pump after Yes, but Pump, Valve after No.
        QStringList after{QString::fromLatin1(c.nameAfter), QStringLiteral("Pump")};
        after.sort(Qt::CaseInsensitive);
        EXPECT_EQ(Rows(list), after);
    }
}

// The Symbol elements of the document's markup, in the order they were added.
std::vector<CAnnotateElementSymbol*> Symbols(CQuorvexDoc& doc)
{
    std::vector<CAnnotateElementSymbol*> found;
    int count = 0;
    doc.GetAnnotate()->GetElementCount(&count);
    for (int i = 0; i < count; ++i) {
        CAnnotateElement* element = nullptr;
        doc.GetAnnotate()->GetElementAt(i, &element);
        // Elements of another kind, and a null element, give a null cast and are passed over.
        if (auto* symbol = dynamic_cast<CAnnotateElementSymbol*>(element))
            found.push_back(symbol);
    }
    return found;
}

TEST_F(SymbolDialogs, InsertPlacesTheSymbolScaledAtTheViewCentre)
{
    MakeLibrary(QStringLiteral("1.ols"), QStringLiteral("Valves"), QStringLiteral("Process valves"),
                {{"Wide", 300}, {"Zero", 0}});
    // An empty second library. The dialog lists libraries by description, so the rows expected are
    // "Process valves" and "Another set", not the names.
    MakeLibrary(QStringLiteral("2.ols"), QStringLiteral("Pumps"), QStringLiteral("Another set"), {});
    CQuorvexDoc doc;
    ASSERT_TRUE(
        doc.OnOpenDocument(images.Write(QStringLiteral("plan.plt"), "IN;SP1;PU0,0;PD19999,14999;PU;SP0;")));
    // The sizes expected below rest on this value: one inch is 1016 drawing units.
    ASSERT_EQ(doc.GetResolution(), 1016);
    CQuorvexView view;
    view.SetDocument(&doc);
    view.resize(500, 400);
    view.show();
    qx::docview::SetMarkupDialogs(&qx::markupui::WindowMarkupDialogs());

    // "Wide" is 300 x 150 pixels at 300 dpi, so 1016 x 508 units. A resolution of 0 is scaled as
    // 96 dpi: 300 / 96 * 1016 = 3175 and 150 / 96 * 1016 = 1587.5, yet the element still reports
    // 0.
    const struct {
        const char* name;
        double width, height;
        int resolution;
    } cases[] = {{"Wide", 1016, 508, 300}, {"Zero", 3175, 1587.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is shared by the cases, so the symbols of the first are still there in the
        // second.
        const std::size_t before = Symbols(doc).size();
        // The drawing point under the middle of the view as it stands now.
        int cx = view.viewport()->width() / 2, cy = view.viewport()->height() / 2;
        // Converts both values in place, so cx and cy are drawing coordinates from here on.
        view.ClientToDrawing(cx, cy, FALSE);
        QStringList libraries;
        WhenShown<CInsertSymbol>([&](CInsertSymbol& dialog) {
            libraries = Rows(Control<QListWidget>(dialog, CInsertSymbol::kLibrariesId));
            auto* close = Control<QCheckBox>(dialog, CInsertSymbol::kCloseOnInsertId);
            EXPECT_TRUE(close->isChecked());
            // With the box cleared, Insert leaves the dialog open, so the two presses below add
            // two symbols.
            close->setChecked(false);
            SelectItems(Control<QListWidget>(dialog, CInsertSymbol::kSymbolsId),
                        {QString::fromLatin1(c.name)});
            qx::test::SaveScreenshot(dialog, QStringLiteral("insert-symbol.png"));
            Press(dialog, CInsertSymbol::kInsertId);
            Press(dialog, CInsertSymbol::kInsertId);
            EXPECT_TRUE(dialog.isVisible());
            // Ticked again, Insert without a selection only closes.
            close->setChecked(true);
            // Without a selection the closing press adds nothing, which keeps the count at two per
            // case.
            Control<QListWidget>(dialog, CInsertSymbol::kSymbolsId)->clearSelection();
            Press(dialog, CInsertSymbol::kInsertId);
        });
        ASSERT_TRUE(view.OnCommand(ID_INSERT_SYMBOL));
        EXPECT_EQ(libraries, (QStringList{"Process valves", "Another set"}));
        const auto added = Symbols(doc);
        ASSERT_EQ(added.size(), before + 2);
        for (std::size_t i = before; i < added.size(); ++i) {
            double left = 0, bottom = 0, right = 0, top = 0;
            added[i]->GetBoundary(&left, &bottom, &right, &top);
            EXPECT_DOUBLE_EQ(right - left, c.width);
            EXPECT_DOUBLE_EQ(top - bottom, c.height);
            // Half the size is cut to a whole number before it is subtracted: "Zero" lies 1587
            // units left of the centre, not 1587.5, and 793 below it, not 793.75. Both inserts
            // land on the same spot.
            EXPECT_DOUBLE_EQ(left, cx - std::trunc(c.width / 2));
            EXPECT_DOUBLE_EQ(bottom, cy - std::trunc(c.height / 2));
            EXPECT_EQ(added[i]->GetLibrary(), "Valves");
            EXPECT_EQ(added[i]->GetSymbolName(), QString::fromLatin1(c.name));
            EXPECT_EQ(added[i]->GetResolution(), c.resolution);
        }
    }
    // The registration is global and would otherwise carry over into later tests.
    qx::docview::SetMarkupDialogs(nullptr);
}

TEST_F(SymbolDialogs, InsertWithAnEmptyCatalogueShowsTwoEmptyListsAndInsertsNothing)
{
    CQuorvexDoc doc;
    ASSERT_TRUE(
        doc.OnOpenDocument(images.Write(QStringLiteral("plan.plt"), "IN;SP1;PU0,0;PD2000,1500;PU;SP0;")));
    CQuorvexView view;
    view.SetDocument(&doc);
    CInsertSymbol dialog;
    dialog.SetView(&view);
    // Shown without exec(), so the test keeps control and can press Insert directly.
    dialog.show();
    EXPECT_EQ(Control<QListWidget>(dialog, CInsertSymbol::kLibrariesId)->count(), 0);
    EXPECT_EQ(Control<QListWidget>(dialog, CInsertSymbol::kSymbolsId)->count(), 0);
    // The close box is ticked when the dialog opens, so Insert closes it even though there is no
    // symbol to insert.
    Press(dialog, CInsertSymbol::kInsertId);
    EXPECT_TRUE(Symbols(doc).empty());
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
