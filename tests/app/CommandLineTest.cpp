/*
 * Checks how ParseCommandLine spreads an argument list over the string fields, switch values and
 * shell command of CQXCommandLineInfo. The field suite runs one test per table row and compares
 * ten fields each time, so a value that lands in a wrong field fails too. The other tests loop
 * over local tables and put the joined arguments into the trace, which tells which row failed.
 */
#include "app/QXCommandLineInfo.h"

#include <gtest/gtest.h>

namespace {

CQXCommandLineInfo Parse(const QStringList& args)
{
    CQXCommandLineInfo info;
    ParseCommandLine(info, args);
    return info;
}

// A row needs a name and arguments; what it omits stays empty, and because the omitted fields are
// compared as well, leaving one out asserts that the parser did not fill it. Rows are initialised
// by position, so a new field in the middle shifts the values of the rows below.
struct FieldCase {
    const char* name;
    QStringList args;
    QString fileName{}, format{}, output{}, config{}, penTable{}, compare{}, xml{}, markupList{}, associate{};
    // The documents opened after the first.
    QStringList more{};
};

class CommandLineFields : public ::testing::TestWithParam<FieldCase> {};

} // namespace

TEST_P(CommandLineFields, ArgumentsLandInTheirFields)
{
    const FieldCase& c = GetParam();
    const CQXCommandLineInfo info = Parse(c.args);
    EXPECT_EQ(info.m_strFileName, c.fileName);
    EXPECT_EQ(info.m_strFormat, c.format);
    EXPECT_EQ(info.m_strOutput, c.output);
    EXPECT_EQ(info.m_strConfig, c.config);
    EXPECT_EQ(info.m_strPenTableFile, c.penTable);
    EXPECT_EQ(info.m_strCompareFile, c.compare);
    EXPECT_EQ(info.m_strXmlMarkup, c.xml);
    EXPECT_EQ(info.m_strMarkupList, c.markupList);
    EXPECT_EQ(info.m_strAssociateExt, c.associate);
    EXPECT_EQ(info.m_strMoreFiles, c.more);
}

