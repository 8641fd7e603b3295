/*
 * Works out the folders for installed files, settings, user data and documents, afresh on each
 * call and with no state kept. The first three return an environment override unaltered when there
 * is one, and otherwise fall back to the executable's folder or the XDG base folders. Nothing here
 * creates a folder or checks that the result exists.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace qx {

namespace {

// An unset variable and one set to nothing both give a null string, so an empty override counts as
// none.
QString FromEnv(const char* name)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString() : QString::fromLocal8Bit(v);
}

// With XDG_DATA_HOME unset and a home of /home/u, the fallback ".local/share" gives
// /home/u/.local/share.
QString XdgHome(const char* var, const char* fallbackBelowHome)
{
    QString base = FromEnv(var);
    if (base.isEmpty())
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
    return base;
}

} // namespace

QString ProgramFolder()
{
    const QString overridden = FromEnv("QUORVEX_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return overridden;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object the executable's own link still names it; the current
    // folder is whatever the caller started in and must never stand in for it.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QString();
}

QString ConfigFolder()
{
    const QString overridden = FromEnv("QUORVEX_CONFIG_HOME");
    if (!overridden.isEmpty())
        return overridden;
    return XdgHome("XDG_CONFIG_HOME", ".config") + QStringLiteral("/Oltrane Systemworks");
}

QString UserDataFolder()
{
    const QString overridden = FromEnv("QUORVEX_DATA_HOME");
    if (!overridden.isEmpty())
        return overridden;
    return XdgHome("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Quorvex");
}

QString DocumentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return docs.isEmpty() ? QDir::homePath() + QStringLiteral("/Documents") : docs;
}

} // namespace qx
