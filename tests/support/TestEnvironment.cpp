/*
 * Sets process-wide environment variables, so it has to run before the code that reads them, above
 * all before the Qt application object picks its platform.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <sys/stat.h>

namespace qx::test {

bool PrepareTestEnvironment(QTemporaryDir& home)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!home.isValid())
        return false;
    const QByteArray config = (home.path() + QStringLiteral("/config")).toLocal8Bit();
    const QByteArray data = (home.path() + QStringLiteral("/data")).toLocal8Bit();
    setenv("QUORVEX_CONFIG_HOME", config.constData(), 1);
    setenv("QUORVEX_DATA_HOME", data.constData(), 1);
    // The final 0 keeps a program folder that the caller has already set.
    setenv("QUORVEX_PROGRAM_DIR", QX_BIN_DIR, 0);
    const QByteArray runtime = (home.path() + QStringLiteral("/runtime")).toLocal8Bit();
    // Mode 0700 because a runtime folder must be open to its owner only.
    if (!std::getenv("XDG_RUNTIME_DIR") && mkdir(runtime.constData(), 0700) == 0)
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    return true;
}

} // namespace qx::test
