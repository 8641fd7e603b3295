/*
 * Runs the built program in an environment prepared for it and edits the profile it reads.
 * PrepareQuorvex has to come before the start, since a process takes its environment and folder
 * when it starts.
 */
#include "ProgramRun.h"

#include <QSettings>

namespace qx::test {

void PrepareQuorvex(QProcess& process, const QString& workFolder, const QString& profileFolder)
{
    // Starts from the caller's environment so that the search path and the like remain.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert("QUORVEX_CONFIG_HOME", profileFolder);
    env.insert("QUORVEX_DATA_HOME", profileFolder + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workFolder);
}

int RunQuorvex(const QString& workFolder, const QString& profileFolder, const QStringList& arguments,
               QString& standardError)
{
    QProcess process;
    PrepareQuorvex(process, workFolder, profileFolder);
    process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments);
    // A program that cannot be started also ends here; standardError is then left as it was.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    standardError = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitCode();
}

void SetProfileValue(const QString& profileFolder, const QString& sectionAndKey, const QVariant& value)
{
    // QSettings writes its changes out when destroyed, so the file is up to date once this
    // function returns.
    QSettings stored(profileFolder + QStringLiteral("/Quorvex.ini"), QSettings::IniFormat);
    stored.setValue(sectionAndKey, value);
}

} // namespace qx::test
