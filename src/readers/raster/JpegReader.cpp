#include "readers/raster/JpegReader.h"

#include "model/Zuvezed.h"
#include "platform/CodePage.h"
#include "platform/PackedDib.h"
#include "platform/Prompt.h"
#include "readers/PagePicture.h"
#include "readers/raster/CalsReader.h"
#include "readers/raster/ExifReader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace qx::readers {

namespace {

// The length of the probe's look at the file start.
constexpr int kProbeBytes = 20;
constexpr std::int64_t kGreyHeaderBytes = 40 + 256 * 4;
constexpr std::int64_t kColourHeaderBytes = 40;

// The decoder's fatal errors come back here through longjmp: no C++ exception and no return
// may travel through the library's C frames.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    void (*standardEmit)(j_common_ptr, int);
    bool sawEarlyEnd;
    char message[JMSG_LENGTH_MAX];
};

// Warnings take the standard way; an early end of the compressed data is remembered, since the
// picture is then kept with grey rows at its foot.
void NoteWarning(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (level < 0 && err->pub.msg_code == JWRN_JPEG_EOF)
        err->sawEarlyEnd = true;
    err->standardEmit(cinfo, level);
}

void ShowDecoderError(j_common_ptr cinfo)
{
    char* text = reinterpret_cast<JpegErrorManager*>(cinfo->err)->message;
    (*cinfo->err->format_message)(cinfo, text);
    qx::ShowMessage(qx::AnsiToUnicode(QByteArrayView(text, static_cast<qsizetype>(std::strlen(text)))),
                    QStringLiteral("JPEG Error"), qx::PromptIcon::None);
}

