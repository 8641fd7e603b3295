// The TIFF, JPEG and GIF libraries are loaded the first time one of their functions is called,
// not when the program starts: with what only they bring along (WebP, LERC, JBIG) they are six of
// the libraries the system would otherwise load and bind for every run, a conversion of a plot to
// a vector format included, which never touches them.
//
// Each function the program calls is defined here under the library's own name and passes the
// call on to the library's definition. The library headers are included, so a definition that
// differs from the library's declaration does not compile. The definitions are hidden: the
// libraries' calls among their own functions never come back through here.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

namespace {

enum class Library { Tiff, Jpeg, Gif };

// The libraries' file names as the build found them (their sonames).
const char* FileName(Library library)
{
    switch (library) {
    case Library::Tiff:
        return QX_TIFF_SONAME;
    case Library::Jpeg:
        return QX_JPEG_SONAME;
    case Library::Gif:
        return QX_GIF_SONAME;
    }
    return "";
}

// Each library is opened the first time one of its own functions is called.
void* Handle(Library library)
{
    const auto open = [](Library which) { return ::dlopen(FileName(which), RTLD_NOW | RTLD_LOCAL); };
    switch (library) {
    case Library::Tiff: {
        static void* const tiff = open(Library::Tiff);
        return tiff;
    }
    case Library::Jpeg: {
        static void* const jpeg = open(Library::Jpeg);
        return jpeg;
    }
    case Library::Gif: {
        static void* const gif = open(Library::Gif);
        return gif;
    }
    }
    return nullptr;
}

// The library's own definition of the function. A library that is missing or lacks the function
// is an installation the program cannot run on, as when it could not start without them: the run
// ends with the system's reason (any output in progress is an unnamed file, and goes with it).
void* Resolve(Library library, const char* name)
{
    void* handle = Handle(library);
    void* function = handle ? ::dlsym(handle, name) : nullptr;
    if (!function) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "Quorvex: cannot load %s from %s: %s\n", name, FileName(library),
                     why ? why : "not found");
        std::fflush(stderr);
        std::abort();
    }
    return function;
}

} // namespace

