#include "convert/UnattendedConversion.h"

#include "app/QXCommandLineInfo.h"
#include "app/PrivateFolder.h"
#include "app/Settings.h"
#include "convert/ArchiveDrawings.h"
#include "convert/DocumentConversion.h"
#include "convert/DocumentLogs.h"
#include "convert/DrawingFile.h"
#include "convert/FileWorkers.h"
#include "convert/MergedConversion.h"
#include "convert/PenTableFile.h"
#include "convert/RunStatus.h"
#include "markup/Annotate.h"
#include "model/Zuvezed.h"
#include "platform/FileProblem.h"
#include "model/MemoryBudget.h"
#include "platform/RunInputs.h"
#include "util/PathHelpers.h"
#include "util/TextFileLines.h"
#include "util/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>

#include <dirent.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace qx::convert {

namespace {

// A conversion draws page after page of the same size: the rasteriser's page, the page it hands
// over and the page written are each tens of megabytes. Handed back to the system when freed,
// every next page had to fault its blocks in again, zeroed by the kernel, which took about as
// long as drawing the page. Blocks up to this size stay with the process for the next page; the
// run ends with the process, so nothing is kept past it.
constexpr int kReusedBlockBytes = 256 << 20;
// A page drawn on a worker thread comes from that thread's own heap, which the C library gives
// back to the system whole once its last block is freed, whatever the trimming threshold: each
// page made there was faulted in and cleared by the system again. Heaps are kept while their
// free top is below this padding, which is as large as such a heap grows.
constexpr int kKeptHeapBytes = 64 << 20;

void KeepFreedPagesForReuse()
{
    mallopt(M_MMAP_THRESHOLD, kReusedBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kReusedBlockBytes);
    mallopt(M_TOP_PAD, kKeptHeapBytes);
}

// A list line longer than this names no file anybody typed; it is skipped as unreadable.
constexpr qint64 kMaxListLine = 32 * 1024;
// Project files can serve as merge lists: their header line is not a file.
constexpr char kProjectHeader[] = "Quorvex Project File v.1.0";

// The regular files of a folder whose names do not come back from text as they are (bytes that are
// no UTF-8): the folder's listing passes over them, as no path made of their decoded names exists.
QStringList UndecodableFileNames(const QString& folder)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray raw(entry->d_name);
        const QString name = QFile::decodeName(raw);
        struct stat info {};
        if (QFile::encodeName(name) != raw && ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 &&
            S_ISREG(info.st_mode))
            names << name;
    }
    ::closedir(dir);
    names.sort();
    return names;
}

// The files of a pattern that cannot be opened by their names are inputs the run left out.
void SayUnusable(const PatternFiles& matches, RunStatus& status)
{
    for (const QString& name : matches.unusable) {
        Say("cannot open", qx::util::JoinPath(matches.folder, name),
            QStringLiteral("its name is not UTF-8, as file names must be here"));
        status.InputFailed();
    }
}

// The matches of a pattern, told to the user: false (and the run's input failed) when its folder
// could not be read, so that no match is not taken for a folder with nothing to convert.
bool PatternFolderRead(const PatternFiles& matches, RunStatus& status)
{
    if (!matches.folderFound) {
        Say("cannot read the folder",
            matches.folder.isEmpty() ? QStringLiteral(".") : QDir(matches.folder).path());
        status.InputFailed();
        return false;
    }
    SayUnusable(matches, status);
    return true;
}

// A drawing is read with the markup file beside it: both are inputs of the run.
void AddDrawingInput(qx::CRunInputs& inputs, const QString& path)
{
    inputs.Add(path);
    inputs.Add(MarkupPathFor(path));
}

