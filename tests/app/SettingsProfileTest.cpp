/*
 * Follows CSettings to and from the profile store: defaults, the two load passes, number formats,
 * fonts and values that are read but not saved. Tests either write raw values through
 * qx::Profile() and load them, or save an object and look at the stored text. StartUp runs the
 * passes in program order, while some tests call a single pass to tell the two apart. Environment,
 * profile and prompt are global, so the fixture replaces them and puts them back.
 */
#include "app/Settings.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"
#include "platform/Prompt.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include "ScopedEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kW = QStringLiteral("Workspace (Unicode)");
const QString kP = QStringLiteral("Print (Unicode)");
const QString kE = QStringLiteral("Export");

// Answers with the default the caller offers, so no test waits for a user, and keeps the messages
// in order as "caption: text".
class RecordingPrompt : public qx::Prompt {
public:
    qx::PromptAnswer Ask(const QString& text, const QString& caption, qx::PromptButtons, qx::PromptIcon,
                         qx::PromptAnswer defaultAnswer) override
    {
        messages.push_back(caption + QStringLiteral(": ") + text);
        return defaultAnswer;
    }
    std::vector<QString> messages;
};

// Every test starts from an empty profile and a program folder with a known text resource file,
// and collects the messages the settings show.
class SettingsProfileTest : public ::testing::Test {
protected:
    // The prompt is registered by address. The destructor body runs before the members are
    // destroyed, so the registration is gone before the object is.
    SettingsProfileTest() { qx::SetPrompt(&prompt); }
    ~SettingsProfileTest() override { qx::SetPrompt(nullptr); }

