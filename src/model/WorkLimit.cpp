/*
 * Keeps a step budget for each document in a table keyed by the model's address, with one mutex
 * around every access. BeginWork derives the reading limit and the render allowance from the input
 * size; SpendWork charges the reading until EndWork lifts its limit, while the render allowance
 * stays for later renders and output. ForgetWork must run before a model's address can be reused,
 * or a new model would find the old entry.
 */
#include "model/WorkLimit.h"

#include "model/Zuvezed.h"
#include "platform/ProfileStore.h"
#include "platform/Prompt.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace qx::model {

namespace {

struct DocumentWork {
    CWorkLimit reading;
    std::int64_t renderAllowed = 0;
    bool readingReported = false;
    std::atomic<bool> renderReported{false};
    std::int64_t renderCuts = 0;
};

// Models are made and read on any thread; their work is looked up a block or a progress step at
// a time, never per record.
std::mutex g_lock;
std::unordered_map<const CZuvezed*, std::unique_ptr<DocumentWork>>& Table()
{
    static std::unordered_map<const CZuvezed*, std::unique_ptr<DocumentWork>> table;
    return table;
}

// Takes no lock itself: call it with g_lock held and drop the result before releasing, since
// ForgetWork may erase the entry afterwards.
DocumentWork* Find(const CZuvezed& model)
{
    const auto it = Table().find(&model);
    return it == Table().end() ? nullptr : it->second.get();
}

enum class Stage { Load, Render, Output };

// The one message of a load (the file was not opened), a render (the page was drawn only in
// part) or an output (not written) that passed `limit` steps.
void Report(std::int64_t limit, Stage stage)
{
    const QString what = stage == Stage::Load     ? QStringLiteral("The drawing takes")
                         : stage == Stage::Render ? QStringLiteral("Drawing the page takes")
                                                  : QStringLiteral("Writing the drawing takes");
    const QString outcome = stage == Stage::Load     ? QStringLiteral("It was not opened.")
                            : stage == Stage::Render ? QStringLiteral("The page was drawn only in part.")
                                                     : QStringLiteral("Nothing was written.");
    // The step count is rounded up to whole millions, so a limit of 8388608 shows as 9.
    qx::ShowMessage(QStringLiteral("%1 more work than a file of its size may (%2 million steps, setting "
                                   "\"WorkPerInputByte\"). %3")
                        .arg(what)
                        .arg((limit + 999999) / 1000000)
                        .arg(outcome),
                    QStringLiteral("Work limit"), qx::PromptIcon::Warning);
}

} // namespace

int WorkPerInputByte()
{
    const int perByte = qx::Profile().GetProfileInt(
        QStringLiteral("Workspace (Unicode)"), QStringLiteral("WorkPerInputByte"), kDefaultWorkPerInputByte);
    return perByte > 0 ? perByte : kDefaultWorkPerInputByte;
}

std::int64_t WorkUnitsAllowed(std::int64_t inputBytes, int unitsPerByte)
{
    const std::int64_t perByte = unitsPerByte > 0 ? unitsPerByte : kDefaultWorkPerInputByte;
    // Capping the input at max / perByte keeps the product from overflowing, and a negative size
    // counts as 0. At 256 steps a byte, 10000 bytes give 2560000, which the floor lifts to
    // 8388608; 100000 bytes give 25600000.
    const std::int64_t input =
        std::clamp<std::int64_t>(inputBytes, 0, std::numeric_limits<std::int64_t>::max() / perByte);
    return std::max(input * perByte, kMinWorkUnits);
}

void BeginWork(CZuvezed& model, std::int64_t inputBytes, bool append)
{
    const std::int64_t allowed = WorkUnitsAllowed(inputBytes, model.GetLoadOptions().workPerInputByte);
    std::lock_guard<std::mutex> hold(g_lock);
    std::unique_ptr<DocumentWork>& work = Table()[&model];
    if (!work)
        work = std::make_unique<DocumentWork>();
    work->reading.Begin(allowed);
    work->readingReported = false;
    // Only an append onto a positive allowance adds up; otherwise the value is replaced. The
    // reading count above restarts from zero in both cases.
    work->renderAllowed = append && work->renderAllowed > 0 ? work->renderAllowed + allowed : allowed;
    work->renderReported.store(false);
}

void EndWork(CZuvezed& model)
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (DocumentWork* work = Find(model))
        work->reading.End();
}

bool SpendWork(CZuvezed& model, std::int64_t units)
{
    std::int64_t limit = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        DocumentWork* work = Find(model);
        // A model without an entry is not limited, so the block its constructor makes before the
        // first BeginWork passes.
        if (!work || work->reading.Charge(units))
            return true;
        if (work->readingReported)
            return false;
        // Set under the lock, so when several threads pass the limit only one goes on to the
        // message.
        work->readingReported = true;
        limit = work->reading.GetLimit();
    }
    // Shown after the lock is released, because other threads' charges would wait on g_lock for as
    // long as the message took.
    Report(limit, Stage::Load);
    return false;
}

// Still answers after EndWork, which clears the limit but not the hit flag; the next BeginWork
// resets it.
bool IsWorkCut(const CZuvezed& model)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const DocumentWork* work = Find(model);
    return work && work->reading.Hit();
}

std::int64_t WorkLeft(const CZuvezed& model)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const DocumentWork* work = Find(model);
    if (!work || work->reading.GetLimit() == 0)
        return -1;
    // The charge that passes the limit is counted too: with a limit of 100, 90 done and 20 more
    // charged, the difference is -10 and the answer 0.
    return std::max<std::int64_t>(0, work->reading.GetLimit() - work->reading.GetDone());
}

std::int64_t WorkAllowed(const CZuvezed& model)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const DocumentWork* work = Find(model);
    return work ? work->renderAllowed : 0;
}

void SetWorkAllowed(CZuvezed& model, std::int64_t units)
{
    std::lock_guard<std::mutex> hold(g_lock);
    std::unique_ptr<DocumentWork>& work = Table()[&model];
    if (!work)
        work = std::make_unique<DocumentWork>();
    work->renderAllowed = units > 0 ? units : 0;
    // A new allowance lets the render message appear once more.
    work->renderReported.store(false);
}

void ReportRenderWorkLimit(CZuvezed& model)
{
    std::int64_t limit = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        DocumentWork* work = Find(model);
        if (!work)
            return;
        // Counted before the early return, so cuts after the first message still show in
        // RenderWorkCuts.
        ++work->renderCuts;
        if (work->renderReported.exchange(true))
            return;
        limit = work->renderAllowed;
    }
    Report(limit, Stage::Render);
}

std::int64_t RenderWorkCuts(const CZuvezed& model)
{
    std::lock_guard<std::mutex> hold(g_lock);
    const DocumentWork* work = Find(model);
    return work ? work->renderCuts : 0;
}

// Has no reported flag, so each call for a known model shows the message, with the render
// allowance as its limit.
void ReportOutputWorkLimit(const CZuvezed& model)
{
    std::int64_t limit = 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        const DocumentWork* work = Find(model);
        if (!work)
            return;
        limit = work->renderAllowed;
    }
    Report(limit, Stage::Output);
}

// The pointer serves only as a key and is not dereferenced, so the model's destructor can pass
// itself; an unknown address changes nothing.
void ForgetWork(const CZuvezed* model)
{
    std::lock_guard<std::mutex> hold(g_lock);
    Table().erase(model);
}

} // namespace qx::model
