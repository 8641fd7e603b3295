// Entry point of every test program: the profile, the data folder and temporary files live in a
// private folder removed at exit, and Qt runs on the offscreen platform so no test needs a display.
#include "platform/Paths.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    // Asked by the program-folder test: where the program finds itself before any application
    // object exists and without the folder override.
    if (std::getenv("QX_PRINT_PROGRAM_FOLDER")) {
        unsetenv("QUORVEX_PROGRAM_DIR");
        std::fputs(qx::ProgramFolder().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray config = (home.path() + QStringLiteral("/config")).toLocal8Bit();
    const QByteArray data = (home.path() + QStringLiteral("/data")).toLocal8Bit();
    setenv("QUORVEX_CONFIG_HOME", config.constData(), 1);
    setenv("QUORVEX_DATA_HOME", data.constData(), 1);
    setenv("QUORVEX_PROGRAM_DIR", QX_BIN_DIR, 0);
    const QByteArray runtime = (home.path() + QStringLiteral("/runtime")).toLocal8Bit();
    if (!std::getenv("XDG_RUNTIME_DIR") && mkdir(runtime.constData(), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    ::testing::InitGoogleMock(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
