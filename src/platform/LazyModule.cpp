#include "platform/LazyModule.h"

#include "platform/PluginLibrary.h"

#include <map>
#include <mutex>
#include <string>

namespace qx {

void* LazyModuleExport(const char* module, const char* name, QString* error)
{
    // Readers may ask from worker threads; every module is loaded once.
    static std::mutex lock;
    // Never unloaded: objects and callbacks the modules handed out may still be in use at exit.
    static auto* modules = new std::map<std::string, PluginLibrary>;
    const std::lock_guard<std::mutex> hold(lock);
    PluginLibrary& library = (*modules)[module];
    if (!library.isLoaded() && !library.Load(QString::fromLatin1(module))) {
        if (error)
            *error = library.ErrorString();
        return nullptr;
    }
    void* address = library.Resolve(name);
    if (!address && error)
        *error = library.ErrorString();
    return address;
}

} // namespace qx
