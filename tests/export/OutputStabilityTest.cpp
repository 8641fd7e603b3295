// Realistic plots give the same pictures and the same file bytes as recorded: the hashes below
// were taken from the renderer and writers before their speed work, so a faster path that draws
// or writes anything else shows up here. Pictures with wide pens may differ at line edges by one
// pixel (wide lines are no longer drawn by the painter's stroker); those are compared with the
// pictures recorded under tests/data/stability/. Set QX_PRINT_OUTPUT_HASHES=1 to print the
// current hashes and QX_SAVE_OUTPUT_IMAGES=<folder> to save the current pictures.
#include "ExportTestSupport.h"
#include "app/Settings.h"
#include "export/ExporterFactory.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "support/ImageCompare.h"
#include "support/RealisticPlot.h"
#include "support/RenderImage.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <map>

namespace {

std::string Hash(const void* data, std::size_t size)
{
    return QCryptographicHash::hash(QByteArrayView(static_cast<const char*>(data), qsizetype(size)),
                                    QCryptographicHash::Sha1)
        .toHex()
        .left(20)
        .toStdString();
}

std::string ImageHash(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (int y = 0; y < rgb.height(); ++y)
        h.addData(
            QByteArrayView(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 4));
    return h.result().toHex().left(20).toStdString();
}

// The bytes of every stream of a PDF, inflated where the stream is compressed: what the pages
// draw, without the date and identifier that change from run to run.
std::string PdfStreams(const std::string& pdf)
{
    std::string all;
    std::size_t at = 0;
    while ((at = pdf.find("stream\r\n", at)) != std::string::npos) {
        if (at >= 3 && pdf.compare(at - 3, 3, "end") == 0) {
            at += 8;
            continue;
        }
        const std::size_t start = at + 8;
        const std::size_t end = pdf.find("\r\nendstream", start);
        if (end == std::string::npos)
            break;
        const std::size_t dict = pdf.rfind("<<", at);
        const bool flate = dict != std::string::npos && pdf.find("FlateDecode", dict) < at;
        if (flate) {
            z_stream z{};
            inflateInit(&z);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pdf.data() + start));
            z.avail_in = uInt(end - start);
            char out[65536];
            int r = Z_OK;
            do {
                z.next_out = reinterpret_cast<Bytef*>(out);
                z.avail_out = sizeof out;
                r = inflate(&z, Z_NO_FLUSH);
                all.append(out, sizeof out - z.avail_out);
            } while (r == Z_OK);
            EXPECT_EQ(r, Z_STREAM_END);
            inflateEnd(&z);
        } else {
            all.append(pdf, start, end - start);
        }
        at = end;
    }
    return all;
}

// The file with its dates ("D:" and 14 digits) and its random identifier zeroed: the only bytes
// that change from run to run without PDF/A metadata.
std::string WithoutDates(std::string pdf)
{
    for (std::size_t at = 0; (at = pdf.find("(D:", at)) != std::string::npos; at += 3)
        for (std::size_t i = at + 3; i < pdf.size() && i < at + 17; ++i)
            pdf[i] = '0';
    const std::size_t id = pdf.rfind("/ID [");
    for (std::size_t i = id; id != std::string::npos && i < pdf.size() && pdf[i] != ']'; ++i)
        if (std::isxdigit(static_cast<unsigned char>(pdf[i])))
            pdf[i] = '0';
    return pdf;
}

class OutputStability : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.PdfStandard = 0;
        theSettings.ScalingType = 0;
        theSettings.ConversionLogEnabled = 0;
    }
    qx::test::SettingsRestore restore{&theSettings.PdfCompression, &theSettings.PdfStandard,
                                      &theSettings.ScalingType, &theSettings.ConversionLogEnabled};

    std::string Export(CZuvezed& model, int format, const QString& out)
    {
        std::unique_ptr<CExport> dev;
        int vector = 0;
        EXPECT_EQ(qx::exporter::CreateExporter(format, dev, vector,
                                               qx::exporter::ExporterSettings::FromSettings(theSettings)),
                  S_OK);
        if (!dev)
            return {};
        const double s = dev->GetUnitsPerInch() / 1016.0;
        EXPECT_EQ(dev->Begin(out, 0, 0, model.GetPage(0).maxX * s, model.GetPage(0).maxY * s, 1), S_OK);
        EXPORTOPTIONS o;
        CExportReplay::ExportPage(model, dev.get(), &o);
        EXPECT_EQ(dev->End(), S_OK);
        return qx::test::ReadFileBytes(out);
    }

    QTemporaryDir dir;
};

