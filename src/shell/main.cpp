// The program's entry: decides the window platform, then runs the application object's start-up,
// its message loop and its exit.
#include "app/QXCommandLineInfo.h"
#include "frame/MainFrame.h"
#include "shell/InstanceChecker.h"
#include "shell/QuorvexApp.h"
#include "shell/WindowlessRun.h"
#include "platform/ProgramVersion.h"
#include "platform/TempFile.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// The end of a run without a person: what outlives the process is put right as the normal exit
// would (the settings the command line changed are stored, every document closes and takes its
// temporary copies with it, the private temporary folder goes; the writers closed their files
// when each conversion ended), and nothing is freed that the end of the process frees anyway: a
// large drawing's memory goes with its mappings instead of being walked record by record.
[[noreturn]] void EndUnattendedRun(CQuorvexApp& quorvex)
{
    if (CMainFrame* frame = quorvex.GetMainFrame())
        frame->close();
    qx::app::CInstanceChecker::ForgetFirstInstance();
    QDir(qx::PrivateTempFolder()).removeRecursively();
    std::fflush(nullptr);
    std::_Exit(quorvex.GetExitCode());
}

// A conversion or report: the conversion engine on the platform's graphics (fonts, pictures),
// with no window system part started and no window made.
[[noreturn]] void RunWithoutWindows(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setOrganizationName(QStringLiteral("Oltrane Systemworks"));
    QGuiApplication::setApplicationName(QString::fromLatin1(qx::kProgramName));
    QGuiApplication::setApplicationVersion(QString::fromLatin1(qx::kProgramVersion));
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const int code = qx::app::RunWindowless(arguments);
    QDir(qx::PrivateTempFolder()).removeRecursively();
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
    if (qx::app::IsWindowlessStart(probe))
        RunWithoutWindows(argc, argv);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Oltrane Systemworks"));
    QApplication::setApplicationName(QString::fromLatin1(qx::kProgramName));
    QApplication::setApplicationVersion(QString::fromLatin1(qx::kProgramVersion));

    CQuorvexApp quorvex;
    // Qt has taken its own switches out of the list by now.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    if (quorvex.InitInstance(arguments))
        QApplication::exec();
    else if (quorvex.IsUnattended() && quorvex.IsHiddenRun())
        EndUnattendedRun(quorvex);
    return quorvex.ExitInstance();
}
