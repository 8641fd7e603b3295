// A plug-in's shared library, loaded by absolute path from the program's own plugins/ folder only
// and never through the library search path, so that no other folder can slip a library in.
// Unloaded when the object goes.
#pragma once

#include <QString>

namespace qx {

class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(PluginLibrary&& other) noexcept;
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // ProgramFolder()/plugins.
    static QString PluginFolder();

    // Loads a library by its file name inside the plug-in folder. A name with a folder part or
    // "..", a link that leads out of the folder, a missing file or a library that does not load
    // gives false and ErrorString() says why.
    bool Load(const QString& fileName);
    bool isLoaded() const { return m_handle != nullptr; }
    // The absolute path of the loaded library.
    const QString& Path() const { return m_path; }
    // The address of an exported symbol; null (with ErrorString()) when there is none.
    void* Resolve(const char* name);
    template <typename Function> Function ResolveFunction(const char* name)
    {
        return reinterpret_cast<Function>(Resolve(name));
    }
    const QString& ErrorString() const { return m_error; }
    void Unload();

private:
    void* m_handle = nullptr;
    QString m_path;
    QString m_error;
};

} // namespace qx
