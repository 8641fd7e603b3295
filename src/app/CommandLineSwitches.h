// The command line's conversion-log and multi-file switches: they change the settings for the
// run, and a run without a person keeps only them of its command line when it ends (the profile
// stays as the user left it otherwise, and only while the settings are saved at exit).
#pragma once

class CQXCommandLineInfo;

namespace qx::app {

void ApplyCommandLineSwitches(const CQXCommandLineInfo& cmd);
void StoreCommandLineSwitches(const CQXCommandLineInfo& cmd);

} // namespace qx::app
