// The command-line modes that run without a person (analysis and page-information reports,
// conversions of one file, a list or a pattern) and the switches applied once the main window
// shows. Every mode opens its documents through the application's normal open with the main
// window hidden (reports and conversions without a document window), and says on stderr why an
// input or output failed; the process exit status is 0 when everything was written, 1 when an
// input, list, configuration or format could not be used (also when the other inputs were
// written), and 2 when an output could not be written or was refused because it is one of the
// run's inputs or not a regular file.
#include "shell/UnattendedRuns.h"

#include "app/Settings.h"
#include "shell/QuorvexApp.h"
#include "batch/MergedConversion.h"
#include "docview/DocumentLogs.h"
#include "docview/PenTableFile.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/StartFit.h"
#include "frame/MainFrame.h"
#include "markup/Annotate.h"
#include "platform/FileProblem.h"
#include "platform/RunInputs.h"
#include "util/PathHelpers.h"
#include "util/TextFileLines.h"
#include "util/TextHelpers.h"
#include "docview/DocumentConversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>

namespace qx::app {

namespace {

constexpr int kExitInputFailed = 1;
constexpr int kExitOutputFailed = 2;

// A list line longer than this names no file anybody typed; it is skipped as unreadable.
constexpr qint64 kMaxListLine = 32 * 1024;
// Project files can serve as merge lists: their header line is not a file.
constexpr char kProjectHeader[] = "Quorvex Project File v.1.0";

void Say(const char* what, const QString& path, const QString& cause = QString())
{
    if (cause.isEmpty())
        std::fprintf(stderr, "Quorvex: %s: %s\n", what, QFile::encodeName(path).constData());
    else
        std::fprintf(stderr, "Quorvex: %s: %s (%s)\n", what, QFile::encodeName(path).constData(),
                     cause.toUtf8().constData());
    std::fflush(stderr);
}

// The two failures every run can meet, with what the file system says about them.
void SayCannotWrite(const QString& path)
{
    Say("cannot write", path, qx::DescribeWriteProblem(path));
}

void SayCannotOpen(const QString& path)
{
    Say("cannot open", path, qx::DescribeOpenProblem(path));
}

// The switches of a conversion with what they take, shown when one of them is missing.
const char* ConversionUsage(const CQXCommandLineInfo& cmd)
{
    if (cmd.m_bMerge)
        return cmd.m_bConvertConfig ? "usage: quorvex -cmi CONFIGURATION FORMAT LIST|PATTERN OUTPUT"
                                    : "usage: quorvex -cm FORMAT LIST|PATTERN OUTPUT";
    return cmd.m_bConvertConfig ? "usage: quorvex -ci CONFIGURATION FORMAT INPUT|PATTERN OUTPUT [-f]"
                                : "usage: quorvex -c FORMAT INPUT|PATTERN OUTPUT [-f]";
}

// What a conversion switch lacks, named with the switch's usage line; false when nothing lacks.
bool SayWhatIsMissing(const CQXCommandLineInfo& cmd)
{
    const char* missing = nullptr;
    if (cmd.m_bConvertConfig && cmd.m_strConfig.isEmpty())
        missing = "no configuration file named";
    else if (cmd.m_strFormat.isEmpty())
        missing = "no output format named";
    else if (cmd.m_strFileName.isEmpty())
        missing = "no input named";
    else if (cmd.m_strOutput.isEmpty())
        missing = "no output named";
    if (!missing)
        return false;
    std::fprintf(stderr, "Quorvex: %s\n%s\n", missing, ConversionUsage(cmd));
    std::fflush(stderr);
    return true;
}

class RunStatus {
public:
    void InputFailed() { m_input = true; }
    void OutputFailed() { m_output = true; }
    int ExitCode() const { return m_output ? kExitOutputFailed : m_input ? kExitInputFailed : 0; }

private:
    bool m_input = false;
    bool m_output = false;
};

// Closes every document, with or without a window, and frees it now: a long unattended run has
// no event loop that would delete the closed windows later.
void CloseAllDocuments(CQuorvexApp& app)
{
    app.CloseWindowlessDocuments();
    app.OnCloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The conversion pen table of a run: the configuration's (re-read each time it is loaded) or
// the auto-load table. A table that cannot be read switches "UsePenTable" off for the run.
class ConversionPenTable {
public:
    // FALSE when the run's configuration file could not be read.
    BOOL Load(const CQXCommandLineInfo& cmd)
    {
        m_loaded = false;
        BOOL configRead = TRUE;
        QString path;
        if (cmd.m_bConvertConfig) {
            configRead = theSettings.ReadConvertConfiguration(cmd.m_strConfig);
            if (configRead && theSettings.UsePenTable)
                path = theSettings.ConfigPenTableFile;
            else if (!configRead)
                Say("cannot read the configuration", cmd.m_strConfig);
        } else if (theSettings.UsePenTable && theSettings.AutoLoadPenTable) {
            path = theSettings.AutoLoadPenTableName;
        }
        if (path.isEmpty())
            return configRead;
        if (ReadPenTableFile(path, m_table, FALSE)) {
            m_loaded = true;
        } else {
            Say("cannot read the pen table, converting without it", path);
            theSettings.UsePenTable = 0;
        }
        return configRead;
    }
    const PENTABLEENTRY* Get() const { return m_loaded ? m_table.data() : nullptr; }
    // The table goes to the document's window too (an archive's entries have one), as an
    // interactive open would show it.
    void GiveTo(CQuorvexDoc& doc) const
    {
        if (CQuorvexView* view = doc.GetFirstView(); view && m_loaded)
            view->SetPenTable(m_table.data());
    }

private:
    std::array<PENTABLEENTRY, kPenTableEntries> m_table{};
    bool m_loaded = false;
};

double ConversionRotation(const CQuorvexDoc& doc)
{
    return qx::docview::ConversionStartRotation(doc.GetFileRotation());
}

bool IsPattern(const QString& input)
{
    return input.contains(u'*') || input.contains(u'?');
}

// A drawing is read with the markup file beside it: both are inputs of the run.
void AddDrawingInput(qx::CRunInputs& inputs, const QString& path)
{
    inputs.Add(path);
    inputs.Add(CQuorvexDoc::GetMarkupPath(path));
}

// The files of the command line that the run reads besides its drawings: the pen table of -t,
// the markup list of -ml and the markup files it names, and the pen table the profile loads.
void AddOtherInputs(qx::CRunInputs& inputs, const CQXCommandLineInfo& cmd)
{
    inputs.Add(cmd.m_strConfig);
    inputs.Add(cmd.m_strXmlMarkup);
    if (cmd.m_bPenTable)
        inputs.Add(cmd.m_strPenTableFile);
    if (cmd.m_bMarkupList && !cmd.m_strMarkupList.isEmpty()) {
        inputs.Add(cmd.m_strMarkupList);
        std::vector<QString> lines;
        if (ReadListFile(cmd.m_strMarkupList, lines))
            for (const QString& file : ParseMarkupList(lines).files)
                inputs.Add(file);
    }
    if (theSettings.UsePenTable && theSettings.AutoLoadPenTable)
        inputs.Add(theSettings.AutoLoadPenTableName);
}

// -lxml: the XML markup file added to the document's markup (after the markup found beside it).
// A file that cannot be read is reported; the document goes on with the markup it has.
void LoadXmlMarkup(CQuorvexDoc& doc, const CQXCommandLineInfo& cmd)
{
    if (!cmd.m_strXmlMarkup.isEmpty() && FAILED(doc.GetAnnotate()->LoadXmlFile(cmd.m_strXmlMarkup)))
        Say("cannot read the XML markup", cmd.m_strXmlMarkup);
}

// A conversion of a drawing whose own markup file is there but cannot be read goes on without
// it (as an interactive open does), and says so: the output lacks what the user drew.
void CheckMarkupBeside(const QString& drawing, RunStatus& status)
{
    const QString path = CQuorvexDoc::GetMarkupPath(drawing);
    if (!QFileInfo(path).isFile())
        return;
    // A file that is no markup at all "loads" as nothing, and is marked as failed.
    CAnnotate probe;
    if (FAILED(probe.LoadMarkupFile(path)) || !probe.GetFailedPath().isEmpty()) {
        Say("cannot read the markup file, converting without it", path);
        status.InputFailed();
    }
}

// An output that would replace one of the run's inputs, or that is not a regular file, is
// refused before anything (the conversion log included) is written; the run goes on.
bool OutputAllowed(const QString& output, RunStatus& status)
{
    const qx::OUTPUTCHECK check = qx::CheckOutputPath(output);
    if (!check.Refused())
        return true;
    std::fprintf(stderr, "Quorvex: cannot write: %s\n",
                 qx::DescribeOutputRefusal(output, check).toUtf8().constData());
    std::fflush(stderr);
    status.OutputFailed();
    return false;
}

// Opens and converts one file to the output; the document stays open. Nobody sees it, so it
// gets no window: a conversion reads only the document.
CQuorvexDoc* ConvertOne(CQuorvexApp& app, const CQXCommandLineInfo& cmd, ConversionPenTable& pens,
                        const QString& input, const QString& output, int format, RunStatus& status)
{
    CQuorvexDoc* doc = app.OpenDocumentWithoutWindow(input);
    if (!doc) {
        SayCannotOpen(input);
        status.InputFailed();
        return nullptr;
    }
    CheckMarkupBeside(input, status);
    LoadXmlMarkup(*doc, cmd);
    if (!pens.Load(cmd))
        status.InputFailed();
    pens.GiveTo(*doc);
    if (!OutputAllowed(output, status))
        return doc;
    qx::TakeWriteError();
    if (!doc->ConvertTo(output, format, pens.Get(), ConversionRotation(*doc), nullptr)) {
        SayCannotWrite(output);
        status.OutputFailed();
    }
    return doc;
}

// The output of one input in an output folder: the input's file name with the format's extension.
QString OutputInFolder(const QString& folder, const QString& input, int format)
{
    QString extension;
    theSettings.GetExportFormatExtension(format, extension);
    return qx::util::JoinPath(folder, qx::util::ReplaceExtension(qx::util::FindFileName(input), extension));
}

void ConvertList(CQuorvexApp& app, const CQXCommandLineInfo& cmd, int format, qx::CRunInputs& inputs,
                 RunStatus& status)
{
    std::vector<QString> files;
    if (!ReadListFile(cmd.m_strFileName, files)) {
        Say("cannot read the list", cmd.m_strFileName);
        status.InputFailed();
        return;
    }
    // Every listed file is an input of the run from the start: a later file's output must not
    // replace an earlier or a later input.
    for (const QString& file : files)
        AddDrawingInput(inputs, file);
    ConversionPenTable pens;
    for (const QString& file : files) {
        // Every listed file gets its own output in the output folder, and its window closes
        // before the next opens, so a long list neither overwrites one output nor piles up
        // documents.
        if (ConvertOne(app, cmd, pens, file, OutputInFolder(cmd.m_strOutput, file, format), format, status))
            CloseAllDocuments(app);
    }
}

void ConvertPattern(CQuorvexApp& app, const CQXCommandLineInfo& cmd, int format, qx::CRunInputs& inputs,
                    RunStatus& status)
{
    const QString& input = cmd.m_strFileName;
    const qsizetype slash = input.lastIndexOf(u'/');
    const QString folder = input.left(slash + 1);
    const QString pattern = input.mid(slash + 1);
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists()) {
        Say("cannot read the folder", dir.path());
        status.InputFailed();
        return;
    }
    ConversionPenTable pens;
    if (!pens.Load(cmd))
        status.InputFailed();
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeIf([&pattern](const QString& name) { return !qx::util::MatchWildcard(pattern, name); });
    // Every match is an input of the run before the first output is written: "a.plt" must not
    // convert over the "a.pdf" that is itself one of the inputs.
    for (const QString& name : names)
        AddDrawingInput(inputs, qx::util::JoinPath(folder, name));
    for (const QString& name : names) {
        const QString path = qx::util::JoinPath(folder, name);
        CQuorvexDoc* doc = app.OpenDocumentWithoutWindow(path);
        if (!doc) {
            SayCannotOpen(path);
            status.InputFailed();
            continue;
        }
        CheckMarkupBeside(path, status);
        LoadXmlMarkup(*doc, cmd);
        if (theSettings.UsePenTable)
            pens.GiveTo(*doc);
        const QString output = OutputInFolder(cmd.m_strOutput, name, format);
        qx::TakeWriteError();
        if (OutputAllowed(output, status) &&
            !doc->ConvertTo(output, format, pens.Get(), ConversionRotation(*doc), nullptr)) {
            SayCannotWrite(output);
            status.OutputFailed();
        }
        CloseAllDocuments(app);
    }
}

// The format of a conversion or merge, or 0 when the run cannot go on: an unknown keyword, or a
// configuration that cannot be read, which stops the run before anything is written (converting
// with the profile's settings instead would give files nobody asked for).
int UsableFormat(const CQXCommandLineInfo& cmd, RunStatus& status)
{
    const int format = CSettings::GetExportFormatFromName(cmd.m_strFormat);
    if (format == 0) {
        Say("unknown format", cmd.m_strFormat);
        status.InputFailed();
        return 0;
    }
    if (cmd.m_bConvertConfig && !theSettings.ReadConvertConfiguration(cmd.m_strConfig)) {
        Say("cannot read the configuration, nothing is converted", cmd.m_strConfig);
        status.InputFailed();
        return 0;
    }
    return format;
}

void Convert(CQuorvexApp& app, const CQXCommandLineInfo& cmd, qx::CRunInputs& inputs, RunStatus& status)
{
    const int format = UsableFormat(cmd, status);
    if (format == 0)
        return;
    if (cmd.m_bConvertConfig && theSettings.UsePenTable)
        inputs.Add(theSettings.ConfigPenTableFile);
    if (IsPattern(cmd.m_strFileName)) {
        ConvertPattern(app, cmd, format, inputs, status);
    } else if (cmd.m_bFileList) {
        ConvertList(app, cmd, format, inputs, status);
    } else {
        ConversionPenTable pens;
        ConvertOne(app, cmd, pens, cmd.m_strFileName, cmd.m_strOutput, format, status);
    }
}

// -analyze and -logonly: the report beside the input. It reads only the document, so the
// document gets no window: its frame and view would be made for nobody.
void WriteReport(CQuorvexApp& app, const CQXCommandLineInfo& cmd, bool analysis, RunStatus& status)
{
    CQuorvexDoc* doc = app.OpenDocumentWithoutWindow(cmd.m_strFileName);
    if (!doc) {
        SayCannotOpen(cmd.m_strFileName);
        status.InputFailed();
        return;
    }
    const QString report = qx::docview::ReportPathFor(cmd.m_strFileName);
    if (!(analysis ? doc->WriteAnalysisLog(report) : doc->WritePageInfoLog(report))) {
        SayCannotWrite(report);
        status.OutputFailed();
    }
}

// -cm, -cmi: the kept inputs of the list or the pattern, merged into the one output.
void Merge(const CQXCommandLineInfo& cmd, qx::CRunInputs& inputs, RunStatus& status)
{
    const int format = UsableFormat(cmd, status);
    if (format == 0)
        return;
    if (cmd.m_bConvertConfig && theSettings.UsePenTable)
        inputs.Add(theSettings.ConfigPenTableFile);
    std::vector<QString> paths;
    const QString& input = cmd.m_strFileName;
    if (IsPattern(input)) {
        const qsizetype slash = input.lastIndexOf(u'/');
        const QString folder = input.left(slash + 1);
        const QString pattern = input.mid(slash + 1);
        const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            if (qx::util::MatchWildcard(pattern, name))
                paths.push_back(qx::util::JoinPath(folder, name));
        std::sort(paths.begin(), paths.end(),
                  [](const QString& a, const QString& b) { return CompareFilePaths(a, b) < 0; });
    } else {
        std::vector<QString> lines;
        if (!ReadListFile(input, lines)) {
            Say("cannot read the list", input);
            status.InputFailed();
            return;
        }
        for (const QString& line : lines) {
            if (line.contains(QLatin1String(kProjectHeader)))
                continue;
            const QFileInfo info(line);
            if (info.isFile() && info.isReadable()) {
                paths.push_back(line);
            } else {
                SayCannotOpen(line);
                status.InputFailed();
            }
        }
    }
    for (const QString& path : paths)
        AddDrawingInput(inputs, path);
    ConversionPenTable pens;
    if (!pens.Load(cmd))
        status.InputFailed();
    if (paths.empty() || !OutputAllowed(cmd.m_strOutput, status))
        return;
    std::vector<QString> skipped;
    qx::batch::MERGEJOB job;
    job.files = std::move(paths);
    job.format = format;
    job.output = cmd.m_strOutput;
    job.penTable = pens.Get();
    job.searchCurrentFolder = true;
    job.skipped = &skipped;
    qx::TakeWriteError();
    const BOOL written = qx::batch::RunMergedConversion(job);
    for (const QString& path : skipped) {
        SayCannotOpen(path);
        status.InputFailed();
    }
    if (!written) {
        SayCannotWrite(cmd.m_strOutput);
        status.OutputFailed();
    }
}

} // namespace

BOOL ReadListFile(const QString& path, std::vector<QString>& files)
{
    files.clear();
    QFile file(path);
    if (!qx::util::OpenRegularFile(file))
        return FALSE;
    QByteArray line;
    bool whole = true;
    while (qx::util::ReadTextLine(file, kMaxListLine, line, &whole)) {
        QString text = QFile::decodeName(line);
        qx::util::TrimRightW(text);
        if (!whole || text.isEmpty() || qx::util::IsCWhiteSpace(text.front().unicode()))
            continue;
        files.push_back(text);
    }
    return TRUE;
}

int CompareFilePaths(const QString& a, const QString& b)
{
    // Only A to Z fold: the order must not change with the locale or with Unicode case tables.
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = fold(a[i].unicode());
        const char16_t y = fold(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

namespace {

// -pi: the plot configuration's printer, pen table and copies. A configuration that cannot be
// read ends the run: nobody is there to use a window.
void PrintWithConfiguration(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo, RunStatus& status)
{
    if (!theSettings.ReadPlotConfiguration(cmdInfo.m_strConfig)) {
        Say("cannot read the plot configuration", cmdInfo.m_strConfig);
        status.InputFailed();
        return;
    }
    CQuorvexDoc* doc = app.OpenDocumentFile(cmdInfo.m_strFileName);
    CQuorvexView* view = doc ? doc->GetFirstView() : nullptr;
    if (!view) {
        SayCannotOpen(cmdInfo.m_strFileName);
        status.InputFailed();
        return;
    }
    if (theSettings.UsePenTable) {
        std::array<PENTABLEENTRY, kPenTableEntries> table{};
        if (ReadPenTableFile(theSettings.ConfigPenTableFile, table, FALSE)) {
            view->SetPenTable(table.data());
        } else {
            Say("cannot read the pen table", theSettings.ConfigPenTableFile);
            theSettings.UsePenTable = 0;
        }
    }
    if (!theSettings.PlotPrinterName.isEmpty()) {
        cmdInfo.m_strPrinterName = theSettings.PlotPrinterName;
        cmdInfo.m_nShellCommand = CCommandLineInfo::FilePrintTo;
    }
    const int copies = std::clamp(theSettings.PlotCopies, 1, 999);
    for (int copy = 0; copy < copies; ++copy) {
        if (!view->PrintUnattended(cmdInfo.m_strPrinterName)) {
            Say("could not print", cmdInfo.m_strFileName);
            status.OutputFailed();
            return;
        }
    }
}

} // namespace

BOOL RunUnattendedModes(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo)
{
    const bool report = cmdInfo.m_bAnalyze || cmdInfo.m_bLogOnly;
    if (!(report || cmdInfo.m_bPrintConfig || cmdInfo.m_bConvert || cmdInfo.m_bMerge))
        return FALSE;
    RunStatus status;
    app.SetHiddenRun(true);
    if ((cmdInfo.m_bConvert || cmdInfo.m_bMerge) && !report && !cmdInfo.m_bPrintConfig &&
        SayWhatIsMissing(cmdInfo)) {
        app.SetExitCode(kExitInputFailed);
        return TRUE;
    }
    // What the run reads stays what it was: no output of this run may take the place of its
    // input, list, configuration or markup.
    qx::CRunInputs inputs;
    if (!IsPattern(cmdInfo.m_strFileName))
        AddDrawingInput(inputs, cmdInfo.m_strFileName);
    AddOtherInputs(inputs, cmdInfo);
    if (cmdInfo.m_bPrintConfig && !cmdInfo.m_bAnalyze && !cmdInfo.m_bLogOnly) {
        PrintWithConfiguration(app, cmdInfo, status);
        app.SetExitCode(status.ExitCode());
        return TRUE;
    }
    if (cmdInfo.m_bAnalyze)
        WriteReport(app, cmdInfo, true, status);
    else if (cmdInfo.m_bLogOnly)
        WriteReport(app, cmdInfo, false, status);
    else if (cmdInfo.m_bConvert)
        Convert(app, cmdInfo, inputs, status);
    else
        Merge(cmdInfo, inputs, status);
    app.SetExitCode(status.ExitCode());
    return TRUE;
}

MARKUPLIST ParseMarkupList(const std::vector<QString>& lines)
{
    MARKUPLIST list;
    for (const QString& line : lines) {
        if (line.startsWith(u'-')) {
            const QString word = line.toLower();
            if (word.contains(QLatin1String("nosave")))
                list.noSave = TRUE;
            else if (word.contains(QLatin1String("noedit")))
                list.noEdit = TRUE;
            continue;
        }
        list.files.push_back(line);
    }
    return list;
}

void ApplyAfterStartSwitches(CQuorvexApp& app, CQXCommandLineInfo& cmd)
{
    CMainFrame* frame = app.GetMainFrame();
    if (!frame)
        return;
    const auto activeDocument = [frame]() -> CQuorvexDoc* {
        CQuorvexView* view = frame->GetActiveView();
        return view ? view->GetDocument() : nullptr;
    };

    if (cmd.m_bPenTable) {
        if (CQuorvexDoc* doc = app.OpenDocumentFile(cmd.m_strFileName)) {
            std::array<PENTABLEENTRY, kPenTableEntries> table{};
            if (ReadPenTableFile(cmd.m_strPenTableFile, table, FALSE)) {
                if (CQuorvexView* view = doc->GetFirstView()) {
                    view->SetPenTable(table.data());
                    view->RedrawDrawing();
                }
                theSettings.UsePenTable = 1;
            } else {
                Say("cannot read the pen table", cmd.m_strPenTableFile);
            }
        }
    }
    if (cmd.m_bFileList) {
        std::vector<QString> files;
        if (ReadListFile(cmd.m_strFileName, files)) {
            for (const QString& file : files) {
                const QFileInfo info(file);
                if (info.isFile() && info.isReadable())
                    app.OpenDocumentFile(file);
            }
        }
    }
    if (cmd.m_bShowMagnifier)
        frame->ShowDetailMagnifier();
    if (cmd.m_bShowReference)
        frame->ShowReferenceWindow();
    if (cmd.m_nRotation != 0) {
        if (CQuorvexView* view = frame->GetActiveView())
            qx::docview::FitAtStartRotation(view, cmd.m_nRotation);
    }
    if (CQuorvexDoc* doc = activeDocument(); doc && !cmd.m_strXmlMarkup.isEmpty()) {
        LoadXmlMarkup(*doc, cmd);
        if (CQuorvexView* view = doc->GetFirstView())
            view->RedrawDrawing();
    }
    if (cmd.m_bMarkupList) {
        std::vector<QString> lines;
        if (ReadListFile(cmd.m_strMarkupList, lines)) {
            const MARKUPLIST list = ParseMarkupList(lines);
            if (CQuorvexDoc* doc = activeDocument()) {
                CAnnotate* markup = doc->GetAnnotate();
                // The first file replaces the markup, every later one is added to it.
                for (std::size_t i = 0; i < list.files.size(); ++i) {
                    const QString& file = list.files[i];
                    if (FAILED(i == 0 ? markup->LoadMarkupFile(file) : markup->ImportMarkupFile(file)))
                        Say("cannot read the markup file", file);
                }
                markup->SetNoSave(list.noSave);
                markup->SetNoEdit(list.noEdit);
                if (CQuorvexView* view = doc->GetFirstView())
                    view->RedrawDrawing();
            }
        }
    }
    // After the markup list, so that the switches win over its marks.
    if (CQuorvexDoc* doc = activeDocument()) {
        if (cmd.m_bNoSave)
            doc->GetAnnotate()->SetNoSave(TRUE);
        if (cmd.m_bNoEdit)
            doc->GetAnnotate()->SetNoEdit(TRUE);
    }
    if (CQuorvexDoc* doc = activeDocument(); doc && cmd.m_bCompare && !cmd.m_strCompareFile.isEmpty()) {
        if (FAILED(doc->LoadCompareFile(cmd.m_strCompareFile)))
            Say("cannot compare with", cmd.m_strCompareFile);
        else if (CQuorvexView* view = doc->GetFirstView())
            view->RedrawDrawing();
    }
}

BOOL PrintFromCommandLine(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo)
{
    app.SetHiddenRun(true);
    CQuorvexDoc* doc = app.OpenDocumentFile(cmdInfo.m_strFileName);
    CQuorvexView* view = doc ? doc->GetFirstView() : nullptr;
    if (!view) {
        SayCannotOpen(cmdInfo.m_strFileName);
        app.SetExitCode(kExitInputFailed);
        return FALSE;
    }
    const QString printer =
        cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo ? cmdInfo.m_strPrinterName : QString();
    if (!view->PrintUnattended(printer)) {
        Say("could not print", cmdInfo.m_strFileName);
        app.SetExitCode(kExitOutputFailed);
        return FALSE;
    }
    app.SetExitCode(0);
    return TRUE;
}

} // namespace qx::app