    // Flushing first brings pending changes into the file. A file that cannot be opened yields an
    // empty array, the same as an empty file.
    QByteArray ProfileBytes()
    {
        qx::Profile().Flush();
        QFile f(qx::Profile().FileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Start-up order: the first pass, then the second pass twice (main frame creation and once
    // more after it).
    static void StartUp(CSettings& s)
    {
        s.LoadStartupSettings();
        s.LoadFromRegistry();
        s.LoadFromRegistry();
    }

    qx::test::TempProfile profile;
    qx::test::TempFolder programDir;
    // Must stay below programDir, whose path it needs when it is built. Members are destroyed in
    // reverse, so the variable is restored before the folder goes.
    ScopedEnv program{"QUORVEX_PROGRAM_DIR", programDir.Path()};
    RecordingPrompt prompt;
};

} // namespace

TEST_F(SettingsProfileTest, FreshProfileKeepsEveryDefaultAndSavesThemAll)
{
    programDir.Write("Quorvex.TextResources", "1-5 \"Hello\"\n");
    CSettings loaded;
    StartUp(loaded);
    EXPECT_TRUE(prompt.messages.empty());
    // The single entry "1-5" is text 5 of group 1. GetTranslatedMessage finds it by the 5 alone,
    // while GetUIText does not and returns an empty text.
    EXPECT_EQ(loaded.GetTranslatedString(1, 5), "Hello");
    EXPECT_EQ(loaded.GetTranslatedMessage(5), "Hello");
    EXPECT_EQ(loaded.GetUIText(5), "");

    // The symbol libraries start in the user's Documents folder, wherever the desktop keeps it.
    EXPECT_EQ(loaded.SymbolFolder, qx::DocumentsFolder() + "/Quorvex Symbols");
    {
        // A home of its own, first without a list of the user's folders, then with one naming
        // another Documents folder.
        qx::test::TempFolder home;
        // Both variables return to their old values at the end of this block, before the temporary
        // home is removed.
        ScopedEnv movedHome{"HOME", home.Path()};
        ScopedEnv movedConfig{"XDG_CONFIG_HOME", home.Path() + "/.config"};
        CSettings plain;
        StartUp(plain);
        EXPECT_EQ(plain.SymbolFolder, home.Path() + "/Documents/Quorvex Symbols");
        ASSERT_TRUE(QDir(home.Path()).mkpath(".config"));
        // $HOME in this list stands for the moved home, so the Documents folder becomes Papers
        // inside it. The object loaded above had no list to read and fell back to Documents.
        home.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
        CSettings named;
        StartUp(named);
        EXPECT_EQ(named.SymbolFolder, home.Path() + "/Papers/Quorvex Symbols");
    }
    EXPECT_TRUE(loaded.LastLoadPath.startsWith(qx::DocumentsFolder() + "/"));
    EXPECT_EQ(loaded.ProgramFolder, programDir.Path() + "/");
    EXPECT_EQ(loaded.TextResourcePath, programDir.Path() + "/Quorvex.TextResources");
    EXPECT_EQ(loaded.PdfEncrypterPath, programDir.Path() + "/vaVEDOrizivava");
    EXPECT_EQ(loaded.PdfSignPath, programDir.Path() + "/viVIVOriv");
    EXPECT_EQ(loaded.PageWord, "Page");

    ASSERT_TRUE(loaded.SaveToRegistry());
    const QByteArray afterPasses = ProfileBytes();

    // The same save from an object that never saw the profile: every stored member must agree
    // with its default.
    CSettings fresh;
    // Start-up works these two out from the user's folders, so a fresh object does not have them.
    // They are copied to leave the fixed defaults as the thing compared.
    fresh.SymbolFolder = loaded.SymbolFolder;
    fresh.LastLoadPath = loaded.LastLoadPath;
    // From here to the end of the test qx::Profile() means this second, empty store, so the checks
    // below look at what the fresh object saved.
    qx::test::TempProfile other;
    ASSERT_TRUE(fresh.SaveToRegistry());
    EXPECT_EQ(ProfileBytes(), afterPasses);

    qx::ProfileStore& store = qx::Profile();
    QStringList sections = store.SectionNames();
    sections.sort();
    EXPECT_EQ(sections, (QStringList{"Export", "Import", "Print (Unicode)", "Watermark (Unicode)", kW}));
    const QStringList workspace = store.ValueNames(kW);
    for (const char* readOnly : {"HideExplorer", "HideLocation", "IncludeHidden"})
        EXPECT_FALSE(workspace.contains(readOnly)) << readOnly;
    // Values read by the first pass are nevertheless written by the ordinary save.
    for (const char* firstPass :
         {"GUILook6", "SI", "mlistcols", "mlisthide", "allowexplorer", "pagethumb", "useribbon"})
        EXPECT_TRUE(workspace.contains(firstPass)) << firstPass;
    // The older whole-percent entry is not created by a save; the print scale goes to RealScale.
    EXPECT_FALSE(store.HasValue(kP, "Scale"));
    EXPECT_EQ(store.GetProfileString(kW, "lexpfs"), "Adobe PDF");
    EXPECT_EQ(store.GetProfileString(kW, "CustomW"), "10160.0000");
    EXPECT_EQ(store.GetProfileString(kW, "shd"), "1");
    // This value is stored in two sections, which must agree.
    EXPECT_EQ(store.GetProfileString(kE, "TRB"), store.GetProfileString(kW, "TRB"));
    EXPECT_EQ(store.GetProfileString(kE, "CWB"), "1");
    QByteArray font;
    ASSERT_TRUE(store.GetProfileBinary(kP, "Print Font", font));
    EXPECT_EQ(font, fresh.PrintFont.ToBytes());
    ASSERT_TRUE(store.GetProfileBinary("Watermark (Unicode)", "Font", font));
    // The record has the LOGFONTW layout: 28 bytes of numbers and flags, then 32 two-byte
    // characters for the face name, 28 + 64 = 92.
    EXPECT_EQ(font.size(), 92);
}

TEST_F(SettingsProfileTest, SavingTwiceChangesNoByteAndSaveOnExitOffWritesNothing)
{
    CSettings s;
    StartUp(s);
    s.ArcResolution = 90;
    s.HeaderText = "Plan";
    ASSERT_TRUE(s.SaveToRegistry());
    const QByteArray first = ProfileBytes();
    // Repeating the save without a change must give the same file, byte for byte, order included.
    ASSERT_TRUE(s.SaveToRegistry());
    EXPECT_EQ(ProfileBytes(), first);

    s.SaveOnExit = 0;
    // This change would show in the bytes if the save still wrote anything.
    s.ArcResolution = 120;
    s.SaveToRegistry();
    EXPECT_EQ(ProfileBytes(), first);

    // With an empty store and saving switched off, not even the file may come into being.
    qx::test::TempProfile untouched;
    CSettings unattended;
    unattended.SaveOnExit = 0;
    unattended.SaveToRegistry();
    EXPECT_TRUE(qx::Profile().SectionNames().isEmpty());
    EXPECT_FALSE(QFile::exists(qx::Profile().FileName()));
}

TEST_F(SettingsProfileTest, StoredFormsOfDoublesAndScaledNumbers)
{
    CSettings s;
    // This member is stored with eight decimals, so the ninth digit rounds it to 0.12345679; the
    // other doubles here get four.
    s.UserUnitScale = 0.123456789;
    s.MagnifierScale = 2.5;
    // In binary 1.255 x 100 lies just below 125.5, so it rounds to 125 and reads back as 1.25.
    s.ExportScale = 1.255;
    s.JpegScale = 0.5;
    s.WatermarkLeft = -3.25;
    ASSERT_TRUE(s.SaveToRegistry());
    qx::ProfileStore& store = qx::Profile();
    EXPECT_EQ(store.GetProfileString(kW, "UserUnitScale"), "0.12345679");
    EXPECT_EQ(store.GetProfileString(kW, "MagnifierScale"), "2.5000");
    EXPECT_EQ(store.GetProfileInt(kE, "Scale", 0), 125);
    EXPECT_EQ(store.GetProfileInt(kE, "jpegscale", 0), 50);
    EXPECT_EQ(store.GetProfileString("Watermark (Unicode)", "left"), "-3.2500");

    CSettings back;
    back.LoadFromRegistry();
    EXPECT_DOUBLE_EQ(back.ExportScale, 1.25);
    EXPECT_DOUBLE_EQ(back.JpegScale, 0.5);
    EXPECT_DOUBLE_EQ(back.UserUnitScale, 0.12345679);
    EXPECT_DOUBLE_EQ(back.MagnifierScale, 2.5);
    EXPECT_DOUBLE_EQ(back.WatermarkLeft, -3.25);
}

// Whole percents survive a save and a restart: 0.29 x 100 lies just below 29 in binary.
TEST_F(SettingsProfileTest, PercentsAreStoredRounded)
{
    // Cutting off the fraction would lose a percent of 0.57 and 1.15 as well. Negative values
    // round to the nearest percent too, and 1e300 is capped at the largest int, which reads back
    // as 21474836.47.
    const struct {
        double value;
        int stored;
    } cases[] = {{0.29, 29}, {0.57, 57}, {1.15, 115}, {0.333, 33}, {-0.29, -29}, {1e300, 2147483647}};
    for (const auto& c : cases) {
        CSettings s;
        s.ExportScale = c.value;
        s.JpegScale = c.value;
        ASSERT_TRUE(s.SaveToRegistry());
        EXPECT_EQ(qx::Profile().GetProfileInt(kE, "Scale", 0), c.stored) << c.value;
        EXPECT_EQ(qx::Profile().GetProfileInt(kE, "jpegscale", 0), c.stored) << c.value;
        CSettings back;
        back.LoadFromRegistry();
        EXPECT_DOUBLE_EQ(back.ExportScale, c.stored / 100.0) << c.value;
    }
}

TEST_F(SettingsProfileTest, ValuesReadBackFromTheirStoredForms)
{
    qx::ProfileStore& store = qx::Profile();
    // Text without a number gives a double of 0.0, not the default, and "inf" does the same. A
    // number with text behind it counts up to the text, so "2.5 mm" gives 2.5.
    store.WriteProfileString(kW, "MagnifierScale", "abc");
    store.WriteProfileString(kW, "CustomW", "2.5 mm");
    store.WriteProfileString(kW, "CustomH", "inf");
    // This is 2^32 - 1, which becomes -1 in a signed 32-bit member.
    store.WriteProfileString(kW, "mlistcols", "4294967295");
    // Colours are stored in decimal: 65280 is 0x00FF00.
    store.WriteProfileString(kW, "cbcolor", "65280");
    store.WriteProfileString(kW, "ArcResolution", "lots");
    store.WriteProfileInt(kW, "HideExplorer", 1);
    // The slash and 399 accented letters make 400 characters, which must come back uncut after
    // both the load and the save.
    const QString longPath = "/" + QString(399, QChar(0x00E9));
    store.WriteProfileString(kW, "LastExportPath", longPath);
    store.WriteProfileString(kW, "slf", "/srv/symbols");

    CSettings s;
    StartUp(s);
    EXPECT_EQ(s.MagnifierScale, 0.0);
    EXPECT_EQ(s.CustomPaperWidth, 2.5);
    EXPECT_EQ(s.CustomPaperHeight, 0.0);
    EXPECT_EQ(s.MarkupListColumns, -1);
    EXPECT_EQ(s.CustomBackColor, 0x00FF00u);
    EXPECT_EQ(s.ArcResolution, 60);
    EXPECT_EQ(s.HideExplorer, 1);
    EXPECT_EQ(s.LastExportPath, longPath);
    EXPECT_EQ(s.SymbolFolder, "/srv/symbols");

    // Read-only values are never written back, whatever the member holds.
    s.HideExplorer = 0;
    ASSERT_TRUE(s.SaveToRegistry());
    // The fallback of -5 would appear if the save had removed the entry, and 0 if it had written
    // the member.
    EXPECT_EQ(store.GetProfileInt(kW, "HideExplorer", -5), 1);
    EXPECT_EQ(store.GetProfileString(kW, "LastExportPath"), longPath);
}

TEST_F(SettingsProfileTest, OlderPrintScaleYieldsToRealScale)
{
    qx::ProfileStore& store = qx::Profile();
    // Scale holds whole percents, so 250 means 2.5. It counts as long as RealScale is absent.
    store.WriteProfileInt(kP, "Scale", 250);
    CSettings s;
    StartUp(s);
    EXPECT_DOUBLE_EQ(s.PrintScale, 2.5);
    ASSERT_TRUE(s.SaveToRegistry());
    EXPECT_EQ(store.GetProfileString(kP, "RealScale"), "2.5000");
    // The save adds RealScale and leaves the old entry alone, so both now exist.
    EXPECT_EQ(store.GetProfileInt(kP, "Scale", 0), 250);

    store.WriteProfileString(kP, "RealScale", "0.7500");
    CSettings again;
    again.LoadFromRegistry();
    // With both present RealScale wins: 0.75, although Scale still says 250.
    EXPECT_DOUBLE_EQ(again.PrintScale, 0.75);
}

TEST_F(SettingsProfileTest, FirstPassValuesAreReadOnlyByTheFirstPass)
{
    qx::ProfileStore& store = qx::Profile();
    store.WriteProfileInt(kW, "GUILook6", 5);
    store.WriteProfileInt(kW, "SI", 1);
    // Metric is the opposite case, a value that the second pass reads and the first leaves alone.
    store.WriteProfileInt(kW, "Metric", 0);

    CSettings second;
    second.LoadFromRegistry();
    // Still the built-in 3, although 5 is stored.
    EXPECT_EQ(second.GUILook, 3);
    EXPECT_EQ(second.SingleInstance, 0);
    EXPECT_EQ(second.Metric, 0);

    CSettings first;
    first.LoadStartupSettings();
    EXPECT_EQ(first.GUILook, 5);
    EXPECT_EQ(first.SingleInstance, 1);
    // Comparing with a new object keeps the check valid if the default changes.
    EXPECT_EQ(first.Metric, CSettings().Metric);
}

TEST_F(SettingsProfileTest, FontRecordsRoundTripAndShortDataKeepsTheRest)
{
    CSettings s;
    s.WatermarkFont.lfWeight = 700;
    s.WatermarkFont.SetFaceName("Liberation Serif");
    ASSERT_TRUE(s.SaveToRegistry());
    CSettings back;
    back.LoadFromRegistry();
    EXPECT_EQ(back.WatermarkFont, s.WatermarkFont);

    // The length is given because the data contains zero bytes, where a plain C string would end.
    // The four bytes, lowest first, fill lfHeight with 10; the fields after it keep their
    // defaults, hence Arial below.
    qx::Profile().WriteProfileBinary(kP, "Print Font", QByteArray("\x0A\x00\x00\x00", 4));
    CSettings shortFont;
    shortFont.LoadFromRegistry();
    EXPECT_EQ(shortFont.PrintFont.lfHeight, 10);
    EXPECT_EQ(shortFont.PrintFont.FaceName(), "Arial");
}

TEST_F(SettingsProfileTest, MissingTextResourcesWarnOnceAndGiveEmptyTexts)
{
    CSettings s;
    s.LoadStartupSettings();
    // An assertion, not an expectation, because the next line reads the first message and must not
    // run on an empty list.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0], "Error: Missing Text Resource File!");
    // The table exists even when its file is missing, and lookups answer with empty texts.
    ASSERT_TRUE(s.Translations);
    EXPECT_EQ(s.GetTranslatedString(5, 0), "");
    EXPECT_EQ(s.GetUIText(23), "");
}

TEST_F(SettingsProfileTest, FirstPassTakesTheProgramVersionWithTheRevisionAsALetter)
{
    // The version belongs to the whole test process, so it is put back at the end for the tests
    // that follow.
    const QString saved = QCoreApplication::applicationVersion();
    struct Case {
        const char* version;
        int major, minor, build;
        char letter;
    };
    const Case cases[] = {
        {"7.2.3.12", 7, 2, 12, 'C'},
        {"7.0.0", 7, 0, 0, 0},
        {"7.1.200.5", 7, 1, 5, 0}, // 200 is negative as a signed byte: no letter
        {"seven", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        QCoreApplication::setApplicationVersion(QString::fromLatin1(c.version));
        CSettings s;
        s.LoadStartupSettings();
        EXPECT_EQ(s.VersionMajor, c.major) << c.version;
        EXPECT_EQ(s.VersionMinor, c.minor) << c.version;
        EXPECT_EQ(s.VersionBuild, c.build) << c.version;
        EXPECT_EQ(s.VersionLetter, c.letter) << c.version;
    }
    QCoreApplication::setApplicationVersion(saved);
}
