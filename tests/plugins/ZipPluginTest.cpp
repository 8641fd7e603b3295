/*
 * Drives the archive plug-in olrwZIP.so through its C entry points, looked up by name and called
 * with UTF-16 text. An archive is known to the caller by a 32-bit number: 0 means it could not be
 * opened or created, and CloseArchive ends the use of any other. The fixture loads the library and
 * finds the functions before each test body. One test packs two files, closes the archive and
 * reads it back; the other offers input that has to be refused.
 */
#include "platform/PluginLibrary.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using OpenArchiveFn = std::uint32_t (*)(const char16_t*);
using CreateArchiveFn = std::uint32_t (*)(const char16_t*);
using AddFileFn = std::int32_t (*)(std::uint32_t, const char16_t*);
using GetNumberOfFilesFn = std::int32_t (*)(std::uint32_t);
using GetFileInfoFn = std::int32_t (*)(std::uint32_t, std::int32_t, char16_t*, std::int32_t*, std::int32_t*);
using ExtractToFileFn = std::int32_t (*)(std::uint32_t, std::int32_t, const char16_t*, const char16_t*);
using CloseArchiveFn = std::int32_t (*)(std::uint32_t);

// The result owns its text. Written as W(x).c_str() in an argument, it lives until the whole call
// is over, so the pointer holds for that call and no longer.
std::u16string W(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

class ZipPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plugin.Load(QStringLiteral("olrwZIP.so"))) << plugin.ErrorString().toStdString();
        open = plugin.ResolveFunction<OpenArchiveFn>("OpenArchive");
        create = plugin.ResolveFunction<CreateArchiveFn>("CreateArchive");
        add = plugin.ResolveFunction<AddFileFn>("AddFile");
        count = plugin.ResolveFunction<GetNumberOfFilesFn>("GetNumberOfFiles");
        info = plugin.ResolveFunction<GetFileInfoFn>("GetFileInfo");
        extract = plugin.ResolveFunction<ExtractToFileFn>("ExtractToFile");
        close = plugin.ResolveFunction<CloseArchiveFn>("CloseArchive");
        // A fatal failure in SetUp keeps the test body from running, so the bodies call these
        // pointers without a null check.
        ASSERT_TRUE(open && create && add && count && info && extract && close);
    }
    qx::PluginLibrary plugin;
    qx::test::TempFolder dir;
    OpenArchiveFn open = nullptr;
    CreateArchiveFn create = nullptr;
    AddFileFn add = nullptr;
    GetNumberOfFilesFn count = nullptr;
    GetFileInfoFn info = nullptr;
    ExtractToFileFn extract = nullptr;
    CloseArchiveFn close = nullptr;
};

} // namespace

TEST_F(ZipPlugin, PackedFilesComeBackByNameAndContent)
{
    const QByteArray drawing = "IN;SP1;PU0,0;PD100,100;SP0;";
    const QString a = dir.Write(QString::fromUtf8("pl\u00E4n.plt"), drawing);
    // Shares its base name with the first file, so only the extension tells the entries apart. Its
    // 70000 bytes also go past 65536.
    const QString b = dir.Write(QStringLiteral("pl\u00E4n.qxm"), QByteArray(70000, 'm'));
    const QString zip = dir.File(QStringLiteral("mail.zip"));
    const std::uint32_t out = create(W(zip).c_str());
    ASSERT_NE(out, 0u);
    EXPECT_EQ(add(out, W(a).c_str()), 0);
    EXPECT_EQ(add(out, W(b).c_str()), 0);
    // A folder cannot be added, and the refusal leaves no entry behind: the reopened archive
    // counts 2.
    EXPECT_EQ(add(out, W(dir.Path()).c_str()), -1);
    EXPECT_EQ(count(out), 0); // a writing handle is no reading handle
    EXPECT_EQ(close(out), 0);

    const std::uint32_t in = open(W(zip).c_str());
    ASSERT_NE(in, 0u);
    ASSERT_EQ(count(in), 2);
    char16_t name[260];
    // folder starts at -1, so the 0 expected below must have been written by the call.
    std::int32_t folder = -1, size = 0;
    ASSERT_EQ(info(in, 0, name, &folder, &size), 0);
    EXPECT_EQ(QString::fromUtf16(name), QString::fromUtf8("pl\u00E4n.plt"));
    EXPECT_EQ(folder, 0);
    EXPECT_EQ(size, drawing.size());
    EXPECT_EQ(info(in, 2, name, &folder, &size), -1);
    EXPECT_EQ(info(in, -1, name, &folder, &size), -1);

    const QString target = dir.File(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(target));
    EXPECT_EQ(extract(in, 0, W(target).c_str(), u"x.plt"), 0);
    QFile copy(target + QStringLiteral("/x.plt"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), drawing);
    // Never over an existing file, never outside the folder.
    EXPECT_EQ(extract(in, 1, W(target).c_str(), u"x.plt"), -1);
    // Seen from out, this name would land one folder up, which is where the existence check below
    // looks.
    EXPECT_EQ(extract(in, 1, W(target).c_str(), u"../y.qxm"), -1);
    EXPECT_EQ(extract(in, 1, W(target).c_str(), u".."), -1);
    EXPECT_FALSE(QFile::exists(dir.File(QStringLiteral("y.qxm"))));
    EXPECT_EQ(close(in), 0);
    EXPECT_EQ(close(in), -1);
    EXPECT_EQ(count(in), 0);
}

TEST_F(ZipPlugin, ThingsThatAreNoArchiveAreRefused)
{
    // The first case begins with the signature of a zip entry, so matching the first four bytes is
    // not enough to open it.
    const QString cases[] = {dir.Write(QStringLiteral("text.zip"), "PK\x03\x04 not really"),
                             dir.Write(QStringLiteral("empty.zip"), ""), dir.Path(),
                             dir.File(QStringLiteral("missing.zip"))};
    for (const QString& path : cases)
        EXPECT_EQ(open(W(path).c_str()), 0u) << path.toStdString();
    // An archive that cannot be written where it was asked for fails when it closes, if not before.
    const QString member = dir.Write(QStringLiteral("m.plt"), "IN;");
    // Two outcomes are accepted: 0 at once, or a number whose close answers -1. What add returns
    // in between is left open.
    const std::uint32_t handle = create(W(dir.File(QStringLiteral("no/such/folder/a.zip"))).c_str());
    if (handle != 0) {
        add(handle, W(member).c_str());
        EXPECT_EQ(close(handle), -1);
    }
}
