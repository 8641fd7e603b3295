/*
 * Checks what prompts and progress do without a window, and how an object of the caller's takes
 * their place. With no prompt installed, a question goes to stderr and the caller's default answer
 * comes back. SetPrompt and SetProgressSink are given the address of an object local to the test,
 * so nullptr must be set before that object goes out of scope.
 */
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <gtest/gtest.h>

namespace {

TEST(UnattendedPrompt, WritesCaptionAndTextToStderrAndTakesTheDefault)
{
    struct Case {
        qx::PromptButtons buttons;
        qx::PromptAnswer answer;
    };
    const Case cases[] = {{qx::PromptButtons::YesNo, qx::PromptAnswer::No},
                          {qx::PromptButtons::YesNoCancel, qx::PromptAnswer::Cancel},
                          {qx::PromptButtons::OkCancel, qx::PromptAnswer::Ok}};
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const qx::PromptAnswer got =
            qx::CurrentPrompt().Ask(QStringLiteral("Save changes to Ä.plt?"), QStringLiteral("Quorvex"),
                                    c.buttons, qx::PromptIcon::Question, c.answer);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, c.answer);
        // C3 84 is the UTF-8 form of Ä.
        EXPECT_EQ(err, "Quorvex: Save changes to \xC3\x84.plt?\n");
    }
}

TEST(UnattendedPrompt, AnInstalledPromptAnswersUntilRemoved)
{
    struct Always : qx::Prompt {
        qx::PromptAnswer Ask(const QString&, const QString&, qx::PromptButtons, qx::PromptIcon,
                             qx::PromptAnswer) override
        {
            ++asked;
            return qx::PromptAnswer::Yes;
        }
        int asked = 0;
    } always;
    qx::SetPrompt(&always);
    EXPECT_EQ(qx::CurrentPrompt().Ask("q", "c", qx::PromptButtons::YesNo, qx::PromptIcon::None,
                                      qx::PromptAnswer::No),
              qx::PromptAnswer::Yes);
    qx::ShowMessage("m", "c");
    // One call is the Ask above; the other comes from ShowMessage, which goes through the
    // installed prompt too.
    EXPECT_EQ(always.asked, 2);
    qx::SetPrompt(nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(qx::CurrentPrompt().Ask("q", "", qx::PromptButtons::YesNo, qx::PromptIcon::None,
                                      qx::PromptAnswer::No),
              qx::PromptAnswer::No);
    // With an empty caption the colon and blank are left out as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "q\n");
}

TEST(HeadlessProgress, CancelHoldsUntilTheNextProgressBegins)
{
    qx::HeadlessProgress p;
    p.BeginProgress();
    EXPECT_EQ(p.SetProgress(10), TRUE);
    p.RequestCancel();
    EXPECT_EQ(p.SetProgress(20), FALSE);
    EXPECT_EQ(p.SetProgress(30), FALSE);
    // The percentage is recorded even when the call answers FALSE.
    EXPECT_EQ(p.LastPercent(), 30);
    p.BeginProgress();
    EXPECT_EQ(p.SetProgress(0), TRUE);
    // Four SetProgress calls, with 10, 20, 30 and 0: beginning anew clears the cancel but not this
    // count.
    EXPECT_EQ(p.Calls(), 4);

    qx::SetProgressSink(&p);
    EXPECT_EQ(&qx::Progress(), &p);
    qx::SetProgressSink(nullptr);
    EXPECT_NE(&qx::Progress(), &p);
}

} // namespace
