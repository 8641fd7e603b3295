// How much memory one document may take: record blocks, bitmap entries, the rasters a reader
// builds and the renderer's inflated copies of compressed bitmaps are charged against one limit,
// whatever a file's own headers declare. What would pass the limit is refused, and the load says
// so once.
#pragma once

#include <atomic>
#include <cstdint>

class CSettings;

namespace qx::model {

class CMemoryBudget {
public:
    // limit in bytes; 0 = no budget.
    explicit CMemoryBudget(std::int64_t limit = 0) : m_limit(limit > 0 ? limit : 0) {}
    CMemoryBudget(const CMemoryBudget&) = delete;
    CMemoryBudget& operator=(const CMemoryBudget&) = delete;

    void SetLimit(std::int64_t bytes) { m_limit = bytes > 0 ? bytes : 0; }
    std::int64_t GetLimit() const { return m_limit; }
    std::int64_t GetUsed() const { return m_used.load(std::memory_order_relaxed); }

    // Takes `bytes` from the budget; false, with nothing taken and the refusal reported, when
    // the total would pass the limit. Negative amounts are refused.
    bool Charge(std::int64_t bytes);
    void Release(std::int64_t bytes);
    // Whether `bytes` more would still fit, without taking them: readers ask before they
    // allocate a raster whose size a file declares. A "no" is reported like a refused charge.
    bool Allows(std::int64_t bytes);
    // The same question without telling anyone.
    bool Fits(std::int64_t bytes) const
    {
        return bytes >= 0 && (m_limit == 0 || bytes <= m_limit - GetUsed());
    }

    // A load starts: its first refusal will be told again.
    void BeginLoad() { m_reported.store(false); }
    // Something of this load was refused.
    bool Refused() const { return m_reported.load(); }
    // The one place a refusal is told: the first of a load shows the message (a line on stderr
    // in unattended runs); later ones of the same load are silent.
    void ReportRefusal();

private:
    std::int64_t m_limit = 0;
    std::atomic<std::int64_t> m_used{0};
    std::atomic<bool> m_reported{false};
};

// The limit the settings give a new document, in bytes (0 = none).
std::int64_t DocumentBudget(const CSettings& settings);

// An amount charged to a budget and given back when the holder goes.
class CBudgetCharge {
public:
    CBudgetCharge() = default;
    CBudgetCharge(CMemoryBudget* budget, std::int64_t bytes) : m_budget(budget), m_bytes(bytes) {}
    ~CBudgetCharge()
    {
        if (m_budget)
            m_budget->Release(m_bytes);
    }
    CBudgetCharge(const CBudgetCharge&) = delete;
    CBudgetCharge& operator=(const CBudgetCharge&) = delete;
    CBudgetCharge(CBudgetCharge&& other) noexcept : m_budget(other.m_budget), m_bytes(other.m_bytes)
    {
        other.m_budget = nullptr;
        other.m_bytes = 0;
    }
    CBudgetCharge& operator=(CBudgetCharge&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_budget = other.m_budget;
            m_bytes = other.m_bytes;
            other.m_budget = nullptr;
            other.m_bytes = 0;
        }
        return *this;
    }
    // Charges `bytes`; an empty charge (and false) when the budget refuses.
    static bool Take(CMemoryBudget& budget, std::int64_t bytes, CBudgetCharge& out)
    {
        if (!budget.Charge(bytes))
            return false;
        out.Reset();
        out.m_budget = &budget;
        out.m_bytes = bytes;
        return true;
    }
    void Reset()
    {
        if (m_budget)
            m_budget->Release(m_bytes);
        m_budget = nullptr;
        m_bytes = 0;
    }

private:
    CMemoryBudget* m_budget = nullptr;
    std::int64_t m_bytes = 0;
};

} // namespace qx::model
