// What the rest of the program asks of a display list: pages, pens, bitmaps, the loaded file and
// its page properties; the options of the next load; pages of multi-page files read on demand.
#include "model/RenderBitmap.h"
#include "model/Zuvezed.h"

#include "model/FileTypes.h"

#include <libdeflate.h>

#include <algorithm>
#include <iterator>

using namespace qx::model;

int CZuvezed::GetPageCount() const
{
    return m_declaredPageCount != 0 ? m_declaredPageCount : m_pageIndex;
}

void CZuvezed::GetPageExtents(int page, int& minX, int& minY, int& maxX, int& maxY) const
{
    const PAGEINFO& p = GetPage(page);
    minX = p.minX;
    minY = p.minY;
    maxX = p.maxX;
    maxY = p.maxY;
}

void CZuvezed::GetPageOrigin(int page, int& minX, int& minY) const
{
    const PAGEINFO& p = GetPage(page);
    minX = p.minX;
    minY = p.minY;
}

int CZuvezed::GetPageSize(int page, int& width, int& height) const
{
    const PAGEINFO& p = GetPage(page);
    if (!p.loaded) {
        width = height = 0;
        return 0;
    }
    width = ClampToInt(static_cast<std::int64_t>(p.maxX) + 1);
    height = ClampToInt(static_cast<std::int64_t>(p.maxY) + 1);
    return 1;
}

HRESULT CZuvezed::GetPageDescription(int page, QString& text) const
{
    const PAGEINFO& p = GetPage(page);
    if (!p.firstBlock)
        return E_FAIL;
    text = p.description;
    return S_OK;
}

BOOL CZuvezed::GetPaperSize(int, int& width, int& height) const
{
    width = m_paperWidth;
    height = m_paperHeight;
    return m_paperGiven;
}

BOOL CZuvezed::GetPenInfo(int pen, int& useCount, COLORREF& color, int& lineType, int& width) const
{
    if (pen < 0 || pen >= kPenCount)
        return FALSE;
    const PENINFO& p = m_pens[pen];
    useCount = p.useCount;
    color = static_cast<COLORREF>(p.color);
    lineType = p.lineType;
    width = p.width;
    return TRUE;
}

BOOL CZuvezed::IsRaster() const
{
    return IsRasterFileType(m_fileType) ? TRUE : FALSE;
}

BOOL CZuvezed::UsesRasterOps(bool transparentRasterExport) const
{
    return m_mergePens || m_usesRop2 || (transparentRasterExport && m_ropBitmapCount > 0);
}

BOOL CZuvezed::HasBlendedBitmaps() const
{
    return m_transparentBitmapCount > 0 || m_ropBitmapCount > 0;
}

int CZuvezed::GetPagePropertyCount(int page) const
{
    const auto it = m_pageProperties.find(page);
    return it == m_pageProperties.end() ? 0 : static_cast<int>(it->second.size());
}

BOOL CZuvezed::GetPageProperty(int page, int index, QString& key, QString& value) const
{
    const auto it = m_pageProperties.find(page);
    if (it == m_pageProperties.end() || index < 0 || index >= static_cast<int>(it->second.size()))
        return FALSE;
    const auto entry = std::next(it->second.begin(), index);
    key = entry->first;
    value = entry->second;
    return TRUE;
}

void CZuvezed::SetPdfRasterOptions(int dpi, int bitsPerPixel)
{
    m_pdfDpi = dpi;
    m_pdfBitsPerPixel = bitsPerPixel;
}

void CZuvezed::SetPsRasterOptions(int dpi, int bitsPerPixel, int disableCropping)
{
    m_psDpi = dpi;
    m_psBitsPerPixel = bitsPerPixel;
    m_psDisableCropping = disableCropping;
}

void CZuvezed::SetDxfOptions(int unit, const QString& fontFolder)
{
    m_dxfUnit = unit;
    m_dxfFontFolder = fontFolder;
}

void CZuvezed::SetResolution(int, int y)
{
    m_resolution = y;
}

const BITMAPENTRY* CZuvezed::GetBitmapEntry(int index) const
{
    return index >= 0 && index < m_bitmapCount ? &m_bitmaps[index] : nullptr;
}

qx::PackedDib CZuvezed::ExpandBitmap(int index) const
{
    const BITMAPENTRY* e = GetBitmapEntry(index);
    if (!e)
        return {};
    // The copy is made only while the document's budget has room for it.
    const std::int64_t need =
        e->IsCompressed() ? std::int64_t{e->uncompressedSize} : static_cast<std::int64_t>(e->handle.size());
    if (!m_budget.Allows(need))
        return {};
    if (!e->IsCompressed())
        return e->handle.Clone();
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(e->uncompressedSize);
    } catch (const std::bad_alloc&) {
        return {};
    }
    // The stream must fill the picture exactly; libdeflate checks that and the stream's checksum.
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    const bool inflated =
        decompressor && libdeflate_zlib_decompress(decompressor, e->compressed.data(), e->compressed.size(),
                                                   bytes.data(), bytes.size(), nullptr) == LIBDEFLATE_SUCCESS;
    libdeflate_free_decompressor(decompressor);
    if (!inflated)
        return {};
    return qx::PackedDib::FromBytes(std::move(bytes));
}

