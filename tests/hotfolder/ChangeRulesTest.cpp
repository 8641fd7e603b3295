// What the watcher makes of raw inotify events, and how its delayed handler filters reports:
// driven with hand-made event buffers and reports, no folder involved.
#include "hotfolder/DelayedDirectoryChangeHandler.h"
#include "hotfolder/InotifyChanges.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <vector>

namespace {

// Watch descriptor put into the hand-made events. It has to be mapped with SetWatchPath first;
// mapped to an empty path, it makes "a.plt" come out as "/hot/a.plt".
constexpr int kRoot = 1;

// One raw event as the kernel lays it out: the header, then the name padded to a multiple of 4.
void Event(QByteArray& buffer, std::uint32_t mask, const QByteArray& name = {}, std::uint32_t cookie = 0,
           int wd = kRoot)
{
    inotify_event header{};
    header.wd = wd;
    header.mask = mask;
    header.cookie = cookie;
    // Adding 4 and clearing the low two bits leaves room for at least one terminating null: "tmp"
    // (3) takes 4 bytes, "a.plt" (5) takes 8. An event without a name has length 0.
    header.len = name.isEmpty() ? 0 : static_cast<std::uint32_t>((name.size() + 4) & ~3);
    buffer.append(reinterpret_cast<const char*>(&header), sizeof header);
    QByteArray padded = name;
    // The length is never below the name's own size, so this pads with nulls and cuts nothing.
    padded.resize(header.len, '\0');
    buffer.append(padded);
}

// A view of the buffer's own bytes, not a copy: the buffer must outlive the span and stay
// unchanged while it is used.
std::span<const std::byte> Bytes(const QByteArray& buffer)
{
    return {reinterpret_cast<const std::byte*>(buffer.constData()), static_cast<std::size_t>(buffer.size())};
}

class Changes : public ::testing::Test {
protected:
    // The fixture opens no watch, so the descriptor has to be tied to the watched folder by hand
    // before events are fed.
    Changes() { changes.SetWatchPath(kRoot, QString()); }

    // Returns what ProcessBuffer says: true while the watch goes on, false once it has ended.
    bool Feed(const QByteArray& buffer) { return changes.ProcessBuffer(Bytes(buffer), report); }

