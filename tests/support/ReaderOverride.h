// Puts a reader row of the load dispatch in place for one scope and the previous one (or none)
// back afterwards.
#pragma once

#include "readers/ReaderEntryPoints.h"

namespace qx::test {

class ReaderOverride {
public:
    ReaderOverride(int type, qx::model::READERENTRIES row) : m_type(type)
    {
        if (const qx::model::READERENTRIES* old = qx::model::FindReader(type))
            m_old = *old;
        qx::model::RegisterReader(type, std::move(row));
    }
    ~ReaderOverride() { qx::model::RegisterReader(m_type, m_old); }
    ReaderOverride(const ReaderOverride&) = delete;
    ReaderOverride& operator=(const ReaderOverride&) = delete;

private:
    int m_type;
    qx::model::READERENTRIES m_old;
};

} // namespace qx::test