// The closing lambda turns the row name into the test name, so names must be unique and made of
// letters and digits. Position decides several rows: after "-pi" the last argument is the file and
// the one before it the config, so "cfg" reaches none of the compared fields. With "-ml" before
// any file, the first argument becomes the file and the second the markup list; after a file, the
// argument is the list itself.
INSTANTIATE_TEST_SUITE_P(
    Forms, CommandLineFields,
    ::testing::Values(
        FieldCase{"ConvertDropsExtra", {"-c", "PDF", "a.plt", "a.pdf", "x"}, "a.plt", "PDF", "a.pdf"},
        FieldCase{"ConvertTwoArgs", {"-c", "PDF", "a.plt"}, "a.plt", "PDF", ""},
        FieldCase{
            "ConvertConfig", {"-CI", "cfg", "TIFF", "in.plt", "out.tif"}, "in.plt", "TIFF", "out.tif", "cfg"},
        FieldCase{"MergeConfig",
                  {"-cmi", "cfg", "pdf", "list.txt", "all.pdf"},
                  "list.txt",
                  "pdf",
                  "all.pdf",
                  "cfg"},
        FieldCase{"PlotConfigLastIsFile", {"-pi", "cfg", "a.plt", "b.plt"}, "b.plt", "", "", "a.plt"},
        FieldCase{"PenTable", {"-t", "pens.qpt", "a.plt"}, "a.plt", "", "", "", "pens.qpt"},
        FieldCase{"Compare", {"-compare", "a.plt", "b.plt"}, "a.plt", "", "", "", "", "b.plt"},
        FieldCase{"XmlBeforeFile", {"-lxmlfoo", "m.xml", "a.plt"}, "a.plt", "", "", "", "", "", "m.xml"},
        FieldCase{"XmlAfterFile", {"a.plt", "-lxml", "m.xml"}, "a.plt", "", "", "", "", "", "m.xml"},
        FieldCase{
            "MarkupListAfterFile", {"a.plt", "-ml", "list.txt"}, "a.plt", "", "", "", "", "", "", "list.txt"},
        FieldCase{"MarkupListBeforeFileTakesFile",
                  {"-ml", "list.txt", "a.plt"},
                  "list.txt",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "a.plt"},
        FieldCase{"SlashIsAPath", {"/root/a.plt"}, "/root/a.plt"},
        FieldCase{"DoubleDashEndsSwitches", {"--", "-x.plt"}, "-x.plt"},
        FieldCase{"AssociateExtension", {"-associate", "dwg"}, "dwg", "", "", "", "", "", "", "", "dwg"},
        FieldCase{"FileList", {"-f", "list.txt"}, "list.txt"},
        FieldCase{"PathsKeepCase", {"-analyze", "/Data/A.PLT"}, "/Data/A.PLT"},
        FieldCase{"SeveralFilesInOrder",
                  {"a.plt", "b.tif", "-ro90", "c.pdf"},
                  "a.plt",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  "",
                  {"b.tif", "c.pdf"}},
        FieldCase{"PrintToTakesPrinterNotFiles", {"-pt", "a.plt", "lp0", "drv", "port", "x.plt"}, "a.plt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, SwitchValuesAndCase)
{
    // The set members tell that a switch was given, apart from its value: "-lf-" yields setLog 1
    // with log 0. A logUnit of -1 means no "-lu" was seen, while a bare "-lu" yields 0.
    struct Case {
        QStringList args;
        int setLog, log, logUnit, rotation, setMulti, multi;
    };
    // Switches match in either case, and "-roman" must not count as "-ro" with a number, so its
    // rotation stays 0. A rotation too large for an int is capped at 2147483647 instead of
    // wrapping round.
    const Case cases[] = {
        {{"-lf-"}, 1, 0, -1, 0, 0, 0},   {{"-LFX"}, 1, 1, -1, 0, 0, 0},
        {{"-lu1"}, 0, 0, 1, 0, 0, 0},    {{"-lu"}, 0, 0, 0, 0, 0, 0},
        {{"-ro90"}, 0, 0, -1, 90, 0, 0}, {{"-roman"}, 0, 0, -1, 0, 0, 0},
        {{"-mf-"}, 0, 0, -1, 0, 1, 0},   {{"-Mf", "-ro99999999999999"}, 0, 0, -1, 2147483647, 1, 1},
    };
    for (const Case& c : cases) {
        const CQXCommandLineInfo info = Parse(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(info.m_bSetLog, c.setLog);
        EXPECT_EQ(info.m_bLog, c.log);
        EXPECT_EQ(info.m_nLogUnit, c.logUnit);
        EXPECT_EQ(info.m_nRotation, c.rotation);
        EXPECT_EQ(info.m_bSetMultiFile, c.setMulti);
        EXPECT_EQ(info.m_bMultiFile, c.multi);
    }
}

TEST(CommandLine, ShellCommandAndUnattendedModes)
{
    struct Case {
        QStringList args;
        CCommandLineInfo::ShellCommand command;
        bool unattended;
    };
    // The command and the unattended state vary separately: "-analyze" still means FileOpen but
    // runs unattended, and "-resetgui" without a file keeps FileNew. Switches after the file, such
    // as "-ro90", do not make the run unattended.
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, false},
        {{"a.plt"}, CCommandLineInfo::FileOpen, false},
        {{"-s", "a.plt"}, CCommandLineInfo::FileOpen, false},
        {{"-zz", "a.plt"}, CCommandLineInfo::FileOpen, false},
        {{"-p", "a.plt"}, CCommandLineInfo::FilePrint, true},
        {{"-pt", "a.plt", "lp0", "drv", "port"}, CCommandLineInfo::FilePrintTo, true},
        {{"-analyze", "a.plt"}, CCommandLineInfo::FileOpen, true},
        {{"-logonly", "a.plt"}, CCommandLineInfo::FileOpen, true},
        {{"-c", "pdf", "a.plt", "b.pdf"}, CCommandLineInfo::FileOpen, true},
        {{"-resetgui"}, CCommandLineInfo::FileNew, true},
        {{"-associate"}, CCommandLineInfo::FileNew, true},
        {{"-PI", "cfg", "a.plt"}, CCommandLineInfo::FileOpen, true},
        {{"a.plt", "-lxml", "m.xml"}, CCommandLineInfo::FileOpen, false},
        {{"a.plt", "-ro90"}, CCommandLineInfo::FileOpen, false},
        {{"a.plt", "-nosave"}, CCommandLineInfo::FileOpen, false},
    };
    for (const Case& c : cases) {
        const CQXCommandLineInfo info = Parse(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.IsUnattended(), c.unattended);
    }
    // The values after "-pt" go by position: file, printer, one value not compared here, then
    // port. A further argument does not become another document, as the last row of the field
    // suite shows.
    const CQXCommandLineInfo printTo = Parse({"-pt", "a.plt", "lp0", "drv", "port"});
    EXPECT_EQ(printTo.m_strPrinterName, "lp0");
    EXPECT_EQ(printTo.m_strPortName, "port");
    EXPECT_FALSE(Parse({"-embedding"}).m_bShowSplash);
}
