/*
 * Checks that a library is loaded by plain file name from the plugins folder and from nowhere
 * else. The fixture points QUORVEX_PROGRAM_DIR at a temporary folder before a test and puts the
 * old value back afterwards, because the environment belongs to the whole process. One test
 * follows a library through load, lookup, move and unload; the other goes through names that must
 * fail.
 */
#include "platform/PluginLibrary.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// A program folder of its own with a plugins/ folder holding a copy of the system's zlib, which
// serves as a library with a known export.
class PluginFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("QUORVEX_PROGRAM_DIR");
        // A null array means the variable was not set, an empty one that it was set to nothing;
        // TearDown tells the two apart with isNull.
        m_old = old ? QByteArray(old) : QByteArray();
        setenv("QUORVEX_PROGRAM_DIR", m_program.Path().toLocal8Bit().constData(), 1);
        ASSERT_TRUE(QDir(m_program.Path()).mkdir("plugins"));
        // A copy and not a link, since a link leading out of the folder is refused.
        ASSERT_TRUE(QFile::copy(ZlibPath(), m_program.File("plugins/libz.so.1")));
        m_program.Write("plugins/notalib.so", "this is text");
        m_program.Write("outside.so", "x");
    }
    void TearDown() override
    {
        if (m_old.isNull())
            unsetenv("QUORVEX_PROGRAM_DIR");
        else
            setenv("QUORVEX_PROGRAM_DIR", m_old.constData(), 1);
    }
    static QString ZlibPath()
    {
        for (const char* p : {"/lib/x86_64-linux-gnu/libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1",
                              "/lib64/libz.so.1", "/usr/lib/libz.so.1"})
            if (QFile::exists(p))
                return QString::fromLatin1(p);
        // With an empty path the copy in SetUp fails, and the test stops there.
        return QString();
    }
    qx::test::TempFolder m_program;
    QByteArray m_old;
};

TEST_F(PluginFolder, LoadsFromThePluginFolderAndResolvesExports)
{
    qx::PluginLibrary lib;
    ASSERT_TRUE(lib.Load("libz.so.1")) << lib.ErrorString().toStdString();
    EXPECT_TRUE(lib.Path().startsWith(QDir(m_program.Path()).canonicalPath() + "/plugins/"));
    using VersionFn = const char* (*)();
    const auto version = lib.ResolveFunction<VersionFn>("zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version()[0], '1');

    EXPECT_EQ(lib.Resolve("NoSuchExport"), nullptr);
    EXPECT_TRUE(lib.ErrorString().contains("NoSuchExport"));

    // The move hands the loaded library over: the source reports itself unloaded, while lookups go
    // on working through the target.
    qx::PluginLibrary moved = std::move(lib);
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_NE(moved.Resolve("zlibVersion"), nullptr);
    moved.Unload();
    EXPECT_EQ(moved.Resolve("zlibVersion"), nullptr);
}

TEST_F(PluginFolder, NamesAndLinksLeadingOutsideAreRefused)
{
    ASSERT_TRUE(QFile::link(m_program.File("outside.so"), m_program.File("plugins/link.so")));
    // The target is a real library with the looked-up export, so the refusal must come from where
    // the link leads.
    ASSERT_TRUE(QFile::link(ZlibPath(), m_program.File("plugins/syslink.so")));
    const char* refused[] = {"../outside.so",
                             "/lib/x86_64-linux-gnu/libz.so.1",
                             "sub/libz.so.1",
                             "..",
                             ".",
                             "",
                             "link.so",
                             "syslink.so",
                             "missing.so",
                             "notalib.so"};
    for (const char* name : refused) {
        qx::PluginLibrary lib;
        EXPECT_FALSE(lib.Load(QString::fromUtf8(name))) << name;
        EXPECT_FALSE(lib.isLoaded());
        EXPECT_FALSE(lib.ErrorString().isEmpty()) << name;
        EXPECT_EQ(lib.Resolve("zlibVersion"), nullptr);
    }
}

} // namespace
