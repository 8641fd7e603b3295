/*
 * Routes questions and messages to the installed prompt, or to the stderr one when none is set;
 * the prompt is not owned, so it must stay alive until another or null takes its place.
 */
#include "platform/Prompt.h"

#include <atomic>
#include <cstdio>

namespace qx {

PromptAnswer UnattendedPrompt::Ask(const QString& text, const QString& caption, PromptButtons, PromptIcon,
                                   PromptAnswer defaultAnswer)
{
    const QByteArray line = (caption.isEmpty() ? text : caption + QStringLiteral(": ") + text).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    return defaultAnswer;
}

void UnattendedPrompt::Note(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

namespace {
UnattendedPrompt g_unattended;
std::atomic<Prompt*> g_prompt{nullptr};
std::atomic<int> g_messagesShown{0};
} // namespace

Prompt& CurrentPrompt()
{
    Prompt* p = g_prompt.load();
    return p ? *p : g_unattended;
}

void SetPrompt(Prompt* prompt)
{
    g_prompt = prompt;
}

void ShowMessage(const QString& text, const QString& caption, PromptIcon icon)
{
    // Counted before Ask(), which may wait on a dialog. Direct Ask() calls are not counted; a
    // caller compares MessagesShown() before and after a run.
    g_messagesShown.fetch_add(1, std::memory_order_relaxed);
    CurrentPrompt().Ask(text, caption, PromptButtons::Ok, icon, PromptAnswer::Ok);
}

int MessagesShown()
{
    return g_messagesShown.load(std::memory_order_relaxed);
}

} // namespace qx
