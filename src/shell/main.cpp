// The program's entry: decides the window platform, then runs the application object's start-up,
// its message loop and its exit.
#include "app/QXCommandLineInfo.h"
#include "shell/WindowlessRun.h"
#include "platform/HugePageHeap.h"
#include "platform/LazyModule.h"
#include "platform/ProgramVersion.h"
#include "platform/TempFile.h"

#include <QGuiApplication>

#include <csignal>
#include <memory>
#include <cstdio>
#include <cstdlib>

namespace {

// The window part of the program, in the plug-in folder.
constexpr char kWindowModule[] = "qxwindow.so";

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// A conversion or report: the conversion engine on the platform's graphics (fonts, pictures),
// with no window system part started and no window made. A run that draws with no font of the
// system goes without the graphics part, whose start (the platform plug-in, its screens and
// services) costs about as much as a small conversion.
[[noreturn]] void RunWithoutWindows(int argc, char** argv, bool graphics,
                                    const qx::convert::PatternFiles* checked)
{
    // The toolkit's own event loop serves a run without windows: there are no other libraries'
    // events to share a loop with, and setting up the shared one costs more at start than such a
    // run ever waits in a loop. Programs this run starts get the environment as it was.
    const bool loopChosen = qEnvironmentVariableIsSet("QT_NO_GLIB");
    if (!loopChosen)
        qputenv("QT_NO_GLIB", "1");
    const std::unique_ptr<QCoreApplication> app = graphics ? std::make_unique<QGuiApplication>(argc, argv)
                                                           : std::make_unique<QCoreApplication>(argc, argv);
    if (!loopChosen)
        qunsetenv("QT_NO_GLIB");
    QCoreApplication::setOrganizationName(QStringLiteral("Oltrane Systemworks"));
    QCoreApplication::setApplicationName(QString::fromLatin1(qx::kProgramName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(qx::kProgramVersion));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = qx::app::RunWindowless(arguments, checked);
    qx::RemovePrivateTempFolder();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList probeArguments;
    for (int i = 1; i < argc; ++i)
        probeArguments << QString::fromLocal8Bit(argv[i]);
    CQXCommandLineInfo probe;
    ParseCommandLine(probe, probeArguments);
    // A conversion of PDF or PostScript pages runs on a heap in huge pages, started again on one
    // before anything else is done.
    if (qx::app::DrawsPageDescriptions(probe))
        qx::RunOnHugePageHeap(argv);
    // A run that needs no person works without a display; one that shows a window cannot.
    if (!HasDisplay()) {
        if (!probe.IsUnattended()) {
            std::fputs("Quorvex: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset).\n"
                       "Only conversions, printing, analysis, -associate and -resetgui run without one.\n",
                       stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A file passing the process's size limit (ulimit -f) then fails its write with a reason we
    // can report and clean up after, instead of ending the process and leaving its files.
    std::signal(SIGXFSZ, SIG_IGN);
    // Runs that were killed could not take their scratch folders (extracted entries, downloads,
    // unencrypted copies) with them; what nobody owns any more goes now.
    qx::RemoveStalePrivateFolders();
    if (qx::app::IsWindowlessStart(probe)) {
        // A pattern converted without the graphics part converts the files that were found not
        // to need it.
        qx::convert::PatternFiles checked;
        const bool graphics = qx::app::NeedsGuiPlatform(probe, probeArguments, &checked);
        const bool pattern = !graphics && qx::convert::IsPattern(probe.m_strFileName);
        RunWithoutWindows(argc, argv, graphics, pattern ? &checked : nullptr);
    }

    // Everything with windows is a module of its own, so that a conversion does not load it.
    using RunWithWindows = int (*)(int*, char**);
    QString error;
    const auto run = qx::LazyModuleFunction<RunWithWindows>(kWindowModule, "qxRunWithWindows", &error);
    if (!run) {
        std::fprintf(stderr, "Quorvex: cannot start the windows: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return run(&argc, argv);
}
