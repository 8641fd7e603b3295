// Small helpers the export tests share: reading a written file, putting changed settings back,
// and running a piece of code under another C locale.
#pragma once

#include "app/Settings.h"
#include "export/Export.h"
#include "export/ExporterFactory.h"
#include "model/ExportOptions.h"
#include "export/ExportReplay.h"
#include "model/Zuvezed.h"
#include "support/ScopedSetting.h"

#include <QFile>
#include <QImage>
#include <QRect>
#include <QString>
#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace qx::test {

// Writes page 0 of a model in an export format (a factory row) through the replay, as a Save As
// does; End's result, E_FAIL when the device cannot be made or begun.
inline HRESULT ExportFirstPage(CZuvezed& model, int format, const QString& out)
{
    std::unique_ptr<CExport> dev;
    int vectorPdf = 0;
    if (FAILED(qx::exporter::CreateExporter(format, dev, vectorPdf,
                                            qx::exporter::ExporterSettings::FromSettings(theSettings))) ||
        !dev)
        return E_FAIL;
    const double s = dev->GetUnitsPerInch() / 1016.0;
    if (FAILED(dev->Begin(out, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, 1)))
        return E_FAIL;
    EXPORTOPTIONS o;
    qx::model::GetExportSwitches(theSettings, o);
    CExportReplay::ExportPage(model, dev.get(), &o);
    return dev->End();
}

inline std::string ReadFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Switches the process to a locale for its lifetime; Active() tells whether it exists here.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_old = old ? old : "C";
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool Active() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

// Limits the size of files this process writes for its lifetime, so that a write fails part way
// as on a full disk; the signal such a write raises is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
};

// The ink of a picture (anything darker than light grey), cut to its bounding box and brought to
// 240 x 180 pixels of black and white, so that two programs' pictures of one drawing compare
// whatever margins and scale each chose. Null for a picture without ink.
inline QImage InkMask(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(rgb.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty())
        return {};
    // Thin lines on the box's edge would fade into the margin when scaled down.
    box.adjust(-2, -2, 2, 2);
    const QImage cut = rgb.copy(box).scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage mask(cut.size(), QImage::Format_RGB32);
    for (int y = 0; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x)
            mask.setPixel(x, y, qGray(cut.pixel(x, y)) < 245 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    return mask;
}

// The share of a's ink pixels that have ink of b within `reach` pixels.
inline double InkCovered(const QImage& a, const QImage& b, int reach)
{
    qint64 ink = 0, covered = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != qRgb(0, 0, 0))
                continue;
            ++ink;
            bool found = false;
            for (int dy = -reach; dy <= reach && !found; ++dy)
                for (int dx = -reach; dx <= reach && !found; ++dx)
                    found = b.valid(x + dx, y + dy) && b.pixel(x + dx, y + dy) == qRgb(0, 0, 0);
            covered += found;
        }
    return ink ? double(covered) / double(ink) : 0.0;
}

} // namespace qx::test
