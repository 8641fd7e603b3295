// Entry point of the Options sheet tests: the sheets are widgets, so they need a QApplication.
#include "support/TestEnvironment.h"

#include <QApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!qx::test::PrepareTestEnvironment(home))
        return 2;
    ::testing::InitGoogleMock(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