// A conversion of a drawing whose own markup file is there but cannot be read goes on without
// it (as an interactive open does), and says so: the output lacks what the user drew.
void CheckMarkupBeside(const QString& drawing, RunStatus& status)
{
    const QString path = MarkupPathFor(drawing);
    if (!QFileInfo(path).isFile())
        return;
    // A file that is no markup at all "loads" as nothing, and is marked as failed.
    CAnnotate probe;
    if (FAILED(probe.LoadMarkupFile(path)) || !probe.GetFailedPath().isEmpty()) {
        Say("cannot read the markup file, converting without it", path);
        status.InputFailed();
    }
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

// The conversion pen table of a run: the configuration's (re-read each time it is loaded) or
// the auto-load table. A table that cannot be read switches "UsePenTable" off for the run.
class ConversionPenTable {
public:
    explicit ConversionPenTable(CSettings& settings) : m_settings(settings) {}
    // FALSE when the run's configuration file could not be read.
    BOOL Load(const CQXCommandLineInfo& cmd)
    {
        m_loaded = false;
        BOOL configRead = TRUE;
        QString path;
        if (cmd.m_bConvertConfig) {
            configRead = m_settings.ReadConvertConfiguration(cmd.m_strConfig);
            if (configRead && m_settings.UsePenTable)
                path = m_settings.ConfigPenTableFile;
            else if (!configRead)
                Say("cannot read the configuration", cmd.m_strConfig);
        } else if (m_settings.UsePenTable && m_settings.AutoLoadPenTable) {
            path = m_settings.AutoLoadPenTableName;
        }
        if (path.isEmpty())
            return configRead;
        if (ReadPenTableFile(path, m_table, FALSE)) {
            m_loaded = true;
        } else {
            Say("cannot read the pen table, converting without it", path);
            m_settings.UsePenTable = 0;
        }
        return configRead;
    }
    const PENTABLEENTRY* Get() const { return m_loaded ? m_table.data() : nullptr; }

private:
    CSettings& m_settings;
    std::array<PENTABLEENTRY, kPenTableEntries> m_table{};
    bool m_loaded = false;
};

bool PenTableReadable(const QString& path)
{
    std::array<PENTABLEENTRY, kPenTableEntries> table{};
    return ReadPenTableFile(path, table, FALSE);
}

// The run's own state: the settings it reads, the inputs no output may replace, how it ends.
struct Run {
    const CQXCommandLineInfo& cmd;
    CSettings& settings;
    qx::CRunInputs inputs;
    RunStatus status;
    // The files of the pattern input as the start found them, or null.
    const PatternFiles* checked = nullptr;
    // The conversion reads every page of its drawings, in order: they are read that way from
    // their first page on.
    bool everyPage = false;
};

// -lxml: the XML markup file added to the drawing's markup (after the markup found beside it).
// A file that cannot be read is reported, and is an input the run could not use (as the markup
// file beside the drawing is); the drawing goes on with the markup it has.
void LoadXmlMarkup(CDrawingFile& drawing, const CQXCommandLineInfo& cmd, RunStatus& status)
{
    if (!cmd.m_strXmlMarkup.isEmpty() && FAILED(drawing.GetAnnotate()->LoadXmlFile(cmd.m_strXmlMarkup))) {
        Say("cannot read the XML markup", cmd.m_strXmlMarkup);
        status.InputFailed();
    }
}

// Reads one input with no window. An archive gives its last drawing that could be read; the
// others are read and let go, as a window would have shown them all. Drawings of the archive
// that were left out (past the number opened from one archive, or past what it may expand to)
// are an input the run could not use. A drawing whose every page is converted (`everyPage`) is
// read as the conversion reads it: each page once, in order.
std::unique_ptr<CDrawingFile> OpenDrawing(const QString& path, const CSettings& settings, RunStatus& status,
                                          bool everyPage = false)
{
    if (path.isEmpty())
        return nullptr;
    const CONVERSIONREQUEST request = RequestFromSettings(settings);
    if (!StartsWithArchiveSignature(path)) {
        auto drawing = std::make_unique<CDrawingFile>();
        return drawing->Open(path, request, everyPage) ? std::move(drawing) : nullptr;
    }
    std::unique_ptr<CDrawingFile> last;
    std::shared_ptr<qx::app::PrivateFolder> folder;
    int leftOut = 0;
    ExtractArchiveDrawings(
        path, qx::model::DocumentBudget(settings),
        [&](const ARCHIVEDRAWING& entry) {
            auto drawing = std::make_unique<CDrawingFile>();
            if (!drawing->Open(entry.drawing, request))
                return false;
            drawing->SetTempFilePath(entry.drawing);
            last = std::move(drawing);
            folder = entry.folder;
            return true;
        },
        &leftOut);
    if (leftOut > 0)
        status.InputFailed();
    if (last)
        last->KeepFolder(std::move(folder));
    return last;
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

bool ConvertDrawing(Run& run, CDrawingFile& drawing, const QString& output, int format,
                    const PENTABLEENTRY* penTable)
{
    CONVERSIONREQUEST request = RequestFromSettings(run.settings, output, format);
    request.penTable = penTable;
    request.rotation = ConversionStartRotation(request, drawing.GetFileRotation());
    const CONVERSIONSOURCE source = drawing.GetConversionSource();
    // The drawing is let go after this one output: its pages are read once, in order.
    source.model->SetPagesReadOnce(true);
    // An output that could not be written completely is a failed conversion, not a skipped page.
    return ConvertDocument(source, request) == ConversionResult::Written;
}

// Reads and converts one file to the output; whether the output was written.
bool ConvertOne(Run& run, RunStatus& status, ConversionPenTable& pens, const QString& input,
                const QString& output, int format)
{
    const std::unique_ptr<CDrawingFile> drawing = OpenDrawing(input, run.settings, status, run.everyPage);
    if (!drawing) {
        SayCannotOpen(input);
        status.InputFailed();
        return false;
    }
    CheckMarkupBeside(input, status);
    LoadXmlMarkup(*drawing, run.cmd, status);
    if (!pens.Load(run.cmd))
        status.InputFailed();
    if (!OutputAllowed(output, status))
        return false;
    qx::TakeWriteError();
    if (!ConvertDrawing(run, *drawing, output, format, pens.Get())) {
        SayCannotWrite(output);
        status.OutputFailed();
        return false;
    }
    return true;
}

// The output of one input in an output folder: the input's file name with the format's extension.
QString OutputInFolder(const CSettings& settings, const QString& folder, const QString& input, int format)
{
    QString extension;
    settings.GetExportFormatExtension(format, extension);
    return qx::util::JoinPath(folder, qx::util::ReplaceExtension(qx::util::FindFileName(input), extension));
}

// Inputs of one name in an output folder (plan.plt and plan.pdf converted to TIFF, or sheet.plt of
// two folders of a list) meet in one output: the first of them to write it has it, and the others
// are not converted over it. An input that could not be read or written leaves the output to the
// next one. The same input listed twice writes its output again.
struct SHAREDOUTPUTS {
    std::vector<QString> inputKeys;
    // For each input, the inputs of its output, itself included, in input order.
    std::vector<const std::vector<size_t>*> group;
    std::map<QString, std::vector<size_t>> byOutput;
};

void FindSharedOutputs(const std::vector<QString>& inputs, const std::vector<QString>& outputs,
                       SHAREDOUTPUTS& shared)
{
    shared.inputKeys.reserve(inputs.size());
    for (const QString& input : inputs)
        shared.inputKeys.push_back(qx::util::SamePathKey(input));
    shared.group.resize(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        std::vector<size_t>& members = shared.byOutput[qx::util::SamePathKey(outputs[i])];
        members.push_back(i);
        shared.group[i] = &members;
    }
}

// Which inputs of a run wrote their output. The conversions run in worker processes, one input of
// an output at a time: the flags live in memory shared with them. Where no such memory can be had,
// the first input of an output keeps it, whether it wrote it or not.
class WrittenOutputs {
public:
    explicit WrittenOutputs(size_t count) : m_count(count)
    {
        if (count == 0)
            return;
        void* memory = ::mmap(nullptr, count, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED)
            m_flags = static_cast<volatile unsigned char*>(memory);
    }
    ~WrittenOutputs()
    {
        if (m_flags)
            ::munmap(const_cast<unsigned char*>(m_flags), m_count);
    }
    WrittenOutputs(const WrittenOutputs&) = delete;
    WrittenOutputs& operator=(const WrittenOutputs&) = delete;

    void Set(size_t i, bool written)
    {
        if (m_flags)
            m_flags[i] = written ? 1 : 0;
    }
    // Whether input j wrote, as input i sees it.
    bool WrittenBefore(size_t j, size_t i) const { return m_flags ? m_flags[j] != 0 : j < i; }

private:
    size_t m_count;
    volatile unsigned char* m_flags = nullptr;
};

// False, and said, when the output of input i was written by another input of the run.
bool OutputIsOwn(const std::vector<QString>& inputs, const std::vector<QString>& outputs,
                 const SHAREDOUTPUTS& shared, const WrittenOutputs& written, size_t i, RunStatus& status)
{
    const std::vector<size_t>& group = *shared.group[i];
    const auto other = std::find_if(group.begin(), group.end(), [&](size_t j) {
        return shared.inputKeys[j] != shared.inputKeys[i] && written.WrittenBefore(j, i);
    });
    if (other == group.end())
        return true;
    std::fprintf(stderr,
                 "Quorvex: cannot write: %s is the output of the input %s too: %s is not converted over it\n",
                 QFile::encodeName(outputs[i]).constData(), QFile::encodeName(inputs[*other]).constData(),
                 QFile::encodeName(inputs[i]).constData());
    std::fflush(stderr);
    status.OutputFailed();
    return false;
}

void ConvertList(Run& run, int format)
{
    const CQXCommandLineInfo& cmd = run.cmd;
    std::vector<QString> files;
    if (!ReadListFile(cmd.m_strFileName, files)) {
        Say("cannot read the list", cmd.m_strFileName);
        run.status.InputFailed();
        return;
    }
    // Every listed file is an input of the run from the start: a later file's output must not
    // replace an earlier or a later input.
    for (const QString& file : files)
        AddDrawingInput(run.inputs, file);
    ConversionPenTable pens(run.settings);
    // Every listed file gets its own output in the output folder, and is let go before the next
    // is read, so a long list neither overwrites one output nor piles up drawings.
    std::vector<QString> outputs;
    outputs.reserve(files.size());
    for (const QString& file : files)
        outputs.push_back(OutputInFolder(run.settings, cmd.m_strOutput, file, format));
    SHAREDOUTPUTS shared;
    FindSharedOutputs(files, outputs, shared);
    WrittenOutputs written(files.size());
    const auto convert = [&](size_t i, RunStatus& status) {
        if (OutputIsOwn(files, outputs, shared, written, i, status))
            written.Set(i, ConvertOne(run, status, pens, files[i], outputs[i], format));
    };
    // The profile's pen table that cannot be read is said once and then left off for the rest of
    // the list: the files go one after another, so the later ones know.
    if (!cmd.m_bConvertConfig && run.settings.UsePenTable && run.settings.AutoLoadPenTable &&
        !PenTableReadable(run.settings.AutoLoadPenTableName)) {
        for (size_t i = 0; i < files.size(); ++i)
            convert(i, run.status);
        return;
    }
    ConvertFilesInWorkers(outputs, run.status, convert);
}

void ConvertPattern(Run& run, int format)
{
    const CQXCommandLineInfo& cmd = run.cmd;
    const PatternFiles matches = run.checked ? *run.checked : MatchPattern(cmd.m_strFileName);
    const QString& folder = matches.folder;
    const QStringList& names = matches.names;
    if (!PatternFolderRead(matches, run.status))
        return;
    ConversionPenTable pens(run.settings);
    if (!pens.Load(cmd))
        run.status.InputFailed();
    // Every match is an input of the run before the first output is written: "a.plt" must not
    // convert over the "a.pdf" that is itself one of the inputs.
    for (const QString& name : names)
        AddDrawingInput(run.inputs, qx::util::JoinPath(folder, name));
    std::vector<QString> paths;
    std::vector<QString> outputs;
    paths.reserve(size_t(names.size()));
    outputs.reserve(size_t(names.size()));
    for (const QString& name : names) {
        paths.push_back(qx::util::JoinPath(folder, name));
        outputs.push_back(OutputInFolder(run.settings, cmd.m_strOutput, name, format));
    }
    SHAREDOUTPUTS shared;
    FindSharedOutputs(paths, outputs, shared);
    WrittenOutputs written(paths.size());
    ConvertFilesInWorkers(outputs, run.status, [&](size_t i, RunStatus& status) {
        if (!OutputIsOwn(paths, outputs, shared, written, i, status))
            return;
        const QString& path = paths[i];
        const std::unique_ptr<CDrawingFile> drawing = OpenDrawing(path, run.settings, status, run.everyPage);
        if (!drawing) {
            SayCannotOpen(path);
            status.InputFailed();
            return;
        }
        CheckMarkupBeside(path, status);
        LoadXmlMarkup(*drawing, cmd, status);
        qx::TakeWriteError();
        if (!OutputAllowed(outputs[i], status))
            return;
        const bool wrote = ConvertDrawing(run, *drawing, outputs[i], format, pens.Get());
        written.Set(i, wrote);
        if (!wrote) {
            SayCannotWrite(outputs[i]);
            status.OutputFailed();
        }
    });
}

// The format of a conversion or merge, or 0 when the run cannot go on: an unknown keyword, or a
// configuration that cannot be read, which stops the run before anything is written (converting
// with the profile's settings instead would give files nobody asked for).
int UsableFormat(Run& run)
{
    const CQXCommandLineInfo& cmd = run.cmd;
    const int format = CSettings::GetExportFormatFromName(cmd.m_strFormat);
    if (format == 0) {
        Say("unknown format", cmd.m_strFormat);
        run.status.InputFailed();
        return 0;
    }
    if (cmd.m_bConvertConfig && !run.settings.ReadConvertConfiguration(cmd.m_strConfig)) {
        Say("cannot read the configuration, nothing is converted", cmd.m_strConfig);
        run.status.InputFailed();
        return 0;
    }
    if (cmd.m_bConvertConfig && run.settings.UsePenTable)
        run.inputs.Add(run.settings.ConfigPenTableFile);
    return format;
}

void Convert(Run& run)
{
    const int format = UsableFormat(run);
    if (format == 0)
        return;
    run.everyPage = ConversionReadsEveryPage(RequestFromSettings(run.settings, QString(), format));
    if (IsPattern(run.cmd.m_strFileName)) {
        ConvertPattern(run, format);
    } else if (run.cmd.m_bFileList) {
        ConvertList(run, format);
    } else {
        ConversionPenTable pens(run.settings);
        ConvertOne(run, run.status, pens, run.cmd.m_strFileName, run.cmd.m_strOutput, format);
    }
}

// -analyze and -logonly: the report beside the input.
void WriteReport(Run& run, bool analysis)
{
    const CQXCommandLineInfo& cmd = run.cmd;
    const std::unique_ptr<CDrawingFile> drawing = OpenDrawing(cmd.m_strFileName, run.settings, run.status);
    if (!drawing) {
        SayCannotOpen(cmd.m_strFileName);
        run.status.InputFailed();
        return;
    }
    const QString report = ReportPathFor(cmd.m_strFileName);
    if (!(analysis ? drawing->WriteAnalysisLog(report) : drawing->WritePageInfoLog(report))) {
        SayCannotWrite(report);
        run.status.OutputFailed();
    }
}

// -cm, -cmi: the kept inputs of the list or the pattern, merged into the one output.
void Merge(Run& run)
{
    const CQXCommandLineInfo& cmd = run.cmd;
    const int format = UsableFormat(run);
    if (format == 0)
        return;
    std::vector<QString> paths;
    std::vector<QString> unreadable;
    const QString& input = cmd.m_strFileName;
    if (IsPattern(input)) {
        const PatternFiles matches = MatchPattern(input);
        if (!PatternFolderRead(matches, run.status))
            return;
        for (const QString& name : matches.names)
            paths.push_back(qx::util::JoinPath(matches.folder, name));
        std::sort(paths.begin(), paths.end(),
                  [](const QString& a, const QString& b) { return CompareFilePaths(a, b) < 0; });
    } else {
        std::vector<QString> lines;
        if (!ReadListFile(input, lines)) {
            Say("cannot read the list", input);
            run.status.InputFailed();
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
                run.status.InputFailed();
                unreadable.push_back(line);
            }
        }
    }
    for (const QString& path : paths)
        AddDrawingInput(run.inputs, path);
    ConversionPenTable pens(run.settings);
    if (!pens.Load(cmd))
        run.status.InputFailed();
    if (paths.empty() || !OutputAllowed(cmd.m_strOutput, run.status))
        return;
    // Each input is read with its own markup, as a single conversion reads it.
    for (const QString& path : paths)
        CheckMarkupBeside(path, run.status);
    std::vector<QString> skipped;
    MERGEJOB job;
    job.files = std::move(paths);
    job.request = RequestFromSettings(run.settings, cmd.m_strOutput, format);
    job.request.penTable = pens.Get();
    job.searchCurrentFolder = true;
    job.skipped = &skipped;
    job.leftOutBefore = std::move(unreadable);
    job.callerReportsOutput = true;
    qx::TakeWriteError();
    const BOOL written = RunMergedConversion(job);
    for (const QString& path : skipped) {
        SayCannotOpen(path);
        run.status.InputFailed();
    }
    if (!written) {
        SayCannotWrite(cmd.m_strOutput);
        run.status.OutputFailed();
    }
}

} // namespace

