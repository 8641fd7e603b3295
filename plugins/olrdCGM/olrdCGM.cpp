// The CGM reader plug-in: draws the first picture of a binary metafile into the sink the host
// gives at initialisation.
#include "CgmReader.h"

#include "platform/PluginInterface.h"

#include <QFile>
#include <QString>

#include <new>

// Exports the C entry points a host calls to probe and draw a metafile. Initialisation allocates a
// handle, each read draws through it, and termination deletes it. Results leave as integer codes,
// while the probe needs no handle.
#define QX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Metafiles are read whole; larger files are refused rather than half read.
constexpr qint64 kMaxFileBytes = qint64{1} << 31;

struct ReaderHandle {
    // Borrowed: termination deletes the handle but not the sink, so the sink must outlive every
    // read.
    CParserInterface* sink = nullptr;
};

QString FromWide(const char16_t* path)
{
    return path ? QString::fromUtf16(path) : QString();
}

} // namespace

QX_EXPORT std::int32_t olInitReader(void** handle, CParserInterface* sink)
{
    if (!handle || !sink)
        return E_INVALIDARG;
    *handle = new (std::nothrow) ReaderHandle{sink};
    return *handle ? S_OK : E_OUTOFMEMORY;
}

QX_EXPORT std::int32_t olReadFileW(void* handle, const char16_t* path)
{
    auto* reader = static_cast<ReaderHandle*>(handle);
    if (!reader || !reader->sink)
        return E_INVALIDARG;
    QFile file(FromWide(path));
    // A null path has become an empty name by now and fails here; a file of exactly kMaxFileBytes
    // still passes.
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return E_FAIL;
    QByteArray bytes;
    try {
        // Running out of memory here becomes a return code, not an exception crossing the C
        // interface.
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return qx::cgm::ReadCgm(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}, *reader->sink);
}

QX_EXPORT std::int32_t olTerminateReader(void* handle)
{
    // Deleting null does nothing, so a null handle also returns S_OK.
    delete static_cast<ReaderHandle*>(handle);
    return S_OK;
}

QX_EXPORT std::int32_t olIsLoadableW(const char16_t* path, std::int32_t)
{
    QFile file(FromWide(path));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(2);
    return qx::cgm::IsBinaryCgm(
               {reinterpret_cast<const std::uint8_t*>(head.constData()), std::size_t(head.size())})
               ? 0
               : -1;
}
