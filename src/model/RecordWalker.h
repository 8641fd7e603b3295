// Walking one page's records through the block chain, as the renderer, the replay, the fit and
// the viewing tools do.
#pragma once

#include "model/RecordFormat.h"

#include <type_traits>

namespace qx::model {

// Walks one page's records: from a first block through the chain, record by record, delivering
// the page-end record last. An unknown opcode skips the rest of its block. A line run is
// delivered as the line records it stands for, one at a time, each written out in the walker.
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
        if (m_segment + 1 < m_segments) {
            RunSegmentRecord(m_block->words + m_pos, ++m_segment, m_x, m_y, m_line);
            m_enteredBlock = false;
            return true;
        }
        m_segment = m_segments = 0;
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
            const int op = RecordOp(rec[0]);
            m_atPageEnd = op == REC_PAGEEND;
            if (op == REC_LINERUN) {
                m_segments = rec[2];
                m_x = rec[3];
                m_y = rec[4];
                RunSegmentRecord(rec, 0, m_x, m_y, m_line);
            }
            return true;
        }
        m_done = true;
        return false;
    }

    // The record, or for a line of a run the line record written out here.
    const std::int32_t* Record() const { return m_segments ? m_line : m_block->words + m_pos; }
    int Size() const { return m_segments ? 6 : static_cast<int>(m_size); }
    int Opcode() const { return RecordOp(Record()[0]); }
    // Where the record stands in its block, and which line of a run it is (0 for any other).
    std::uint32_t Offset() const { return m_pos; }
    std::uint32_t Segment() const { return static_cast<std::uint32_t>(m_segment); }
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
    // The line run being delivered: its line count, the line delivered, that line's end point
    // and its record.
    int m_segments = 0;
    int m_segment = 0;
    int m_x = 0;
    int m_y = 0;
    std::int32_t m_line[6] = {};
};

using RecordWalker = BasicRecordWalker<const RECORDBLOCK>;

} // namespace qx::model
