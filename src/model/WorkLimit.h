// How much work one load or one render of a document may do: a number of steps (records made,
// records drawn, chords drawn, operators a rasteriser runs) proportional to the size of the file,
// never less than a floor. Memory bounds what a file may keep; this bounds the time a small file
// can take through figures that expand (blocks inserted in blocks, forms drawn in forms, chords
// at a deep zoom). Real drawings stay far below it.
#pragma once

#include <atomic>
#include <cstdint>

class CZuvezed;

namespace qx::model {

// Steps every file may take whatever its size.
constexpr std::int64_t kMinWorkUnits = std::int64_t{1} << 23;
// The default of the setting "WorkPerInputByte": steps per byte of the file.
constexpr int kDefaultWorkPerInputByte = 256;
// Record words a load makes per step: a record of a few words is a step or two.
constexpr int kRecordWordsPerStep = 4;

// The setting "WorkPerInputByte" of the user's profile (the default where it is not set); read
// by the caller into the load options, never during a load.
int WorkPerInputByte();
// The steps a file of `inputBytes` may take at `unitsPerByte` steps a byte (0 or less: the
// default).
std::int64_t WorkUnitsAllowed(std::int64_t inputBytes, int unitsPerByte);

class CWorkLimit {
public:
    // Starts counting towards `limit` steps; 0 counts without a limit.
    void Begin(std::int64_t limit)
    {
        m_limit = limit > 0 ? limit : 0;
        m_done.store(0, std::memory_order_relaxed);
        m_hit.store(false, std::memory_order_relaxed);
    }
    // Stops limiting: what follows is not counted against the file.
    void End() { m_limit = 0; }
    std::int64_t GetLimit() const { return m_limit; }
    std::int64_t GetDone() const { return m_done.load(std::memory_order_relaxed); }
    // Counts `units` steps; false once the total passes the limit (and from then on).
    bool Charge(std::int64_t units)
    {
        if (m_limit == 0)
            return true;
        if (!m_hit.load(std::memory_order_relaxed) &&
            m_done.fetch_add(units, std::memory_order_relaxed) + units <= m_limit)
            return true;
        m_hit.store(true, std::memory_order_relaxed);
        return false;
    }
    bool Hit() const { return m_hit.load(std::memory_order_relaxed); }

private:
    std::int64_t m_limit = 0;
    std::atomic<std::int64_t> m_done{0};
    std::atomic<bool> m_hit{false};
};

// The work of one document, kept beside its model.
//
// A load or page read of a file of `inputBytes` starts: what it records and what its reader
// spends count against the steps a file of that size may take (the model's load options).
// An appended file adds its own steps to what a render of the document may take.
void BeginWork(CZuvezed& model, std::int64_t inputBytes, bool append = false);
// The reading ended: what is recorded later (edits, crops) is not counted.
void EndWork(CZuvezed& model);
// Counts `units` steps of the reading; false, with the one message of the load, once it passed
// its steps.
bool SpendWork(CZuvezed& model, std::int64_t units);
// The last reading passed its steps: nothing after that point was kept, and the file is refused.
bool IsWorkCut(const CZuvezed& model);
// The steps the reading under way may still take; -1 when it is not limited.
std::int64_t WorkLeft(const CZuvezed& model);
// The steps one render of the document may take (0: no limit); a load sets it from the file's
// size, a test may set it.
std::int64_t WorkAllowed(const CZuvezed& model);
void SetWorkAllowed(CZuvezed& model, std::int64_t units);
// A render passed those steps: said once for the document.
void ReportRenderWorkLimit(CZuvezed& model);
// How many renders of the document have passed their steps so far. The message is said once;
// a caller that must know whether its own render was whole (a printed page) compares the count
// before and after it.
std::int64_t RenderWorkCuts(const CZuvezed& model);
// Writing the document to an output took those steps: the output is not written.
void ReportOutputWorkLimit(const CZuvezed& model);
// The model goes: its work goes with it.
void ForgetWork(const CZuvezed* model);

} // namespace qx::model