[[noreturn]] void ExitToReader(j_common_ptr cinfo)
{
    ShowDecoderError(cinfo);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// Everything one decoding holds. It lives in the caller's frame so that a longjmp back into the
// decoding function leaves nothing behind: the destructor frees what the library allocated.
struct Decoding {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err{};
    bool created = false;
    qx::PackedDib dib;
    std::vector<JSAMPLE> row;
    ~Decoding()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

void Resolution(const jpeg_decompress_struct& cinfo, const EXIFRECORD& exif, int& xDpi, int& yDpi)
{
    // Unit 0 of JFIF, and Exif's unit "none", give an aspect ratio only, usually 1:1; values this
    // small are taken as that rather than as a page of one dot an inch.
    constexpr int kAspectOnly = 10;
    xDpi = yDpi = kJpegDefaultDpi;
    if (cinfo.density_unit == 0 || cinfo.density_unit == 1) {
        if (cinfo.X_density > kAspectOnly)
            xDpi = cinfo.X_density;
        if (cinfo.Y_density > kAspectOnly)
            yDpi = cinfo.Y_density;
    } else if (cinfo.density_unit == 2) {
        if (cinfo.X_density != 0)
            xDpi = static_cast<int>(std::trunc(cinfo.X_density * 2.54));
        if (cinfo.Y_density != 0)
            yDpi = static_cast<int>(std::trunc(cinfo.Y_density * 2.54));
    }
    // The camera's resolution wins, whatever unit it names. One that truncates to nothing would
    // place the picture at no size or an endless one, and the 1:1 that tag editors copy from an
    // aspect-only JFIF header would make every dot an inch; the JFIF value stays then.
    if (exif.xResolution != 0.0f && exif.yResolution != 0.0f) {
        const int x = qx::model::ClampToInt(std::trunc(static_cast<double>(exif.xResolution)));
        const int y = qx::model::ClampToInt(std::trunc(static_cast<double>(exif.yResolution)));
        if (x > kAspectOnly)
            xDpi = x;
        if (y > kAspectOnly)
            yDpi = y;
    }
}

// One decoded row into its DIB row: grey copied, CMYK turned into blue, green, red, RGB swapped
// into blue, green, red.
void StoreRow(const JSAMPLE* src, BYTE* dst, JDIMENSION width, J_COLOR_SPACE space, bool adobeInverted)
{
    if (space == JCS_GRAYSCALE) {
        std::copy_n(src, width, dst);
        return;
    }
    for (JDIMENSION x = 0; x < width; ++x, dst += 3) {
        if (space == JCS_CMYK) {
            int c = src[0], m = src[1], y = src[2], k = src[3];
            // Adobe writers store CMYK inverted.
            if (adobeInverted) {
                c = 255 - c;
                m = 255 - m;
                y = 255 - y;
                k = 255 - k;
            }
            dst[0] = static_cast<BYTE>((255 - y) * (255 - k) / 255);
            dst[1] = static_cast<BYTE>((255 - m) * (255 - k) / 255);
            dst[2] = static_cast<BYTE>((255 - c) * (255 - k) / 255);
            src += 4;
        } else {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            src += 3;
        }
    }
}

// Decodes the frame into d.dib. The only function that calls into the library after setjmp:
// the decoder's error exit jumps back here.
HRESULT DecodeFrame(Decoding& d, std::span<const std::uint8_t> file, const EXIFRECORD& exif,
                    qx::model::CMemoryBudget* budget, int& xDpi, int& yDpi, READFAILURE& reason)
{
    using qx::model::ReadFailure;
    const auto refuse = [&reason](HRESULT hr, ReadFailure cause, const QString& text) {
        reason = {cause, text};
        return hr;
    };
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = ExitToReader;
    d.err.standardEmit = d.err.pub.emit_message;
    d.err.pub.emit_message = NoteWarning;
    if (setjmp(d.err.jump)) {
        const int code = d.err.pub.msg_code;
        const ReadFailure cause = code == JERR_OUT_OF_MEMORY ? ReadFailure::OutOfMemory
                                  : code == JERR_IMAGE_TOO_BIG || code == JERR_NO_BACKING_STORE
                                      ? ReadFailure::OverBound
                                      : ReadFailure::Unsupported;
        return refuse(E_FAIL, cause, qx::AnsiToUnicode(d.err.message));
    }
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    jpeg_mem_src(&d.cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d.cinfo, TRUE);

    const JDIMENSION width = d.cinfo.image_width;
    const JDIMENSION height = d.cinfo.image_height;
    if (width == 0 || height == 0)
        return refuse(E_FAIL, ReadFailure::Unsupported, QStringLiteral("frame without a size"));
    const bool grey = d.cinfo.out_color_space == JCS_GRAYSCALE;
    d.cinfo.dct_method = JDCT_IFAST;
    d.cinfo.dither_mode = JDITHER_NONE;
    d.cinfo.quantize_colors = FALSE;

    // Refuse before the decoder or the picture take memory: the header alone decides the size.
    const int bits = grey ? 8 : 24;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    const std::uint64_t pixelBytes = stride * height;
    if (pixelBytes > kCalsMaxPageBytes)
        return refuse(E_OUTOFMEMORY, ReadFailure::OverBound,
                      QStringLiteral("picture larger than the bitmap bound"));
    const std::int64_t blockBytes =
        static_cast<std::int64_t>(pixelBytes) + (grey ? kGreyHeaderBytes : kColourHeaderBytes);
    if (budget && !budget->Allows(blockBytes))
        return refuse(E_OUTOFMEMORY, ReadFailure::Budget,
                      QStringLiteral("picture over the document's memory budget"));
    // Progressive and multi-scan files make the library buffer the whole frame as coefficients;
    // that too stays within what the document may take.
    const std::int64_t libraryBytes =
        budget && budget->GetLimit() > 0
            ? std::max<std::int64_t>(budget->GetLimit() - budget->GetUsed() - blockBytes, 1)
            : static_cast<std::int64_t>(kCalsMaxPageBytes);
    d.cinfo.mem->max_memory_to_use = static_cast<long>(libraryBytes);

    jpeg_start_decompress(&d.cinfo);
    const J_COLOR_SPACE space = d.cinfo.out_color_space;
    const int components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
    if (d.cinfo.output_components != components)
        return refuse(E_FAIL, ReadFailure::Unsupported, QStringLiteral("colour space"));
    d.row.assign(static_cast<std::size_t>(width) * components, 0);
    d.dib = qx::PackedDib::Create(static_cast<int>(width), static_cast<int>(height), bits);
    if (d.dib.isNull())
        return refuse(E_OUTOFMEMORY, ReadFailure::OutOfMemory, QStringLiteral("no memory for the picture"));
    if (grey)
        for (int i = 0; i < 256; ++i)
            d.dib.SetPaletteEntry(i, i, i, i);
    Resolution(d.cinfo, exif, xDpi, yDpi);

    const bool adobeInverted = d.cinfo.saw_Adobe_marker != 0;
    JSAMPROW rows[1] = {d.row.data()};
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const JDIMENSION r = d.cinfo.output_scanline;
        if (jpeg_read_scanlines(&d.cinfo, rows, 1) != 1)
            break;
        StoreRow(d.row.data(), d.dib.ScanLineFromTop(static_cast<int>(r)), width, space, adobeInverted);
    }
    d.row = {};
    jpeg_finish_decompress(&d.cinfo);
    if (d.err.sawEarlyEnd)
        refuse(S_OK, ReadFailure::Truncated, QStringLiteral("compressed data end before the last row"));
    return S_OK;
}

QString AnsiField(const char* field, std::size_t capacity)
{
    return qx::AnsiToUnicode(QByteArrayView(field, static_cast<qsizetype>(strnlen(field, capacity))));
}

// The camera data as properties of page 0, named by their tag numbers.
void WriteExifProperties(CParserInterface& sink, const EXIFRECORD& e, const QString& note)
{
    sink.SetDocumentNote(reinterpret_cast<const char16_t*>(note.utf16()));
    auto name = [](int tag) { return QString::number(tag); };
    auto text = [&](int tag, const auto& field, bool always) {
        const QString value = AnsiField(field, sizeof field);
        if (always || !value.isEmpty())
            sink.SetPagePropertyString(0, reinterpret_cast<const char16_t*>(name(tag).utf16()),
                                       reinterpret_cast<const char16_t*>(value.utf16()));
    };
    auto real = [&](int tag, double value, bool always) {
        if (always || value != 0.0)
            sink.SetPagePropertyDouble(0, reinterpret_cast<const char16_t*>(name(tag).utf16()), value);
    };
    auto integer = [&](int tag, int value, bool always) {
        if (always || value >= 0)
            sink.SetPagePropertyInt(0, reinterpret_cast<const char16_t*>(name(tag).utf16()), value);
    };
    text(36864, e.version, true);
    text(271, e.cameraMake, true);
    text(272, e.cameraModel, true);
    text(36867, e.dateTime, true);
    text(37510, e.comment, false);
    text(305, e.software, false);
    text(40960, e.flashpixVersion, false);
    text(37500, e.makerNote, false);
    text(36868, e.dateTimeDigitized, false);
    text(270, e.imageDescription, false);
    real(33434, e.exposureTime, false);
    real(33437, e.apertureFNumber, false);
    real(37379, e.brightness, false);
    real(37386, e.focalLength, false);
    real(282, e.xResolution, false);
    real(283, e.yResolution, false);
    integer(37122, e.compressionLevel, true);
    integer(37385, e.flashUsed, true);
    integer(37383, e.meteringMode, true);
    integer(274, e.orientation, true);
    real(296, e.resolutionUnit, true);
    integer(34855, e.isoEquivalent, true);
    integer(37384, e.lightSource, true);
    integer(40961, e.colorSpace, true);
    // Absent is -1 for these two.
    integer(259, e.compression, false);
    integer(41495, e.sensingMethod, false);
}

struct JpegReaderContext : CReaderContext {
    explicit JpegReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
    QString path;
    int xDpi = kJpegDefaultDpi;
    int yDpi = kJpegDefaultDpi;
};

} // namespace

