// What the PDF writer tests share: a prompt that keeps the warnings shown, and qpdf's verdict.
#pragma once

#include "platform/Process.h"
#include "platform/Prompt.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace qx::test {

// Keeps the text of every warning instead of showing it.
class WarningPrompt : public qx::Prompt {
public:
    qx::PromptAnswer Ask(const QString& text, const QString&, qx::PromptButtons, qx::PromptIcon icon,
                         qx::PromptAnswer answer) override
    {
        if (icon == qx::PromptIcon::Warning)
            warnings << text;
        return answer;
    }
    QStringList warnings;
};

// qpdf --check accepts the file without a warning.
inline void ExpectQpdfCheckClean(const QString& file, const QString& password = QString())
{
    QStringList args{"--check"};
    if (!password.isEmpty())
        args << "--password=" + password;
    const auto r = qx::RunProgram("qpdf", args << file);
    EXPECT_EQ(r.exitCode, 0) << r.standardOutput.toStdString() << r.standardError.toStdString();
    EXPECT_FALSE(r.standardOutput.contains("WARNING")) << r.standardOutput.toStdString();
    EXPECT_TRUE(r.standardError.isEmpty()) << r.standardError.toStdString();
}

} // namespace qx::test
