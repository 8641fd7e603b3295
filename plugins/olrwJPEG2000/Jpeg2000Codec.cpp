#include "Jpeg2000Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qx::jpeg2000 {

namespace {

constexpr std::array<std::uint8_t, 12> kJp2Signature = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                                        0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::array<std::uint8_t, 4> kCodestreamStart = {0xFF, 0x4F, 0xFF, 0x51};

constexpr std::uint32_t BoxType(const char (&name)[5])
{
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16) |
           (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

// Pictures are coded in tiles of this size, so that only one tile's samples are in memory.
constexpr std::uint32_t kTileSide = 1024;
constexpr int kDefaultResolutions = 6;

std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t Be16(const std::uint8_t* p)
{
    return std::uint16_t((p[0] << 8) | p[1]);
}

struct Box {
    std::uint32_t type = 0;
    std::size_t body = 0;
    std::size_t end = 0;
};

// The next box between pos and end; false at the end or at a box that does not fit.
bool NextBox(std::span<const std::uint8_t> file, std::size_t& pos, std::size_t end, Box& box)
{
    if (end > file.size() || pos > end || end - pos < 8)
        return false;
    std::uint64_t length = Be32(&file[pos]);
    box.type = Be32(&file[pos + 4]);
    std::size_t header = 8;
    if (length == 1) {
        if (end - pos < 16)
            return false;
        length = (std::uint64_t(Be32(&file[pos + 8])) << 32) | Be32(&file[pos + 12]);
        header = 16;
    } else if (length == 0) {
        // The last box runs to the end of what holds it.
        length = end - pos;
    }
    if (length < header || length > end - pos)
        return false;
    box.body = pos + header;
    box.end = pos + static_cast<std::size_t>(length);
    pos = box.end;
    return true;
}

bool FindBox(std::span<const std::uint8_t> file, std::size_t begin, std::size_t end, std::uint32_t type,
             Box& found)
{
    Box box;
    for (std::size_t pos = begin; NextBox(file, pos, end, box);)
        if (box.type == type) {
            found = box;
            return true;
        }
    return false;
}

// A resolution box holds vertical and horizontal grid points per metre as numerator, denominator
// and a decimal exponent each.
bool ResolutionFromBox(std::span<const std::uint8_t> file, const Box& box, std::int32_t& xDpi,
                       std::int32_t& yDpi)
{
    if (box.end - box.body < 10)
        return false;
    const std::uint8_t* p = &file[box.body];
    const auto dpi = [](std::uint16_t num, std::uint16_t den, std::int8_t exponent) -> std::int32_t {
        if (num == 0 || den == 0)
            return 0;
        const double perMetre = double(num) / den * std::pow(10.0, exponent);
        const double inch = perMetre * 0.0254;
        return inch >= 0.5 && inch < 1e6 ? static_cast<std::int32_t>(std::lround(inch)) : 0;
    };
    const std::int32_t y = dpi(Be16(p), Be16(p + 2), static_cast<std::int8_t>(p[8]));
    const std::int32_t x = dpi(Be16(p + 4), Be16(p + 6), static_cast<std::int8_t>(p[9]));
    if (x <= 0 || y <= 0)
        return false;
    xDpi = x;
    yDpi = y;
    return true;
}

// Reads the codec's input from memory (in chunks larger than what is left, so only a skip past the
// end tells that a part runs beyond the file).
struct MemoryInput {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
    bool pastEnd = false;
};

OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    if (in->pos >= in->data.size())
        return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(count, in->data.size() - in->pos);
    std::memcpy(buffer, in->data.data() + in->pos, n);
    in->pos += n;
    return n;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T count, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    if (count < 0) {
        if (static_cast<std::uint64_t>(-count) > in->pos)
            return -1;
        in->pos -= static_cast<std::size_t>(-count);
        return count;
    }
    if (static_cast<std::uint64_t>(count) > in->data.size() - in->pos) {
        in->pos = in->data.size();
        in->pastEnd = true;
        return -1;
    }
    in->pos += static_cast<std::size_t>(count);
    return count;
}

OPJ_BOOL SeekMemory(OPJ_OFF_T offset, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    if (offset < 0 || static_cast<std::uint64_t>(offset) > in->data.size())
        return OPJ_FALSE;
    in->pos = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

// The library reports through these; a plug-in has nowhere to show them, its result says enough.
void Quiet(const char*, void*) {}

// The library's errors of a decoding, kept to tell a file that ends early from a broken one.
void KeepError(const char* message, void* user)
{
    if (message && static_cast<std::string*>(user)->size() < 4096)
        static_cast<std::string*>(user)->append(message);
}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

void SilenceCodec(opj_codec_t* codec)
{
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
}

// One component's samples as 8-bit values at the picture's pixels.
class ComponentReader {
public:
    ComponentReader(const opj_image_t& image, const opj_image_comp_t& comp) : m_comp(comp)
    {
        m_x0 = image.x0;
        m_y0 = image.y0;
        m_offset = comp.sgnd ? std::int64_t{1} << (comp.prec - 1) : 0;
        m_max = (std::int64_t{1} << comp.prec) - 1;
    }
    int At(std::uint32_t x, std::uint32_t y) const
    {
        // Pixel x of the picture lies at reference-grid position x0 + x; a subsampled component
        // holds one sample for every dx by dy positions.
        const std::uint64_t cx =
            std::min<std::uint64_t>((std::uint64_t(m_x0) + x) / m_comp.dx > m_comp.x0
                                        ? (std::uint64_t(m_x0) + x) / m_comp.dx - m_comp.x0
                                        : 0,
                                    m_comp.w - 1);
        const std::uint64_t cy =
            std::min<std::uint64_t>((std::uint64_t(m_y0) + y) / m_comp.dy > m_comp.y0
                                        ? (std::uint64_t(m_y0) + y) / m_comp.dy - m_comp.y0
                                        : 0,
                                    m_comp.h - 1);
        std::int64_t v = std::int64_t{m_comp.data[cy * m_comp.w + cx]} + m_offset;
        v = std::clamp<std::int64_t>(v, 0, m_max);
        if (m_comp.prec > 8)
            return static_cast<int>(v >> (m_comp.prec - 8));
        return static_cast<int>(v << (8 - m_comp.prec));
    }

private:
    const opj_image_comp_t& m_comp;
    std::uint32_t m_x0 = 0;
    std::uint32_t m_y0 = 0;
    std::int64_t m_offset = 0;
    std::int64_t m_max = 255;
};

bool UsableComponent(const opj_image_comp_t& c)
{
    return c.data && c.w > 0 && c.h > 0 && c.dx > 0 && c.dy > 0 && c.prec >= 1 && c.prec <= 31;
}

int OnWhite(int colour, int alpha)
{
    return (colour * alpha + 255 * (255 - alpha) + 127) / 255;
}

qx::PackedDib ToDib(const opj_image_t& image)
{
    const std::uint32_t width = image.x1 - image.x0;
    const std::uint32_t height = image.y1 - image.y0;
    const std::uint32_t count = image.numcomps;
    for (std::uint32_t i = 0; i < count; ++i)
        if (!UsableComponent(image.comps[i]))
            return {};
    // The alpha channel is the one the file marks, else the last of two or four.
    int alpha = -1;
    for (std::uint32_t i = 0; i < count; ++i)
        if (image.comps[i].alpha != 0) {
            alpha = static_cast<int>(i);
            break;
        }
    if (alpha < 0 && (count == 2 || count == 4))
        alpha = static_cast<int>(count) - 1;
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < count && colours.size() < 3; ++i)
        if (static_cast<int>(i) != alpha)
            colours.push_back(i);
    if (colours.empty())
        return {};
    const bool grey = colours.size() < 3;
    if (grey)
        colours.resize(1);

    qx::PackedDib dib =
        qx::PackedDib::Create(static_cast<int>(width), static_cast<int>(height), grey ? 8 : 24);
    if (dib.isNull())
        return {};
    if (grey)
        for (int i = 0; i < 256; ++i)
            dib.SetPaletteEntry(i, i, i, i);
    std::vector<ComponentReader> readers;
    for (const std::uint32_t i : colours)
        readers.emplace_back(image, image.comps[i]);
    std::unique_ptr<ComponentReader> alphaReader;
    if (alpha >= 0)
        alphaReader = std::make_unique<ComponentReader>(image, image.comps[alpha]);
    for (std::uint32_t y = 0; y < height; ++y) {
        BYTE* row = dib.ScanLineFromTop(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            const int a = alphaReader ? alphaReader->At(x, y) : 255;
            if (grey) {
                row[x] = static_cast<BYTE>(OnWhite(readers[0].At(x, y), a));
            } else {
                BYTE* px = row + std::size_t{3} * x;
                px[2] = static_cast<BYTE>(OnWhite(readers[0].At(x, y), a));
                px[1] = static_cast<BYTE>(OnWhite(readers[1].At(x, y), a));
                px[0] = static_cast<BYTE>(OnWhite(readers[2].At(x, y), a));
            }
        }
    }
    return dib;
}

// The samples of all components of the header's picture.
std::uint64_t DeclaredSamples(const opj_image_t& image)
{
    const std::uint64_t width = image.x1 > image.x0 ? image.x1 - image.x0 : 0;
    const std::uint64_t height = image.y1 > image.y0 ? image.y1 - image.y0 : 0;
    std::uint64_t samples = 0;
    for (std::uint32_t i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (c.dx != 0 && c.dy != 0)
            samples += ((width + c.dx - 1) / c.dx) * ((height + c.dy - 1) / c.dy);
    }
    return samples;
}

// Every tile costs the decoder a set-up of its own, about the work of this many samples: a
// header can cut a small picture into tens of thousands of tiles.
constexpr std::uint64_t kSamplesPerTile = 1024;

// Samples a picture may always declare, whatever the limit its file's size gives: a sheet of A3 at
// 300 dpi in colour, about a second of decoding. A plain page compresses to a few kilobytes (a
// letter page at 200 dpi in colour makes an 11 KB code stream), so its size says nothing of the
// work its samples take. Tiles get no such allowance: their set-up is what a small file can
// multiply.
constexpr std::uint64_t kSamplesAlways = std::uint64_t{3} * 3508 * 4961;

// The tiles the code stream's SIZ segment declares, as the samples their set-up is worth; read
// from the bytes before the decoder sees them, as the decoder sets up every tile already while it
// reads the header.
std::uint64_t TileSamples(std::span<const std::uint8_t> file)
{
    static constexpr std::array<std::uint8_t, 4> kSiz = {0xFF, 0x4F, 0xFF, 0x51};
    const auto at = std::search(file.begin(), file.end(), kSiz.begin(), kSiz.end());
    // Marker, length and capabilities, then eight 32-bit sizes and offsets.
    const std::size_t start = static_cast<std::size_t>(at - file.begin()) + 8;
    if (at == file.end() || file.size() < start + 32)
        return 0;
    const auto u32 = [&](int field) {
        const std::uint8_t* p = file.data() + start + 4 * static_cast<std::size_t>(field);
        return (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 8) | p[3];
    };
    const std::uint64_t width = u32(0), height = u32(1), tileWidth = u32(4), tileHeight = u32(5);
    const std::uint64_t tileX = u32(6), tileY = u32(7);
    if (tileWidth == 0 || tileHeight == 0 || width <= tileX || height <= tileY)
        return 0;
    const std::uint64_t across = (width - tileX + tileWidth - 1) / tileWidth;
    const std::uint64_t down = (height - tileY + tileHeight - 1) / tileHeight;
    return across * down * kSamplesPerTile;
}

// Whether the header's picture stays within the bounds: its DIB and the decoder's samples.
bool WithinBounds(const opj_image_t& image, std::uint64_t maxDibBytes)
{
    if (image.x1 <= image.x0 || image.y1 <= image.y0 || image.numcomps == 0)
        return false;
    const std::uint64_t width = image.x1 - image.x0;
    const std::uint64_t height = image.y1 - image.y0;
    if (width > std::uint64_t(std::numeric_limits<int>::max()) ||
        height > std::uint64_t(std::numeric_limits<int>::max()))
        return false;
    const int bits = image.numcomps >= 3 ? 24 : 8;
    const std::uint64_t stride = qx::DibStride(static_cast<std::int64_t>(width), bits);
    if (stride == 0 || stride > maxDibBytes / height)
        return false;
    std::uint64_t samples = 0;
    for (std::uint32_t i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (c.dx == 0 || c.dy == 0)
            return false;
        const std::uint64_t w = (width + c.dx - 1) / c.dx + 1;
        const std::uint64_t h = (height + c.dy - 1) / c.dy + 1;
        samples += w * h;
        if (samples > maxDibBytes)
            return false;
    }
    return true;
}

} // namespace

