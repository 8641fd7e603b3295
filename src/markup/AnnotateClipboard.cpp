// The markup clipboard block: a 16-byte head (version 2, record count, the copying window's id)
// followed by packed element records, each starting with its own size. Blocks travel between
// running copies of the program, so a pasted block is checked against its size before use.
#include "markup/Annotate.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::int32_t kClipVersion = 2;
constexpr std::size_t kHeadSize = 16;
// The block is this much longer than head and record need, zero-filled; readers go by the
// counts, never by the block size.
constexpr std::size_t kSlack = 1421 - kHeadSize;

void PutI32(std::span<BYTE> bytes, std::size_t offset, std::int32_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<BYTE>(v >> (8 * i));
}

} // namespace

HRESULT CAnnotate::CopySelected(std::vector<BYTE>* block) const
{
    if (!m_pSelection)
        return E_FAIL;
    MarkupRecordPtr record;
    m_pSelection->Pack(&record);
    if (!record)
        return S_OK;
    const std::size_t size = record->bytes.size();
    std::vector<BYTE> bytes;
    try {
        bytes.assign(kHeadSize + size + kSlack, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    qx::markup::CMarkupWriter w(bytes, 0);
    w.WriteI32(kClipVersion);
    w.WriteI32(1);
    const std::uint64_t window = m_pView ? m_pView->GetWindowId() : 0;
    w.WriteU32(static_cast<std::uint32_t>(window));
    w.WriteU32(static_cast<std::uint32_t>(window >> 32));
    w.WriteBytes(record->bytes.data(), size);
    if (block)
        *block = std::move(bytes);
    return S_OK;
}

HRESULT CAnnotate::Paste(std::span<BYTE> block)
{
    qx::markup::CMarkupReader head(block);
    const std::int32_t version = head.ReadI32();
    const std::int32_t count = head.ReadI32();
    if (head.Failed() || version != kClipVersion || count < 0 || !head.Skip(8))
        return E_FAIL;
    // Every record must lie inside the block before any is pasted: a block from another
    // process is not trusted, and a half-pasted block would be hard to undo.
    std::vector<std::pair<std::size_t, std::size_t>> records;
    std::size_t at = kHeadSize;
    for (std::int32_t i = 0; i < count; ++i) {
        qx::markup::CMarkupReader r(block);
        if (!r.Seek(at))
            return E_FAIL;
        const std::int32_t size = r.ReadI32();
        if (r.Failed() || size < static_cast<std::int32_t>(MARKUPELEMENTRECORD::kCommonSize) ||
            static_cast<std::size_t>(size) > block.size() - at)
            return E_FAIL;
        try {
            records.emplace_back(at, static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        at += static_cast<std::size_t>(size);
    }

    for (const auto& [offset, size] : records) {
        const std::span<BYTE> bytes = block.subspan(offset, size);
        // The pasted element lands on the current page; a layer this markup does not have
        // becomes the current one.
        PutI32(bytes, MARKUPELEMENTRECORD::kPageOffset, m_nPage);
        qx::markup::CMarkupReader r(bytes);
        r.Seek(MARKUPELEMENTRECORD::kLayerOffset);
        if (!LayerIndexValid(r.ReadI32()))
            PutI32(bytes, MARKUPELEMENTRECORD::kLayerOffset, m_nCurrentLayer);
        std::unique_ptr<CAnnotateElement> element;
        try {
            MARKUPELEMENTRECORD record(size);
            std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
            if (FAILED(CreateElementFromRecord(&record, &element)))
                continue;
        } catch (const std::bad_alloc&) {
            continue;
        }
        element->SetUser(m_szUserName);
        const SYSTEMTIME now = qx::markup::LocalTimeNow();
        element->SetCreated(&now);
        AddElement(std::move(element), FALSE, TRUE);
    }
    return S_OK;
}
