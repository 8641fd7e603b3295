// A program folder of its own for a test: the plug-ins the test installs into its plugins/
// folder are the only ones the program finds. The fake plug-ins write the calls they receive
// into the folder's log.
#pragma once

#include "app/ScopedEnv.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace qx::test {

class PluginFolder {
public:
    PluginFolder()
        : m_program("QUORVEX_PROGRAM_DIR", m_dir.Path()), m_log("QX_FAKE_PLUGIN_LOG", m_dir.File("calls.log"))
    {
        QDir(m_dir.Path()).mkpath(QStringLiteral("plugins"));
    }

    // Copies a built fake (fake_plugin, fake_plugin_noinit ...) or a real plug-in of the build
    // under the given file name into plugins/, or into another folder.
    bool InstallFake(const QString& fake, const QString& as) const
    {
        return Copy(FakePath(fake), Plugins() + u'/' + as);
    }
    bool InstallReal(const QString& name) const
    {
        return Copy(QStringLiteral(QX_BIN_DIR "/plugins/") + name, Plugins() + u'/' + name);
    }
    static QString FakePath(const QString& fake)
    {
        return QStringLiteral(QX_BIN_DIR "/fakeplugins/") + fake + ".so";
    }
    static bool Copy(const QString& from, const QString& to) { return QFile::copy(from, to); }

    QString Plugins() const { return m_dir.File(QStringLiteral("plugins")); }
    const TempFolder& Dir() const { return m_dir; }
    // The calls the fakes received, one a line.
    QStringList Calls() const
    {
        QFile file(m_dir.File("calls.log"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    TempFolder m_dir;
    ScopedEnv m_program;
    ScopedEnv m_log;
};

} // namespace qx::test
