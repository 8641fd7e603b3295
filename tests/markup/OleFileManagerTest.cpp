/*
 * Drives the compound file wrapper through creating, writing, deleting and reopening, and judges
 * the result by what lies on disk. A root storage has to be created or opened before anything can
 * be put in the file, and in the stream calls a null storage stands for that root. Where contents
 * matter, the path is read again through a separate CompoundFile, often while the wrapper is still
 * open, so data held only in the wrapper's memory would fail the test.
 */
#include "markup/OleFileManager.h"

#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using qx::markup::COleFileManager;
using qx::markup::COleStreamFile;
using qx::util::CompoundFile;

namespace {

// A failed read is recorded but does not stop the test, because ASSERT macros need a void
// function; the caller then goes on with whatever Read left in f.
CompoundFile ReadBack(const QString& path)
{
    CompoundFile f;
    EXPECT_TRUE(f.Read(path)) << path.toStdString();
    return f;
}

} // namespace

TEST(OleFileManager, LibraryLayoutIsOnDiskAfterEachStep)
{
    qx::test::TempFolder dir;
    // The name is already taken by a plain text file, so CreateRootStorage has to replace it.
    const QString path = dir.Write(QStringLiteral("lib.ols"), "an older file of that name");
    const QByteArray header(440, 'h');
    {
        COleFileManager m;
        ASSERT_TRUE(m.CreateRootStorage(path));
        auto* library = m.CreateStorage(QStringLiteral("Library"));
        ASSERT_TRUE(library);
        auto* data = m.CreateStorage(QStringLiteral("Data"));
        ASSERT_TRUE(data);
        // Only the last storage created stays open.
        EXPECT_EQ(m.GetCurrentStorage(), data);
        // Null selects the root even though Data is the current storage, which is why Header is
        // looked up in Root() below.
        ASSERT_TRUE(m.WriteStream(nullptr, QStringLiteral("Header"), header.constData(), header.size()));
        // Direct mode: the file already holds everything while the wrapper is still open.
        const CompoundFile now = ReadBack(path);
        ASSERT_TRUE(now.Root().Find(QStringLiteral("Header")));
        EXPECT_EQ(now.Root().Find(QStringLiteral("Header"))->Data(), header);
    }
    const CompoundFile f = ReadBack(path);
    ASSERT_EQ(f.Root().Elements().size(), 3u);
    EXPECT_TRUE(f.Root().Find(QStringLiteral("Library"))->IsStorage());
    EXPECT_TRUE(f.Root().Find(QStringLiteral("Data"))->IsStorage());
}

TEST(OleFileManager, StreamsReplaceAndStreamObjectsReachTheFile)
{
    qx::test::TempFolder dir;
    const QString path = dir.File(QStringLiteral("s.ols"));
    {
        COleFileManager m;
        ASSERT_TRUE(m.CreateRootStorage(path));
        auto* s = m.CreateStorage(QStringLiteral("Library"));
        ASSERT_TRUE(m.WriteStream(s, QStringLiteral("valve"), "long first content", 18));
        // The name differs in case only, so this replaces the first stream. The new content is
        // shorter, 5 bytes against 18, which would expose an old tail left behind.
        ASSERT_TRUE(m.WriteStream(s, QStringLiteral("VALVE"), "short", 5));
        std::unique_ptr<COleStreamFile> stream;
        ASSERT_TRUE(m.CreateStream(m.GetRoot(), QStringLiteral("later"), stream));
        EXPECT_TRUE(stream->Write("abc", 3));
        // The slash makes the name unusable and the call fails, yet stream is not left null: a
        // caller must go by the return value, not by the pointer.
        EXPECT_FALSE(m.CreateStream(m.GetRoot(), QStringLiteral("bad/name"), stream));
        EXPECT_TRUE(stream) << "the caller owns the object in every case";
    }
    const CompoundFile f = ReadBack(path);
    const auto library = f.Root().Find(QStringLiteral("Library"));
    ASSERT_EQ(library->Elements().size(), 1u);
    EXPECT_EQ(library->Elements().front()->Data(), QByteArray("short"));
    EXPECT_EQ(f.Root().Find(QStringLiteral("later"))->Data(), QByteArray("abc"));
}

