/*
 * Tests saving, loading and recognising project files with CProject, and the most-recent list of
 * addresses in CUrlList. The project tests work on files in a temporary folder and compare either
 * exact bytes or the file list read back through Files. The list test uses a temporary profile and
 * checks the order in memory as well as what is stored and read again.
 */
#include "app/Project.h"
#include "app/UrlList.h"
#include "platform/ProfileStore.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <QDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts the low byte first and adds no byte order mark, so "A" becomes 41 00 whatever the byte
// order of the machine.
QByteArray Utf16(const QString& text)
{
    QByteArray b;
    for (const QChar c : text) {
        b.append(static_cast<char>(c.unicode() & 0xFF));
        b.append(static_cast<char>(c.unicode() >> 8));
    }
    return b;
}

QStringList Files(const CProject& p)
{
    int n = 0;
    p.GetFileCount(n);
    QStringList out;
    for (int i = 0; i < n; ++i) {
        QString f;
        p.GetFile(i, f);
        out << f;
    }
    return out;
}

} // namespace

TEST(Project, SaveWritesExactlyTheVersionTwoText)
{
    qx::test::TempFolder dir;
    CProject p;
    p.AddFile(QStringLiteral("/a/x.plt"));
    p.AddFile(QStringLiteral("/b/y.tif"));
    const QString path = dir.File(QStringLiteral("my.drawings.qpr"));
    ASSERT_EQ(p.Save(path), S_OK);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing bytes pins the format: no byte order mark, single line feeds, and the count ahead
    // of the paths.
    EXPECT_EQ(f.readAll(),
              Utf16(QStringLiteral("Quorvex Project File 2.0\nFiles : 2\n/a/x.plt\n/b/y.tif\n")));

    CProject back;
    ASSERT_EQ(back.Load(path), S_OK);
    EXPECT_EQ(Files(back), QStringList({"/a/x.plt", "/b/y.tif"}));
    QString name;
    back.GetName(name);
    // The name ends at the first dot, not at the extension.
    EXPECT_EQ(name, "my");
    EXPECT_EQ(CProject::IsProjectFile(path), 1);
}

TEST(Project, ReadsEveryKnownFormAndRefusesOthers)
{
    qx::test::TempFolder dir;
    // isProject has three outcomes: 1 for a project, 0 for another readable file, E_FAIL for one
    // that cannot be read. A batch list loads but is no project.
    struct Case {
        const char* name;
        QByteArray bytes;
        HRESULT load;
        QStringList files;
        HRESULT isProject;
    };
    // Version 1 has one byte per character, so E9 is an accented e, and the blank before the line
    // end is dropped. In version 2 text may precede the header, and a count of 5 with one path
    // gives that one path. Without a valid count line the load succeeds with no files.
    const Case cases[] = {
        {"v1.qpr",
         "Quorvex Project File v.1.0\r\nFiles : 2\r\n/a/caf\xE9.plt \r\n/b/y.tif\r\n",
         S_OK,
         {QString::fromUtf8("/a/caf\u00E9.plt"), "/b/y.tif"},
         1},
        {"v2.qpr", Utf16("xx Quorvex Project File 2.0\nFiles : 5\n/a\n"), S_OK, {"/a"}, 1},
        {"nocount.qpr", Utf16("Quorvex Project File 2.0\nFilez : 1\n/a\n"), S_OK, {}, 1},
        {"list.qbl",
         Utf16("Quorvex Batch List (Unicode)\n/p/1.plt\r\n/p/2.plt\n"),
         S_OK,
         {"/p/1.plt", "/p/2.plt"},
         0},
        {"other.txt", "hello\n", E_FAIL, {}, 0},
        {"empty.txt", "", E_FAIL, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.Write(QString::fromLatin1(c.name), c.bytes);
        CProject p;
        // This earlier entry must vanish on a successful load, which replaces the list instead of
        // adding to it.
        p.AddFile(QStringLiteral("/old"));
        EXPECT_EQ(p.Load(path), c.load);
        if (c.load == S_OK)
            EXPECT_EQ(Files(p), c.files);
        EXPECT_EQ(CProject::IsProjectFile(path), c.isProject);
    }
    EXPECT_EQ(CProject::IsProjectFile(dir.File(QStringLiteral("missing"))), E_FAIL);
    EXPECT_EQ(CProject::IsProjectFile(dir.Path()), E_FAIL);
}

TEST(Project, FailedSaveKeepsTheOldFileAndRemoveKeepsCase)
{
    qx::test::TempFolder dir;
    const QString path = dir.Write(QStringLiteral("p.qpr"), "old");
    CProject p;
    p.AddFile(QStringLiteral("/a/x.plt"));
    {
        // The disk takes no more than a few bytes (works for every user, root included).
        struct rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it
        // lets the write fail with an error that Save can report.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = old;
        // Lowering the soft limit alone lets any user put it back. Sixteen bytes hold eight
        // characters, less than the header line.
        tiny.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        EXPECT_EQ(p.Save(path), E_FAIL);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    // No half-written or temporary file may stay beside the old one.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList({"p.qpr"}));

    EXPECT_EQ(p.RemoveFile(QStringLiteral("/A/X.PLT")), E_FAIL);
    EXPECT_EQ(Files(p), QStringList({"/a/x.plt"}));
    EXPECT_EQ(p.RemoveFile(QStringLiteral("/a/x.plt")), S_OK);
    QString out;
    EXPECT_EQ(p.GetFile(0, out), E_FAIL);
}

TEST(UrlList, MostRecentFirstWithoutCredentials)
{
    qx::test::TempProfile profile;
    CUrlList list(QStringLiteral("Recent Opened URLs"), QStringLiteral("URL %d"), 3);
    list.Add(QStringLiteral("https://u:p@h/x"));
    list.Add(QStringLiteral("http://b/2"));
    list.Add(QStringLiteral("HTTPS://H/X"));
    // Without its login the first address equals this one apart from case, so it is replaced and
    // two entries remain.
    EXPECT_EQ(list[0], "HTTPS://H/X");
    EXPECT_EQ(list[1], "http://b/2");
    EXPECT_EQ(list[2], "");
    list.Add(QStringLiteral("ftp://c/3?mail=a@b"));
    list.Add(QStringLiteral("http://d/4"));
    EXPECT_EQ(list[0], "http://d/4");
    EXPECT_EQ(list[1], "ftp://c/3?mail=a@b");
    EXPECT_EQ(list[2], "HTTPS://H/X");

    list.Remove(0);
    list.WriteList();
    // Stored names count from 1, so "URL 2" is entry 1.
    EXPECT_EQ(qx::Profile().GetProfileString(QStringLiteral("Recent Opened URLs"), QStringLiteral("URL 2")),
              "HTTPS://H/X");
    EXPECT_FALSE(qx::Profile().HasValue(QStringLiteral("Recent Opened URLs"), QStringLiteral("URL 3")));
    qx::Profile().WriteProfileString(QStringLiteral("Recent Opened URLs"), QStringLiteral("URL 3"),
                                     QStringLiteral("https://me:secret@h/y"));
    CUrlList back(QStringLiteral("Recent Opened URLs"), QStringLiteral("URL %d"), 3);
    back.ReadList();
    EXPECT_EQ(back[0], "ftp://c/3?mail=a@b");
    // A login already in the profile is removed on reading too.
    EXPECT_EQ(back[2], "https://h/y");
}
