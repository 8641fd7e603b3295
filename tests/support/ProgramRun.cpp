#include "ProgramRun.h"

namespace qx::test {

void PrepareQuorvex(QProcess& process, const QString& workFolder, const QString& profileFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("QUORVEX_CONFIG_HOME", profileFolder);
    env.insert("QUORVEX_DATA_HOME", profileFolder + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workFolder);
}

} // namespace qx::test
