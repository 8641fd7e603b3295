// The built program run as a user runs it from a shell: no display, its own profile and data
// folders, in a work folder.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qx::test {

void PrepareQuorvex(QProcess& process, const QString& workFolder, const QString& profileFolder);

// Runs the built program with `arguments` as PrepareQuorvex sets it up; its exit status, or -1
// when it did not end normally within two minutes. What it wrote on stderr goes to standardError.
int RunQuorvex(const QString& workFolder, const QString& profileFolder, const QStringList& arguments,
               QString& standardError);

// Stores `value` under "section/key" in the profile that runs with profileFolder read.
void SetProfileValue(const QString& profileFolder, const QString& sectionAndKey, const QVariant& value);

} // namespace qx::test
