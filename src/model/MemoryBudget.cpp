/*
 * Counts a document's bytes against a limit with an atomic total, so that threads can charge and
 * release concurrently. Charge takes bytes while Allows only asks, and both report a refusal
 * through one function that shows a single message per load. The limit is derived from the
 * settings.
 */
#include "model/MemoryBudget.h"

#include "app/MachineFacts.h"
#include "app/Settings.h"
#include "platform/ProfileStore.h"
#include "platform/Prompt.h"

#include <QString>

namespace qx::model {

bool CMemoryBudget::Charge(std::int64_t bytes)
{
    if (bytes < 0) {
        ReportRefusal();
        return false;
    }
    if (m_limit == 0) {
        m_used.fetch_add(bytes, std::memory_order_relaxed);
        return true;
    }
    // A failed exchange reloads used, so the test is repeated against the current total.
    std::int64_t used = m_used.load(std::memory_order_relaxed);
    do {
        // Subtracting from the limit avoids overflow in used + bytes: with a limit of 100 and 70
        // used, 40 exceeds the 30 left.
        if (bytes > m_limit - used) {
            ReportRefusal();
            return false;
        }
    } while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

void CMemoryBudget::Release(std::int64_t bytes)
{
    if (bytes > 0)
        m_used.fetch_sub(bytes, std::memory_order_relaxed);
}

bool CMemoryBudget::Allows(std::int64_t bytes)
{
    if (Fits(bytes))
        return true;
    ReportRefusal();
    return false;
}

void CMemoryBudget::ReportRefusal()
{
    // The exchange lets just one of several threads refused together show the message.
    if (m_reported.exchange(true))
        return;
    const qint64 mb = m_limit / (1024 * 1024);
    qx::ShowMessage(QStringLiteral("The drawing needs more memory than one document may use (%1 MB, "
                                   "setting \"DocumentMemoryMB\"). It was cut where the limit was reached.")
                        .arg(mb),
                    QStringLiteral("Memory limit"), qx::PromptIcon::Warning);
}

std::int64_t DocumentBudget(const CSettings& settings)
{
    // "DocumentMemoryQuarter" = 1 keeps the older choice: a quarter of the machine, however large.
    const bool quarter = qx::Profile().GetProfileInt(QStringLiteral("Workspace (Unicode)"),
                                                     QStringLiteral("DocumentMemoryQuarter"), 0) != 0;
    const std::int64_t mb =
        quarter ? qx::app::DefaultDocumentMemoryMB(qx::app::CurrentMachineFacts().totalMemory, true)
                : std::int64_t{settings.DocumentMemoryMB};
    // Zero or less becomes 0, which Charge treats as unlimited.
    return mb > 0 ? mb * 1024 * 1024 : 0;
}

} // namespace qx::model
