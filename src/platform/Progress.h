// Progress display with a cancel flag. The main window installs a sink fed by its status bar and
// the Escape key; unattended runs and tests use the headless sink. Loading turns a FALSE answer
// into a cancel; the export replay ignores it.
#pragma once

#include "platform/Types.h"

#include <atomic>

namespace qx {

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // Shows the percentage; answers FALSE once cancel was raised since progress began. A negative
    // percentage only asks for the cancel flag (the renderer polls between blocks that way) and
    // changes nothing shown.
    virtual BOOL SetProgress(int percent) = 0;
    // Starts a new progress display: forgets an earlier cancel.
    virtual void BeginProgress() = 0;
    // Raises the cancel flag (the Escape key, a Cancel button, a test).
    virtual void RequestCancel() = 0;
    // Forgets a cancel raised earlier without touching what is shown: an operation that polls
    // the flag starts with it, so a left-over Escape press neither cuts it short nor disarms it.
    virtual void ClearCancel() = 0;
};

// The sink of unattended runs and tests: remembers the last percentage and the cancel flag.
class HeadlessProgress : public ProgressSink {
public:
    BOOL SetProgress(int percent) override;
    void BeginProgress() override;
    void RequestCancel() override;
    void ClearCancel() override;
    int LastPercent() const { return m_last.load(); }
    int Calls() const { return m_calls.load(); }

private:
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_last{-1};
    std::atomic<int> m_calls{0};
};

// The application-wide sink (the main frame's progress display). Never null: without a window it
// is a process-wide headless sink.
ProgressSink& Progress();
// Installs another sink (the main frame, a test); null restores the headless one.
void SetProgressSink(ProgressSink* sink);

} // namespace qx
