// Drawing the document: its own page, then the comparison file or the overlays; printers whose
// page needs raster operations or transparent images get the page as one memory picture.
#include "docview/QuorvexDoc.h"

#include "app/MachineFacts.h"
#include "app/Settings.h"
#include "docview/CompareAlignment.h"
#include "docview/PrinterDevice.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "platform/Prompt.h"
#include "model/RenderTransform.h"
#include "util/Geometry.h"

#include <cmath>

namespace {

// Coordinates far outside the page (a click miles off a tiny zoom) must not overflow an int.
constexpr auto Truncate = &qx::model::RenderTransform::Trunc;

constexpr std::int64_t kMiB = 1024 * 1024;
// Pictures up to this size are printed at full resolution without a second thought.
constexpr std::int64_t kPrintBitmapFloor = 64 * kMiB;

// The 1-bit picture a monochrome printer takes: palette entry 0 black, 1 white, rows bottom-up.
// Whatever was drawn is black; only the untouched white paper stays white.
qx::PackedDib MonochromeDib(const QImage& picture)
{
    // The loop below only switches bits on, so the rows have to start out zeroed for the drawn
    // parts to stay at entry 0, black.
    qx::PackedDib dib = qx::PackedDib::Create(picture.width(), picture.height(), 1, 2);
    if (dib.isNull())
        return dib;
    dib.SetPaletteEntry(0, 0, 0, 0);
    dib.SetPaletteEntry(1, 255, 255, 255);
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        BYTE* out = dib.ScanLineFromTop(y);
        for (int x = 0; x < picture.width(); ++x) {
            // The mask drops the alpha byte, so white counts whatever its alpha. The leftmost
            // pixel is the highest bit of a byte: x = 10 falls in byte 1, where 0x80 >> 2 sets
            // 0x20.
            if ((in[x] & 0xFFFFFFu) == 0xFFFFFFu)
                out[x >> 3] = static_cast<BYTE>(out[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    return dib;
}

} // namespace

std::int64_t qx::docview::CPrinterDevice::AvailableMemory() const
{
    return m_nAvailableMemory > 0 ? m_nAvailableMemory : qx::app::CurrentMachineFacts().availableMemory;
}

int qx::docview::CPrinterDevice::StretchDIBits(int x, int y, int width, int height, const PackedDib& dib)
{
    if (!m_target)
        return 0;
    return m_target->StretchDIBits(x, y, width, height, 0, 0, dib.Width(), dib.RowCount(), dib, SRCCOPY);
}

int qx::docview::CPrinterDevice::StretchBlt(int x, int y, int width, int height, const QImage& source)
{
    if (!m_target)
        return 0;
    m_target->Painter().drawImage(QRect(x, y, width, height), source);
    return 1;
}

// Collects the settings and the caller's view in one RENDEROPTIONS, then either passes it straight
// to DrawDirect or has DrawDirect fill a memory picture that is stretched onto the printer.
// Without a loaded drawing it returns 0 at once.
int CQuorvexDoc::Draw(qx::CDeviceContext& dc, double zoom, int offsetX, int offsetY, double rotation,
                      const RECT* clip, int screen, int fill, int mirror, int flip, int monochrome,
                      int greyScale, COLORREF background, const PENTABLEENTRY* penTable,
                      const std::int32_t* penVisible, int last, qx::docview::CPrinterDevice* printer)
{
    if (!m_pModel)
        return 0;
    m_pModel->SetAdjustColors(theSettings.AdjustColor);
    m_pModel->SetMergeMode(theSettings.ForceMergeMode);
    const bool rasterOps =
        m_pModel->UsesRasterOps(theSettings.TransparentRasterExport != 0) && theSettings.PrintRip;
    const int transparentBitmaps = m_pModel->HasBlendedBitmaps() ? m_pModel->GetBitmapCount() : 0;
    // Without a printer the page is drawn directly. For a printer the picture is used when raster
    // operations are present and PrintRip is on, or when blended bitmaps meet the
    // TransparentRaster setting in a drawing that is not itself a raster.
    const bool bitmapRoute =
        printer &&
        (rasterOps || (theSettings.TransparentRaster && transparentBitmaps > 0 && !m_pModel->IsRaster()));

    RENDEROPTIONS o;
    qx::model::GetRenderOptions(theSettings, o);
    o.scale = zoom;
    o.offsetX = offsetX;
    o.offsetY = offsetY;
    o.rotation = rotation;
    o.clipRect = clip;
    o.printQuality = screen;
    o.showFills = fill;
    o.mirrorLeftRight = mirror;
    o.mirrorTopBottom = flip;
    o.singleColour = 0;
    o.monochrome = monochrome;
    o.grayscale = greyScale;
    o.penTable = theSettings.UsePenTable ? penTable : nullptr;
    o.penVisible = penVisible;
    o.background = background;
    o.monoColour = 0xFFFFFFFFu;
    o.page = m_nCurrentPage;
    (void)last; // the renderer takes no such value

    if (!bitmapRoute)
        return DrawDirect(dc, o);

    // ---- through a memory picture at (at most) device resolution ----
    const int width = printer->m_nHorzRes;
    const int height = printer->m_nVertRes;
    if (width <= 0 || height <= 0)
        return 0;
    // One bit per pixel alone is not enough: a colour count that is negative or above two takes
    // the 24-bit way.
    const bool oneBit =
        printer->m_nBitsPixel == 1 && printer->m_nNumColors >= 0 && printer->m_nNumColors <= 2;
    const int bits = oneBit ? 1 : 24;
    // Rows are padded to four bytes: a width of 100 takes 16 bytes at 1 bit and 300 at 24.
    // Widening before the multiplication keeps large pages from overflowing an int.
    const std::int64_t size =
        static_cast<std::int64_t>(height) * (((static_cast<std::int64_t>(bits) * width + 31) / 32) * 4);
    int pictureWidth = width;
    int pictureHeight = height;
    if (size > kPrintBitmapFloor) {
        const std::int64_t available = printer->AvailableMemory();
        // A batch run is not asked; it goes on with whatever limit is chosen below.
        if (available < size && !theSettings.IsBatchActive()) {
            const qx::PromptAnswer answer = qx::CurrentPrompt().Ask(
                QStringLiteral("The Transparent Raster Images feature is enabled, but there is\n"
                               "not enough free memory to print in full resolution.\n"
                               "Do you want to continue?"),
                QStringLiteral("Quorvex"), qx::PromptButtons::YesNo, qx::PromptIcon::Question,
                qx::PromptAnswer::Yes);
            if (answer == qx::PromptAnswer::No) {
                qx::ShowMessage(QStringLiteral("Disable the Transparent Raster Images feature and "
                                               "then print again.\nThis feature can be disabled "
                                               "in the Tools->Options->Advanced dialog."),
                                QStringLiteral("Quorvex"), qx::PromptIcon::Information);
                return 0;
            }
        }
        // A RipMemoryLimit of 1 or more decides alone, whatever memory is free. Otherwise a
        // picture that fits keeps its full size and a tighter machine steps down: 150 MiB free for
        // a 400 MiB picture gives a limit of 128 MiB, and 100 MiB free leaves the 64 MiB floor.
        std::int64_t limit = kPrintBitmapFloor;
        if (theSettings.RipMemoryLimit >= 1)
            limit = static_cast<std::int64_t>(theSettings.RipMemoryLimit) * kMiB;
        else if (available > size)
            limit = available;
        else if (available > 192 * kMiB)
            limit = 192 * kMiB;
        else if (available > 128 * kMiB)
            limit = 128 * kMiB;
        if (limit < size) {
            // Both directions shrink alike, so the page keeps its proportions.
            const double f = std::sqrt(static_cast<double>(limit) / static_cast<double>(size));
            // Bytes grow with the area, hence the square root: 256 MiB against a limit of 64 gives
            // f = 0.5, and a width of 10000 becomes 5000. Scale and offsets shrink by the same f,
            // so the page keeps its place in the picture.
            pictureWidth = std::max(1, Truncate(width * f + 0.5));
            pictureHeight = std::max(1, Truncate(height * f + 0.5));
            o.scale = zoom * f;
            o.offsetX = Truncate(offsetX * f + 0.5);
            o.offsetY = Truncate(offsetY * f + 0.5);
        }
    }

    QImage picture(pictureWidth, pictureHeight, QImage::Format_RGB32);
    if (picture.isNull())
        return 0;
    // White has to be laid down first, because MonochromeDib takes pure white for untouched paper.
    picture.fill(0xFFFFFFFFu);
    int result = 0;
    {
        // This context goes out of scope before the picture is converted below, so painting on it
        // has ended by then.
        qx::CDeviceContext memory(picture);
        memory.SetLogPixels(dc.LogPixelsX(), dc.LogPixelsY());
        // The clip rectangle is the device's; the reduced picture has its own edges.
        o.clipRect = nullptr;
        result = DrawDirect(memory, o);
    }

    if (!oneBit) {
        const qx::PackedDib dib = qx::PackedDib::FromQImage(picture.convertToFormat(QImage::Format_BGR888));
        if (dib.isNull())
            return 0;
        // The target is the full device size, so a reduced picture is enlarged again to fill the
        // page.
        printer->StretchDIBits(0, 0, width, height, dib);
    } else if (printer->m_nRasterCaps & qx::docview::RC_STRETCHDIB) {
        const qx::PackedDib dib = MonochromeDib(picture);
        if (dib.isNull())
            return E_OUTOFMEMORY;
        printer->StretchDIBits(0, 0, width, height, dib);
    } else if (printer->m_nRasterCaps & qx::docview::RC_STRETCHBLT) {
        printer->StretchBlt(0, 0, width, height,
                            picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    }
    return result;
}

// Draws the page and what belongs over it, for both routes of Draw. A comparison takes precedence
// and leaves the overlays out. It returns the result of the last file compared, but with overlays
// only that of the page itself.
int CQuorvexDoc::DrawDirect(qx::CDeviceContext& dc, const RENDEROPTIONS& base)
{
    if (m_bCompare) {
        // Both files in one colour each; where they overlap the mask mix leaves the bits both
        // colours share (red and blue make black).
        RENDEROPTIONS own = base;
        own.singleColour = 1;
        own.monochrome = 1;
        own.grayscale = 0;
        own.monoColour = m_crCompareBack;
        int result = qx::model::RenderPage(*m_pModel, dc, own);
        if (m_pCompareModel) {
            RENDEROPTIONS other = own;
            other.monoColour = m_crCompareFore;
            other.page = 0;
            double alignX = 0, alignY = 0;
            qx::docview::CompareAlignment(*m_pModel, *m_pCompareModel, own, alignX, alignY);
            // The parts are added in pixels: a user offset of 100 drawing units at a scale of 0.25
            // moves the comparison file by 25.
            other.offsetX = base.offsetX + static_cast<int>(std::lround(alignX)) +
                            Truncate(m_dCompareOffsetX * base.scale);
            other.offsetY = base.offsetY + static_cast<int>(std::lround(alignY)) +
                            Truncate(m_dCompareOffsetY * base.scale);
            const int oldRop = dc.SetROP2(R2_MASKPEN);
            result = qx::model::RenderPage(*m_pCompareModel, dc, other);
            // Put back so that later drawing on dc is not masked as well.
            dc.SetROP2(oldRop);
        }
        return result;
    }

    const int result = qx::model::RenderPage(*m_pModel, dc, base);
    if (!m_bOverlays)
        return result;

    double pageWidth = m_sizePage.cx;
    double pageHeight = m_sizePage.cy;
    if (base.rotation != 0)
        qx::util::GetRotatedExtent(base.rotation, pageWidth, pageHeight);
    for (const OVERLAYSLOT& slot : m_Overlays) {
        if (!slot.pModel)
            continue;
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        slot.pModel->GetPageExtents(0, minX, minY, maxX, maxY);
        double ow = maxX * slot.dScale;
        double oh = maxY * slot.dScale;
        if (base.rotation != 0)
            qx::util::GetRotatedExtent(base.rotation, ow, oh);
        // The overlay's lower-left corner sits dOffsetX inches right of and dOffsetY inches above
        // the page's lower-left corner.
        const double dx = slot.dOffsetX * kUnitsPerInch;
        // Offsets here run down from the top: on a page 11 inches high, an overlay 4 inches high
        // with dOffsetY = 1 starts 11 - 4 - 1 = 6 inches down.
        const double dy = pageHeight - oh - slot.dOffsetY * kUnitsPerInch;
        RENDEROPTIONS o = base;
        // The overlay's content takes both scales, while dx and dy are already in page units and
        // take the page's alone.
        o.scale = base.scale * slot.dScale;
        o.offsetX = Truncate(base.offsetX + dx * base.scale);
        o.offsetY = Truncate(base.offsetY + dy * base.scale);
        o.singleColour = 0;
        // A monochrome page turns its overlays black, even those with a colour of their own.
        // Otherwise a crColor of -1 leaves the overlay in the colours of its file.
        if (base.monochrome) {
            o.monochrome = 1;
            o.monoColour = 0;
        } else if (slot.crColor != -1) {
            o.monochrome = 1;
            o.monoColour = static_cast<COLORREF>(slot.crColor);
        } else {
            o.monochrome = 0;
            o.monoColour = 0xFFFFFFFFu;
        }
        qx::model::RenderPage(*slot.pModel, dc, o);
    }
    return result;
}
