// Starting another program (a sibling program, Ghostscript, ourselves): always with an argument
// list, never through a shell, and always with a time limit, so that a hanging program cannot hold
// the caller forever.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace qx {

struct ProcessResult {
    bool started = false;  // the program was found and started
    bool timedOut = false; // killed at the time limit
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString error; // why it did not start or did not finish, for the user or the log

    // Started, finished in time and answered 0.
    bool Succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

struct ProcessOptions {
    QByteArray standardInput; // written to the program, then its input is closed
    int timeoutMs = 60000;    // for the whole run, start included
    QString workingDirectory; // empty: the caller's
    // Limits the program runs under, in bytes (0: none): the largest file it may write, and the
    // address space it may take. A program passing them is stopped by the system (it "crashed").
    qint64 fileSizeLimit = 0;
    qint64 memoryLimit = 0;
    // The processor time the program may use, in seconds; 0: as much as all the cores this
    // process may run on could give it within the time limit. A program that got away from us
    // still ends by itself.
    int cpuSeconds = 0;
    // Called (on the caller's thread) once the program has started, before the wait for its end.
    std::function<void()> started;
};

// Runs program with arguments and waits for it. At the time limit the program and the programs it
// started are killed. The program ends with the thread that started it (also when this process
// is killed or interrupted), so that no orphan runs on after us.
ProcessResult RunProgram(const QString& program, const QStringList& arguments,
                         const ProcessOptions& options = ProcessOptions());

} // namespace qx