Jpeg2000Kind DetectJpeg2000(std::span<const std::uint8_t> start)
{
    if (start.size() >= kJp2Signature.size() &&
        std::equal(kJp2Signature.begin(), kJp2Signature.end(), start.begin()))
        return Jpeg2000Kind::Jp2;
    if (start.size() >= kCodestreamStart.size() &&
        std::equal(kCodestreamStart.begin(), kCodestreamStart.end(), start.begin()))
        return Jpeg2000Kind::Codestream;
    return Jpeg2000Kind::None;
}

bool ReadJp2Resolution(std::span<const std::uint8_t> file, std::int32_t& xDpi, std::int32_t& yDpi)
{
    if (DetectJpeg2000(file) != Jpeg2000Kind::Jp2)
        return false;
    Box header, resolution, box;
    if (!FindBox(file, 0, file.size(), BoxType("jp2h"), header) ||
        !FindBox(file, header.body, header.end, BoxType("res "), resolution))
        return false;
    if (FindBox(file, resolution.body, resolution.end, BoxType("resd"), box) &&
        ResolutionFromBox(file, box, xDpi, yDpi))
        return true;
    return FindBox(file, resolution.body, resolution.end, BoxType("resc"), box) &&
           ResolutionFromBox(file, box, xDpi, yDpi);
}

