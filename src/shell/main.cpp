// The program's entry: decides the window platform, then runs the application object's start-up,
// its message loop and its exit.
#include "app/QXCommandLineInfo.h"
#include "shell/QuorvexApp.h"
#include "platform/ProgramVersion.h"

#include <QApplication>

#include <cstdio>

namespace {

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv)
{
    // A run that needs no person works without a display; one that shows a window cannot.
    if (!HasDisplay()) {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        CQXCommandLineInfo probe;
        ParseCommandLine(probe, arguments);
        if (!probe.IsUnattended()) {
            std::fputs("Quorvex: no display (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are unset).\n"
                       "Only conversions, printing, analysis, -associate and -resetgui run without one.\n",
                       stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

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
    return quorvex.ExitInstance();
}
