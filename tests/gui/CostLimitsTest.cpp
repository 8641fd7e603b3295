// Small files that ask for huge expansions, opened through the window: each either opens as a
// drawing or shows the message naming the limit that stopped it, and the program stays up to open
// the next file. Archives count what their entries expand to before anything reaches the disk.
#include "AppFixture.h"

#include "docview/DocFixtures.h"
#include "docview/QuorvexDoc.h"
#include "frame/ChildFrame.h"
#include "support/RecordingPrompt.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

using qx::test::AppWorld;

namespace {

void Put16(QByteArray& out, quint32 v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& out, quint32 v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The archive of the local entries `zip`: their central directory and its end record.
QByteArray EndArchive(QByteArray zip, const QByteArray& central, quint32 entries)
{
    const quint32 start = quint32(zip.size());
    zip += central;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, entries);
    Put16(zip, entries);
    Put32(zip, quint32(central.size()));
    Put32(zip, start);
    Put16(zip, 0);
    return zip;
}

// Raw deflate of `chunk` repeated to `total` bytes, and its CRC.
QByteArray Deflated(const QByteArray& head, const QByteArray& chunk, qint64 total, quint32& crc)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray block = head;
    while (block.size() < (1 << 20))
        block += chunk;
    QByteArray out;
    crc = 0;
    QByteArray buffer(1 << 16, '\0');
    for (qint64 fed = 0; fed < total;) {
        const qint64 n = std::min<qint64>(block.size(), total - fed);
        crc = static_cast<quint32>(::crc32(crc, reinterpret_cast<const Bytef*>(block.constData()), uInt(n)));
        z.next_in = reinterpret_cast<Bytef*>(block.data());
        z.avail_in = uInt(n);
        fed += n;
        const int flush = fed >= total ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            deflate(&z, flush);
            out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// A ZIP archive of one deflated entry whose headers state `statedSize` for `realSize` bytes of a
// plot's pen moves.
QByteArray PlotBombZip(qint64 realSize, quint32 statedSize)
{
    quint32 crc = 0;
    const QByteArray data = Deflated("IN;SP1;PU0,0;PD", "1,1,2,2,", realSize, crc);
    const QByteArray name = "bomb.plt";
    QByteArray zip, central;
    Put32(zip, 0x04034b50);
    Put16(zip, 20);
    Put16(zip, 0);
    Put16(zip, 8);
    Put16(zip, 0);
    Put16(zip, 0);
    Put32(zip, crc);
    Put32(zip, quint32(data.size()));
    Put32(zip, statedSize);
    Put16(zip, quint32(name.size()));
    Put16(zip, 0);
    zip += name + data;
    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0);
    Put16(central, 8);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, crc);
    Put32(central, quint32(data.size()));
    Put32(central, statedSize);
    Put16(central, quint32(name.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, 0);
    Put32(central, 0);
    central += name;
    return EndArchive(zip, central, 1);
}

QByteArray Fixture(const char* name)
{
    QFile f(QStringLiteral(QX_TEST_DATA_DIR "/cost/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(CostLimits, EachOpensAsADrawingOrSaysWhichLimitStoppedItAndTheProgramStaysUp)
{
    AppWorld world;
    ASSERT_TRUE(world.Start({}));
    const qint64 big = qint64(256) << 20;
    struct Case {
        const char* name;
        QByteArray bytes;
        bool opens;          // a document window opens
        const char* message; // a word of the message shown; null: none
    };
    const Case cases[] = {
        {"circle-chords.plt", Fixture("circle-chords.plt"), true, nullptr},
        {"wedge-chords.plt", Fixture("wedge-chords.plt"), true, nullptr},
        {"wide-rasters.plt", Fixture("wide-rasters.plt"), true, nullptr},
        {"nested-states.pdf", Fixture("nested-states.pdf"), false, "graphics states"},
        // A page whose drawing holds more than the budget: refused before poppler draws it.
        {"large-mediabox.pdf", Fixture("large-mediabox.pdf"), false, "DocumentMemoryMB"},
        // Forms drawn in forms: the drawing stops when its work is spent.
        {"nested-forms.pdf", Fixture("nested-forms.pdf"), false, "WorkPerInputByte"},
        // More steps than its size allows: refused whole, not shown cut.
        {"nested-inserts.dxf", Fixture("nested-inserts.dxf"), false, "WorkPerInputByte"},
        // Metafiles: strokes wider than the page and cells stretched over it are drawn until the
        // work runs out; cell arrays past what the file may take are left out.
        {"wide-arcs.cgm", Fixture("wide-arcs.cgm"), true, nullptr},
        {"stretched-cells.cgm", Fixture("stretched-cells.cgm"), true, nullptr},
        {"run-length-cells.cgm", Fixture("run-length-cells.cgm"), true, nullptr},
        // A picture far taller than wide is played within the pixels of an ordinary one.
        {"tall-picture.wmf", Fixture("tall-picture.wmf"), true, nullptr},
        // Each fill covers the page: the playback stops when the file's work is spent.
        {"page-fills.wmf", Fixture("page-fills.wmf"), false, "WorkPerInputByte"},
        // The entry says what it holds: refused before it is extracted.
        {"honest.zip", PlotBombZip(big, quint32(big)), false, "expands"},
        // The entry understates its size: the extraction stops at the limit and leaves nothing.
        {"lying.zip", PlotBombZip(big, 4096), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isEmpty());
        const QString path = world.dir.Write(QString::fromLatin1(c.name), c.bytes);
        qx::test::RecordingPrompt prompt;
        CQuorvexDoc* document = world.app->OpenDocumentFile(path);
        EXPECT_EQ(document != nullptr, c.opens);
        if (c.message) {
            ASSERT_FALSE(prompt.texts.isEmpty());
            EXPECT_TRUE(prompt.texts.join(u'\n').contains(QLatin1String(c.message)))
                << prompt.texts.join(u'\n').toStdString();
        }
        world.app->OnCloseAll();
        ASSERT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().isEmpty(); }));
    }
    // Still up: an ordinary plot opens after them all.
    EXPECT_NE(
        world.app->OpenDocumentFile(world.dir.Write(QStringLiteral("after.plt"), qx::test::PlotBytes())),
        nullptr);
}

namespace {

// A ZIP archive of stored (uncompressed) entries.
QByteArray StoredZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    QByteArray zip, central;
    for (const auto& [name, data] : entries) {
        const quint32 crc = static_cast<quint32>(
            ::crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const quint32 at = quint32(zip.size());
        Put32(zip, 0x04034b50);
        for (quint32 v : {20u, 0u, 0u, 0u, 0u})
            Put16(zip, v);
        Put32(zip, crc);
        Put32(zip, quint32(data.size()));
        Put32(zip, quint32(data.size()));
        Put16(zip, quint32(name.size()));
        Put16(zip, 0);
        zip += name + data;
        Put32(central, 0x02014b50);
        for (quint32 v : {20u, 20u, 0u, 0u, 0u, 0u})
            Put16(central, v);
        Put32(central, crc);
        Put32(central, quint32(data.size()));
        Put32(central, quint32(data.size()));
        Put16(central, quint32(name.size()));
        for (quint32 v : {0u, 0u, 0u, 0u})
            Put16(central, v);
        Put32(central, 0);
        Put32(central, at);
        central += name;
    }
    return EndArchive(zip, central, quint32(entries.size()));
}

} // namespace

// An archive opens no more drawings than a user can work through in windows; the rest are
// counted in one message. Entries of one name in numbered folders each open under that name.
TEST(CostLimits, AnArchiveOfManyDrawingsOpensAHundredAndNamesTheRest)
{
    AppWorld world;
    ASSERT_TRUE(world.Start({}));
    QList<QPair<QByteArray, QByteArray>> entries;
    for (int i = 0; i < 105; ++i)
        entries.append({QByteArray::number(i) + "/drawing.plt",
                        "IN;SP1;PU0,0;PD" + QByteArray::number(i + 10) + ",4000;PU;SP0;"});
    const QString path = world.dir.Write(QStringLiteral("set.zip"), StoredZip(entries));
    qx::test::RecordingPrompt prompt;
    EXPECT_NE(world.app->OpenDocumentFile(path), nullptr);
    const QStringList titles = world.WindowTitles();
    EXPECT_EQ(titles.size(), 100);
    EXPECT_TRUE(std::all_of(titles.begin(), titles.end(), [](const QString& t) {
        return t.contains(QLatin1String("drawing.plt"));
    })) << titles.join(u'\n').toStdString();
    ASSERT_EQ(prompt.texts.size(), 1);
    EXPECT_TRUE(prompt.texts[0].contains(QLatin1String("5 more drawings"))) << prompt.texts[0].toStdString();
    world.app->OnCloseAll();
    ASSERT_TRUE(qx::test::WaitFor([&] { return world.WindowTitles().isEmpty(); }));
}
