// Where the program finds the files installed beside it.
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The test binary runs itself again with an environment variable set and takes the child's whole
// standard output as the answer, so even a trailing line break would fail the comparison.
TEST(Paths, WithoutAnApplicationObjectTheProgramFolderIsTheBinarysOwnNotTheCurrentOne)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QProcess self;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QX_PRINT_PROGRAM_FOLDER"), QStringLiteral("1"));
    self.setProcessEnvironment(env);
    // The child's current folder is not the binary's, so an answer taken from it fails both checks
    // below.
    self.setWorkingDirectory(elsewhere.path());
    self.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(self.waitForFinished(30000));
    const QString answer = QString::fromLocal8Bit(self.readAllStandardOutput());
    EXPECT_EQ(answer, QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_NE(answer, QDir(elsewhere.path()).canonicalPath());
}

} // namespace