Jpeg2000Image DecodeJpeg2000(std::span<const std::uint8_t> file, std::uint64_t maxDibBytes,
                             std::uint64_t maxSamples)
{
    Jpeg2000Image out;
    const auto refuse = [&out](Jpeg2000Failure why) {
        out.dib = {};
        out.failure = why;
        return std::move(out);
    };
    const Jpeg2000Kind kind = DetectJpeg2000(file);
    if (kind == Jpeg2000Kind::None)
        return refuse(Jpeg2000Failure::Unsupported);
    CodecPtr codec(opj_create_decompress(kind == Jpeg2000Kind::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec)
        return refuse(Jpeg2000Failure::Unsupported);
    SilenceCodec(codec.get());
    std::string errors;
    opj_set_error_handler(codec.get(), KeepError, &errors);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return refuse(Jpeg2000Failure::Unsupported);

    MemoryInput input{file, 0, false};
    StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream)
        return refuse(Jpeg2000Failure::Unsupported);
    opj_stream_set_user_data(stream.get(), &input, nullptr);
    opj_stream_set_user_data_length(stream.get(), file.size());
    opj_stream_set_read_function(stream.get(), ReadMemory);
    opj_stream_set_skip_function(stream.get(), SkipMemory);
    opj_stream_set_seek_function(stream.get(), SeekMemory);
    // The codec says a file ends early in its own words: a part longer than the rest of the
    // stream, or a stream too short for what is announced.
    const auto endedEarly = [&] {
        return input.pastEnd || errors.find("stream length") != std::string::npos ||
               errors.find("too short") != std::string::npos || errors.find("runcated") != std::string::npos;
    };

    if (maxSamples != 0 && TileSamples(file) > maxSamples)
        return refuse(Jpeg2000Failure::OverWork);
    opj_image_t* raw = nullptr;
    const bool header = opj_read_header(stream.get(), codec.get(), &raw);
    ImagePtr image(raw);
    if (!header || !image)
        return refuse(endedEarly() ? Jpeg2000Failure::Truncated : Jpeg2000Failure::Unsupported);
    // The header alone decides the size: nothing is decoded for a picture beyond the bounds.
    if (!WithinBounds(*image, maxDibBytes))
        return refuse(Jpeg2000Failure::OverBound);
    if (maxSamples != 0 && DeclaredSamples(*image) + TileSamples(file) > std::max(maxSamples, kSamplesAlways))
        return refuse(Jpeg2000Failure::OverWork);
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return refuse(endedEarly() ? Jpeg2000Failure::Truncated : Jpeg2000Failure::Unsupported);
    // A palette in a JP2 header turns one component into several when decoded.
    if (!WithinBounds(*image, maxDibBytes))
        return refuse(Jpeg2000Failure::OverBound);
    out.dib = ToDib(*image);
    if (out.dib.isNull())
        return refuse(Jpeg2000Failure::Unsupported);
    if (endedEarly())
        out.failure = Jpeg2000Failure::Truncated;
    return out;
}

