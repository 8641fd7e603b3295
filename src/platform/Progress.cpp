/*
 * Keeps the headless progress state in atomics and hands out the installed sink, or the headless
 * one when none is set; a sink is not owned and must outlive its installation.
 */
#include "platform/Progress.h"

namespace qx {

BOOL HeadlessProgress::SetProgress(int percent)
{
    if (percent >= 0) {
        m_last = percent;
        ++m_calls;
    }
    return m_cancel.load() ? FALSE : TRUE;
}

void HeadlessProgress::BeginProgress()
{
    m_cancel = false;
    // m_calls is left alone and keeps counting across displays.
    m_last = -1;
}

void HeadlessProgress::RequestCancel()
{
    m_cancel = true;
}

void HeadlessProgress::ClearCancel()
{
    m_cancel = false;
}

namespace {
HeadlessProgress g_headless;
std::atomic<ProgressSink*> g_sink{nullptr};
} // namespace

ProgressSink& Progress()
{
    ProgressSink* s = g_sink.load();
    return s ? *s : g_headless;
}

void SetProgressSink(ProgressSink* sink)
{
    g_sink = sink;
}

} // namespace qx
