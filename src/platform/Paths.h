// Where the program finds its own files and keeps the user's.
#pragma once

#include <QString>

namespace qx {

// The program's folder: read-only files installed beside the program (text resources, the
// default drawing-scale list, plug-ins, sibling programs). QUORVEX_PROGRAM_DIR overrides it.
QString ProgramFolder();
// The folder of the profile (settings): $XDG_CONFIG_HOME/Oltrane Systemworks, or
// QUORVEX_CONFIG_HOME when set.
QString ConfigFolder();
// The folder of files the program writes for the user (the drawing-scale list):
// $XDG_DATA_HOME/Quorvex, or QUORVEX_DATA_HOME when set.
QString UserDataFolder();
// The user's Documents folder (stands in for the shared documents folder).
QString DocumentsFolder();

} // namespace qx
