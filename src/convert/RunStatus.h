// How a run without a person ends, and what it says on the way: every input or output that
// failed is named on stderr, and the exit status tells the worst of them.
#pragma once

#include <QString>

namespace qx::convert {

// The process exit status of such a run: 0 when everything was written, 1 when an input, list,
// configuration or format could not be used (also when the other inputs were written), 2 when an
// output could not be written or was refused because it is one of the run's inputs or not a
// regular file.
constexpr int kExitInputFailed = 1;
constexpr int kExitOutputFailed = 2;

class RunStatus {
public:
    void InputFailed() { m_input = true; }
    void OutputFailed() { m_output = true; }
    int ExitCode() const { return m_output ? kExitOutputFailed : m_input ? kExitInputFailed : 0; }

private:
    bool m_input = false;
    bool m_output = false;
};

// One line on stderr: "Quorvex: <what>: <path>", with the cause in brackets when one is known.
void Say(const char* what, const QString& path, const QString& cause = QString());
// The two failures every run can meet, with what the file system says about them.
void SayCannotWrite(const QString& path);
void SayCannotOpen(const QString& path);

} // namespace qx::convert
