// A prompt that keeps the remarks an unattended run would write to stderr, installed for its
// lifetime; questions take their default answer.
#pragma once

#include "platform/Prompt.h"

#include <QStringList>

namespace qx::test {

class NotePrompt : public qx::Prompt {
public:
    NotePrompt() { qx::SetPrompt(this); }
    ~NotePrompt() override { qx::SetPrompt(nullptr); }
    NotePrompt(const NotePrompt&) = delete;
    NotePrompt& operator=(const NotePrompt&) = delete;

    qx::PromptAnswer Ask(const QString&, const QString&, qx::PromptButtons, qx::PromptIcon,
                         qx::PromptAnswer answer) override
    {
        return answer;
    }
    void Note(const QString& text) override { notes << text; }

    QStringList notes;
};

} // namespace qx::test
