#include "shell/WindowlessRun.h"

#include "app/QXCommandLineInfo.h"
#include "app/Settings.h"
#include "app/CommandLineSwitches.h"
#include "convert/UnattendedConversion.h"
#include "markup/MarkupDefaults.h"
#include "model/ThumbnailSettings.h"

namespace qx::app {

bool IsWindowlessStart(const CQXCommandLineInfo& cmd)
{
    return qx::convert::IsWindowlessRun(cmd) && !cmd.m_bAssociate && !cmd.m_bResetGui;
}

void LoadWindowlessSettings(const CQXCommandLineInfo& cmd)
{
    theSettings.LoadFromRegistry();
    qx::model::LoadThumbnailSettings();
    LoadMarkupSettings();
    qx::app::ApplyCommandLineSwitches(cmd);
}

int RunWindowless(const QStringList& arguments)
{
    theSettings.LoadStartupSettings();
    theSettings.LoadDrawingScales();
    CQXCommandLineInfo cmd;
    ParseCommandLine(cmd, arguments);
    LoadWindowlessSettings(cmd);
    const int code = qx::convert::RunUnattendedConversion(cmd, theSettings);
    qx::app::StoreCommandLineSwitches(cmd);
    return code;
}

} // namespace qx::app
