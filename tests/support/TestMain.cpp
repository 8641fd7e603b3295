// Entry point of every test program without windows (see support/TestEnvironment.h).
#include "support/TestEnvironment.h"

#include <QGuiApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!qx::test::PrepareTestEnvironment(home))
        return 2;
    ::testing::InitGoogleMock(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