#define QX_PASS_ON(library, result, name, parameters, arguments)                                             \
    extern "C" __attribute__((visibility("hidden"))) result name parameters                                  \
    {                                                                                                        \
        static const auto real = reinterpret_cast<decltype(&name)>(Resolve(Library::library, #name));        \
        return real arguments;                                                                               \
    }

// The functions with a variable argument list pass it on to the library's va_list form, as the
// library's own do.
#define QX_PASS_ON_VARIADIC(result, name, listForm)                                                          \
    extern "C" __attribute__((visibility("hidden"))) result name(TIFF* tif, uint32_t tag, ...)               \
    {                                                                                                        \
        static const auto real = reinterpret_cast<decltype(&listForm)>(Resolve(Library::Tiff, #listForm));   \
        va_list ap;                                                                                          \
        va_start(ap, tag);                                                                                   \
        const result r = real(tif, tag, ap);                                                                 \
        va_end(ap);                                                                                          \
        return r;                                                                                            \
    }

// TIFF
QX_PASS_ON(Tiff, TIFF*, TIFFClientOpenExt,
           (const char* name, const char* mode, thandle_t handle, TIFFReadWriteProc read,
            TIFFReadWriteProc write, TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size,
            TIFFMapFileProc map, TIFFUnmapFileProc unmap, TIFFOpenOptions* options),
           (name, mode, handle, read, write, seek, close, size, map, unmap, options))
QX_PASS_ON(Tiff, TIFF*, TIFFOpen, (const char* name, const char* mode), (name, mode))
QX_PASS_ON(Tiff, void, TIFFClose, (TIFF * tif), (tif))
QX_PASS_ON(Tiff, int, TIFFFlush, (TIFF * tif), (tif))
QX_PASS_ON(Tiff, uint32_t, TIFFDefaultStripSize, (TIFF * tif, uint32_t request), (tif, request))
QX_PASS_ON(Tiff, int, TIFFIsTiled, (TIFF * tif), (tif))
QX_PASS_ON(Tiff, uint32_t, TIFFNumberOfStrips, (TIFF * tif), (tif))
QX_PASS_ON(Tiff, TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), ())
QX_PASS_ON(Tiff, void, TIFFOpenOptionsFree, (TIFFOpenOptions * options), (options))
QX_PASS_ON(Tiff, void, TIFFOpenOptionsSetErrorHandlerExtR,
           (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data), (options, handler, data))
QX_PASS_ON(Tiff, void, TIFFOpenOptionsSetWarningHandlerExtR,
           (TIFFOpenOptions * options, TIFFErrorHandlerExtR handler, void* data), (options, handler, data))
QX_PASS_ON(Tiff, void, TIFFOpenOptionsSetMaxSingleMemAlloc, (TIFFOpenOptions * options, tmsize_t most),
           (options, most))
QX_PASS_ON(Tiff, int, TIFFRGBAImageOK, (TIFF * tif, char message[1024]), (tif, message))
QX_PASS_ON(Tiff, int, TIFFReadRGBAImageOriented,
           (TIFF * tif, uint32_t width, uint32_t height, uint32_t* raster, int orientation, int stop),
           (tif, width, height, raster, orientation, stop))
QX_PASS_ON(Tiff, tmsize_t, TIFFReadRawStrip, (TIFF * tif, uint32_t strip, void* buffer, tmsize_t size),
           (tif, strip, buffer, size))
QX_PASS_ON(Tiff, int, TIFFReadScanline, (TIFF * tif, void* buffer, uint32_t row, uint16_t sample),
           (tif, buffer, row, sample))
QX_PASS_ON(Tiff, int, TIFFWriteScanline, (TIFF * tif, void* buffer, uint32_t row, uint16_t sample),
           (tif, buffer, row, sample))
QX_PASS_ON(Tiff, tmsize_t, TIFFWriteRawStrip, (TIFF * tif, uint32_t strip, void* data, tmsize_t size),
           (tif, strip, data, size))
QX_PASS_ON(Tiff, tmsize_t, TIFFScanlineSize, (TIFF * tif), (tif))
QX_PASS_ON(Tiff, tmsize_t, TIFFStripSize, (TIFF * tif), (tif))
QX_PASS_ON(Tiff, tmsize_t, TIFFTileSize, (TIFF * tif), (tif))
QX_PASS_ON(Tiff, uint32_t, TIFFComputeStrip, (TIFF * tif, uint32_t row, uint16_t sample), (tif, row, sample))
QX_PASS_ON(Tiff, tmsize_t, TIFFReadEncodedStrip, (TIFF * tif, uint32_t strip, void* buffer, tmsize_t size),
           (tif, strip, buffer, size))
QX_PASS_ON(Tiff, tmsize_t, TIFFReadTile,
           (TIFF * tif, void* buffer, uint32_t x, uint32_t y, uint32_t z, uint16_t sample),
           (tif, buffer, x, y, z, sample))
QX_PASS_ON(Tiff, int, TIFFReadBufferSetup, (TIFF * tif, void* buffer, tmsize_t size), (tif, buffer, size))
QX_PASS_ON(Tiff, uint64_t, TIFFScanlineSize64, (TIFF * tif), (tif))
QX_PASS_ON(Tiff, int, TIFFSetDirectory, (TIFF * tif, tdir_t directory), (tif, directory))
QX_PASS_ON(Tiff, int, TIFFWriteDirectory, (TIFF * tif), (tif))
QX_PASS_ON_VARIADIC(int, TIFFGetField, TIFFVGetField)
QX_PASS_ON_VARIADIC(int, TIFFGetFieldDefaulted, TIFFVGetFieldDefaulted)
QX_PASS_ON_VARIADIC(int, TIFFSetField, TIFFVSetField)

// JPEG
QX_PASS_ON(Jpeg, struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * error), (error))
QX_PASS_ON(Jpeg, void, jpeg_CreateCompress, (j_compress_ptr cinfo, int version, size_t size),
           (cinfo, version, size))
QX_PASS_ON(Jpeg, void, jpeg_CreateDecompress, (j_decompress_ptr cinfo, int version, size_t size),
           (cinfo, version, size))
QX_PASS_ON(Jpeg, void, jpeg_destroy_compress, (j_compress_ptr cinfo), (cinfo))
QX_PASS_ON(Jpeg, void, jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))
QX_PASS_ON(Jpeg, void, jpeg_stdio_dest, (j_compress_ptr cinfo, FILE* file), (cinfo, file))
QX_PASS_ON(Jpeg, void, jpeg_mem_src, (j_decompress_ptr cinfo, const unsigned char* bytes, unsigned long size),
           (cinfo, bytes, size))
QX_PASS_ON(Jpeg, void, jpeg_set_defaults, (j_compress_ptr cinfo), (cinfo))
QX_PASS_ON(Jpeg, void, jpeg_set_quality, (j_compress_ptr cinfo, int quality, boolean baseline),
           (cinfo, quality, baseline))
QX_PASS_ON(Jpeg, void, jpeg_start_compress, (j_compress_ptr cinfo, boolean allTables), (cinfo, allTables))
QX_PASS_ON(Jpeg, JDIMENSION, jpeg_write_scanlines, (j_compress_ptr cinfo, JSAMPARRAY lines, JDIMENSION count),
           (cinfo, lines, count))
QX_PASS_ON(Jpeg, void, jpeg_finish_compress, (j_compress_ptr cinfo), (cinfo))
QX_PASS_ON(Jpeg, int, jpeg_read_header, (j_decompress_ptr cinfo, boolean requireImage), (cinfo, requireImage))
QX_PASS_ON(Jpeg, boolean, jpeg_start_decompress, (j_decompress_ptr cinfo), (cinfo))
QX_PASS_ON(Jpeg, JDIMENSION, jpeg_read_scanlines,
           (j_decompress_ptr cinfo, JSAMPARRAY lines, JDIMENSION count), (cinfo, lines, count))
QX_PASS_ON(Jpeg, boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))

// GIF
QX_PASS_ON(Gif, GifFileType*, DGifOpen, (void* user, InputFunc read, int* error), (user, read, error))
QX_PASS_ON(Gif, int, DGifCloseFile, (GifFileType * gif, int* error), (gif, error))
QX_PASS_ON(Gif, int, DGifGetRecordType, (GifFileType * gif, GifRecordType* type), (gif, type))
QX_PASS_ON(Gif, int, DGifGetImageDesc, (GifFileType * gif), (gif))
QX_PASS_ON(Gif, int, DGifGetLine, (GifFileType * gif, GifPixelType* line, int length), (gif, line, length))
QX_PASS_ON(Gif, int, DGifGetExtension, (GifFileType * gif, int* code, GifByteType** extension),
           (gif, code, extension))
QX_PASS_ON(Gif, int, DGifGetExtensionNext, (GifFileType * gif, GifByteType** extension), (gif, extension))
QX_PASS_ON(Gif, int, DGifGetCode, (GifFileType * gif, int* size, GifByteType** block), (gif, size, block))
QX_PASS_ON(Gif, int, DGifGetCodeNext, (GifFileType * gif, GifByteType** block), (gif, block))
QX_PASS_ON(Gif, int, DGifExtensionToGCB,
           (const size_t length, const GifByteType* extension, GraphicsControlBlock* block),
           (length, extension, block))
