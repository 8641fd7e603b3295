// Benchmarks that start the application keep its profile and runtime files in their own
// temporary folder, and run offscreen unless a platform is named.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace qx::bench {

inline void UsePrivateProfile(const QTemporaryDir& home)
{
    qputenv("QUORVEX_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace qx::bench
