// Loading every page of the documents print rooms get most, against the tools that read the same
// files, in one run: an A0 drawing scanned at 600 dpi as Group 4 TIFF and an A3 colour scan at
// 300 dpi as LZW TIFF (against `tiffcp -c none`), and a 20-page drawing PDF at 300 dpi (against
// `pdftoppm -r 300 -png`). The time ratios ours / theirs are printed at the end (below 1: ours is
// faster).
#include "Group4Tiff.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "platform/Process.h"
#include "platform/TempFile.h"
#include "codec/G4Bits.h"
#include "RatioReporter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QString>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

QString Folder()
{
    static const QString folder = [] {
        const QString f = qx::PrivateTempFolder() + QStringLiteral("/bench");
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// An A0 sheet at 600 dpi: frame, a grid of construction lines and slanted bands, coded Group 4.
QString A0G4Tiff()
{
    static const QString path = [] {
        constexpr int w = 19866, h = 28087;
        const QString p = Folder() + QStringLiteral("/a0-g4.tif");
        qx::bench::WriteGroup4Tiff(p, w, h, 600.0, [](std::uint32_t row, BYTE* bits) {
            const int y = static_cast<int>(row);
            const bool frame = y < 312 || y >= h - 312;
            if (frame || y % 700 < 4) {
                qx::g4::SetBitRun(bits, 300, w - 300);
                return;
            }
            qx::g4::SetBitRun(bits, 300, 312);
            qx::g4::SetBitRun(bits, w - 312, w - 300);
            for (int x = 1200; x < w - 1200; x += 650)
                qx::g4::SetBitRun(bits, x, x + 4);
            for (int band = 0; band < 12; ++band) {
                const int x = (y / 2 + band * 1700) % (w - 40);
                qx::g4::SetBitRun(bits, x, x + 6);
            }
        });
        return p;
    }();
    return path;
}

// An A3 colour scan at 300 dpi: smooth gradients with a drawing over them, coded LZW.
QString A3LzwTiff()
{
    static const QString path = [] {
        constexpr int w = 3508, h = 4961;
        std::vector<BYTE> row(static_cast<std::size_t>(w) * 3);
        const QString p = Folder() + QStringLiteral("/a3-lzw.tif");
        TIFF* t = TIFFOpen(QFile::encodeName(p).constData(), "w");
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const bool ink = y % 300 < 3 || x % 300 < 3;
                row[3 * std::size_t(x)] = ink ? 20 : BYTE(200 + x * 55 / w);
                row[3 * std::size_t(x) + 1] = ink ? 20 : BYTE(210 + y * 45 / h);
                row[3 * std::size_t(x) + 2] = ink ? 90 : 235;
            }
            TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
        }
        TIFFClose(t);
        return p;
    }();
    return path;
}

// Twenty A3 sheets of line work and lettering, written as PostScript and turned into PDF.
QString TwentyPagePdf()
{
    static const QString path = [] {
        QByteArray ps = "%!PS-Adobe-3.0\n<< /PageSize [1191 842] >> setpagedevice\n"
                        "/Helvetica findfont 9 scalefont setfont 0.3 setlinewidth\n";
        ps +=
            "1 1 20 { /n exch def\n"
            " 20 20 1151 802 rectstroke\n"
            " 0 1 300 { /i exch def 30 i 3 mul add n add 30 moveto 1160 i 2 mul sub 810 lineto } for stroke\n"
            " 40 20 800 { /y exch def 40 y moveto (PART 4711-A SECTION B-B SCALE 1:50 REV C) show } for\n"
            " 0 1 40 { /i exch def 600 400 i 7 mul n add 0 360 arc stroke } for\n"
            " showpage } for\n";
        const QString source = Folder() + QStringLiteral("/twenty.ps");
        const QString p = Folder() + QStringLiteral("/twenty.pdf");
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        f.write(ps);
        f.close();
        qx::RunProgram(QStringLiteral("ps2pdf"), {source, p});
        return p;
    }();
    return path;
}

// Ours: the load as the program does it, page 0 and then every later page on demand.
void LoadEveryPage(benchmark::State& state, const QString& path, int pdfDpi)
{
    for (auto _ : state) {
        CZuvezed model;
        model.SetPdfRasterOptions(pdfDpi, 24);
        qx::model::LoadDrawingFile(path, 0, &model, 0);
        int loadedNow = 0;
        for (int page = 1; page < model.GetPageCount(); ++page)
            model.LoadPage(page, loadedNow);
        if (model.GetBitmapCount() != model.GetPageCount() || model.GetPageCount() == 0)
            state.SkipWithError("not every page was read");
    }
}

void RunPeer(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    qx::ProcessOptions options;
    options.timeoutMs = 600000;
    for (auto _ : state) {
        if (!qx::RunProgram(program, arguments, options).Succeeded())
            state.SkipWithError("the peer failed");
    }
}

void OursA0G4(benchmark::State& state)
{
    LoadEveryPage(state, A0G4Tiff(), 300);
}
void PeerA0G4(benchmark::State& state)
{
    RunPeer(state, QStringLiteral("tiffcp"), {"-c", "none", A0G4Tiff(), Folder() + "/a0-out.tif"});
}
void OursA3Lzw(benchmark::State& state)
{
    LoadEveryPage(state, A3LzwTiff(), 300);
}
void PeerA3Lzw(benchmark::State& state)
{
    RunPeer(state, QStringLiteral("tiffcp"), {"-c", "none", A3LzwTiff(), Folder() + "/a3-out.tif"});
}
void OursPdf(benchmark::State& state)
{
    LoadEveryPage(state, TwentyPagePdf(), 300);
}
void PeerPdf(benchmark::State& state)
{
    RunPeer(state, QStringLiteral("pdftoppm"), {"-r", "300", "-png", TwentyPagePdf(), Folder() + "/pdf-out"});
}

BENCHMARK(OursA0G4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PeerA0G4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(OursA3Lzw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PeerA3Lzw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(OursPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PeerPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"A0G4", "A3Lzw", "Pdf"})
        reporter.PrintRatio((std::string(name) + ": ours / peer").c_str(),
                            std::string("Ours") + name + "/iterations:1/real_time",
                            std::string("Peer") + name + "/iterations:1/real_time");
    benchmark::Shutdown();
    return 0;
}