TEST(OleFileManager, DeletingAStorageCompactsTheFileInPlace)
{
    qx::test::TempFolder dir;
    const QString path = dir.File(QStringLiteral("d.ols"));
    COleFileManager m;
    ASSERT_TRUE(m.CreateRootStorage(path));
    auto* data = m.CreateStorage(QStringLiteral("Data"));
    const QByteArray big(200000, 'x');
    ASSERT_TRUE(m.WriteStream(data, QStringLiteral("image"), big.constData(), big.size()));
    ASSERT_TRUE(m.WriteStream(nullptr, QStringLiteral("Header"), "h", 1));
    // Taken while the 200000-byte image is in the file, so before / 10 is at least 20000 bytes,
    // which leaves room for the small elements that remain.
    const qint64 before = QFileInfo(path).size();
    // A storage that sorts after a stream is still found.
    m.CreateStorage(QStringLiteral("Library"));
    EXPECT_TRUE(m.StorageExists(QStringLiteral("library")));
    EXPECT_FALSE(m.StorageExists(QStringLiteral("Header")));
    EXPECT_FALSE(m.OpenStorage(QStringLiteral("Header")));

    ASSERT_TRUE(m.DeleteStorage(QStringLiteral("DATA")));
    EXPECT_TRUE(m.IsOpen());
    EXPECT_EQ(m.GetPath(), path);
    // Library was the current storage and not the one deleted, but the current pointer is reset
    // all the same, so a storage has to be opened again before GetCurrentStorage is used below.
    EXPECT_EQ(m.GetCurrentStorage(), nullptr);
    EXPECT_LT(QFileInfo(path).size(), before / 10);
    EXPECT_FALSE(m.StorageExists(QStringLiteral("Data")));
    EXPECT_FALSE(m.DeleteStorage(QStringLiteral("Data")));
    // The wrapper still works on the compacted file.
    ASSERT_TRUE(m.OpenStorage(QStringLiteral("Library")));
    ASSERT_TRUE(m.WriteStream(m.GetCurrentStorage(), QStringLiteral("s"), "1", 1));
    EXPECT_TRUE(ReadBack(path).Root().Find(QStringLiteral("Library"))->Find(QStringLiteral("s")));
}

TEST(OleFileManager, FilesAndElements)
{
    qx::test::TempFolder dir;
    const QString path = dir.File(QStringLiteral("f.ols"));
    const QString source = dir.Write(QStringLiteral("in.bin"), QByteArray(5000, 'q'));
    const QString source2 = dir.Write(QStringLiteral("in2.bin"), QByteArray("second"));
    qx::test::RecordingPrompt prompt;
    COleFileManager m;
    ASSERT_TRUE(m.CreateRootStorage(path));
    ASSERT_TRUE(m.ImportFile(nullptr, QStringLiteral("imported"), source));
    // The message tells which step failed: here the source cannot be opened, while in the next
    // call the source is fine and the colon in the stream name is refused.
    EXPECT_FALSE(m.ImportFile(nullptr, QStringLiteral("x"), dir.File(QStringLiteral("none"))));
    EXPECT_EQ(prompt.texts.back(),
              QStringLiteral("unable to OPEN the file:\n") + dir.File(QStringLiteral("none")));
    EXPECT_FALSE(m.ImportFile(nullptr, QStringLiteral("bad:name"), source));
    EXPECT_EQ(prompt.texts.back(), QStringLiteral("Unable to CREATE stream for the file:\n") + source);

    // Replacing needs an existing stream: imported goes from 5000 bytes to 6, while missing is
    // refused rather than created.
    ASSERT_TRUE(m.ReplaceStreamFromFile(nullptr, QStringLiteral("imported"), source2));
    EXPECT_FALSE(m.ReplaceStreamFromFile(nullptr, QStringLiteral("missing"), source2));
    COleStreamFile* first = m.OpenFirstStream(m.GetRoot());
    ASSERT_TRUE(first);
    char buffer[16] = {};
    EXPECT_EQ(first->Read(buffer, sizeof buffer), 6);
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("second"));
    EXPECT_FALSE(first->Write("x", 1)) << "opened read-only";

    // A is placed ahead of imported, and OpenFirstStream looks at the first element only, so it
    // gives null instead of moving on to the stream.
    m.CreateStorage(QStringLiteral("A"));
    EXPECT_EQ(m.OpenFirstStream(m.GetRoot()), nullptr) << "first element is a storage";
    ASSERT_TRUE(m.DeleteElement(nullptr, QStringLiteral("imported")));
    EXPECT_FALSE(m.DeleteElement(nullptr, QStringLiteral("imported")));
    EXPECT_EQ(ReadBack(path).Root().Elements().size(), 1u);
}

TEST(OleFileManager, OpenFailuresKeepWhatWasOpen)
{
    qx::test::TempFolder dir;
    const QString path = dir.File(QStringLiteral("o.ols"));
    const QString junk = dir.Write(QStringLiteral("junk.ols"), QByteArray(1024, 'j'));
    qx::test::RecordingPrompt prompt;
    COleFileManager m;
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(m.CreateStorage(QStringLiteral("A")), nullptr);
    EXPECT_FALSE(m.WriteStream(nullptr, QStringLiteral("A"), "a", 1));
    EXPECT_FALSE(m.Defragment());
    ASSERT_TRUE(m.CreateRootStorage(path));
    // A failed open leaves the earlier file open with its path unchanged. A failed create is
    // different: further down the wrapper ends up closed, so path has to be opened again.
    EXPECT_FALSE(m.OpenRootStorage(junk));
    EXPECT_EQ(prompt.texts.back(), QStringLiteral("Error OPENING Root Storage File"));
    EXPECT_TRUE(m.IsOpen());
    EXPECT_EQ(m.GetPath(), path);
    EXPECT_FALSE(m.CreateRootStorage(dir.File(QStringLiteral("no/such/folder.ols"))));
    EXPECT_EQ(prompt.texts.back(), QStringLiteral("Error Creating Root Storage File"));
    EXPECT_FALSE(m.IsOpen());
    ASSERT_TRUE(m.OpenRootStorage(path));
    m.Close();
    EXPECT_FALSE(m.IsOpen());
}
