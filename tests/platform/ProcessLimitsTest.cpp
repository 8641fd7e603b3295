#include "platform/Process.h"

#include "support/TempFolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The limits bind the program started, not us: a file written past its limit stops the program
// with the file cut there, and an allocation past the address-space limit fails in the program.
TEST(RunProgram, FileSizeAndMemoryLimitsStopTheProgram)
{
    qx::test::TempFolder dir;
    const QString out = dir.File(QStringLiteral("big"));
    qx::ProcessOptions options;
    options.fileSizeLimit = 4096;
    const qx::ProcessResult r =
        qx::RunProgram("sh", {"-c", "head -c 1000000 /dev/zero > \"$0\"", out}, options);
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.Succeeded());
    EXPECT_LE(QFileInfo(out).size(), 4096);

    qx::ProcessOptions memory;
    memory.memoryLimit = 64 * 1024 * 1024;
    const qx::ProcessResult m = qx::RunProgram("python3", {"-c", "b = bytearray(512 * 1024 * 1024)"}, memory);
    EXPECT_TRUE(m.started);
    EXPECT_FALSE(m.Succeeded());

    const qx::ProcessResult free = qx::RunProgram("sh", {"-c", "head -c 100000 /dev/zero > \"$0\"", out});
    EXPECT_TRUE(free.Succeeded());
    EXPECT_EQ(QFileInfo(out).size(), 100000);
}

} // namespace
