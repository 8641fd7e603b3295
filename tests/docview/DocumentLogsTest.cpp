// The analysis and page-information reports: exact bytes, whatever the locale.
#include "docview/DocumentLogs.h"

#include "export/ExportTestSupport.h"
#include "model/Zuvezed.h"
#include "support/TempFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// One page 420 x 297 mm drawn with the given pens.
void A3Plot(CZuvezed& m, std::initializer_list<int> pens)
{
    // The two page-information tests differ in this type: a document of type 1 gets no
    // BitsPerPixel or Resolution lines, while one of type 5 gets both.
    m.SetFileType(1);
    for (int pen : pens) {
        m.SelectPen(pen);
        // Extents count both end units, so a line ending at 16799 makes a page 16800 wide. At 40
        // units per mm that is 420 mm, and 11880 gives 297 mm.
        m.Line(0, 0, 16799, 11879);
    }
    if (pens.size() == 0)
        m.Line(0, 0, 16799, 11879);
    m.EndDocument();
}

TEST(AnalysisLog, ExtentsPagesAndPensInAnyLocale)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    // The pens are drawn as 2 then 1 while the report lists "1 2 ", so the expected order is by
    // number and not by first use.
    A3Plot(m, {2, 1});
    const QString path = dir.File(QStringLiteral("b.log"));
    // German writes a decimal comma, so a number formatted by the locale would show as 420,0000.
    // Both passes write to one path, and the second report must replace the first, not follow it.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        qx::test::ScopedLocale scoped(locale);
        ASSERT_TRUE(qx::docview::WriteAnalysisLog(path, m, 16800, 11880, 1));
        EXPECT_EQ(qx::test::ReadFileBytes(path),
                  "Extents : 420.0000\t297.0000\r\nPages   : 1\r\nPens    : 1 2 \r\n");
    }
}

TEST(AnalysisLog, NoPenItemsLeavesThePenLineEmpty)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    m.SetFileType(1);
    m.EndDocument();
    const QString path = dir.File(QStringLiteral("e.log"));
    // The extents are the caller's, so a document with nothing drawn still reports a size: 1016
    // units are 25.4 mm. The pen label stays, with its one space.
    ASSERT_TRUE(qx::docview::WriteAnalysisLog(path, m, 1016, 2032, 1));
    EXPECT_EQ(qx::test::ReadFileBytes(path), "Extents : 25.4000\t50.8000\r\nPages   : 1\r\nPens    : \r\n");
}

TEST(PageInfoLog, RasterFilesCarryDepthAndResolutionPerPage)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    m.SetFileType(5);
    m.SetResolution(300, 300);
    m.SetBitsPerPixel(24);
    // Sizes stay in 1016 units per inch whatever the raster resolution: 1015 + 1 units give 25.4
    // mm, not 86 mm at 300 dpi. The second page swaps the sides, so a size taken from the wrong
    // page would show.
    m.Line(0, 0, 1015, 2031);
    m.NewPage();
    m.Line(0, 0, 2031, 1015);
    m.EndDocument();
    const QString path = dir.File(QStringLiteral("t.log"));
    qx::test::ScopedLocale german("de_DE.UTF-8");
    ASSERT_TRUE(qx::docview::WritePageInfoLog(path, m, 2));
    EXPECT_EQ(
        qx::test::ReadFileBytes(path),
        "[common]\r\npages=2\r\nunits=mm\r\n\r\n"
        "[page_1]\r\nBitsPerPixel=24\r\nResolution=300\r\nWidth_input=25.4000\r\nHeight_input=50.8000\r\n\r\n"
        "[page_2]\r\nBitsPerPixel=24\r\nResolution=300\r\nWidth_input=50.8000\r\nHeight_input=25.4000\r\n\r\n");
}

TEST(PageInfoLog, PlotsHaveNoRasterLines)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    A3Plot(m, {1});
    const QString path = dir.File(QStringLiteral("p.log"));
    ASSERT_TRUE(qx::docview::WritePageInfoLog(path, m, 1));
    EXPECT_EQ(
        qx::test::ReadFileBytes(path),
        "[common]\r\npages=1\r\nunits=mm\r\n\r\n[page_1]\r\nWidth_input=420.0000\r\nHeight_input=297.0000\r\n\r\n");
}

TEST(DocumentLogs, AReportInAMissingFolderIsNotWritten)
{
    qx::test::TempFolder dir;
    CZuvezed m;
    A3Plot(m, {1});
    const QString path = dir.File(QStringLiteral("none/b.log"));
    // Nothing creates the folder "none", and neither writer may create it to succeed.
    EXPECT_FALSE(qx::docview::WriteAnalysisLog(path, m, 16800, 11880, 1));
    EXPECT_FALSE(qx::docview::WritePageInfoLog(path, m, 1));
    EXPECT_FALSE(QFile::exists(path));
}

TEST(DocumentLogs, ReportNameReplacesTheFileNamesExtension)
{
    // Only a dot after the last slash starts an extension, and only the last such dot counts:
    // "/a.d/b" gains ".log" whole, and "/a/b.c.plt" keeps ".c".
    const std::pair<const char*, const char*> cases[] = {{"/a/b.plt", "/a/b.log"},
                                                         {"/a/b", "/a/b.log"},
                                                         {"/a.d/b", "/a.d/b.log"},
                                                         {"/a/b.c.plt", "/a/b.c.log"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(qx::docview::ReportPathFor(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
