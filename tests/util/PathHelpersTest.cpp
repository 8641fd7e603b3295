/*
 * Pins the path functions to exact results, mostly through tables of inputs. The text-only tests
 * need no files and show '/' as the one separator, so a backslash or a drive letter is ordinary
 * name text. The last two tests do touch the disk; each works in its own QTemporaryDir, which
 * deletes its folder when it goes out of scope, so the tests share no state and can run in any
 * order.
 */
#include "util/PathHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qx::util;

TEST(PathHelpers, FindExtension)
{
    struct Case {
        const char* path;
        const char* ext; // nullptr: no extension
    };
    const Case cases[] = {
        {"/home/u/old.dir/name", nullptr}, // a dot in a folder never counts
        {"name", "name"},                  // a bare name without a dot is taken whole
        {"a.b.c", "c"},
        {"/data/x.plt", "plt"},
        {"/data/x.", ""},
        {"C:\\draw.ings\\x", "ings\\x"}, // '\\' is an ordinary character here
        {"/data/.hidden", "hidden"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString ext = FindExtension(QString::fromUtf8(c.path));
        // QString's == treats null and empty as equal, so isNull() has to be tested separately:
        // "/home/u/old.dir/name" must give null, while "/data/x." must give an empty text that is
        // not null.
        if (!c.ext) {
            EXPECT_TRUE(ext.isNull()) << c.path;
        } else {
            EXPECT_FALSE(ext.isNull()) << c.path;
            EXPECT_EQ(ext, QString::fromUtf8(c.ext)) << c.path;
        }
    }
}

TEST(PathHelpers, ReplaceExtensionBelongsToTheFileName)
{
    // The new extension comes without its dot. Only the text after the name's last dot is
    // exchanged, so "b.c.plt" keeps "b.c", and a dot at the end, as in "/a/b.", is reused instead
    // of doubled.
    const std::pair<const char*, const char*> cases[] = {{"/a/b.plt", "/a/b.pdf"},
                                                         {"/a/b", "/a/b.pdf"},
                                                         {"/a.d/b", "/a.d/b.pdf"},
                                                         {"b.c.plt", "b.c.pdf"},
                                                         {"/a/b.", "/a/b.pdf"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qx::util::ReplaceExtension(QString::fromUtf8(in), QStringLiteral("pdf")),
                  QString::fromUtf8(out))
            << in;
}

TEST(PathHelpers, FileNameFolderPartAndJoin)
{
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
    };
    // In each row folder + name gives the path back, because the folder part keeps its closing
    // '/'. A new row should keep that rule.
    const Case cases[] = {
        {"/data/x.plt", "x.plt", "/data/"},
        {"x.plt", "x.plt", ""},
        {"/data/sub/", "", "/data/sub/"},
        {"C:", "C:", ""}, // a drive letter is just a name here
        {"/", "", "/"},
        {"dir\\file:1", "dir\\file:1", ""},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(FindFileName(path), QString::fromUtf8(c.name)) << c.path;
        // The string_view makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        EXPECT_EQ(FindFileNameA(c.path), std::string_view(c.name)) << c.path;
        EXPECT_EQ(GetFolderPart(path), QString::fromUtf8(c.folder)) << c.path;
    }

    // The separator is added only where the folder lacks one. An empty folder adds none, since
    // "/x.plt" would turn a relative name into an absolute path.
    EXPECT_EQ(JoinPath("/data", "x.plt"), "/data/x.plt");
    EXPECT_EQ(JoinPath("/data/", "x.plt"), "/data/x.plt");
    EXPECT_EQ(JoinPath("", "x.plt"), "x.plt");

    // Paths longer than the old 260-character limit stay whole.
    const QString longFolder = "/" + QString(400, u'f');
    EXPECT_EQ(GetFolderPart(JoinPath(longFolder, "n.plt")), longFolder + "/");
    EXPECT_EQ(FindFileName(JoinPath(longFolder, "n.plt")), "n.plt");
}

TEST(PathHelpers, MatchWildcard)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    // The pattern has to cover the whole text, with '*' free to match nothing and '?' taking
    // exactly one character. "*ab" against "aab" needs a second try: the star first matches
    // nothing, 'b' fails on the second 'a', and the star must then take one character. The last
    // row has many stars and no 'y' to find, so a matcher that retries each star recursively would
    // take far too long.
    const Case cases[] = {
        {"*.plt", "a.plt", true}, {"*.plt", "a.PLT", false},
        {"a?c", "abc", true},     {"a?c", "ac", false},
        {"*", "", true},          {"", "", true},
        {"", "a", false},         {"?", "", false},
        {"a**b", "ab", true},     {"*a*b*", "xxaYYbzz", true},
        {"*ab", "aab", true},     {"*ab", "aba", false},
        {"a*?", "a", false},      {"a*?", "ab", true},
        {"*.*", "noext", false},  {"*x*x*x*x*x*y", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.text) != FALSE, c.match) << c.pattern << " vs " << c.text;
}

TEST(PathHelpers, IsInternetUrl)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://a", true},  {"HTTPS://a", true},  {"Ftp://a", true},        {"hTtP://", true},
        {"http:/a", false},  {"file:///a", false}, {"/home/http://", false}, {"", false},
        {"https:/x", false}, {"ftps://a", false},
    };
    for (const auto& [text, url] : cases)
        EXPECT_EQ(IsInternetUrl(text) != FALSE, url) << text;
    // Only ASCII letters fold: a long s (U+017F) is not an 's'.
    EXPECT_FALSE(IsInternetUrl(QString::fromUtf16(u"http\u017F://a")));
}

TEST(PathHelpers, CreateFolderPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither "a" nor "b c" exists yet, so a single call has to create the parents too.
    const QString deep = dir.path() + "/a/b c/d";
    EXPECT_EQ(CreateFolderPath(deep), 0);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // Existing already: -1, nothing changes.
    EXPECT_EQ(CreateFolderPath(deep), -1);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    // A trailing '/' still creates the last folder.
    EXPECT_EQ(CreateFolderPath(dir.path() + "/x/y/"), 0);
    EXPECT_TRUE(QFileInfo(dir.path() + "/x/y").isDir());
}

TEST(PathHelpers, ShortPathIsTheFileSystemName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QString::fromUtf16(u"/\u00e9t\u00e9.plt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The junk shows that success replaces the old content. The later call with a missing file
    // must in turn clear the name left by this one.
    QByteArray out = "junk";
    EXPECT_TRUE(GetShortPathA(path, out));
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(out)));
    EXPECT_FALSE(GetShortPathA(dir.path() + "/missing", out));
    EXPECT_TRUE(out.isEmpty());
}