bool IsWindowlessRun(const CQXCommandLineInfo& cmd)
{
    if (cmd.m_bAnalyze || cmd.m_bLogOnly)
        return true;
    return (cmd.m_bConvert || cmd.m_bMerge) && !cmd.m_bPrintConfig;
}

bool IsPattern(const QString& input)
{
    return input.contains(u'*') || input.contains(u'?');
}

PatternFiles MatchPattern(const QString& input)
{
    PatternFiles matches;
    const qsizetype slash = input.lastIndexOf(u'/');
    matches.folder = input.left(slash + 1);
    const QString pattern = input.mid(slash + 1);
    const QDir dir(matches.folder.isEmpty() ? QStringLiteral(".") : matches.folder);
    matches.folderFound = dir.exists();
    if (!matches.folderFound)
        return matches;
    matches.names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    matches.names.removeIf(
        [&pattern](const QString& name) { return !qx::util::MatchWildcard(pattern, name); });
    matches.unusable = UndecodableFileNames(dir.path());
    matches.unusable.removeIf(
        [&pattern](const QString& name) { return !qx::util::MatchWildcard(pattern, name); });
    return matches;
}

int RunUnattendedConversion(const CQXCommandLineInfo& cmd, CSettings& settings, const PatternFiles* checked)
{
    const bool report = cmd.m_bAnalyze || cmd.m_bLogOnly;
    if (!report && SayWhatIsMissing(cmd))
        return kExitInputFailed;
    Run run{cmd, settings, {}, {}, checked};
    // What the run reads stays what it was: no output of this run may take the place of its
    // input, list, configuration or markup.
    if (!IsPattern(cmd.m_strFileName))
        AddDrawingInput(run.inputs, cmd.m_strFileName);
    run.inputs.Add(cmd.m_strConfig);
    run.inputs.Add(cmd.m_strXmlMarkup);
    // The pen table of -t, the markup list of -ml and the markup files it names, the pen table
    // the profile loads: read by the run as much as its drawings.
    if (cmd.m_bPenTable)
        run.inputs.Add(cmd.m_strPenTableFile);
    if (cmd.m_bMarkupList && !cmd.m_strMarkupList.isEmpty()) {
        run.inputs.Add(cmd.m_strMarkupList);
        std::vector<QString> lines;
        if (ReadListFile(cmd.m_strMarkupList, lines))
            for (const QString& line : lines)
                run.inputs.Add(line);
    }
    if (settings.UsePenTable && settings.AutoLoadPenTable)
        run.inputs.Add(settings.AutoLoadPenTableName);
    if (cmd.m_bAnalyze)
        WriteReport(run, true);
    else if (cmd.m_bLogOnly)
        WriteReport(run, false);
    else {
        KeepFreedPagesForReuse();
        if (cmd.m_bConvert)
            Convert(run);
        else
            Merge(run);
    }
    return run.status.ExitCode();
}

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

} // namespace qx::convert
