// A plug-in for the bridge tests that writes every call it receives as one line into the file
// named by QX_FAKE_PLUGIN_LOG. Built several times: the QX_FAKE_* definitions choose which
// exports a build lacks, so that each test program folder can hold the variant it needs.
#include "model/ParserInterface.h"
#include "platform/PackedDib.h"
#include "platform/PluginInterface.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>

#define QX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void Log(const QString& line)
{
    const QByteArray path = qgetenv("QX_FAKE_PLUGIN_LOG");
    if (path.isEmpty())
        return;
    QFile file(QFile::decodeName(path));
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

QString Text(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QStringLiteral("(null)");
}

// What olReadImageW hands back: QX_FAKE_IMAGE = "none", "short" (a header claiming more rows
// than the block holds) or a size in megabytes of a grey picture.
QByteArray ImageMode()
{
    return qgetenv("QX_FAKE_IMAGE");
}

CParserInterface* g_sink = nullptr;
int g_handle = 0;

__attribute__((constructor)) void Loaded()
{
    Log(QStringLiteral("loaded"));
}

} // namespace

#ifndef QX_FAKE_NO_INIT
QX_EXPORT std::int32_t olInitReader(void** handle, CParserInterface* sink)
{
    Log(QStringLiteral("init"));
    g_sink = sink;
    *handle = &g_handle;
    return 0;
}
#endif

QX_EXPORT std::int32_t olSetUnit(void* handle, std::int32_t unit)
{
    Log(QStringLiteral("unit %1%2").arg(unit).arg(handle == &g_handle ? "" : " foreign handle"));
    return 0;
}

QX_EXPORT std::int32_t olSetFontFolderW(void*, const char16_t* folder)
{
    Log(QStringLiteral("folder ") + Text(folder));
    return 0;
}

#ifndef QX_FAKE_NO_READ
// Draws one line and leaves its own resolution in the sink, as a plug-in that forgets whose
// units it draws in would.
QX_EXPORT std::int32_t olReadFileW(void* handle, const char16_t* path)
{
    if (!g_sink)
        return -1;
    Log(QStringLiteral("read %1 at %2%3")
            .arg(Text(path).section(u'/', -1))
            .arg(g_sink->resolutionX)
            .arg(handle == &g_handle ? "" : " foreign handle"));
    g_sink->Line(0, 0, 2032, 1016);
    g_sink->resolutionX = g_sink->resolutionY = 300;
    // QX_FAKE_READ = "cut": the drawing holds more than the plug-in keeps; its line stays.
    return qgetenv("QX_FAKE_READ") == "cut" ? qx::plugins::kReadOverCap : 0;
}
#endif

QX_EXPORT std::int32_t olTerminateReader(void*)
{
    Log(QStringLiteral("terminate"));
    return 0;
}

#ifndef QX_FAKE_NO_PROBE
// Takes every file that starts with "FAKE".
QX_EXPORT std::int32_t olIsLoadableW(const char16_t* path, std::int32_t)
{
    QFile file(Text(path));
    Log(QStringLiteral("probe"));
    return file.open(QIODevice::ReadOnly) && file.read(4) == "FAKE" ? 0 : -1;
}

QX_EXPORT std::int32_t olCanReadFileW(const char16_t* path)
{
    QFile file(Text(path));
    Log(QStringLiteral("probe"));
    return file.open(QIODevice::ReadOnly) && file.read(4) == "FAKE" ? 1 : 0;
}
#endif

QX_EXPORT std::int32_t olReadImageW(const char16_t*, qx::PackedDib* dib, std::int32_t* xDpi, std::int32_t*)
{
    const QByteArray mode = ImageMode();
    Log(QStringLiteral("read image at %1").arg(*xDpi));
    if (mode == "none")
        return -1;
    if (mode == "short") {
        *dib = qx::PackedDib::Create(16, 16, 24);
        BYTE* header = dib->data();
        header[8] = 0x00;
        header[9] = 0x10; // 4096 rows in a block of 16
        return 0;
    }
    const int megabytes = mode.toInt();
    *dib = qx::PackedDib::Create(1024, megabytes * 1024, 8);
    return 0;
}

QX_EXPORT std::int32_t olSetCompressionRate(std::int32_t rate)
{
    Log(QStringLiteral("rate %1").arg(rate));
    return 0;
}

#ifndef QX_FAKE_NO_WRITE
QX_EXPORT std::int32_t olWriteImage(const char16_t* path, const qx::PackedDib* image, std::int32_t xDpi,
                                    std::int32_t yDpi)
{
    Log(QStringLiteral("write %1 x %2, %3 bits, block %4, dpi %5 %6")
            .arg(image->Width())
            .arg(image->Height())
            .arg(image->BitCount())
            .arg(image->size())
            .arg(xDpi)
            .arg(yDpi));
    QFile file(Text(path));
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write("fake");
    return qgetenv("QX_FAKE_WRITE_FAILS").isEmpty() ? 0 : -1;
}
#endif
