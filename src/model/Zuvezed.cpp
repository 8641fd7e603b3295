// Construction and the block chain of the display list.
#include "model/RenderBitmap.h"
#include "model/Zuvezed.h"
#include "model/WorkLimit.h"

#include <algorithm>
#include <cmath>
#include <new>

using namespace qx::model;

CZuvezed::CZuvezed()
{
    if (!NewBlock(kBlockWords))
        throw std::bad_alloc();
    m_firstBlock = m_currentBlock;
    m_pages[0].firstBlock = m_firstBlock;
    m_bitmaps.resize(kInitialBitmapCapacity);
    SelectPen(1);
    SetPenWidth(0);
    SetLineType(9, 0);
    SetPenColor(0);
    StorePenAttributes();
}

CZuvezed::~CZuvezed()
{
    ForgetWork(this);
    // Inflated copies of this model's bitmaps would otherwise stay until they age out.
    qx::model::ClearBitmapCache();
}

void CZuvezed::BeginLoad()
{
    m_recordingCut = 0;
    m_budget.BeginLoad();
}

RECORDBLOCK* CZuvezed::NewBlock(int words, bool pageEndOnly)
{
    // The page-end record that closes a page cut by the budget gets a block of just its size,
    // outside the budget, so that what was recorded before the cut stays a page.
    const int capacity = pageEndOnly ? words : std::max(kBlockWords, words);
    const std::int64_t bytes = static_cast<std::int64_t>(capacity) * 4 + std::int64_t{sizeof(RECORDBLOCK)};
    // Once the budget refused a block, or the reading took the steps its file may take, the
    // recording stays cut for the rest of the load: later small records would otherwise leave
    // holes in what is kept.
    if (!pageEndOnly &&
        (m_recordingCut || !SpendWork(*this, capacity / kRecordWordsPerStep) || !m_budget.Charge(bytes))) {
        m_recordingCut = 1;
        return nullptr;
    }
    std::unique_ptr<RECORDBLOCK> block;
    try {
        block = std::make_unique<RECORDBLOCK>();
        block->words = m_blockMemory.Allocate(static_cast<std::size_t>(capacity));
        if (!block->words)
            throw std::bad_alloc();
        // Reserved ahead so that keeping the block below cannot fail after it was made.
        if (m_blockStore.size() == m_blockStore.capacity())
            m_blockStore.reserve(std::max<std::size_t>(16, 2 * m_blockStore.size()));
    } catch (const std::bad_alloc&) {
        if (!pageEndOnly)
            m_budget.Release(bytes);
        return nullptr;
    }
    block->capacity = capacity;
    RECORDBLOCK* raw = block.get();
    m_blockStore.push_back(std::move(block));
    if (m_lastBlock)
        m_lastBlock->next = raw;
    m_lastBlock = raw;
    m_currentBlock = raw;
    m_writePos = raw->words;
    m_runRecord = nullptr;
    return raw;
}

HRESULT CZuvezed::EnsureRoomSlow(int words)
{
    if (words < 0 || !NewBlock(words))
        return E_OUTOFMEMORY;
    return S_OK;
}

HRESULT CZuvezed::StartBlock(int words)
{
    if (!NewBlock(words))
        return E_OUTOFMEMORY;
    m_discarding = 0;
    return S_OK;
}

void CZuvezed::ResetExtents()
{
    m_extMaxX = m_extMaxY = INT_MIN;
    m_extMinX = m_extMinY = INT_MAX;
}

HRESULT CZuvezed::ResetPageAttributes()
{
    // A new page starts drawing with pen 1 black and thin; the pen table keeps what the file gave
    // pen 1 on the pages before.
    const PENINFO pen1 = m_pens[1];
    SelectPen(1);
    SetPenWidth(0);
    SetLineType(9, 0);
    SetPenColor(0);
    m_pens[1] = pen1;
    return S_OK;
}

const PAGEINFO& CZuvezed::GetPage(int page) const
{
    return m_pages[page];
}

PAGEINFO* CZuvezed::GetMutablePage(int page)
{
    return page >= 0 && page < kMaxPages ? &m_pages[page] : nullptr;
}

const PENINFO& CZuvezed::GetPen(int pen) const
{
    static const PENINFO kNoPen;
    return pen >= 0 && pen < kPenCount ? m_pens[pen] : kNoPen;
}

void CZuvezed::ResetUserLineTypes() const
{
    for (LINETYPEDEF& lt : RenderState().lineTypes)
        lt.userDefined = 0;
}

void CZuvezed::DefineUserLineTypeEntry(int index, int count, const int* elements) const
{
    if (count <= 0 || !elements || index < 0 || index >= 9)
        return;
    LINETYPEDEF& lt = RenderState().lineTypes[index];
    const int n = std::min(count, static_cast<int>(std::size(lt.elements)));
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) {
        lt.elements[i] = elements[i];
        sum += elements[i];
    }
    lt.userDefined = 1;
    lt.count = n;
    lt.sum = ClampToInt(sum);
}
