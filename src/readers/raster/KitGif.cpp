// GIF pages through giflib. Page n is frame n as it shows in an animation: the frames before it
// are drawn in turn on the logical screen, each disposed of as it asks (left, cleared or restored
// to what was there before) before the next one comes. Transparent pixels and the cleared screen
// are white. Frames are decoded one at a time and only up to the one asked for.
#include "readers/raster/KitBackEnds.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace qx::readers {

namespace {

using qx::model::ReadFailure;

struct GifInput {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

int GifRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), in->bytes.size() - in->pos);
    if (n > 0)
        std::memcpy(out, in->bytes.data() + in->pos, n);
    in->pos += n;
    return static_cast<int>(n);
}

class GifHandle {
public:
    explicit GifHandle(std::span<const std::uint8_t> bytes) : m_input{bytes, 0}
    {
        int error = 0;
        m_gif = DGifOpen(&m_input, GifRead, &error);
    }
    ~GifHandle()
    {
        if (m_gif)
            DGifCloseFile(m_gif, nullptr);
    }
    GifHandle(const GifHandle&) = delete;
    GifHandle& operator=(const GifHandle&) = delete;
    GifFileType* get() const { return m_gif; }

private:
    GifInput m_input;
    GifFileType* m_gif = nullptr;
};

// Skips the coded data of the image whose descriptor was just read.
bool SkipImageData(GifFileType* gif)
{
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR)
        return false;
    while (block) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// Reads an extension; a graphic control block fills gcb.
bool ReadExtension(GifFileType* gif, GraphicsControlBlock& gcb, bool& haveGcb)
{
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        DGifExtensionToGCB(block[0], block + 1, &gcb);
        haveGcb = true;
    }
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// Reads records up to the next image descriptor, taking in the graphic control block before it.
// False at the end of the file or on an error.
bool NextImage(GifFileType* gif, GraphicsControlBlock& gcb, bool& haveGcb)
{
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE)
            return false;
        if (record == EXTENSION_RECORD_TYPE) {
            if (!ReadExtension(gif, gcb, haveGcb))
                return false;
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            return DGifGetImageDesc(gif) != GIF_ERROR;
        }
    }
}

void FillWhite(qx::PackedDib& dib, int left, int top, int width, int height)
{
    for (int y = top; y < top + height; ++y)
        std::fill_n(dib.ScanLineFromTop(y) + 3 * std::size_t(left), 3 * std::size_t(width), BYTE(0xFF));
}

