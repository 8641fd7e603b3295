// Parts of the program that need large libraries of their own (sound, internet transfers, raw
// printing, PDF rasterising) live in modules in the plug-in folder and are loaded the first time
// they are used: a start that never uses them, a conversion from the command line above all, does
// not wait for the system to load and bind those libraries.
#pragma once

#include <QString>

namespace qx {

// The named export of a module (its file name in the plug-in folder). The module is loaded once
// and stays for the rest of the process, so what it hands out may live as long as the caller
// likes. Null when the module or the export is missing; `error`, when given, then says why.
void* LazyModuleExport(const char* module, const char* name, QString* error = nullptr);

template <typename Function>
Function LazyModuleFunction(const char* module, const char* name, QString* error = nullptr)
{
    return reinterpret_cast<Function>(LazyModuleExport(module, name, error));
}

} // namespace qx
