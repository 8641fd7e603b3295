/*
 * Copies the log, log unit and multi-file switches into theSettings, and later writes the log and
 * multi-file values to the profile. Storing takes the values from theSettings as they are by then;
 * cmd only tells which ones to write.
 */
#include "app/CommandLineSwitches.h"

#include "app/QXCommandLineInfo.h"
#include "app/Settings.h"
#include "platform/ProfileStore.h"

namespace qx::app {

void ApplyCommandLineSwitches(const CQXCommandLineInfo& cmd)
{
    if (cmd.m_bSetLog)
        theSettings.ConversionLogEnabled = cmd.m_bLog;
    // -1 means that no unit was given; any other value except 0 becomes 1.
    if (cmd.m_nLogUnit != -1)
        theSettings.LogUnits = cmd.m_nLogUnit == 0 ? 0 : 1;
    if (cmd.m_bSetMultiFile)
        theSettings.MultiFile = cmd.m_bMultiFile;
}

void StoreCommandLineSwitches(const CQXCommandLineInfo& cmd)
{
    if (!theSettings.SaveOnExit)
        return;
    qx::ProfileStore& store = qx::Profile();
    if (cmd.m_bSetLog)
        store.WriteProfileInt(QStringLiteral("Export"), QStringLiteral("Log"),
                              theSettings.ConversionLogEnabled);
    if (cmd.m_bSetMultiFile)
        store.WriteProfileInt(QStringLiteral("Export"), QStringLiteral("MultiFile"), theSettings.MultiFile);
    store.Flush();
}

} // namespace qx::app
