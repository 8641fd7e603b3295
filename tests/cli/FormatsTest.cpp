// Every output format through the built program as a user converts: one plot, one run per
// format keyword, the file there with its format's signature.
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Drives one small two-pen plot through a table of formats, starting a new process for each row
// and comparing the bytes at the row's offset with its signature. A failed EXPECT lets the
// remaining formats run, while a timeout or a missing output ends the test.
TEST(CommandLineFormats, EveryWriterConvertsAPlot)
{
    struct Case {
        const char* keyword;
        const char* file;
        QByteArray signature;
        int offset;
    };
    // The CGM signature is built with an explicit length, 3 bytes plus 7 letters making 10,
    // because its first byte is zero and would end a plain C string. EMF has its mark at byte 40,
    // so that row alone has an offset.
    const Case cases[] = {
        {"PDF", "o.pdf", "%PDF-", 0},
        {"PS", "o.ps", "%!PS-Adobe-3.0 EPSF-3.0\n", 0},
        {"DWF", "o.dwf", "(DWF V06.00)", 0},
        {"DXF", "o.dxf", "  0\nSECTION\n  2\nHEADER\n", 0},
        {"CAL", "o.cal", "srcdocid:", 0},
        {"CGM", "o.cgm", QByteArray("\x00\x28\x07Quorvex", 10), 0},
        {"GERBER", "o.gbr", "G04 Created by Quorvex", 0},
        {"HPGL", "o.plt", "\x1b%-1B;BP5,1;INTR0;", 0},
        {"HPRTL", "r.plt", "\x1b%-1B;BP5,1;INTR0;", 0},
        {"JPG", "o.jpg", "\xff\xd8\xff", 0},
        {"PCX", "o.pcx", "\x0a", 0},
        {"PNG", "o.png", "\x89PNG\r\n", 0},
        {"SVG", "o.svg", "<?xml", 0},
        {"TIF", "o.tif", "", 0},
        {"BMP", "o.bmp", "BM", 0},
        {"EMF", "o.emf", " EMF", 40},
        {"WMF", "o.wmf", "\xd7\xcd\xc6\x9a", 0},
    };
    qx::test::TempFolder work, profile;
    QFile plot(work.File("plan.plt"));
    ASSERT_TRUE(plot.open(QIODevice::WriteOnly));
    plot.write("IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;PU1000,1000;PD3000,2000;SP2;PU2000,1500;CI800;");
    // Closing flushes the plot to disk before another process reads it.
    plot.close();
    for (const Case& c : cases) {
        QProcess process;
        qx::test::PrepareQuorvex(process, work.Path(), profile.Path());
        process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", c.keyword, "plan.plt", c.file});
        ASSERT_TRUE(process.waitForFinished(120000)) << c.keyword;
        EXPECT_EQ(process.exitCode(), 0) << c.keyword << ": " << process.readAllStandardError().toStdString();
        QFile out(work.File(c.file));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << c.keyword;
        const QByteArray bytes = out.readAll();
        // The size floor backs up the short signatures: PCX is matched on a single byte, which a
        // file cut off after its header would also pass.
        EXPECT_GT(bytes.size(), 100) << c.keyword;
        // TIF is tested apart from the table because a TIFF opens with II or MM depending on its
        // byte order.
        if (std::string_view(c.keyword) == "TIF")
            EXPECT_TRUE(bytes.startsWith("II*") || bytes.startsWith("MM\x00*")) << c.keyword;
        else
            EXPECT_EQ(bytes.mid(c.offset, c.signature.size()), c.signature) << c.keyword;
        QFile::remove(work.File(c.file));
    }
}

} // namespace