    QStringList lines;
    CInotifyChanges::Report report = [this](int action, const QString& path, const QString& newPath) {
        lines << QString::number(action) + u' ' + path + (newPath.isEmpty() ? QString() : u' ' + newPath);
    };
    CInotifyChanges changes{QStringLiteral("/hot"), FILE_NOTIFY_CHANGE_FILE_NAME, false};
};

TEST_F(Changes, TheTwoHalvesOfAMovePairAcrossReads)
{
    QByteArray first, second;
    Event(first, IN_MOVED_FROM, "old.plt", 7);
    Event(second, IN_MOVED_TO, "new.plt", 7);
    EXPECT_TRUE(Feed(first));
    // The first half alone may still turn out to be a move out of the folder, so it is held back.
    // The second half with the same cookie, 7, completes it as a rename even though it comes in
    // another read.
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(changes.HasPendingMove());
    EXPECT_TRUE(Feed(second));
    EXPECT_EQ(lines, QStringList{"4 /hot/old.plt /hot/new.plt"});
}

TEST_F(Changes, EventsBecomeReports)
{
    struct Case {
        const char* what;
        // Mask, name and cookie of each event, in the order the kernel would deliver them.
        std::vector<std::tuple<std::uint32_t, QByteArray, std::uint32_t>> events;
        QStringList expected;
    };
    // A creation alone reports nothing; the close after writing does, and a second close adds
    // nothing. In the ".part" case the create is carried over the rename, so the close reports "1
    // /hot/a.plt" and no rename appears.
    const Case cases[] = {
        {"created, written, closed",
         {{IN_CREATE, "a.plt", 0}, {IN_CLOSE_WRITE, "a.plt", 0}},
         {"1 /hot/a.plt"}},
        {"closed again",
         {{IN_CREATE, "a.plt", 0}, {IN_CLOSE_WRITE, "a.plt", 0}, {IN_CLOSE_WRITE, "a.plt", 0}},
         {"1 /hot/a.plt"}},
        {"moved in", {{IN_MOVED_TO, "in.plt", 3}}, {"1 /hot/in.plt"}},
        {"moved out, then another change",
         {{IN_MOVED_FROM, "out.plt", 4}, {IN_DELETE, "x.plt", 0}},
         {"2 /hot/out.plt", "2 /hot/x.plt"}},
        {"created and deleted before its close", {{IN_CREATE, "tmp", 0}, {IN_DELETE, "tmp", 0}}, {}},
        {"renamed while still written: added under the new name",
         {{IN_CREATE, "a.part", 0},
          {IN_MOVED_FROM, "a.part", 9},
          {IN_MOVED_TO, "a.plt", 9},
          {IN_CLOSE_WRITE, "a.plt", 0}},
         {"1 /hot/a.plt"}},
        {"a subfolder is no file", {{IN_CREATE | IN_ISDIR, "sub", 0}}, {}},
        {"overflow reports nothing, the watch goes on",
         {{IN_Q_OVERFLOW, "", 0}, {IN_MOVED_TO, "b.plt", 5}},
         {"1 /hot/b.plt"}},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that a pending create or half a move left by one case
        // can't change the next.
        CInotifyChanges fresh(QStringLiteral("/hot"), FILE_NOTIFY_CHANGE_FILE_NAME, false);
        fresh.SetWatchPath(kRoot, QString());
        lines.clear();
        QByteArray buffer;
        // The overflow event belongs to no watch, so it carries descriptor -1 instead of kRoot.
        for (const auto& [mask, name, cookie] : c.events)
            Event(buffer, mask, name, cookie, mask & IN_Q_OVERFLOW ? -1 : kRoot);
        EXPECT_TRUE(fresh.ProcessBuffer(Bytes(buffer), report)) << c.what;
        // Whatever is still held as half a move comes out here, so the comparison also covers
        // reports that were kept back.
        fresh.FlushPendingMove(report);
        EXPECT_EQ(lines, c.expected) << c.what;
    }
}

TEST_F(Changes, ANameLongerThan260CharactersArrivesWhole)
{
    // 296 + 4 gives 300 characters, which Event pads to a length of 304.
    const QByteArray name = QByteArray(296, 'n') + ".plt";
    QByteArray buffer;
    Event(buffer, IN_MOVED_TO, name, 1);
    ASSERT_TRUE(Feed(buffer));
    // Fatal, because the next line indexes the first entry.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], "1 /hot/" + QString::fromLatin1(name));
}

TEST_F(Changes, ABrokenBufferEndsTheWalkWithoutReadingPastIt)
{
    QByteArray buffer;
    Event(buffer, IN_MOVED_TO, "a.plt", 1);
    QByteArray truncated = buffer;
    Event(truncated, IN_MOVED_TO, "b.plt", 2);
    // The second event is a 16-byte header that announces 8 name bytes. Cutting 3 leaves 5, which
    // happen to be all of "b.plt", yet the event is dropped because its announced length runs past
    // the end. The event before it still counts, and the watch goes on.
    truncated.chop(3);
    EXPECT_TRUE(Feed(truncated));
    EXPECT_EQ(lines, QStringList{"1 /hot/a.plt"});
}

TEST_F(Changes, TheWatchedFolderGoingEndsTheWatch)
{
    QByteArray buffer;
    Event(buffer, IN_DELETE_SELF);
    Event(buffer, IN_IGNORED);
    // Both events are bare headers without a name. They end the watch through the return value,
    // not through a report.
    EXPECT_FALSE(Feed(buffer));
    EXPECT_TRUE(lines.isEmpty());
}

// The system's queue overflowed and dropped what happened meanwhile: the folder itself says it.
TEST(ChangesAfterAnOverflow, TheFolderIsReadAgain)
{
    qx::test::TempFolder folder;
    // Both files must be there before Open and Start: the later comparison reports old.plt as gone
    // and stays silent about kept.plt, so it needs to know them from the beginning.
    folder.Write(QStringLiteral("old.plt"), "IN;");
    folder.Write(QStringLiteral("kept.plt"), "IN;");
    CInotifyChanges changes(folder.Path(), FILE_NOTIFY_CHANGE_FILE_NAME, false);
    ASSERT_EQ(changes.Open(), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(changes.Start(), DWORD(ERROR_SUCCESS));
    // The hand-made events below carry kRoot, so that number has to lead to the folder here too.
    changes.SetWatchPath(kRoot, QString());
    QStringList lines;
    // The temporary folder's path differs from run to run, so only the file name is kept.
    const CInotifyChanges::Report report = [&](int action, const QString& path, const QString&) {
        lines << QString::number(action) + u' ' + QFileInfo(path).fileName();
    };
    // Heard before the overflow: reported once, and not again after it.
    folder.Write(QStringLiteral("heard.plt"), "IN;");
    QByteArray heard;
    Event(heard, IN_CREATE, "heard.plt");
    Event(heard, IN_CLOSE_WRITE, "heard.plt");
    ASSERT_TRUE(changes.ProcessBuffer(Bytes(heard), report));
    EXPECT_EQ(lines, QStringList{"1 heard.plt"});

    lines.clear();
    // These changes are made on disk without feeding their events, which is the state an overflow
    // leaves behind.
    ASSERT_TRUE(QFile::remove(folder.File(QStringLiteral("old.plt"))));
    folder.Write(QStringLiteral("new1.plt"), "IN;");
    folder.Write(QStringLiteral("new2.plt"), "IN;");
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QStringLiteral("sub")));
    QByteArray overflow;
    Event(overflow, IN_Q_OVERFLOW, {}, 0, -1);
    ASSERT_TRUE(changes.ProcessBuffer(Bytes(overflow), report));
    // The removal comes before the additions. heard.plt is missing because it was reported
    // already, and "sub" because it is a folder.
    EXPECT_EQ(lines, (QStringList{"2 old.plt", "1 new1.plt", "1 new2.plt"}));