struct Case {
    const char* name;
    unsigned seed;
    bool penWidths;
};

TEST_F(OutputStability, RealisticPlotsDrawAndWriteAsRecorded)
{
    const Case cases[] = {{"wide pens", 11, true}, {"thin pens", 11, false}, {"other walk", 23, true}};
    // name/what -> hash, recorded before the speed work.
    const std::map<std::string, std::string> expected = {
#include "OutputStabilityHashes.inc"
    };
    const bool print = std::getenv("QX_PRINT_OUTPUT_HASHES") != nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString plot = dir.filePath(QStringLiteral("plot%1%2.plt").arg(c.seed).arg(c.penWidths));
        {
            QFile f(plot);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            const std::string text = qx::test::MakeRealisticPlot(120000, c.seed, c.penWidths);
            f.write(text.data(), qint64(text.size()));
        }
        CZuvezed model;
        ASSERT_EQ(qx::model::LoadDrawingFile(plot, 0, &model, 0), S_OK);
        const PAGEINFO& page = model.GetPage(0);
        ASSERT_GT(page.maxX, 0);
        const double fit = std::min(800.0 / (page.maxX + 1), 600.0 / (page.maxY + 1));
        std::map<std::string, std::string> got;
        const std::pair<const char*, QImage> pictures[] = {
            {"fit", qx::test::RenderPageImage(model, fit, QSize(800, 600))},
            {"near", qx::test::RenderPageMiddle(model, 0.1, QSize(1000, 800))},
        };
        for (const auto& [what, image] : pictures) {
            const std::string key = std::string(c.name) + "/" + what;
            const QString file = QString::fromStdString(key).replace(' ', '-').replace('/', '-') + ".png";
            if (const char* save = std::getenv("QX_SAVE_OUTPUT_IMAGES"))
                image.save(QString::fromLocal8Bit(save) + "/" + file);
            got[what] = ImageHash(image);
            const auto it = expected.find(key);
            const QImage recorded(QStringLiteral(QX_TEST_DATA_DIR "/stability/") + file);
            if (!print && it != expected.end() && it->second != got[what] && !recorded.isNull()) {
                EXPECT_TRUE(qx::test::EdgesWithinOnePixel(image, recorded)) << key;
                got[what] = it->second;
            }
        }
        theSettings.PdfCompression = 0;
        const std::string plain = Export(model, 1, dir.filePath("plain.pdf"));
        const std::string undated = WithoutDates(plain);
        got["pdf"] = Hash(undated.data(), undated.size());
        theSettings.PdfCompression = 1;
        const std::string packed = Export(model, 1, dir.filePath("packed.pdf"));
        // Compressed or not, the streams say the same.
        EXPECT_EQ(PdfStreams(packed), PdfStreams(plain));
        const std::string streams = PdfStreams(packed);
        got["pdf streams"] = Hash(streams.data(), streams.size());
        const std::string svg = Export(model, 15, dir.filePath("page.svg"));
        got["svg"] = Hash(svg.data(), svg.size());
        for (const auto& [what, hash] : got) {
            const std::string key = std::string(c.name) + "/" + what;
            if (print) {
                std::cout << "{\"" << key << "\", \"" << hash << "\"},\n";
                continue;
            }
            const auto it = expected.find(key);
            ASSERT_NE(it, expected.end()) << key;
            EXPECT_EQ(hash, it->second) << key;
        }
    }
}

} // namespace
