// The text files a user hands the program to steer it: plot and convert configurations and
// project (or batch list) files. The first byte chooses the reader; the rest is the file. Every
// input is read to its end or refused, without touching memory it does not own.
#include "app/Project.h"
#include "app/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/input");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    file.close();
    switch (data[0] % 3) {
    case 0: {
        CSettings settings;
        settings.ReadPlotConfiguration(path);
        break;
    }
    case 1: {
        CSettings settings;
        settings.ReadConvertConfiguration(path);
        break;
    }
    default: {
        CProject project;
        if (project.Load(path) == S_OK) {
            int count = 0;
            project.GetFileCount(count);
            QString entry;
            for (int i = 0; i < count; ++i)
                if (project.GetFile(i, entry) != S_OK)
                    __builtin_trap();
        }
        CProject::IsProjectFile(path);
        break;
    }
    }
    return 0;
}
