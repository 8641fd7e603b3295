#include "model/RenderBitmap.h"

#include "model/DibTransform.h"
#include "model/MemoryBudget.h"
#include "model/Zuvezed.h"
#include "platform/DcStretch.h"
#include "platform/DeviceContext.h"
#include "util/DrawHelpers.h"
#include "util/Geometry.h"

#include <zlib.h>

#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace qx::model {

namespace {

// Inflated compressed bitmaps, so that a repaint does not inflate a large scan again. Entries are
// found by the stored bytes themselves (place, length and checksum), so a bitmap table that was
// changed by a crop or a page load never finds a stale picture; old entries age out.
class BitmapCache {
public:
    std::shared_ptr<const PackedDib> Get(const BITMAPENTRY& entry, const CZuvezed& model, int index)
    {
        const Key key{entry.compressed.data(), entry.compressed.size(),
                      crc32(0L, entry.compressed.data(),
                            static_cast<uInt>(std::min<std::size_t>(entry.compressed.size(), 0xFFFFFFFFu))),
                      entry.uncompressedSize};
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_items.begin(); it != m_items.end(); ++it) {
                if (it->key == key) {
                    m_items.splice(m_items.begin(), m_items, it);
                    return it->dib;
                }
            }
        }
        // The inflated copy counts against its document's budget for as long as it is kept;
        // copies of other pictures may be what fills the budget, so they go first.
        if (!model.Budget().Fits(entry.uncompressedSize))
            Clear();
        auto dib = std::make_shared<const PackedDib>(model.ExpandBitmap(index));
        if (dib->isNull())
            return dib;
        CBudgetCharge charge;
        if (!CBudgetCharge::Take(model.Budget(), static_cast<std::int64_t>(dib->size()), charge))
            return dib; // drawn this once, not kept
        std::lock_guard lock(m_mutex);
        m_items.push_front({key, dib, std::move(charge)});
        m_bytes += dib->size();
        while (m_items.size() > 1 && (m_bytes > kMaxBytes || m_items.size() > kMaxItems)) {
            m_bytes -= m_items.back().dib->size();
            m_items.pop_back();
        }
        return dib;
    }

    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_items.clear();
        m_bytes = 0;
    }

private:
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;
    static constexpr std::size_t kMaxItems = 32;
    struct Key {
        const void* data;
        std::size_t size;
        uLong crc;
        std::uint32_t inflated;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Item {
        Key key;
        std::shared_ptr<const PackedDib> dib;
        CBudgetCharge charge;
    };
    std::mutex m_mutex;
    std::list<Item> m_items;
    std::size_t m_bytes = 0;
};

BitmapCache& Cache()
{
    // Never destroyed: a model that outlives the static objects (one held by another static)
    // still clears the cache from its destructor at exit.
    static BitmapCache& cache = *new BitmapCache;
    return cache;
}

// A turned bitmap of more pixels than this is not drawn: its turned copy would not fit in memory.
constexpr long long kMaxWorkPixels = 1LL << 28;

} // namespace

void ClearBitmapCache()
{
    Cache().Clear();
}

