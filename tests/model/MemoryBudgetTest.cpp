// The memory budget of a document and what the load dispatch refuses to read: files whose
// rasters or records would pass the budget are cut there with one message, keeping what came
// before; FIFOs and folders are never opened; the plot-file probe reads a bounded prefix.
#include "app/Settings.h"
#include "model/BmpFixture.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "readers/ReaderEntryPoints.h"
#include "model/Zuvezed.h"
#include "support/ReaderFiles.h"
#include "support/RecordingPrompt.h"
#include "support/TempFolder.h"
#include "support/ScopedSetting.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

using namespace qx::model;
using qx::test::TempFolder;

namespace {

// A gzip file of `head`, then `chunk` repeated until `total` bytes, then `tail`.
QString WriteGzip(const TempFolder& dir, const char* name, const QByteArray& head, const QByteArray& chunk,
                  qint64 total, const QByteArray& tail = {})
{
    const QString path = dir.File(QString::fromLatin1(name));
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "wb1");
    EXPECT_NE(gz, nullptr);
    gzwrite(gz, head.constData(), static_cast<unsigned>(head.size()));
    QByteArray block;
    while (block.size() < (1 << 20))
        block += chunk;
    for (qint64 written = 0; written < total; written += block.size())
        gzwrite(gz, block.constData(), static_cast<unsigned>(block.size()));
    gzwrite(gz, tail.constData(), static_cast<unsigned>(tail.size()));
    gzclose(gz);
    return path;
}

// A vector line, then six rasters of a hundred rows, over 3 MB of picture each from a few
// kilobytes of file.
QByteArray WideRasters()
{
    QByteArray plot = "IN;SP1;PU0,0;PD4000,4000;PU;\x1b%0A";
    for (int i = 0; i < 6; ++i)
        plot += qx::test::RunLengthRaster(100);
    return plot + "\x1b%0B";
}

// A CALS page of 20,000 x 28,000 white pixels: one Group 4 bit a row.
QByteArray BlankCalsPage()
{
    return qx::test::CalsFile("020000,028000", QByteArray(28000 / 8, '\xff'));
}

// A run-length BMP of 16,000 x 16,000 pixels (256 MB expanded) from a few kilobytes of runs.
QByteArray HugeRleBmp()
{
    qx::test::BmpLayout picture;
    picture.width = 16000;
    picture.height = 16000;
    picture.bitCount = 8;
    picture.compression = 1; // RLE8
    picture.palette = {0xFFFFFF, 0x000000};
    for (int i = 0; i < 4096; ++i)
        picture.pixels += QByteArray("\xff\x01", 2);
    picture.pixels += QByteArray("\x00\x01", 2); // end of the picture
    return qx::test::MakeBmp(picture);
}

} // namespace

TEST(DocumentBudget, FilesPastTheBudgetAreCutThereWithOneMessageKeepingWhatCameBefore)
{
    TempFolder dir;
    struct Case {
        const char* name;
        QString path;
        int budgetMb;
        bool refused;
        int keptMaxX; // the page's right edge after the load; -1: no page
    };
    const Case cases[] = {
        {"wide RTL rasters", dir.Write("wide.plt", WideRasters()), 1, true, 4000},
        {"plot gzip bomb",
         WriteGzip(dir, "bomb.plt.gz", "IN;SP1;PU0,0;PD4000,0;PU0,0;PD", "1,1,2,2,", qint64(1) << 30), 256,
         true, 4000},
        {"CALS page", dir.Write("page.cal", BlankCalsPage()), 64, true, -1},
        {"run-length BMP", dir.Write("runs.bmp", HugeRleBmp()), 64, true, -1},
        {"CALS page, no budget", dir.Write("free.cal", BlankCalsPage()), 0, false, 20000 * 1016 / 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::test::ScopedSetting budget(theSettings.DocumentMemoryMB, c.budgetMb);
        qx::test::RecordingPrompt prompt;
        CZuvezed model;
        model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(LoadDrawingFile(c.path, 0, &model, 0), S_OK);
        EXPECT_EQ(prompt.texts.size(), c.refused ? 1 : 0);
        if (c.budgetMb > 0) {
            EXPECT_LE(model.Budget().GetUsed(), std::int64_t{c.budgetMb} << 20);
        }
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        model.GetPageExtents(0, minX, minY, maxX, maxY);
        if (c.keptMaxX < 0) {
            EXPECT_EQ(model.GetBitmapCount(), 0);
        } else {
            EXPECT_EQ(model.GetPage(0).loaded, 1);
            EXPECT_EQ(maxX - minX, c.keptMaxX);
        }
    }
}

TEST(DocumentBudget, AnInflatedCopyIsMadeOnlyWhileTheBudgetHasRoomForIt)
{
    qx::test::ScopedSetting budget(theSettings.DocumentMemoryMB, 3);
    qx::test::RecordingPrompt prompt;
    CZuvezed model;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    // A blank 4000 x 1000 8-bit picture: 4 MB inflated, a few kilobytes stored.
    ASSERT_EQ(model.CompressedBitmap(0, 0, 4000, 1000, qx::PackedDib::Create(4000, 1000, 8), 0, 0), S_OK);
    ASSERT_EQ(model.GetBitmapCount(), 1);
    ASSERT_TRUE(model.GetBitmapEntry(0)->IsCompressed());
    EXPECT_TRUE(model.ExpandBitmap(0).isNull());
    EXPECT_EQ(prompt.texts.size(), 1);
    model.Budget().SetLimit(0);
    EXPECT_FALSE(model.ExpandBitmap(0).isNull());
}

TEST(LoadDispatch, FifosFoldersAndDevicesAreRefusedBeforeAnyProbeOpensThem)
{
    TempFolder dir;
    const QString fifo = dir.File("x.plt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0); // no writer ever opens it
    for (const QString& path : {fifo, dir.Path(), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        int type = 0;
        EXPECT_EQ(DetectFileType(path, type), E_FAIL);
        CZuvezed model;
        EXPECT_EQ(LoadDrawingFile(path, 0, &model, 0), E_FAIL);
        EXPECT_EQ(LoadDrawingFile(path, FT_HPGL, &model, 0), E_FAIL);
        EXPECT_EQ(LoadFilePage(path, FT_TIFF, &model, 1), E_FAIL);
        qx::PackedDib dib;
        int x = 0, y = 0;
        EXPECT_EQ(LoadImageFile(path, dib, x, y), E_FAIL);
        EXPECT_EQ(model.GetPagesBuilt(), 0);
    }
}

TEST(LoadDispatch, ThePlotProbeDecidesOnABoundedPrefix)
{
    TempFolder dir;
    // Digits alone say nothing; the commands come after them. Within the prefix they are seen,
    // behind 64 MB of digits they are not looked for.
    const QByteArray commands = "IN;SP1;PU0,0;PD100,100;PU;";
    const QString near = WriteGzip(dir, "near.plt.gz", {}, "0123456789", 0, commands);
    const QString far = WriteGzip(dir, "far.plt.gz", {}, "0123456789", qint64(64) << 20, commands);
    EXPECT_GE(qx::readers::IsHpglLoadable(near, false), 0);
    EXPECT_LT(qx::readers::IsHpglLoadable(far, false), 0);
}
