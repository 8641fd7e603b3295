// The window part of the program: the application object with its main frame, documents,
// dialogs, printing and help. The program loads it only for a run that shows a window, so that a
// conversion from the command line never loads the window system's libraries. The program's
// own code (the floors without windows) is in the program itself; this module uses it from there.
#include "frame/MainFrame.h"
#include "shell/InstanceChecker.h"
#include "shell/QuorvexApp.h"
#include "platform/ProgramVersion.h"
#include "platform/TempFile.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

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
    qx::RemovePrivateTempFolder();
    std::fflush(nullptr);
    std::_Exit(quorvex.GetExitCode());
}

} // namespace

// The whole run with windows, from the process's arguments: its exit status. argc must live as
// long as the run (the application object keeps a reference to it).
extern "C" __attribute__((visibility("default"))) int qxRunWithWindows(int* argc, char** argv)
{
    QApplication app(*argc, argv);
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
