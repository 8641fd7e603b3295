// The program's name and version, as the application reports them and as files we write name
// the program that made them.
#pragma once

namespace qx {

inline constexpr char kProgramName[] = "Quorvex";
inline constexpr char kProgramVersion[] = "7.0.0";

} // namespace qx
