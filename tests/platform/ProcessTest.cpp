/*
 * Runs small system programs through RunProgram and checks what the result says of them. A program
 * that started may still not have succeeded: an exit code other than 0, a timeout and death by a
 * signal all count as failure. The tests share no state.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(RunProgram, PassesArgumentsAsTheyAreAndCollectsTheOutput)
{
    // printf repeats its format for the arguments left over, so the five come back with a bar
    // after each; a shell in between would have run $(echo no) and expanded the star.
    const qx::ProcessResult r = qx::RunProgram("printf", {"%s|", "a b", "$(echo no)", ";", "'\"", "*"});
    ASSERT_TRUE(r.Succeeded()) << r.error.toStdString();
    EXPECT_EQ(r.standardOutput, QByteArray("a b|$(echo no)|;|'\"|*|"));

    const qx::ProcessResult e = qx::RunProgram("sh", {"-c", "echo oops >&2; exit 3"});
    EXPECT_TRUE(e.started);
    EXPECT_FALSE(e.Succeeded());
    EXPECT_EQ(e.exitCode, 3);
    EXPECT_EQ(e.standardError, QByteArray("oops\n"));
}

TEST(RunProgram, FeedsStandardInputLargerThanAPipe)
{
    qx::ProcessOptions options;
    // cat writes while it reads, so sending the 3 MiB without draining the output would block both
    // sides.
    options.standardInput = QByteArray(3 * 1024 * 1024, 'x') + "end";
    const qx::ProcessResult r = qx::RunProgram("cat", {}, options);
    ASSERT_TRUE(r.Succeeded()) << r.error.toStdString();
    EXPECT_EQ(r.standardOutput, options.standardInput);
}

TEST(RunProgram, AMissingProgramOrAHangIsAFailure)
{
    const qx::ProcessResult missing = qx::RunProgram("/nonexistent/quorvex-helper", {"x"});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.Succeeded());
    EXPECT_FALSE(missing.error.isEmpty());

    // The child the shell starts is stopped too: otherwise it would hold the output open.
    qx::ProcessOptions options;
    options.timeoutMs = 300;
    const qx::ProcessResult hang = qx::RunProgram("sh", {"-c", "sleep 60 & wait; echo late"}, options);
    EXPECT_TRUE(hang.started);
    EXPECT_TRUE(hang.timedOut);
    EXPECT_FALSE(hang.Succeeded());
    EXPECT_FALSE(hang.standardOutput.contains("late"));

    const qx::ProcessResult killed = qx::RunProgram("sh", {"-c", "kill -9 $$"});
    EXPECT_TRUE(killed.crashed);
    EXPECT_FALSE(killed.Succeeded());
}

} // namespace
