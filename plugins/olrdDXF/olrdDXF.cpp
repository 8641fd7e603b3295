// The DXF reader plug-in: draws the model space of an ASCII DXF into the sink the host gives it.
#include "DxfDrawing.h"

#include "readers/plugins/PluginInterface.h"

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
    // Kept for when drawings name fonts of their own; text is drawn with the built-in stick font.
    QString fontFolder;
};

QString FromWide(const char16_t* path) { return path ? QString::fromUtf16(path) : QString(); }

// Opens the file named by a wide path as a byte stream.
bool OpenStream(const char16_t* path, std::ifstream& in)
{
    const QString name = FromWide(path);
    if (name.isEmpty())
        return false;
    in.open(QFile::encodeName(name).toStdString(), std::ios::binary);
    return in.is_open();
}

bool StartsAsDxf(std::ifstream& in)
{
    char head[qx::dxf::kProbeBytes];
    in.read(head, sizeof head);
    const auto got = static_cast<std::size_t>(in.gcount());
    in.clear();
    in.seekg(0);
    return qx::dxf::LooksLikeDxf(head, got);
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

QX_EXPORT std::int32_t olReadFileW(void* handle, const char16_t* path)
{
    if (!handle)
        return E_INVALIDARG;
    auto* reader = static_cast<DxfReader*>(handle);
    std::ifstream in;
    // Binary DXF is not read.
    if (!OpenStream(path, in) || !StartsAsDxf(in))
        return E_FAIL;
    return qx::dxf::DrawDxf(in, *reader->sink, reader->unit);
}

QX_EXPORT std::int32_t olTerminateReader(void* handle)
{
    delete static_cast<DxfReader*>(handle);
    return S_OK;
}

QX_EXPORT std::int32_t olIsLoadableW(const char16_t* path, std::int32_t)
{
    std::ifstream in;
    return OpenStream(path, in) && StartsAsDxf(in) ? S_OK : E_FAIL;
}
