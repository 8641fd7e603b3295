// A prompt that keeps the texts and captions of the messages shown while it is installed and answers with the
// default, as an unattended run does.
#pragma once

#include "platform/Prompt.h"

#include <QStringList>

namespace qx::test {

class RecordingPrompt : public qx::Prompt {
public:
    RecordingPrompt() { qx::SetPrompt(this); }
    ~RecordingPrompt() override { qx::SetPrompt(nullptr); }
    RecordingPrompt(const RecordingPrompt&) = delete;
    RecordingPrompt& operator=(const RecordingPrompt&) = delete;

    qx::PromptAnswer Ask(const QString& text, const QString& caption, qx::PromptButtons, qx::PromptIcon,
                         qx::PromptAnswer defaultAnswer) override
    {
        texts.append(text);
        captions.append(caption);
        return defaultAnswer;
    }
    QStringList texts;
    QStringList captions;
};

} // namespace qx::test