KitPage LoadGifPage(const KitFile& file, int page, const KitLoadOptions& options)
{
    if (page < 0)
        return KitFailure(kKitNoPage, ReadFailure::Unsupported, "no such page");
    GifHandle handle(file.bytes);
    GifFileType* gif = handle.get();
    if (!gif)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "GIF header cannot be read");
    const int screenW = gif->SWidth;
    const int screenH = gif->SHeight;
    if (screenW <= 0 || screenH <= 0)
        return KitFailure(kKitFailure, ReadFailure::Unsupported, "logical screen of no size");

    KitPage out;
    out.dib = AllocateKitDib(screenW, screenH, 24, 0, options, out);
    if (out.dib.isNull())
        return out;
    FillWhite(out.dib, 0, 0, screenW, screenH);

    std::vector<GifPixelType> line(static_cast<std::size_t>(screenW) + 1);
    std::vector<std::uint8_t> saved; // the screen before a frame that restores it
    GraphicsControlBlock gcb{};
    bool haveGcb = false;
    // The disposal still owed by the previous frame, and its area.
    int pendingDisposal = DISPOSAL_UNSPECIFIED;
    int pendL = 0, pendT = 0, pendW = 0, pendH = 0;
    int frame = 0;
    while (NextImage(gif, gcb, haveGcb)) {
        const GifImageDesc& d = gif->Image;
        // The part of the frame on the screen.
        const int left = std::clamp(d.Left, 0, screenW), top = std::clamp(d.Top, 0, screenH);
        const int right = std::clamp(d.Left + std::max(d.Width, 0), 0, screenW);
        const int bottom = std::clamp(d.Top + std::max(d.Height, 0), 0, screenH);

        // What the previous frame asked to be done with its area.
        if (pendingDisposal == DISPOSE_BACKGROUND) {
            FillWhite(out.dib, pendL, pendT, pendW, pendH);
        } else if (pendingDisposal == DISPOSE_PREVIOUS && !saved.empty()) {
            for (int y = 0; y < screenH; ++y)
                std::copy_n(saved.data() + std::size_t(y) * screenW * 3, std::size_t(screenW) * 3,
                            out.dib.ScanLineFromTop(y));
        }
        const int disposal = haveGcb ? gcb.DisposalMode : DISPOSAL_UNSPECIFIED;
        const int transparent = haveGcb ? gcb.TransparentColor : NO_TRANSPARENT_COLOR;
        haveGcb = false;

        if (frame < page) {
            if (disposal == DISPOSE_PREVIOUS) {
                // The screen as it is now comes back after this frame.
                const std::uint64_t bytes = std::uint64_t(screenW) * screenH * 3;
                if (saved.empty() && options.budget &&
                    !options.budget->Allows(static_cast<std::int64_t>(bytes)))
                    return KitFailure(kKitOutOfMemory, ReadFailure::Budget,
                                      "picture over the document's memory budget");
                saved.resize(bytes);
                for (int y = 0; y < screenH; ++y)
                    std::copy_n(out.dib.ScanLineFromTop(y), std::size_t(screenW) * 3,
                                saved.data() + std::size_t(y) * screenW * 3);
            }
        }
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (d.Width <= 0 || d.Height <= 0 || d.Width > 65535 || d.Height > 65535) {
            if (!SkipImageData(gif))
                break;
        } else {
            line.resize(static_cast<std::size_t>(d.Width));
            // Interlaced frames arrive in four passes.
            static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
            const int passes = d.Interlace ? 4 : 1;
            bool failed = false;
            for (int pass = 0; pass < passes && !failed; ++pass) {
                const int start = d.Interlace ? kStart[pass] : 0;
                const int step = d.Interlace ? kStep[pass] : 1;
                for (int r = start; r < d.Height; r += step) {
                    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
                        failed = true;
                        break;
                    }
                    const int y = d.Top + r;
                    if (y < top || y >= bottom)
                        continue;
                    BYTE* dst = out.dib.ScanLineFromTop(y);
                    for (int x = left; x < right; ++x) {
                        const int index = line[static_cast<std::size_t>(x - d.Left)];
                        if (index == transparent)
                            continue;
                        BYTE* p = dst + 3 * std::size_t(x);
                        if (map && index < map->ColorCount) {
                            p[0] = map->Colors[index].Blue;
                            p[1] = map->Colors[index].Green;
                            p[2] = map->Colors[index].Red;
                        } else {
                            p[0] = p[1] = p[2] = 0;
                        }
                    }
                }
            }
            if (failed) {
                // A frame cut short shows what arrived; the frames after it cannot be reached.
                if (frame == page) {
                    out.reason = {ReadFailure::Truncated, QStringLiteral("frame data end early")};
                    FinishKitPage(out, 0, 0);
                    return out;
                }
                break;
            }
        }
        if (frame == page) {
            FinishKitPage(out, 0, 0);
            return out;
        }
        pendingDisposal = disposal;
        pendL = left;
        pendT = top;
        pendW = right - left;
        pendH = bottom - top;
        ++frame;
    }
    return KitFailure(kKitNoPage, ReadFailure::Unsupported, "no such frame");
}

int CountGifPages(const KitFile& file)
{
    GifHandle handle(file.bytes);
    GifFileType* gif = handle.get();
    if (!gif)
        return 0;
    int frames = 0;
    GraphicsControlBlock gcb{};
    bool haveGcb = false;
    while (NextImage(gif, gcb, haveGcb)) {
        ++frames;
        if (!SkipImageData(gif))
            break;
    }
    return frames;
}

} // namespace

const KitBackEnd kGifBackEnd{LoadGifPage, CountGifPages, true};

} // namespace qx::readers
