// Bounded line reading of user text files, and refusing what is not a regular file.
#include "util/TextFileLines.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(TextFileLines, LinesWithoutTheirEndsAndCutAtTheLimit)
{
    qx::test::TempFolder dir;
    const QString path =
        dir.Write(QStringLiteral("t.txt"), "one\r\ntwo\n" + QByteArray(20, 'x') + "\n\nlast");
    QFile file(path);
    ASSERT_TRUE(qx::util::OpenRegularFile(file));
    struct Line {
        QByteArray text;
        bool complete;
    };
    // The line of 20 x is cut to 8 and its rest is skipped, not handed out as further lines. The
    // empty line still counts as a line, and "last" is complete although no line break follows it.
    const Line expected[] = {{"one", true}, {"two", true}, {"xxxxxxxx", false}, {"", true}, {"last", true}};
    for (const Line& e : expected) {
        QByteArray line;
        bool complete = false;
        ASSERT_TRUE(qx::util::ReadTextLine(file, 8, line, &complete));
        EXPECT_EQ(line, e.text);
        EXPECT_EQ(complete, e.complete) << e.text.constData();
    }
    QByteArray line;
    // False marks the end of the file, which an empty text alone could not. The last argument may
    // be left out.
    EXPECT_FALSE(qx::util::ReadTextLine(file, 8, line));
}

TEST(TextFileLines, ReadAtMostStopsOneBytePastTheLimit)
{
    qx::test::TempFolder dir;
    // Longer than one read step, so that the reads are joined.
    const QByteArray body = QByteArray(3 << 20, 'a') + "end";
    const QString path = dir.Write(QStringLiteral("t.bin"), body);
    struct Case {
        qint64 limit;
        QByteArray expected;
    };
    // The extra byte tells a caller that the file exceeds the limit: limit 10 gives 11 bytes,
    // while a file that just fits gives no more than its size.
    const Case cases[] = {{body.size(), body},
                          {body.size() + 100, body},
                          {body.size() - 1, body},
                          {10, body.left(11)},
                          {0, body.left(1)}};
    for (const Case& c : cases) {
        // A new QFile per case starts reading at the first byte again.
        QFile file(path);
        ASSERT_TRUE(qx::util::OpenRegularFile(file));
        EXPECT_EQ(qx::util::ReadAtMost(file, c.limit), c.expected) << c.limit;
    }
}

TEST(TextFileLines, OnlyRegularFilesOpen)
{
    qx::test::TempFolder dir;
    const QString fifo = dir.File(QStringLiteral("fifo"));
    // Opening a FIFO for reading normally blocks until a writer appears, so a missing check could
    // show up as a hang. Mode 0600 lets the owner read it, so permissions are not what refuses it.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, dir.Path(), dir.File(QStringLiteral("missing"))}) {
        QFile file(path);
        EXPECT_FALSE(qx::util::OpenRegularFile(file)) << path.toStdString();
    }
}

} // namespace
