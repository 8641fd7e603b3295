// The end of a document: every page not yet fitted moves to the origin, page 0 optionally onto
// the paper the file asked for.
#include "model/Zuvezed.h"

#include "app/Settings.h"

#include <algorithm>

using namespace qx::model;

namespace {

int ShiftCoord(std::int32_t v, std::int32_t by)
{
    return ClampToInt(static_cast<std::int64_t>(v) - by);
}

} // namespace

HRESULT CZuvezed::EndDocument()
{
    NewPage();
    FitPages();
    m_blockMemory.ReleaseSpare();
    return S_OK;
}

void CZuvezed::FitPages()
{
    const int pages = std::min<int>(m_pageIndex, kMaxPages);
    auto needsFit = [&](int p) {
        return m_pages[p].loaded && !m_pages[p].fitted && m_pages[p].firstBlock;
    };

    // The paper the file asked for, turned like page 0, becomes page 0's extent.
    bool paperMode = false;
    if (pages > 0 && needsFit(0)) {
        PAGEINFO& p0 = m_pages[0];
        const std::int64_t w = static_cast<std::int64_t>(p0.maxX) - p0.minX;
        const std::int64_t h = static_cast<std::int64_t>(p0.maxY) - p0.minY;
        int pw = 0, ph = 0;
        const BOOL given = GetPaperSize(0, pw, ph);
        if ((w > h && pw < ph) || (h > w && ph < pw))
            std::swap(pw, ph);
        paperMode = theSettings.ShowFilePaperSize && given && pw != 0 && ph != 0;
        if (paperMode) {
            const int bigW = ClampToInt(std::max<std::int64_t>(w, pw));
            const int bigH = ClampToInt(std::max<std::int64_t>(h, ph));
            if (p0.minX < 0 && p0.minY < 0) {
                p0.maxX = bigW;
                p0.maxY = bigH;
            } else if (p0.minX < 0) {
                p0.minY = 0;
                p0.maxX = bigW;
                p0.maxY = bigH;
            } else if (p0.minY < 0) {
                p0.minX = 0;
                p0.maxX = bigW;
                p0.maxY = bigH;
            } else {
                p0.minX = p0.minY = 0;
                p0.maxX = pw;
                p0.maxY = ph;
            }
        }
    }

    for (int p = 0; p < pages; ++p) {
        if (!needsFit(p))
            continue;
        PAGEINFO& page = m_pages[p];
        const std::int32_t dx = page.minX;
        const std::int32_t dy = page.minY;
        if (dx != 0 || dy != 0) {
            MutableRecordWalker walk(page.firstBlock);
            while (walk.Next()) {
                std::int32_t* r = walk.Record();
                auto shiftXY = [&](int at) {
                    r[at] = ShiftCoord(r[at], dx);
                    r[at + 1] = ShiftCoord(r[at + 1], dy);
                };
                switch (walk.Opcode()) {
                case REC_LINE:
                case REC_RECTANGLE:
                case REC_FILLEDRECTANGLE:
                    shiftXY(2);
                    shiftXY(4);
                    break;
                case REC_CIRCLE:
                case REC_ARC:
                case REC_TEXTBEGIN:
                    shiftXY(2);
                    break;
                case REC_POLYLINE:
                case REC_POLYGON:
                    shiftXY(3);
                    shiftXY(5);
                    for (int i = 0; i < r[2]; ++i)
                        shiftXY(7 + 2 * i);
                    break;
                case REC_POLYPOLYGON: {
                    shiftXY(4);
                    shiftXY(6);
                    const int first = 8 + r[2];
                    for (int i = 0; i < r[3]; ++i)
                        shiftXY(first + 2 * i);
                    break;
                }
                case REC_BITMAP:
                case REC_COMPRESSEDBITMAP:
                    shiftXY(3);
                    shiftXY(5);
                    break;
                case REC_ANCHOR:
                    shiftXY(1);
                    break;
                default:
                    break;
                }
            }
        }
        // The minima stay: they tell the shift applied, from which the replay restores the
        // file's own placement. Page 0 in paper mode already holds its size.
        if (!(paperMode && p == 0)) {
            page.maxX = ShiftCoord(page.maxX, page.minX);
            page.maxY = ShiftCoord(page.maxY, page.minY);
        }
        page.fitted = 1;
    }
}
