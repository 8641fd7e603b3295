/*
 * Records a page with 16-bit coordinates and writes it behind a placeable header. Begin settles
 * the divisor, then starts the recording; End takes the records and builds the header from the
 * same divisor and page box.
 */
#include "export/metafile/WMFExport.h"

#include "model/RecordFormat.h"

#include <algorithm>

namespace {

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

} // namespace

HRESULT CWMFExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    if (FAILED(CExport::Begin(path, x0, y0, x1, y1, pageCount)))
        return E_FAIL;
    // The smallest divisor of 300 that brings the page into 16 bits: the header then says 300 / k
    // units per inch, and the picture keeps its size.
    const std::int64_t larger =
        std::max<std::int64_t>(qx::model::ClampToInt(x1) + 1, qx::model::ClampToInt(y1) + 1);
    int divisor = 300;
    // Each candidate divides 300 evenly. A side of 66000 gives 33000 for k = 2, still too large,
    // and 22000 for k = 3, so the header says 100 units per inch.
    for (int k : {1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 25, 30, 50, 60, 75, 100, 150, 300})
        if (larger / k <= 32767) {
            divisor = k;
            break;
        }
    // Set before recording starts, because the first pen's width is already divided by it.
    SetDivisor(divisor);
    StartRecording(std::make_unique<qx::WmfRecorder>(), x0, y0, x1, y1);
    return S_OK;
}

HRESULT CWMFExport::End()
{
    if (!Recorder())
        return E_FAIL;
    const std::vector<std::uint8_t> bits = FinishRecording();
    using qx::model::ClampToInt;
    const int k = Divisor();
    std::vector<std::uint8_t> head;
    // Ten words make 20 bytes; the checksum completes the 22.
    const std::uint16_t words[10] = {
        std::uint16_t(kPlaceableKey & 0xFFFF),
        std::uint16_t(kPlaceableKey >> 16),
        0,
        std::uint16_t(std::int16_t(ClampToInt(PageX0()) / k)),
        std::uint16_t(std::int16_t(ClampToInt(PageY0()) / k)),
        std::uint16_t(std::int16_t(std::min(ClampToInt(PageX1()) / k + 1, 32767))),
        std::uint16_t(std::int16_t(std::min(ClampToInt(PageY1()) / k + 1, 32767))),
        std::uint16_t(kUnitsPerInch / k),
        0,
        0,
    };
    std::uint16_t checksum = 0;
    for (std::uint16_t w : words) {
        Put16(head, w);
        // The checksum is the XOR of the ten words before it.
        checksum ^= w;
    }
    Put16(head, checksum);
    // The placeable header, then the metafile as recorded.
    WriteOutput(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
    WriteOutput(std::string_view(reinterpret_cast<const char*>(bits.data()), bits.size()));
    return CExport::End();
}
