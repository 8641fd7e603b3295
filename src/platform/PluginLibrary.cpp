/*
 * Owns one dlopen handle from loading through symbol lookup to dlclose. Load drops the library
 * held before it tries the new one, so a failed Load leaves none loaded. Failures come back as
 * false or null, with the reason in m_error. Addresses from Resolve must not be used after Unload,
 * another Load or the end of the owning object.
 */
#include "platform/PluginLibrary.h"

#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>

namespace qx {

PluginLibrary::~PluginLibrary()
{
    Unload();
}

// The source gives up its handle, or its destructor would close the library now owned here.
PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : m_handle(other.m_handle), m_path(std::move(other.m_path)), m_error(std::move(other.m_error))
{
    other.m_handle = nullptr;
    other.m_path.clear();
}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept
{
    // Without this test, self-assignment would close the library and lose its handle.
    if (this != &other) {
        Unload();
        m_handle = other.m_handle;
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        other.m_handle = nullptr;
        other.m_path.clear();
    }
    return *this;
}

QString PluginLibrary::PluginFolder()
{
    return ProgramFolder() + QStringLiteral("/plugins");
}

bool PluginLibrary::Load(const QString& fileName)
{
    Unload();
    m_error.clear();
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(QChar(0)) || fileName == u"." ||
        fileName == u"..") {
        m_error = QStringLiteral("A plug-in is named by its file name only: \"%1\"").arg(fileName);
        return false;
    }
    // Both paths are canonical so that the prefix test below still holds when the folder itself is
    // reached through a link. A missing file or folder gives an empty string.
    const QString folder = QFileInfo(PluginFolder()).canonicalFilePath();
    const QString path = QFileInfo(PluginFolder() + u'/' + fileName).canonicalFilePath();
    if (folder.isEmpty() || path.isEmpty()) {
        m_error = QStringLiteral("The plug-in \"%1\" is not in %2").arg(fileName, PluginFolder());
        return false;
    }
    // A link may point anywhere; only a library that really lies in the folder is loaded.
    if (!path.startsWith(folder + u'/') || path.mid(folder.size() + 1).contains(u'/')) {
        m_error = QStringLiteral("The plug-in \"%1\" leads outside %2").arg(fileName, folder);
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the plug-in's symbols out of the lookup for libraries loaded afterwards.
    m_handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = ::dlerror();
        m_error = QStringLiteral("The plug-in \"%1\" could not be loaded: %2")
                      .arg(path, why ? QString::fromLocal8Bit(why) : QStringLiteral("unknown error"));
        return false;
    }
    m_path = path;
    return true;
}

void* PluginLibrary::Resolve(const char* name)
{
    if (!m_handle || !name) {
        m_error = QStringLiteral("No plug-in is loaded");
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(m_handle, name);
    if (!address)
        m_error =
            QStringLiteral("The plug-in %1 has no export \"%2\"").arg(m_path, QString::fromLatin1(name));
    return address;
}

void PluginLibrary::Unload()
{
    if (m_handle)
        ::dlclose(m_handle);
    // Clearing the handle makes a repeated call do nothing.
    m_handle = nullptr;
    m_path.clear();
}

} // namespace qx
