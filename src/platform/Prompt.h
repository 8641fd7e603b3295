// Message boxes. The window program installs a prompt that shows a dialog; unattended runs and
// tests keep the default one, which writes caption and text to stderr and takes the default
// answer, so nothing ever waits for a person without a window.
#pragma once

#include <QString>

namespace qx {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer Ask(const QString& text, const QString& caption, PromptButtons buttons,
                             PromptIcon icon, PromptAnswer defaultAnswer) = 0;
    // A remark that asks nothing (why a file was refused): an unattended run writes it as a line
    // on stderr; a window need not show it.
    virtual void Note(const QString&) {}
};

class UnattendedPrompt : public Prompt {
public:
    PromptAnswer Ask(const QString& text, const QString& caption, PromptButtons buttons, PromptIcon icon,
                     PromptAnswer defaultAnswer) override;
    void Note(const QString& text) override;
};

// The application-wide prompt; never null.
Prompt& CurrentPrompt();
// Installs another prompt (the main window, a test); null restores the unattended one.
void SetPrompt(Prompt* prompt);

// Shorthand for a message with an OK button.
void ShowMessage(const QString& text, const QString& caption, PromptIcon icon = PromptIcon::Information);
// How many messages ShowMessage has shown so far: whoever ran something that failed can tell
// whether the user has already been told why.
int MessagesShown();

} // namespace qx
