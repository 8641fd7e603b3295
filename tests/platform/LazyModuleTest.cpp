/*
 * Loads a real shared library through a temporary program folder, then asks for an export and a
 * module that do not exist. The folder is passed through an environment variable, which is put
 * back at the end.
 */
#include "platform/LazyModule.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A module is looked up in the plug-in folder once and stays loaded; a missing one gives no
// function and says which module it was.
TEST(LazyModule, LoadsOnceFromThePluginFolderAndNamesAMissingOne)
{
    qx::test::TempFolder program;
    ASSERT_TRUE(QDir(program.Path()).mkdir("plugins"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), program.File("plugins/libz.so.1")));
    // The value is copied because changing the variable may invalidate the pointer getenv gave.
    const char* old = std::getenv("QUORVEX_PROGRAM_DIR");
    const QByteArray saved = old ? QByteArray(old) : QByteArray();
    setenv("QUORVEX_PROGRAM_DIR", program.Path().toLocal8Bit().constData(), 1);

    using VersionFn = const char* (*)();
    const auto version = qx::LazyModuleFunction<VersionFn>("libz.so.1", "zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');
    // The untyped lookup must give the same address as the typed one.
    EXPECT_EQ(qx::LazyModuleExport("libz.so.1", "zlibVersion"), reinterpret_cast<void*>(version));

    QString error;
    EXPECT_EQ(qx::LazyModuleExport("libz.so.1", "NoSuchExport", &error), nullptr);
    EXPECT_TRUE(error.contains("NoSuchExport")) << error.toStdString();
    EXPECT_EQ(qx::LazyModuleExport("qxnothing.so", "Anything", &error), nullptr);
    EXPECT_TRUE(error.contains("qxnothing.so")) << error.toStdString();

    // A null array means the variable was unset; one set to empty text is saved as non-null and
    // restored as such.
    if (saved.isNull())
        unsetenv("QUORVEX_PROGRAM_DIR");
    else
        setenv("QUORVEX_PROGRAM_DIR", saved.constData(), 1);
}

} // namespace
