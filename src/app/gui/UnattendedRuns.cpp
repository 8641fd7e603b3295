// Until the unattended modes are built, a run that asks for one says so and ends with an error
// instead of opening a window nobody waits for.
#include "app/gui/UnattendedRuns.h"

#include "app/gui/QuorvexApp.h"

#include <cstdio>

namespace qx::app {

BOOL RunUnattendedModes(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo)
{
    if (!(cmdInfo.m_bAnalyze || cmdInfo.m_bLogOnly || cmdInfo.m_bPrintConfig || cmdInfo.m_bConvert ||
          cmdInfo.m_bMerge))
        return FALSE;
    std::fputs("Quorvex: this build cannot run command-line conversions, logs or plot configurations yet\n",
               stderr);
    app.SetExitCode(1);
    return TRUE;
}

void ApplyAfterStartSwitches(CQuorvexApp&, CQXCommandLineInfo&) {}

BOOL PrintFromCommandLine(CQuorvexApp& app, CQXCommandLineInfo&)
{
    std::fputs("Quorvex: this build cannot print from the command line yet\n", stderr);
    app.SetExitCode(1);
    return FALSE;
}

} // namespace qx::app