bool EncodeJpeg2000(const char* path, const qx::PackedDib& dib, int rate)
{
    // The layout is read from the block itself: header, depth and rows must lie inside it.
    if (!path || dib.size() < qx::kDibHeaderSize)
        return false;
    const BYTE* block = dib.data();
    const auto field32 = [block](std::size_t offset) {
        return static_cast<std::uint32_t>(block[offset]) |
               (static_cast<std::uint32_t>(block[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(block[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(block[offset + 3]) << 24);
    };
    const std::int32_t width = static_cast<std::int32_t>(field32(4));
    const std::int32_t storedHeight = static_cast<std::int32_t>(field32(8));
    const unsigned bitCount = block[14] | (block[15] << 8);
    if (field32(0) != qx::kDibHeaderSize || width <= 0 || storedHeight == 0 ||
        storedHeight == std::numeric_limits<std::int32_t>::min() || bitCount != 24 || field32(16) != BI_RGB ||
        field32(32) != 0)
        return false;
    const bool topDown = storedHeight < 0;
    const std::uint32_t height = static_cast<std::uint32_t>(topDown ? -storedHeight : storedHeight);
    const std::uint64_t stride = qx::DibStride(width, 24);
    if (stride == 0 || stride > (dib.size() - qx::kDibHeaderSize) / height)
        return false;
    const auto rowFromTop = [&](std::uint32_t y) {
        return block + qx::kDibHeaderSize + stride * (topDown ? y : height - 1 - y);
    };

    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    parameters.tcp_mct = 1;
    if (rate > 0) {
        parameters.irreversible = 1;
        parameters.tcp_rates[0] = static_cast<float>(rate);
    } else {
        parameters.irreversible = 0;
        parameters.tcp_rates[0] = 0;
    }
    const std::uint32_t uWidth = static_cast<std::uint32_t>(width);
    const bool tiled = uWidth > kTileSide || height > kTileSide;
    if (tiled) {
        parameters.tile_size_on = OPJ_TRUE;
        parameters.cp_tx0 = parameters.cp_ty0 = 0;
        parameters.cp_tdx = parameters.cp_tdy = static_cast<int>(kTileSide);
    }
    // Every resolution level halves the tile; a small picture gets fewer of them.
    const std::uint32_t smallest = std::min({uWidth, height, kTileSide});
    int levels = kDefaultResolutions;
    while (levels > 1 && (std::uint32_t{1} << (levels - 1)) > smallest)
        --levels;
    parameters.numresolution = levels;

    opj_image_cmptparm_t components[3];
    std::memset(components, 0, sizeof components);
    for (opj_image_cmptparm_t& c : components) {
        c.dx = c.dy = 1;
        c.w = uWidth;
        c.h = height;
        c.prec = 8;
        c.sgnd = 0;
    }
    ImagePtr image(opj_image_tile_create(3, components, OPJ_CLRSPC_SRGB));
    if (!image)
        return false;
    image->x0 = image->y0 = 0;
    image->x1 = uWidth;
    image->y1 = height;

    CodecPtr codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!codec)
        return false;
    SilenceCodec(codec.get());
    if (!opj_setup_encoder(codec.get(), &parameters, image.get()))
        return false;
    StreamPtr stream(opj_stream_create_default_file_stream(path, OPJ_FALSE));
    if (!stream || !opj_start_compress(codec.get(), image.get(), stream.get()))
        return false;

    const std::uint32_t side = tiled ? kTileSide : std::max(uWidth, height);
    const std::uint32_t across = (uWidth + side - 1) / side;
    const std::uint32_t down = (height + side - 1) / side;
    std::vector<OPJ_BYTE> tile;
    for (std::uint32_t ty = 0; ty < down; ++ty) {
        for (std::uint32_t tx = 0; tx < across; ++tx) {
            const std::uint32_t x0 = tx * side, y0 = ty * side;
            const std::uint32_t w = std::min(side, uWidth - x0), h = std::min(side, height - y0);
            const std::size_t plane = std::size_t{w} * h;
            tile.resize(plane * 3);
            // Tiles carry their components one after the other; the DIB keeps blue, green, red.
            for (std::uint32_t y = 0; y < h; ++y) {
                const BYTE* src = rowFromTop(y0 + y) + std::size_t{3} * x0;
                OPJ_BYTE* r = tile.data() + std::size_t{y} * w;
                OPJ_BYTE* g = r + plane;
                OPJ_BYTE* b = g + plane;
                for (std::uint32_t x = 0; x < w; ++x, src += 3) {
                    r[x] = src[2];
                    g[x] = src[1];
                    b[x] = src[0];
                }
            }
            if (!opj_write_tile(codec.get(), ty * across + tx, tile.data(),
                                static_cast<OPJ_UINT32>(tile.size()), stream.get()))
                return false;
        }
    }
    return opj_end_compress(codec.get(), stream.get());
}

} // namespace qx::jpeg2000