HRESULT ReadJpegImage(CParserInterface& sink, std::span<const std::uint8_t> file, int& xDpi, int& yDpi,
                      qx::model::CMemoryBudget* budget, READFAILURE* reason, const QString& exifNote)
{
    using qx::model::ReadFailure;
    READFAILURE failure;
    const auto finish = [&](HRESULT hr) {
        if (reason)
            *reason = failure;
        return hr;
    };
    EXIFRECORD exif{};
    {
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                                   static_cast<qsizetype>(file.size()));
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        CExifReader reader(&exif);
        reader.ReadExifInfo(device);
    }
    if (exif.isExif)
        WriteExifProperties(sink, exif, exifNote);

    // A first segment that claims more than the whole file is a damaged or foreign file.
    if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xD8) {
        failure = {ReadFailure::Unsupported, QStringLiteral("no start-of-image marker")};
        return finish(E_FAIL);
    }
    const std::size_t firstLength = file.size() >= 6 ? file[4] * 256u + file[5] : 0;
    if (firstLength > file.size()) {
        failure = {ReadFailure::Truncated, QStringLiteral("first segment longer than the file")};
        return finish(E_FAIL);
    }

    Decoding d;
    int x = kJpegDefaultDpi, y = kJpegDefaultDpi;
    const HRESULT hr = DecodeFrame(d, file, exif, budget, x, y, failure);
    xDpi = x;
    yDpi = y;
    if (hr != S_OK)
        return finish(hr);
    const int width = d.dib.Width();
    const int height = d.dib.RowCount();
    const int x2 = qx::readers::PictureUnits(width, x, sink.unitsPerInchX);
    const int y2 = qx::readers::PictureUnits(height, y, sink.unitsPerInchY);
    if (qx::readers::PlacePicture(sink, x2, y2, std::move(d.dib)) == E_OUTOFMEMORY)
        failure = {ReadFailure::OutOfMemory, QStringLiteral("no memory to record the picture")};
    sink.SetPageDescription(0, u"JPEG");
    sink.EndDocument();
    sink.resolutionX = x;
    sink.resolutionY = y;
    return finish(S_OK);
}

