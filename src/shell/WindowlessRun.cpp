#include "shell/WindowlessRun.h"

#include "app/QXCommandLineInfo.h"
#include "app/Settings.h"
#include "app/CommandLineSwitches.h"
#include "convert/UnattendedConversion.h"
#include "markup/MarkupDefaults.h"
#include "model/FileTypes.h"
#include "model/ThumbnailSettings.h"
#include "platform/BandThreads.h"
#include "platform/Cores.h"
#include "readers/ReaderEntryPoints.h"
#include "readers/pdfps/PdfRaster.h"
#include "readers/pdfps/PsRaster.h"
#include "util/PathHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::app {

bool IsWindowlessStart(const CQXCommandLineInfo& cmd)
{
    return qx::convert::IsWindowlessRun(cmd) && !cmd.m_bAssociate && !cmd.m_bResetGui;
}

bool DrawsPageDescriptions(const CQXCommandLineInfo& cmd)
{
    if (!IsWindowlessStart(cmd) || !(cmd.m_bConvert || cmd.m_bMerge) || cmd.m_bAnalyze || cmd.m_bLogOnly ||
        cmd.m_bFileList || cmd.m_strFileName.isEmpty())
        return false;
    const QString& input = cmd.m_strFileName;
    if (input.contains(u'*') || input.contains(u'?')) {
        const QString name = input.toLower();
        return name.endsWith(QLatin1String(".pdf")) || name.endsWith(QLatin1String(".ps")) ||
               name.endsWith(QLatin1String(".eps"));
    }
    // Only a regular file is looked into: a pipe would wait for its writer, and what was read
    // from it here would be gone for the conversion. It is opened without waiting and then asked
    // what it is, so that nothing put in the file's place meanwhile is read either. Read with the
    // system's calls: this runs before every conversion, and the toolkit's file objects cost more
    // than the reading.
    const int fd = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    BYTE head[qx::readers::kPsHeadBytes];
    std::size_t got = 0;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        while (got < sizeof head) {
            const ssize_t n = ::read(fd, head + got, sizeof head - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    const std::span<const BYTE> bytes(head, got);
    return qx::readers::IsPdfHeader(bytes) || qx::readers::IsPsHeader(bytes);
}

namespace {

// Files probed per thread at least: a thread costs about as much to start as a few files to probe.
constexpr qsizetype kFilesPerProbingThread = 256;

// Whether any file the pattern matched needs the graphics part. A pattern may match thousands of
// files, each opened and read before the first is converted: a long list is probed side by side,
// on up to as many threads as the run may use cores. The run has no other threads yet, and these
// end here.
bool AnyNeeds(const qx::convert::PatternFiles& matches, const std::function<bool(const QString&)>& needs)
{
    const QStringList& names = matches.names;
    std::atomic<qsizetype> next{0};
    std::atomic<bool> found{false};
    const auto probe = [&] {
        for (qsizetype i = next++; i < names.size() && !found; i = next++)
            if (needs(qx::util::JoinPath(matches.folder, names[i])))
                found = true;
    };
    const qsizetype wanted = (names.size() + kFilesPerProbingThread - 1) / kFilesPerProbingThread;
    // Every thread takes the next file until none is left, so one that could not be started
    // leaves nothing undone.
    qx::CBandThreads helpers(int(std::min<qsizetype>(qx::AllowedCoreCount(), wanted)), [&](int) { probe(); });
    probe();
    helpers.Finish([](int) {});
    return found;
}

} // namespace

bool NeedsGuiPlatform(const CQXCommandLineInfo& cmd, const QStringList& arguments,
                      qx::convert::PatternFiles* checked)
{
    // "-c FORMAT input [output]" and nothing else: any other switch, the platform's own
    // (-platform, -display, ...) among them, keeps the usual start.
    if (arguments.size() < 3 || arguments.size() > 4 ||
        arguments[0].compare(QLatin1String("-c"), Qt::CaseInsensitive) != 0)
        return true;
    if (!cmd.m_bConvert || cmd.m_bConvertConfig || cmd.m_bMerge || cmd.m_bAnalyze || cmd.m_bLogOnly ||
        cmd.m_strFormat != arguments[1] || cmd.m_strFileName != arguments[2] ||
        (arguments.size() == 4 && cmd.m_strOutput != arguments[3]))
        return true;
    // A plot file (the first type the detection tries, whichever the strict-detection setting)
    // is drawn with the program's own fonts; any other type may hold a metafile. A pattern goes
    // without the graphics part only when every file it matches would.
    static_assert(qx::model::kProbeOrder[0] == qx::model::FT_HPGL);
    const qx::model::READERENTRIES* plot = qx::model::FindReader(qx::model::FT_HPGL);
    const auto needs = [plot](const QString& input) {
        return !plot || !plot->probe || plot->probe(input, 0) < 0 || plot->probe(input, 1) < 0 ||
               MarkupFileWouldLoad(input);
    };
    const QString& input = cmd.m_strFileName;
    if (qx::convert::IsPattern(input)) {
        qx::convert::PatternFiles matches = qx::convert::MatchPattern(input);
        if (AnyNeeds(matches, needs))
            return true;
        if (checked)
            *checked = std::move(matches);
        return false;
    }
    return !QFileInfo(input).isFile() || needs(input);
}

void LoadWindowlessSettings(const CQXCommandLineInfo& cmd)
{
    theSettings.LoadFromRegistry();
    qx::model::LoadThumbnailSettings();
    LoadMarkupSettings();
    qx::app::ApplyCommandLineSwitches(cmd);
}

int RunWindowless(const QStringList& arguments, const qx::convert::PatternFiles* checked)
{
    theSettings.LoadStartupSettings();
    theSettings.LoadDrawingScales();
    CQXCommandLineInfo cmd;
    ParseCommandLine(cmd, arguments);
    LoadWindowlessSettings(cmd);
    const int code = qx::convert::RunUnattendedConversion(cmd, theSettings, checked);
    qx::app::StoreCommandLineSwitches(cmd);
    return code;
}

} // namespace qx::app
