// Entry point of every test program without windows (see support/TestEnvironment.h).
#include "platform/Paths.h"
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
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
    QTemporaryDir home;
    if (!qx::test::PrepareTestEnvironment(home))
        return 2;
    ::testing::InitGoogleMock(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
