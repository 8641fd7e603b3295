// A prompt that records every question and answers from a script (then the default), installed
// for the life of the object. texts and captions keep the messages in the order they were shown;
// notes keep the remarks an unattended run writes to stderr.
#pragma once

#include "platform/Prompt.h"

#include <QStringList>

#include <deque>
#include <vector>

namespace qx::test {

class RecordingPrompt : public qx::Prompt {
public:
    struct Question {
        QString text;
        QString caption;
        qx::PromptButtons buttons;
    };
    explicit RecordingPrompt(std::deque<qx::PromptAnswer> answers = {}) : m_answers(std::move(answers))
    {
        qx::SetPrompt(this);
    }
    ~RecordingPrompt() override { qx::SetPrompt(nullptr); }
    RecordingPrompt(const RecordingPrompt&) = delete;
    RecordingPrompt& operator=(const RecordingPrompt&) = delete;

    qx::PromptAnswer Ask(const QString& text, const QString& caption, qx::PromptButtons buttons,
                         qx::PromptIcon, qx::PromptAnswer defaultAnswer) override
    {
        m_questions.push_back({text, caption, buttons});
        texts.append(text);
        captions.append(caption);
        if (m_answers.empty())
            return defaultAnswer;
        const qx::PromptAnswer answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    void Note(const QString& text) override { notes.append(text); }
    const std::vector<Question>& Questions() const { return m_questions; }
    // The questions under one caption.
    std::vector<Question> Questions(const QString& caption) const
    {
        std::vector<Question> found;
        for (const Question& q : m_questions)
            if (q.caption == caption)
                found.push_back(q);
        return found;
    }

    QStringList texts;
    QStringList captions;
    QStringList notes;

private:
    std::deque<qx::PromptAnswer> m_answers;
    std::vector<Question> m_questions;
};

} // namespace qx::test