    lines.clear();
    // Nothing changed since the last overflow, so a second one must find no difference. It would
    // repeat the three lines if the first had not updated what is known of the folder.
    ASSERT_TRUE(changes.ProcessBuffer(Bytes(overflow), report));
    EXPECT_EQ(lines, QStringList());
}

TEST(MatchNamePattern, Wildcards)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // The pattern must cover the whole name, and case counts. A star also stands for nothing, a
    // question mark for exactly one character. In "axbxb" against "a*b" the first b is not the
    // end, so the star has to be tried again with a longer run; "abab" against "*ab" needs the
    // same.
    const Case cases[] = {
        {"", "*", true},
        {"anything.plt", "*", true},
        {"", "?", false},
        {"a", "?", true},
        {"axbxb", "a*b", true},
        {"abc", "ab", false},
        {"ab", "abc", false},
        {"A.PLT", "*.plt", false},
        {"a.plt", "*.plt", true},
        {"a.plt", "a.p?t", true},
        {"a.plt", "*.*", true},
        {"abab", "*ab", true},
        {"x.plt.bak", "*.plt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchNamePattern(QString::fromLatin1(c.name), QString::fromLatin1(c.pattern)), c.match)
            << c.name << " / " << c.pattern;
}

TEST(PassesFilter, ListsAndFlags)
{
    struct Case {
        DWORD flags;
        const char* include;
        const char* exclude;
        int kind;
        const char* name;
        const char* newName;
        // How many characters of the path precede the part relative to the watched folder: 5 for
        // "/hot/", which leaves "sub/x.plt".
        int prefix;
        bool passes;
    };
    // With flag 4 the patterns see the relative path, so "x*" fails on "sub/x.plt"; with 8 added
    // they see the bare file name and it passes. With 0x01 the include list lets "a.txt" through.
    // A rename passes when its new name matches, even if the old one does not.
    const Case cases[] = {
        {8, "*.plt", "", 1, "/hot/a.plt", "", 0, true},
        {8, "*.plt", "", 1, "/hot/a.txt", "", 0, false},
        {8, "*.plt", "", 1, "/hot/A.PLT", "", 0, false},
        {8, "*.plt", "", 4, "/hot/a.txt", "/hot/b.plt", 0, true},
        {8, "*.plt", "", 4, "/hot/a.txt", "/hot/b.txt", 0, false},
        {8, "*.plt", "a*", 1, "/hot/a.plt", "", 0, false},
        {8, "*.plt;*.hpg", "", 1, "/hot/a.hpg", "", 0, true},
        {8, "*.plt;", "", 1, "/hot/a.plt", "", 0, true},
        {4, "sub/x*", "", 1, "/hot/sub/x.plt", "", 5, true},
        {4, "x*", "", 1, "/hot/sub/x.plt", "", 5, false},
        {0x0C, "x*", "", 1, "/hot/sub/x.plt", "", 5, true},
        {0x01, "*.plt", "", 1, "/hot/a.txt", "", 0, true},
        // Reports about the watch itself pass whatever the lists say.
        {8, "*.plt", "", 5, "/hot", "", 0, true},
    };
    for (const Case& c : cases) {
        CDelayedDirectoryChangeHandler::Shared shared;
        shared.flags = c.flags;
        // Empty parts are skipped, so "*.plt;" gives one pattern and an empty text gives an empty
        // list rather than one empty pattern.
        shared.include = QString::fromLatin1(c.include).split(u';', Qt::SkipEmptyParts);
        shared.exclude = QString::fromLatin1(c.exclude).split(u';', Qt::SkipEmptyParts);
        CDirChangeNotification note{c.kind, QString::fromLatin1(c.name), QString::fromLatin1(c.newName), 0,
                                    c.prefix};
        EXPECT_EQ(CDelayedDirectoryChangeHandler::PassesFilter(shared, note), c.passes)
            << c.flags << ' ' << c.include << ' ' << c.name;
    }
}

// The user's own filter: asked after the lists, before them under 0x10, never under 0x20.
TEST(PassesFilter, TheUsersFilterInItsPlace)
{
    struct Refusing : CDirectoryChangeHandler {
        BOOL FilterNotification(DWORD, const QString&, const QString*) override
        {
            // The count tells a refusal by this filter from one by the lists, as both give false.
            ++asked;
            return FALSE;
        }
        int asked = 0;
    } user;
    // "a.txt" fails the include list. Under 8 the list refuses it first and the user is not asked;
    // under 0x18 the user is asked although the list would refuse. Under 0x28 "a.plt" passes on
    // the list alone, despite a filter that refuses everything.
    for (const auto& [flags, name, passes, asked] :
         {std::tuple{8u, "/hot/a.plt", false, 1}, std::tuple{8u, "/hot/a.txt", false, 0},
          std::tuple{0x18u, "/hot/a.txt", false, 1}, std::tuple{0x28u, "/hot/a.plt", true, 0}}) {
        // One filter object serves all rows, so its count starts again for each.
        user.asked = 0;
        CDelayedDirectoryChangeHandler::Shared shared;
        shared.flags = flags;
        shared.user = user.GetLife();
        shared.include = {QStringLiteral("*.plt")};
        CDirChangeNotification note{1, QString::fromLatin1(name), {}, 0, 0};
        EXPECT_EQ(CDelayedDirectoryChangeHandler::PassesFilter(shared, note), passes) << flags << name;
        EXPECT_EQ(user.asked, asked) << flags << name;
    }
}

} // namespace
