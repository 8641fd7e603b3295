// The dump tool prints what the program makes of a file: a small plot gives the records and
// device calls committed beside it.
#include "model/BmpFixture.h"
#include "platform/Process.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// An unreadable file gives an empty array, the same as an empty file, so a missing expected file
// shows up as a failed comparison in the test.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Qxdump, SmallPlotGivesItsRecordsAndDeviceCalls)
{
    const QString expected = QStringLiteral(QX_TEST_DATA_DIR "/qxdump/small.txt");
    const qx::ProcessResult run = qx::RunProgram(QStringLiteral(QX_BIN_DIR "/qxdump"),
                                                 {QStringLiteral(QX_TEST_DATA_DIR "/plots/small.plt")});
    ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    // With this variable set, the run's own output replaces the expected file and the comparison
    // below then passes, so read the changed file before committing it. The inner f closes at the
    // end of the block, which puts the bytes on disk before ReadAll opens the same path.
    if (qEnvironmentVariableIsSet("QX_UPDATE_EXPECTED")) {
        QFile f(expected);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(run.standardOutput);
    }
    EXPECT_EQ(run.standardOutput.toStdString(), ReadAll(expected).toStdString());
}

TEST(Qxdump, RefusedFileIsNamedAndUnknownFileFails)
{
    qx::test::TempFolder dir;
    qx::test::BmpLayout s;
    s.pixels = QByteArray(8, '\0');
    const QString bad = dir.Write(QStringLiteral("cut.bmp"), qx::test::MakeBmp(s));
    const qx::ProcessResult cut = qx::RunProgram(QStringLiteral(QX_BIN_DIR "/qxdump"), {bad});
    // A recognised file that is cut short still exits 0, with the failure as the first line of the
    // dump; only the unrecognised text file below must exit 1.
    ASSERT_EQ(cut.exitCode, 0) << cut.standardError.toStdString();
    EXPECT_TRUE(
        cut.standardOutput.startsWith("failure truncated: pixel rows end early\nformat Windows BMP\n"))
        << cut.standardOutput.toStdString();
    // An unattended run: the cause is a line on stderr, once.
    EXPECT_EQ(cut.standardError.toStdString(), (bad + ": truncated: pixel rows end early\n").toStdString());
    const qx::ProcessResult none = qx::RunProgram(
        QStringLiteral(QX_BIN_DIR "/qxdump"), {dir.Write(QStringLiteral("note.txt"), "nothing to draw\n")});
    EXPECT_EQ(none.exitCode, 1);
}

} // namespace
