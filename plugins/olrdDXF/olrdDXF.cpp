// The DXF reader plug-in: draws the model space of an ASCII DXF into the sink the host gives it.
#include "DxfDrawing.h"

#include "platform/PluginInterface.h"

#include <QFile>
#include <QString>

#include <fstream>
#include <new>
#include <string>

#define QX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct DxfReader {
    CParserInterface* sink = nullptr;
    std::int32_t unit = qx::dxf::kUnitMetric;
    // Entities the drawing may expand to (0: no limit).
    std::int64_t maxEntities = 0;
    // Kept for when drawings name fonts of their own; text is drawn with the built-in stick font.
    QString fontFolder;
};

QString FromWide(const char16_t* path)
{
    return path ? QString::fromUtf16(path) : QString();
}

// The file named by a wide path, in the file system's encoding.
std::string LocalPath(const char16_t* path)
{
    return QFile::encodeName(FromWide(path)).toStdString();
}

// Reads the start of a file: true when it is an ASCII DXF.
bool StartsAsDxf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in.is_open())
        return false;
    char head[qx::dxf::kProbeBytes];
    in.read(head, sizeof head);
    return qx::dxf::LooksLikeDxf(head, static_cast<std::size_t>(in.gcount()));
}

} // namespace

QX_EXPORT std::int32_t olInitReader(void** handle, CParserInterface* sink)
{
    if (!handle || !sink)
        return E_INVALIDARG;
    auto* reader = new (std::nothrow) DxfReader;
    if (!reader)
        return E_OUTOFMEMORY;
    reader->sink = sink;
    *handle = reader;
    return S_OK;
}

QX_EXPORT std::int32_t olSetUnit(void* handle, std::int32_t unit)
{
    if (!handle)
        return E_INVALIDARG;
    static_cast<DxfReader*>(handle)->unit = unit == qx::dxf::kUnitImperial ? unit : qx::dxf::kUnitMetric;
    return S_OK;
}

QX_EXPORT std::int32_t olSetFontFolderW(void* handle, const char16_t* folder)
{
    if (!handle)
        return E_INVALIDARG;
    static_cast<DxfReader*>(handle)->fontFolder = FromWide(folder);
    return S_OK;
}

QX_EXPORT std::int32_t olSetWorkLimit(void* handle, std::int64_t entities)
{
    if (!handle)
        return E_INVALIDARG;
    static_cast<DxfReader*>(handle)->maxEntities = entities > 0 ? entities : 0;
    return S_OK;
}

QX_EXPORT std::int32_t olReadFileW(void* handle, const char16_t* path)
{
    if (!handle)
        return E_INVALIDARG;
    auto* reader = static_cast<DxfReader*>(handle);
    const std::string file = LocalPath(path);
    // Binary DXF is not read.
    if (!StartsAsDxf(file))
        return E_FAIL;
    return qx::dxf::DrawDxf(file, *reader->sink, reader->unit, reader->maxEntities);
}

QX_EXPORT std::int32_t olTerminateReader(void* handle)
{
    delete static_cast<DxfReader*>(handle);
    return S_OK;
}

QX_EXPORT std::int32_t olIsLoadableW(const char16_t* path, std::int32_t)
{
    return StartsAsDxf(LocalPath(path)) ? S_OK : E_FAIL;
}
