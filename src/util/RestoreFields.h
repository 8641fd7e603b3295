#pragma once

#include <functional>
#include <vector>

namespace qx {

// Puts the given fields back to the values they had when the scope began, however it ends; a
// command that borrows program-wide switches for one output uses it so that none carries over.
class RestoreFields {
public:
    template <class... T> explicit RestoreFields(T&... fields) { (Keep(fields), ...); }
    ~RestoreFields()
    {
        for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
            (*it)();
    }
    RestoreFields(const RestoreFields&) = delete;
    RestoreFields& operator=(const RestoreFields&) = delete;

    // Something else to undo when the scope ends; everything is undone in the reverse order it was kept.
    void AtEnd(std::function<void()> undo) { m_restore.push_back(std::move(undo)); }

private:
    template <class T> void Keep(T& field)
    {
        m_restore.push_back([&field, value = field] { field = value; });
    }
    std::vector<std::function<void()>> m_restore;
};

} // namespace qx