HRESULT OpenJpegReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<JpegReaderContext>(context, model);
}

HRESULT ReadJpegFile(CReaderContext* context, const QString& path)
{
    auto* c = dynamic_cast<JpegReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    c->path = path;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
        // The file is mapped, not copied: its size costs no memory of the document.
        const uchar* mapped = file.map(0, file.size());
        QByteArray copy;
        if (!mapped)
            copy = file.readAll();
        const std::span<const std::uint8_t> bytes =
            mapped ? std::span<const std::uint8_t>(mapped, static_cast<std::size_t>(file.size()))
                   : std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(copy.constData()),
                                                   static_cast<std::size_t>(copy.size()));
        // A page that fails to read stays empty; the load judges it by its pages and names the
        // cause the context keeps.
        READFAILURE reason;
        ReadJpegImage(*c->model, bytes, c->xDpi, c->yDpi, &c->model->Budget(), &reason,
                      c->model->GetLoadOptions().exifNote);
        c->Fail(reason);
    }
    file.close();
    c->model->EndDocument();
    return S_OK;
}

HRESULT GetJpegInfo(CReaderContext* context, int& pages, int& xDpi, int& yDpi)
{
    auto* c = dynamic_cast<JpegReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    pages = 1;
    xDpi = c->xDpi;
    yDpi = c->yDpi;
    return S_OK;
}

HRESULT CloseJpegReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsJpegLoadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    const QByteArray head = file.read(kProbeBytes);
    return head.size() >= 2 && static_cast<BYTE>(head[0]) == 0xFF && static_cast<BYTE>(head[1]) == 0xD8
               ? S_OK
               : E_FAIL;
}

} // namespace qx::readers
