// The EMF and placeable WMF writers: header fields, pens and brushes as a device context would
// get them, geometry with y turned over, pictures, and outside converters (printemf, emf2svg,
// wmf2svg, rsvg-convert) reading what we write.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/metafile/EMFExport.h"
#include "export/metafile/WMFExport.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/PackedDib.h"
#include "platform/Process.h"
#include "support/RenderImage.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

namespace {

using qx::test::ReadFileBytes;

// Reads four bytes, lowest first, whatever the byte order of the machine running the test. The
// cast to uint8_t comes before the widening because char may be signed: a byte such as 0xD7 would
// otherwise widen to a negative value and set all the higher bits. The index is not checked, so
// callers must know that at + 4 lies within the file.
std::uint32_t U32(const std::string& b, std::size_t at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// The 16-bit partner of U32, with the same unchecked index. The shift and the or are done in int,
// so the result is cast back.
std::uint16_t U16(const std::string& b, std::size_t at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

// The records of an EMF: type and the 32-bit words after the size.
struct EmfRecord {
    std::uint32_t type;
    // Word n sits at byte 8 + 4n of its record, which is how the indexes in the tests follow from
    // the EMF layout: words[10] of the header record is byte 48, the file's size in bytes.
    std::vector<std::uint32_t> words;
};

// Walks the file from byte 0, since the EMF header is itself a record. Each record starts with its
// type and its size in bytes, and that size includes these eight bytes. A damaged file yields the
// records before the damage rather than an error, so tests compare counts or look at the last
// record to notice a short walk.
std::vector<EmfRecord> EmfRecords(const std::string& file)
{
    std::vector<EmfRecord> out;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::uint32_t size = U32(file, at + 4);
        // A size below 8 could not cover the record's own type and size, and a size of 0 would
        // keep the loop at the same place for ever. The second half keeps the U32 reads below
        // within the file.
        if (size < 8 || at + size > file.size())
            break;
        EmfRecord r{U32(file, at), {}};
        for (std::size_t w = at + 8; w + 4 <= at + size; w += 4)
            r.words.push_back(U32(file, w));
        out.push_back(std::move(r));
        at += size;
    }
    return out;
}

// The records of a WMF after the placeable header: function and 16-bit parameters.
struct WmfRecord {
    std::uint16_t function;
    // Parameters in the order they are stored, which for WMF is mostly the reverse of the GDI
    // call's: a move holds y first, then x.
    std::vector<std::uint16_t> words;
};

// Same walk as EmfRecords, but WMF sizes count 16-bit words and include the three words of size
// and function. A move with two parameters thus has size 5 and takes 10 bytes.
std::vector<WmfRecord> WmfRecords(const std::string& file)
{
    std::vector<WmfRecord> out;
    // The first record follows the 22-byte placeable header and the 18-byte standard header.
    for (std::size_t at = 22 + 18; at + 6 <= file.size();) {
        const std::uint32_t size = U32(file, at);
        if (size < 3 || at + 2 * std::size_t(size) > file.size())
            break;
        WmfRecord r{U16(file, at + 4), {}};
        for (std::size_t w = at + 6; w + 2 <= at + 2 * std::size_t(size); w += 2)
            r.words.push_back(U16(file, w));
        out.push_back(std::move(r));
        at += 2 * std::size_t(size);
    }
    return out;
}

class Metafiles : public ::testing::Test {
protected:
    qx::test::TempFolder folder;
    // Tests here change these two global settings. A test that changes another one has to add it
    // to this list, or the change leaks into the tests that run after it.
    qx::test::SettingsRestore restore{&theSettings.TransparentRasterExport, &theSettings.StrictTypeDetection};

    // Runs one whole export, Begin, draw, End, and returns the finished file; the bytes are read
    // only after End. The default extent is 8.5 by 11 inches at 300 units per inch. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value, so after a failed
    // Begin the drawing still runs.
    std::string Write(CExport& dev, const std::function<void(CExport&)>& draw, double x1 = 2550,
                      double y1 = 3300, const QString& name = "out")
    {
        const QString path = folder.File(name);
        EXPECT_EQ(dev.Begin(path, 0, 0, x1, y1, 1), S_OK);
        draw(dev);
        EXPECT_EQ(dev.End(), S_OK);
        return ReadFileBytes(path);
    }
    // Picks the records of one kind and keeps their file order, so at(0) is the earliest; at()
    // also throws when there is none, which fails the test instead of reading past the end. The
    // choice of field must be if constexpr, because EmfRecord has no function member and the other
    // branch would not compile for it.
    template <class R> static std::vector<R> Of(const std::vector<R>& records, unsigned kind)
    {
        std::vector<R> out;
        for (const R& r : records)
            if constexpr (std::is_same_v<R, EmfRecord>) {
                if (r.type == kind)
                    out.push_back(r);
            } else if (r.function == kind) {
                out.push_back(r);
            }
        return out;
    }
};

TEST_F(Metafiles, EmfHeaderAndMapping)
{
    CEMFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const std::string file = Write(
        dev, [](CExport& d) { d.Line(0, 0, 100, 100); }, 2550, 3300, "a.emf");
    const std::vector<EmfRecord> records = EmfRecords(file);
    ASSERT_FALSE(records.empty());
    const EmfRecord& head = records.front();
    ASSERT_EQ(head.type, 1u);
    // The frame is in hundredths of a millimetre: 2550 units at 300 per inch are 8.5 inches, or
    // 215.9 mm, giving 21590; 3300 units are 11 inches, giving 27940.
    EXPECT_EQ(std::vector<std::uint32_t>(head.words.begin() + 4, head.words.begin() + 8),
              (std::vector<std::uint32_t>{0, 0, 21590, 27940}));
    EXPECT_EQ(head.words[8], 0x464D4520u);
    EXPECT_EQ(head.words[10], file.size());
    EXPECT_EQ(head.words[11], records.size());
    // The header gives the description's length in characters at byte 60 and its offset at byte
    // 64. Both strings are built with an explicit length because the text holds NULs: 7 + 1 + 6 +
    // 2 makes 16.
    const std::u16string description(reinterpret_cast<const char16_t*>(file.data() + U32(file, 64)),
                                     U32(file, 60));
    EXPECT_EQ(description, std::u16string(u"Quorvex\0Export\0\0", 16));
    // Map mode 8 is the anisotropic one, in which the window extent checked next takes effect.
    EXPECT_EQ(Of(records, 17).at(0).words, (std::vector<std::uint32_t>{8}));
    EXPECT_EQ(Of(records, 9).at(0).words, (std::vector<std::uint32_t>{2550, 3300}));
    // Type 14 is the end-of-file record. Finding it last also shows that EmfRecords reached the
    // end without stopping at a bad size.
    EXPECT_EQ(records.back().type, 14u);
}

TEST_F(Metafiles, WmfPlaceableHeader)
{
    CWMFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const std::string file = Write(
        dev, [](CExport& d) { d.Line(0, 0, 100, 100); }, 2550, 3300, "a.wmf");
    ASSERT_GT(file.size(), 40u);
    EXPECT_EQ(U32(file, 0), 0x9AC6CDD7u);
    // Left, top, right, bottom and units per inch. Right and bottom are one more than the extent
    // passed to Begin.
    EXPECT_EQ((std::vector<int>{U16(file, 6), U16(file, 8), U16(file, 10), U16(file, 12), U16(file, 14)}),
              (std::vector<int>{0, 0, 2551, 3301, 300}));
    std::uint16_t x = 0;
    // The placeable header's checksum is the exclusive or of its first ten 16-bit words, bytes 0
    // to 19, and is stored right after them at byte 20.
    for (int i = 0; i < 10; ++i)
        x ^= U16(file, std::size_t(2 * i));
    EXPECT_EQ(U16(file, 20), x);
    // The standard header after it: its size in words is the file less the placeable header.
    EXPECT_EQ(U32(file, 22 + 6) * 2, file.size() - 22);
    // The standard header also states the size of the largest record in words. The 3 adds back the
    // size and function that WmfRecords leaves out of words.
    std::uint32_t largest = 0;
    for (const WmfRecord& r : WmfRecords(file))
        largest = std::max<std::uint32_t>(largest, std::uint32_t(3 + r.words.size()));
    EXPECT_EQ(U32(file, 22 + 12), largest);
    EXPECT_EQ(U16(file, 22 + 10), 2); // one pen and one brush live at a time
}

TEST_F(Metafiles, ColoursPensAndBrushes)
{
    // Each case only changes pen state and draws nothing, so the pens counted come from the
    // setters alone. penColours may not be longer than pensMade, because the loop below indexes
    // the pens by it after checking only the count.
    struct Case {
        const char* name;
        int adjust;
        std::function<void(CExport&)> draw;
        std::vector<std::uint32_t> penColours; // of the pens made after Begin's first
        int pensMade;                          // after Begin's first
    };
    const std::vector<Case> cases = {
        {"near white becomes black", 1, [](CExport& d) { d.SetColor(250, 250, 250); }, {0}, 1},
        {"light grey stays", 1, [](CExport& d) { d.SetColor(240, 240, 240); }, {0xF0F0F0}, 1},
        {"no adjustment", 0, [](CExport& d) { d.SetColor(250, 250, 250); }, {0xFAFAFA}, 1},
        {"same colour again",
         0,
         [](CExport& d) {
             d.SetColor(1, 2, 3);
             d.SetColor(1, 2, 3);
         },
         {0x030201},
         1},
        {"widths truncate",
         0,
         [](CExport& d) {
             // Both widths truncate to 2, so the second call must not make another pen.
             d.SetLineWidth(2.2);
             d.SetLineWidth(2.9);
         },
         {0},
         1},
        {"same style",
         0,
         [](CExport& d) {
             // Line types 2 and 3 share a pen style, as the table further down shows, so the
             // second call changes nothing.
             d.SetLineType(2);
             d.SetLineType(3);
         },
         {0},
         1},
    };
    for (const Case& c : cases) {
        CEMFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        dev.SetAdjustColors(c.adjust);
        const std::vector<EmfRecord> records = EmfRecords(Write(dev, c.draw, 2550, 3300, "c.emf"));
        const auto pens = Of(records, 38);
        ASSERT_EQ(int(pens.size()), 1 + c.pensMade) << c.name;
        for (std::size_t i = 0; i < c.penColours.size(); ++i)
            EXPECT_EQ(pens[1 + i].words[4], c.penColours[i]) << c.name;
        // Every pen and brush made is deleted again.
        EXPECT_EQ(Of(records, 40).size(), pens.size() + Of(records, 39).size()) << c.name;
    }
    // Pairs of line type and expected pen style. Ten types fold onto five styles, so the table
    // holds groups rather than a formula.
    const std::pair<int, int> styles[] = {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 3},
                                          {5, 3}, {8, 3}, {6, 4}, {7, 4}, {9, 0}};
    for (const auto& [type, style] : styles) {
        CEMFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
        dev.SetLineType(type);
        EXPECT_EQ(dev.GetPenStyle(), style) << type;
    }
}

TEST_F(Metafiles, GeometryTurnsYOver)
{
    // Two points that differ only in their fractions and both truncate to x = 10, against three
    // points that are equal from the start.
    const DPOINT same[2] = {{10.2, 20}, {10.7, 20}};
    const DPOINT three[3] = {{5, 5}, {5, 5}, {5, 5}};
    CEMFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const std::vector<EmfRecord> records = EmfRecords(Write(
        dev,
        [&](CExport& d) {
            d.Line(10, 20, 10, 20);
            d.Polyline(same, 2);
            d.Polyline(three, 3);
            d.Circle(100, 200, 50, 0);
            d.Rectangle(1, 2, 3, 4, 1);
        },
        2550, 3300, "g.emf"));
    // With a page 3300 high, y = 20 becomes 3300 - 20 = 3280. The line has no length, and GDI
    // leaves out a line's last point, so the end is moved on to x = 11 to leave a mark.
    EXPECT_EQ(Of(records, 27).at(0).words, (std::vector<std::uint32_t>{10, 3280}));
    EXPECT_EQ(Of(records, 54).at(0).words, (std::vector<std::uint32_t>{11, 3280}));
    const auto polylines = Of(records, 4);
    ASSERT_EQ(polylines.size(), 2u);
    // The first five words of a polyline record are its bounds and its point count; the points
    // start at word 5. The two-point line is widened to 10 and 11 like the single line above,
    // while the three equal points stay as they are.
    EXPECT_EQ(std::vector<std::uint32_t>(polylines[0].words.begin() + 5, polylines[0].words.end()),
              (std::vector<std::uint32_t>{10, 3280, 11, 3280}));
    EXPECT_EQ(std::vector<std::uint32_t>(polylines[1].words.begin() + 5, polylines[1].words.end()),
              (std::vector<std::uint32_t>{5, 3295, 5, 3295, 5, 3295}));
    // The circle becomes its bounding box: x is 100 less and plus 50, and y is 3300 - 250 = 3050
    // to 3300 - 150 = 3150.
    EXPECT_EQ(Of(records, 42).at(0).words, (std::vector<std::uint32_t>{50, 3050, 150, 3150}));
    // The corners are turned over one by one and not sorted afterwards, so the first y, 3298, is
    // the larger.
    EXPECT_EQ(Of(records, 43).at(0).words, (std::vector<std::uint32_t>{1, 3298, 3, 3296}));
    // The unfilled circle takes the empty stock brush, then the writer's brush again.
    std::vector<std::uint32_t> selections;
    for (const EmfRecord& r : Of(records, 37))
        selections.push_back(r.words[0]);
    // Handles with the top bit set name stock objects instead of ones the file created; stock
    // object 5 is the empty brush.
    const auto nullAt = std::find(selections.begin(), selections.end(), 0x80000005u);
    ASSERT_NE(nullAt, selections.end());
    EXPECT_EQ(*(nullAt + 1), 2u); // the first brush's handle
}

// Makes a picture with predictable contents: a grey ramp as palette, where entry 15 is 0xFFFFFF,
// and bytes that step by 37 and wrap at 256, so neighbouring pixels differ.
qx::PackedDib Picture(int w, int h, int bits, DWORD colours = 0)
{
    qx::PackedDib dib = qx::PackedDib::Create(w, h, bits, colours);
    for (int i = 0; i < dib.PaletteEntries(); ++i)
        dib.SetPaletteEntry(i, DWORD(i * 0x111111u) & 0xFFFFFF);
    for (std::size_t i = 0; i < dib.ImageSize(); ++i)
        dib.Bits()[i] = std::uint8_t(i * 37);
    return dib;
}

TEST_F(Metafiles, Pictures)
{
    const qx::PackedDib grey = Picture(10, 4, 8, 16);
    CEMFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const std::vector<EmfRecord> records = EmfRecords(Write(
        dev, [&](CExport& d) { d.Image(30.5, 100, 10, 60, grey.data(), grey.size(), 0x00CC0020, 0); }, 2550,
        3300, "p.emf"));
    const auto stretch = Of(records, 81);
    ASSERT_EQ(stretch.size(), 1u);
    // Destination (10, 3200), 21 x 41, the whole 10 x 4 source, header and 16 colours, rows after them.
    EXPECT_EQ(stretch[0].words[4], 10u);
    EXPECT_EQ(stretch[0].words[5], 3200u);
    EXPECT_EQ(stretch[0].words[8], 10u);
    EXPECT_EQ(stretch[0].words[9], 4u);
    EXPECT_EQ(stretch[0].words[11], 40u + 64u);
    EXPECT_EQ(stretch[0].words[13], std::uint32_t(grey.ImageSize()));
    EXPECT_EQ(stretch[0].words[15], 0x00CC0020u);
    EXPECT_EQ(stretch[0].words[16], 21u);
    EXPECT_EQ(stretch[0].words[17], 41u);

    // Has to be set before the two writers below are constructed from the settings.
    theSettings.TransparentRasterExport = 1;
    const qx::PackedDib rgb = Picture(8, 8, 24);
    CEMFExport emf(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const auto emfRecords = EmfRecords(Write(
        emf, [&](CExport& d) { d.Image(0, 0, 80, 80, rgb.data(), rgb.size(), 0x00CC0020, 1); }, 2550, 3300,
        "t.emf"));
    ASSERT_EQ(Of(emfRecords, 116).size(), 1u);
    // The colour to be left out, white. WMF has no record for a transparent copy, so that writer
    // is expected to use its ordinary stretched picture, once.
    EXPECT_EQ(Of(emfRecords, 116)[0].words[8], 0xFFFFFFu);
    CWMFExport wmf(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const auto wmfRecords = WmfRecords(Write(
        wmf, [&](CExport& d) { d.Image(0, 0, 80, 80, rgb.data(), rgb.size(), 0x00CC0020, 1); }, 2550, 3300,
        "t.wmf"));
    EXPECT_EQ(Of(wmfRecords, 0x0F43).size(), 1u);

    // A header promising more rows than the bytes hold is not written.
    std::vector<BYTE> lying(grey.bytes());
    // Byte 8 is the low byte of the height in the bitmap header. The rows are 12 bytes each, so
    // 200 of them would need 2400 bytes where the buffer holds 48. Only the picture is dropped:
    // Write still expects End to succeed.
    lying[8] = 200;
    CEMFExport liar(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const auto lies = EmfRecords(Write(
        liar, [&](CExport& d) { d.Image(0, 0, 10, 10, lying.data(), lying.size(), 0x00CC0020, 0); }, 2550,
        3300, "l.emf"));
    EXPECT_TRUE(Of(lies, 81).empty());
}

TEST_F(Metafiles, LargeWmfPagesKeepTheirSize)
{
    CWMFExport dev(qx::exporter::ExporterSettings::FromSettings(theSettings));
    const std::string file = Write(
        dev, [](CExport& d) { d.Line(60000, 0, 0, 30000); }, 60000, 30000, "big.wmf");
    // WMF coordinates are signed 16-bit numbers, at most 32767, so 60000 is halved to 30000. Units
    // per inch are halved too, from 300 to 150, and the printed size stays 200 inches.
    EXPECT_EQ(dev.GetDivisor(), 2);
    EXPECT_EQ(U16(file, 10), 30001);
    EXPECT_EQ(U16(file, 14), 150);
    const auto moves = Of(WmfRecords(file), 0x0214);
    ASSERT_EQ(moves.size(), 1u);
    // Stored y first: the line starts at (60000, 0), which turns over to y = 30000 and is then
    // halved to (30000, 15000).
    EXPECT_EQ(moves[0].words, (std::vector<std::uint16_t>{15000, 30000}));
}

TEST_F(Metafiles, FailuresLeaveNoFile)
{
    for (int format : {18, 19}) {
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        ASSERT_EQ(qx::exporter::CreateExporter(format, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        // The folder "missing" does not exist. The same writer is used again below, so a failed
        // Begin must leave it able to start afresh.
        EXPECT_EQ(dev->Begin(folder.File("missing/out"), 0, 0, 100, 100, 1), E_FAIL);
        const QString path = folder.File(QString("cut%1").arg(format));
        HRESULT ended = S_OK;
        {
            // A thousand lines need at least 10 bytes each in either format, far beyond 2048,
            // while Begin must still fit. The limit covers End as well, where the failure has to
            // be reported, and is lifted by the closing brace before the checks.
            qx::test::FileSizeLimit limit(2048);
            ASSERT_EQ(dev->Begin(path, 0, 0, 100, 100, 1), S_OK);
            for (int i = 0; i < 1000; ++i)
                dev->Line(i, i, i + 1, i + 2);
            ended = dev->End();
        }
        EXPECT_EQ(ended, E_FAIL) << format;
        EXPECT_FALSE(QFile::exists(path)) << format;
    }
}

class MetafileOracle : public Metafiles {
protected:
    // Replays the model's first page into a writer of the given format, 18 for EMF and 19 for WMF.
    // A failed ASSERT leaves only this function, not the calling test, which then goes on without
    // a finished file.
    void Convert(int format, CZuvezed& model, const QString& out)
    {
        std::unique_ptr<CExport> dev;
        int vectorPdf = 0;
        ASSERT_EQ(qx::exporter::CreateExporter(format, dev, vectorPdf,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        // From plotter units, 1016 per inch, to the writers' 300 per inch: 6000 units become about
        // 1772.
        const double s = 300.0 / 1016.0;
        ASSERT_EQ(dev->Begin(out, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, 1), S_OK);
        EXPORTOPTIONS o;
        CExportReplay::ExportPage(model, dev.get(), &o);
        ASSERT_EQ(dev->End(), S_OK);
    }
};

TEST_F(MetafileOracle, OutsideConvertersDrawWhatOurRendererDraws)
{
    for (const char* tool : {"printemf", "emf2svg-conv", "wmf2svg", "rsvg-convert"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    theSettings.TransparentRasterExport = 0;
    theSettings.StrictTypeDetection = 0;
    // A thin black frame, then in a wider red pen a line, a circle and a filled polygon. PM1
    // closes the outer ring and starts the inner one, so the fill has a hole.
    const QString plot =
        folder.Write("m.plt", "IN;PC1,0,0,0;PC2,255,0,0;SP1;PW0.5;PU0,0;PD6000,0,6000,4000,0,4000,0,0;"
                              "SP2;PW1.2;PU500,3500;PD2500,3500;PU4500,2000;CI800;"
                              "PM0;PU500,500;PD2500,500,2500,2500,500,2500,500,500;PM1;"
                              "PU1000,1000;PD2000,1000,2000,2000,1000,2000,1000,1000;PM2;FP;");
    CZuvezed model;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    // At 72 pixels per inch the frame's 6000 units come to 425 pixels, the width rsvg-convert is
    // given below, so the two masks can be compared pixel by pixel.
    const QImage ours = qx::test::InkMask(qx::test::RenderPageImage(model, 72.0 / 1016.0, 4));

    const QString emf = folder.File("m.emf"), wmf = folder.File("m.wmf");
    Convert(18, model, emf);
    Convert(19, model, wmf);
    const qx::ProcessResult listing = qx::RunProgram("printemf", {emf});
    EXPECT_EQ(listing.exitCode, 0) << listing.standardError.toStdString();
    EXPECT_FALSE(listing.standardOutput.isEmpty());

    const qx::ProcessResult e = qx::RunProgram("emf2svg-conv", {"-i", emf, "-o", emf + ".svg"});
    ASSERT_EQ(e.exitCode, 0) << e.standardError.toStdString();
    const qx::ProcessResult w = qx::RunProgram("wmf2svg", {"-o", wmf + ".svg", wmf});
    ASSERT_EQ(w.exitCode, 0) << w.standardError.toStdString();
    // emf2svg fills the rings of a poly-polygon by the non-zero rule whatever fill mode the
    // metafile sets, so the hole shows only in the WMF's picture; its ink still covers ours.
    for (const QString& svg : {emf + ".svg", wmf + ".svg"}) {
        const bool keepsHoles = svg.startsWith(wmf);
        const qx::ProcessResult r =
            qx::RunProgram("rsvg-convert", {"-w", "425", "-b", "white", "-o", svg + ".png", svg});
        ASSERT_EQ(r.exitCode, 0) << r.standardError.toStdString();
        const QImage theirs = qx::test::InkMask(QImage(svg + ".png"));
        ASSERT_FALSE(theirs.isNull()) << svg.toStdString();
        if (keepsHoles) {
            EXPECT_EQ(theirs.pixel(60, 112), qRgb(255, 255, 255))
                << svg.toStdString() << ": the hole is filled";
            // Looks for ink of theirs that ours lacks. A filled hole would count as such ink, so
            // this direction is checked only where holes are kept; the check after it looks for
            // ink of ours that theirs lacks.
            EXPECT_GT(qx::test::InkCovered(theirs, ours, 3), 0.9) << svg.toStdString();
        }
        EXPECT_GT(qx::test::InkCovered(ours, theirs, 3), 0.9) << svg.toStdString();
    }
}

TEST_F(MetafileOracle, OurMetafileReadersDrawWhatWeWrote)
{
    theSettings.TransparentRasterExport = 0;
    theSettings.StrictTypeDetection = 0;
    const QString plot = folder.Write("r.plt", "IN;PC1,0,0,0;SP1;PW0.5;PU0,0;PD6000,0,6000,4000,0,4000,0,0;"
                                               "PU500,3500;PD2500,3500;PU4500,2000;CI800;"
                                               "PU500,500;RA2500,2500;");
    CZuvezed model;
    model.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
    // Each drawing is scaled by its own page width to 1024 pixels, so the page read back need not
    // have the same units or extent as the original.
    const QImage ours =
        qx::test::InkMask(qx::test::RenderPageImage(model, 1024.0 / model.GetPage(0).maxX, 4));
    for (int format : {18, 19}) {
        const QString out = folder.File(format == 18 ? "r.emf" : "r.wmf");
        Convert(format, model, out);
        CZuvezed back;
        back.SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
        ASSERT_EQ(qx::model::LoadDrawingFile(out, 0, &back, 0), S_OK) << format;
        ASSERT_EQ(back.GetPagesBuilt(), 1) << format;
        const QImage theirs =
            qx::test::InkMask(qx::test::RenderPageImage(back, 1024.0 / back.GetPage(0).maxX, 4));
        ASSERT_FALSE(theirs.isNull()) << format;
        // Checked both ways, since one direction alone would miss either lost ink or added ink.
        // This plot has no polygon with a hole, so both hold for either format.
        EXPECT_GT(qx::test::InkCovered(theirs, ours, 3), 0.9) << format;
        EXPECT_GT(qx::test::InkCovered(ours, theirs, 3), 0.9) << format;
    }
}

} // namespace
