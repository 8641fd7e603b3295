// A stand-in for the program that hot-folder prints start: a shell script that notes its
// arguments and when it started and ended, one file per run, and sleeps a while (for ever when the
// printed file's name says "hang").
#pragma once

#include "support/TempFolder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace qx::test {

class StubChild {
public:
    explicit StubChild(double seconds = 0.05)
    {
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "d='%1'\n"
                                              "now=$(date +%s%N)\n"
                                              // Process ids come round again on a busy machine: the start
                                              // time makes the run's name unique.
                                              "id=\"$$-$now\"\n"
                                              "echo \"$now\" > \"$d/start.$id\"\n"
                                              "printf '%s\\0' \"$@\" > \"$d/args.$id\"\n"
                                              // The size of the printed file (the last argument)
                                              // as the run found it.
                                              "for last; do :; done\n"
                                              "wc -c < \"$last\" > \"$d/size.$id\" 2>/dev/null\n"
                                              "case \"$*\" in *hang*) sleep 60 ;; esac\n"
                                              "sleep %2\n"
                                              "echo \"$(date +%s%N)\" > \"$d/end.$id\"\n")
                                   .arg(log.Path())
                                   .arg(seconds);
        program = dir.Write(QStringLiteral("stub.sh"), script.toUtf8());
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    }

    // The argument lists of the runs that started, in no particular order.
    std::vector<QStringList> Runs() const
    {
        std::vector<QStringList> runs;
        for (const QString& name : QDir(log.Path()).entryList({QStringLiteral("args.*")}, QDir::Files)) {
            QFile file(log.File(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList arguments;
            for (const QByteArray& part : file.readAll().split('\0'))
                arguments << QString::fromUtf8(part);
            arguments.removeLast(); // after the last terminator
            runs.push_back(arguments);
        }
        return runs;
    }
    // The sizes the printed files had when their runs started, in no particular order.
    std::vector<qint64> Sizes() const
    {
        std::vector<qint64> sizes;
        for (const QString& name : QDir(log.Path()).entryList({QStringLiteral("size.*")}, QDir::Files))
            sizes.push_back(Stamp(name));
        return sizes;
    }
    int Finished() const
    {
        return static_cast<int>(QDir(log.Path()).entryList({QStringLiteral("end.*")}, QDir::Files).size());
    }

    // The most runs that were under way at one moment.
    int MostAtOnce() const
    {
        std::vector<std::pair<qint64, int>> edges;
        for (const QString& name : QDir(log.Path()).entryList({QStringLiteral("start.*")}, QDir::Files)) {
            const QString pid = name.mid(6);
            edges.emplace_back(Stamp(QStringLiteral("start.") + pid), +1);
            const qint64 end = Stamp(QStringLiteral("end.") + pid);
            edges.emplace_back(end > 0 ? end : std::numeric_limits<qint64>::max(), -1);
        }
        std::sort(edges.begin(), edges.end());
        int running = 0, most = 0;
        for (const auto& [time, step] : edges)
            most = std::max(most, running += step);
        return most;
    }

    TempFolder dir;
    TempFolder log;
    QString program;

private:
    qint64 Stamp(const QString& name) const
    {
        QFile file(log.File(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
};

} // namespace qx::test
