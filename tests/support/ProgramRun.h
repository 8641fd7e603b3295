// The built program run as a user runs it from a shell: no display, its own profile and data
// folders, in a work folder.
#pragma once

#include <QProcess>
#include <QString>

namespace qx::test {

void PrepareQuorvex(QProcess& process, const QString& workFolder, const QString& profileFolder);

} // namespace qx::test