bool CZuvezed::KeepLoadFailure(const qx::model::READFAILURE& failure)
{
    if (m_loadFailure.Failed() || !failure.Failed())
        return false;
    m_loadFailure = failure;
    return true;
}

HRESULT CZuvezed::DetachFirstBitmap(qx::PackedDib& dib, int& xDpi, int& yDpi)
{
    if (IsVectorFileType(m_fileType) || m_bitmapCount == 0)
        return E_FAIL;
    BITMAPENTRY& e = m_bitmaps[0];
    qx::PackedDib out;
    if (e.IsCompressed()) {
        out = ExpandBitmap(0);
        e.compressed.clear();
    } else {
        out = std::move(e.handle);
    }
    e.handle = qx::PackedDib();
    if (out.isNull())
        return E_FAIL;
    dib = std::move(out);
    xDpi = resolutionX;
    yDpi = resolutionY;
    return S_OK;
}

HRESULT CZuvezed::ClearPage(int page)
{
    PAGEINFO* p = GetMutablePage(page);
    if (!p)
        return E_INVALIDARG;
    ResetExtents();
    const HRESULT hr = StartBlock(kBlockWords);
    ResetPageAttributes();
    // The page's bitmaps are about to be read again: inflated copies of the old ones only cost
    // memory now.
    qx::model::ClearBitmapCache();
    // The page's earlier blocks stay in the model's store; a fresh chain without a page-end
    // record must not count as a loaded page, or walkers would run into later pages' blocks.
    p->firstBlock = SUCCEEDED(hr) ? m_currentBlock : nullptr;
    p->loaded = 0;
    p->fitted = 0;
    p->minX = p->minY = p->maxX = p->maxY = 0;
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CZuvezed::LoadPage(int page, int& loadedNow)
{
    loadedNow = 0;
    PAGEINFO* p = GetMutablePage(page);
    if (!p)
        return E_INVALIDARG;
    if (p->loaded)
        return S_OK;
    const HRESULT cleared = ClearPage(page);
    if (FAILED(cleared))
        return cleared;
    const int firstBitmap = m_bitmapCount;
    HRESULT hr = E_FAIL;
    const std::size_t source = static_cast<std::size_t>(p->sourceFile);
    // A copy: the loader runs a load, which installs the loader again.
    const PageLoader loader = m_pageLoader;
    if (!loader) {
        // No load filled this model, so there is no file to read the page from.
    } else if (source == 0) {
        hr = loader(m_filePath, m_fileType, this, page);
    } else if (source <= m_appendedFiles.size()) {
        // The appended file's reader numbers its pages from its own start.
        const auto& [path, type] = m_appendedFiles[source - 1];
        const int ownType = m_fileType;
        m_readPageBase = page - p->sourcePage;
        hr = loader(path, type, this, p->sourcePage);
        m_readPageBase = 0;
        m_fileType = ownType;
    }
    loadedNow = SUCCEEDED(hr) ? 1 : 0;
    p->firstBitmap = firstBitmap;
    p->endBitmap = m_bitmapCount;
    return hr;
}

bool CZuvezed::ReleasePage(int page)
{
    PAGEINFO* p = GetMutablePage(page);
    if (!p || !p->loaded || p->endBitmap <= p->firstBitmap || p->endBitmap > m_bitmapCount)
        return false;
    for (int i = p->firstBitmap; i < p->endBitmap; ++i) {
        BITMAPENTRY& e = m_bitmaps[static_cast<std::size_t>(i)];
        m_budget.Release(e.IsCompressed() ? static_cast<std::int64_t>(e.compressed.size())
                                          : static_cast<std::int64_t>(e.handle.size()));
        e = BITMAPENTRY{};
    }
    // Its records still name the entries let go: the page is read again before it is drawn.
    p->loaded = 0;
    p->firstBitmap = p->endBitmap = 0;
    return true;
}

HRESULT CZuvezed::DeclareAppendedPages(const QString& path, int type, int first, int count)
{
    if (first < 0 || first >= kMaxPages || count <= 1)
        return S_OK;
    try {
        m_appendedFiles.emplace_back(path, type);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Pages past the table are not recorded: the load keeps the first 500.
    const int last =
        static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(first) + count, kMaxPages));
    for (int slot = first + 1; slot < last; ++slot) {
        m_pages[slot].sourceFile = static_cast<std::int32_t>(m_appendedFiles.size());
        m_pages[slot].sourcePage = slot - first;
        m_pages[slot].loaded = 0;
    }
    m_pageIndex = std::max(m_pageIndex, last);
    return S_OK;
}
