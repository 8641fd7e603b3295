/*
 * Checks who owns a temporary file and when it goes away, and which leftover folders a sweep may
 * delete. A TempFile removes its file when it is destroyed or assigned over, unless Keep was
 * called or the file was moved to another object. The sweep test fills a folder with names built
 * from process tokens, points TMPDIR at it, runs the sweep and compares what is left with its
 * table.
 */
#include "platform/TempFile.h"

#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives the permission bits without the file type, or 0 when the path cannot be read, which no
// expected mode here equals.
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
        // The prefix "qxt", six characters that make the name unique, and ".tmp": 13 in all.
        EXPECT_EQ(info.fileName().size(), 3 + 6 + 4);
        EXPECT_EQ(ModeOf(path), 0600u);
        EXPECT_EQ(ModeOf(qx::PrivateTempFolder()), 0700u);
        EXPECT_TRUE(f.Write("secret"));
        EXPECT_TRUE(f.Close());
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), QByteArray("secret"));
    }
    // The owner ended with the block above, and its file went with it.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TempFile, NamesNeverRepeatAndAPrefixCannotChooseTheFolder)
{
    qx::TempFile a = qx::TempFile::Create("rxv");
    qx::TempFile b = qx::TempFile::Create("rxv");
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    EXPECT_NE(a.Path(), b.Path());

    // Slashes in the prefix become underscores, so "../../etc/x" turns into ".._.._etc_x" and
    // stays a plain file name in the private folder.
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
        // Keep returns the path and ends the ownership, so leaving the block does not delete the
        // file.
        kept = f.Keep();
    }
    EXPECT_TRUE(QFile::exists(kept));

    qx::TempFile first = qx::TempFile::Create("qxt");
    const QString path = first.Path();
    qx::TempFile second = std::move(first);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(QFile::exists(path));
    // Assigning an empty object makes second give up its file, which is deleted at once and not at
    // the end of the test.
    second = qx::TempFile();
    EXPECT_FALSE(QFile::exists(path));

    // A folder that does not exist is not created; the result is null.
    EXPECT_TRUE(qx::TempFile::Create("qxt", QString(), folder.File("missing")).isNull());
}

// This process's token as the folders carry it: its number and its start time.
QByteArray OwnToken()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The program's name stands in parentheses and may itself hold blanks or parentheses, so the
    // line is split only after the last one. What follows begins with field 3, the state, so the
    // start time, field 22, is at index 22 - 3 = 19.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return QByteArray::number(::getpid()) + '.' + fields.value(22 - 3);
}

// A process number that nobody has any more.
pid_t GoneProcess()
{
    const pid_t child = ::fork();
    // _exit leaves without running the exit handlers and buffers the child inherited from the test
    // program.
    if (child == 0)
        ::_exit(0);
    // Until it is waited for, an ended child still holds its number.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(TempFile, StaleSweepRemovesOnlyFoldersOfRunsThatAreGone)
{
    const qx::test::TempFolder tmp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Set before the sweep, so that it looks through the test's folder and not the system's
    // temporary one.
    qputenv("TMPDIR", QFile::encodeName(tmp.Path()));
    const QByteArray own = OwnToken();
    ASSERT_FALSE(own.isEmpty());
    const QByteArray gone = QByteArray::number(GoneProcess()) + ".12345";
    // The number alone would look alive; the start time shows that the folder's run is over.
    const QByteArray reused = QByteArray::number(::getpid()) + ".1"; // our number, another start
    struct Case {
        QByteArray name;
        enum { Folder, File, Link } kind;
        bool removed;
    };
    const Case cases[] = {
        {"quorvex-" + gone + "-aB3xYz", Case::Folder, true},
        {"quorvex-" + reused + "-aB3xYz", Case::Folder, true},
        {"quorvex-" + own + "-aB3xYz", Case::Folder, false},
        {"quorvex-aB3xYz", Case::Folder, false},              // no token: owner unknown
        {"quorvex-" + gone + "-file", Case::File, false},     // not a folder
        {"quorvex-" + gone + "-link", Case::Link, false},     // a link is nobody's folder
        {"QUORVEX-" + gone + "-aB3xYz", Case::Folder, false}, // not our name
        {"other-quorvex-" + gone + "-aB3xYz", Case::Folder, false},
    };
    QDir(tmp.Path()).mkpath(QStringLiteral("target"));
    for (const Case& c : cases) {
        const QString path = tmp.File(QFile::decodeName(c.name));
        if (c.kind == Case::Folder) {
            // The folders are not empty, so the sweep has to delete their contents too.
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inner")));
            tmp.Write(QFile::decodeName(c.name) + QStringLiteral("/inner/x"), "x");
        } else if (c.kind == Case::File) {
            tmp.Write(QFile::decodeName(c.name), "x");
        } else {
            ASSERT_TRUE(QFile::link(tmp.File(QStringLiteral("target")), path));
        }
    }
    qx::RemoveStalePrivateFolders();
    // qgetenv gives a null array for a variable that was not set, so that one is removed again and
    // not set to nothing.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    for (const Case& c : cases) {
        struct stat st {};
        // lstat looks at the link itself, where stat would follow it and report on the target.
        const bool there = ::lstat((QFile::encodeName(tmp.Path()) + '/' + c.name).constData(), &st) == 0;
        EXPECT_EQ(there, !c.removed) << c.name.constData();
    }
    // The sweep must not have reached through the link to the folder behind it.
    EXPECT_TRUE(QFileInfo::exists(tmp.File(QStringLiteral("target"))));
}

} // namespace
