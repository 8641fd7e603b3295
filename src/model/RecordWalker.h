// Walking one page's records through the block chain, as the renderer, the replay, the fit and
// the viewing tools do.
#pragma once

#include "model/RecordFormat.h"

#include <type_traits>

namespace qx::model {

// Walks one page's records: from a first block through the chain, record by record, delivering
// the page-end record last. An unknown opcode skips the rest of its block.
template <class Block> class BasicRecordWalker {
public:
    using Word = std::conditional_t<std::is_const_v<Block>, const std::int32_t, std::int32_t>;

    explicit BasicRecordWalker(Block* first) : m_block(first) {}

    // Moves to the next record; false once the page-end record was delivered or the chain ends.
    bool Next()
    {
        if (m_done)
            return false;
        if (m_atPageEnd) {
            m_done = true;
            return false;
        }
        m_pos += m_size;
        m_size = 0;
        m_enteredBlock = m_first;
        m_first = false;
        while (m_block) {
            if (m_pos >= m_block->used || m_block->used > static_cast<std::uint32_t>(m_block->capacity)) {
                m_block = m_block->next;
                m_pos = 0;
                m_enteredBlock = true;
                continue;
            }
            Word* rec = m_block->words + m_pos;
            const int n = RecordLength(rec, m_block->used - m_pos);
            if (n <= 0) {
                m_pos = m_block->used;
                continue;
            }
            m_size = static_cast<std::uint32_t>(n);
            m_atPageEnd = RecordOp(rec[0]) == REC_PAGEEND;
            return true;
        }
        m_done = true;
        return false;
    }

    Word* Record() const { return m_block->words + m_pos; }
    int Size() const { return static_cast<int>(m_size); }
    int Opcode() const { return RecordOp(Record()[0]); }
    Block* CurrentBlock() const { return m_block; }
    // The current record is the first one met in its block (the renderer polls cancel per block).
    bool EnteredBlock() const { return m_enteredBlock; }

private:
    Block* m_block;
    std::uint32_t m_pos = 0;
    std::uint32_t m_size = 0;
    bool m_first = true;
    bool m_enteredBlock = true;
    bool m_atPageEnd = false;
    bool m_done = false;
};

using RecordWalker = BasicRecordWalker<const RECORDBLOCK>;
using MutableRecordWalker = BasicRecordWalker<RECORDBLOCK>;

} // namespace qx::model