int DrawBitmapRecord(const BitmapDrawContext& c, const std::int32_t* rec)
{
    const RENDEROPTIONS& o = c.options;
    CDeviceContext& dc = c.dc;
    const POINT p1 = c.transform.MapInt(rec[3], rec[4]);
    const POINT p2 = c.transform.MapInt(rec[5], rec[6]);
    const RECT box{std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
    if (Rejected(box, c.clip))
        return 1;
    const DWORD rop = static_cast<DWORD>(rec[1]);
    const bool transparent = rec[2] != 0;
    const long long destWl = static_cast<long long>(box.right) - box.left + 1;
    const long long destHl = static_cast<long long>(box.bottom) - box.top + 1;
    if (destWl > INT_MAX || destHl > INT_MAX)
        return 1;
    const int destW = static_cast<int>(destWl);
    const int destH = static_cast<int>(destHl);

    const BITMAPENTRY* entry = c.model.GetBitmapEntry(rec[7]);
    if (!entry)
        return 1;
    std::shared_ptr<const PackedDib> inflated;
    const PackedDib* dib = &entry->handle;
    // The table entry, not the record kind, says how the bitmap is stored.
    if (entry->IsCompressed()) {
        inflated = Cache().Get(*entry, c.model, rec[7]);
        dib = inflated.get();
    }
    if (!dib || dib->isNull())
        return 1;
    const int w = dib->Width();
    const int h = dib->RowCount();

    const bool mirror = o.mirrorLeftRight != 0;
    const bool flip = o.mirrorTopBottom != 0;
    PackedDib rotated;
    const PackedDib* work = dib;
    // Without rotation, mirror and flip are done by the stretch itself: no copy of the scan.
    bool stretchMirror = mirror;
    bool stretchFlip = flip;
    if (o.rotation != 0) {
        int rw = w, rh = h;
        qx::util::GetRotatedExtentInt(o.rotation, rw, rh);
        if (rw <= 0 || rh <= 0)
            return 1;
        const double ratio = std::min(static_cast<double>(destW) / rw, static_cast<double>(destH) / rh);
        const int sw = RenderTransform::Trunc(rw * ratio);
        const int sh = RenderTransform::Trunc(rh * ratio);
        if (sw < 1 || sh < 1)
            return 1;
        PackedDib mirrored;
        const PackedDib* src = dib;
        if (mirror) {
            mirrored = MirrorDib(*src);
            src = &mirrored;
        }
        if (flip) {
            PackedDib flipped = FlipDib(*src);
            mirrored = std::move(flipped);
            src = &mirrored;
        }
        if (src->isNull())
            return 1;
        if (o.printQuality || ratio >= 1) {
            // Turned at its own size; the stretch enlarges it. Turning it at the size shown
            // would need a picture as large as the zoomed bitmap.
            if (static_cast<long long>(rw) * rh > kMaxWorkPixels)
                return 1;
            rotated = RotateDib(*src, o.rotation, rw, rh, rw, rh, 0);
        } else if (o.antiAlias && ratio < 1) {
            // Shrink with area averaging first, then turn the small picture: thin lines survive.
            const int pw = std::max(RenderTransform::Trunc(w * ratio), 1);
            const int ph = std::max(RenderTransform::Trunc(h * ratio), 1);
            DibStretch st;
            st.sw = w;
            st.sh = h;
            st.dest = QRect(0, 0, pw, ph);
            st.areaAverage = true;
            const QImage small = StretchDibRegion(*src, st, st.dest);
            if (small.isNull())
                return 0;
            const PackedDib scaled = PackedDib::FromQImage(small.convertToFormat(QImage::Format_RGB888));
            if (scaled.isNull())
                return E_OUTOFMEMORY;
            rotated = RotateDib(scaled, o.rotation, sw, sh, sw, sh, 0);
        } else {
            rotated = RotateScaleDib(*src, o.rotation, sw, sh, rw, rh, ratio, ratio, 0);
        }
        work = &rotated;
        stretchMirror = stretchFlip = false;
    }
    if (work->isNull())
        return 1;

    const int ww = work->Width();
    const int wh = work->RowCount();
    const int bpp = work->BitCount();
    const double ratio = std::min(static_cast<double>(destW) / ww, static_cast<double>(destH) / wh);
    // A mirrored stretch runs from the far edge with a negative extent.
    const int x = stretchMirror ? box.left + destW - 1 : box.left;
    const int y = stretchFlip ? box.top + destH - 1 : box.top;
    const int sdw = stretchMirror ? -destW : destW;
    const int sdh = stretchFlip ? -destH : destH;

    // Monochrome views draw the ink of a black-and-white bitmap in the current colour.
    std::vector<QRgb> palette;
    const std::vector<QRgb>* table = nullptr;
    auto recolour = [&] {
        if (!o.monochrome || bpp != 1)
            return;
        palette = DibColorTable(*work);
        if (palette.size() < 2)
            return;
        const bool whiteFirst = (palette[0] & 0xFFFFFFu) == 0xFFFFFFu;
        palette[whiteFirst ? 1 : 0] =
            qRgb(GetRValue(c.currentColor), GetGValue(c.currentColor), GetBValue(c.currentColor));
        table = &palette;
    };

    const bool aa = o.antiAlias != 0;
    const bool trb = o.transparentRaster != 0;
    if (o.printQuality || rop != SRCCOPY || trb) {
        if (trb && transparent) {
            if (o.printQuality && bpp == 8) {
                qx::util::DrawDibTransparent(dc, *work, x, y, sdw, sdh, 0, 0, ww, wh, 255);
                return 1;
            }
            recolour();
            const int mode =
                (aa && ratio < 1) || (bpp == 1 && !o.singleColour && ratio < 1) ? HALFTONE : COLORONCOLOR;
            const int old = dc.SetStretchBltMode(mode);
            dc.StretchDIBitsTransparent(x, y, sdw, sdh, *work, rop, table, 0xFFFFFF);
            dc.SetStretchBltMode(old);
            return 1;
        }
        recolour();
        const bool halftone = (aa && ratio < 1) || (o.monochrome && bpp == 1 && c.currentColor != 0 &&
                                                    !o.singleColour && ratio < 1);
        dc.SetStretchBltMode(halftone ? HALFTONE : COLORONCOLOR);
        dc.StretchDIBits(x, y, sdw, sdh, 0, 0, ww, wh, *work, o.singleColour ? SRCAND : rop, table);
        return 1;
    }
    dc.SetStretchBltMode(HALFTONE);
    dc.StretchDIBits(x, y, sdw, sdh, 0, 0, ww, wh, *work, SRCCOPY, nullptr);
    return 1;
}

} // namespace qx::model
