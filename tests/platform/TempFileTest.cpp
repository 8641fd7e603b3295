#include "platform/TempFile.h"

#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

TEST(TempFile, IsPrivateKeepsItsPrefixAndGoesWithItsOwner)
{
    QString path;
    {
        qx::TempFile f = qx::TempFile::Create("qxt", ".tmp");
        ASSERT_FALSE(f.isNull());
        path = f.Path();
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), qx::PrivateTempFolder());
        EXPECT_TRUE(info.fileName().startsWith("qxt"));
        EXPECT_TRUE(info.fileName().endsWith(".tmp"));
        EXPECT_EQ(info.fileName().size(), 3 + 6 + 4);
        EXPECT_EQ(ModeOf(path), 0600u);
        EXPECT_EQ(ModeOf(qx::PrivateTempFolder()), 0700u);
        EXPECT_TRUE(f.Write("secret"));
        EXPECT_TRUE(f.Close());
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), QByteArray("secret"));
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TempFile, NamesNeverRepeatAndAPrefixCannotChooseTheFolder)
{
    qx::TempFile a = qx::TempFile::Create("rxv");
    qx::TempFile b = qx::TempFile::Create("rxv");
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_NE(a.Path(), b.Path());

    qx::TempFile c = qx::TempFile::Create("../../etc/x", "/y");
    ASSERT_FALSE(c.isNull());
    EXPECT_EQ(QFileInfo(c.Path()).absolutePath(), qx::PrivateTempFolder());
    EXPECT_TRUE(QFileInfo(c.Path()).fileName().startsWith(".._.._etc_x"));
}

TEST(TempFile, KeptFilesStayMovedFilesChangeOwner)
{
    qx::test::TempFolder folder;
    QString kept;
    {
        qx::TempFile f = qx::TempFile::Create("qxt", QString(), folder.Path());
        ASSERT_FALSE(f.isNull());
        EXPECT_EQ(QFileInfo(f.Path()).absolutePath(), folder.Path());
        kept = f.Keep();
    }
    EXPECT_TRUE(QFile::exists(kept));

    qx::TempFile first = qx::TempFile::Create("qxt");
    const QString path = first.Path();
    qx::TempFile second = std::move(first);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(QFile::exists(path));
    second = qx::TempFile();
    EXPECT_FALSE(QFile::exists(path));

    EXPECT_TRUE(qx::TempFile::Create("qxt", QString(), folder.File("missing")).isNull());
}

} // namespace
