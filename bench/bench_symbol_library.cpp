// A symbol library of 1,000 symbols (about 50 MB) read and written, each beside a peer on the same
// file in the same run, since every added symbol rewrites the whole file:
// - the catalogue scanning the folder, building the symbol list and handing out every preview,
//   beside python3 with olefile reading every stream of the file;
// - 100 symbols added one by one, beside 100 copies of the file with cp.
// The ratios ours / peer are printed at the end (below 1: ours is faster).
#include "markup/SymbolLibraries.h"
#include "platform/PackedDib.h"
#include "platform/Process.h"
#include "util/CompoundFile.h"

#include "RatioReporter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

using qx::markup::CSymbolLibraries;

namespace {

constexpr int kSymbols = 1000;
constexpr int kAdds = 100;
// 128 x 128 true-colour noise: a packed image of about 49 KB that no compression makes smaller,
// so the 1,000 symbols make a file of about 50 MB.
constexpr int kSide = 128;

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

QImage Noise(unsigned seed)
{
    QImage image(kSide, kSide, QImage::Format_RGB888);
    std::mt19937 rng(seed);
    for (int y = 0; y < kSide; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < kSide * 3; ++x)
            row[x] = uchar(rng());
    }
    return image;
}

QByteArray Bytes(const qx::PackedDib& dib)
{
    return QByteArray(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
}

// The library folder holding the 1,000-symbol library. The first symbol is added as the program
// adds one; the others copy its stream with their own name and image, all written at once.
QString LibraryFolder()
{
    static const QString folder = []() -> QString {
        const QString dir = Folder().filePath(QStringLiteral("symbols"));
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/big.ols");
        CSymbolLibraries::CreateLibrary(path, QStringLiteral("Big"), QStringLiteral("1,000 symbols"), {});
        const QString image = Folder().filePath(QStringLiteral("s0000.png"));
        const QImage first = Noise(0);
        if (!first.save(image))
            return {};
        CSymbolLibraries catalogue;
        const std::vector<std::uint8_t> dib = qx::PackedDib::FromQImage(first).Release();
        if (!catalogue.ScanFolder(dir) || catalogue.AddSymbol(0, image, dib, 96) != 1)
            return {};

        qx::util::CompoundFile file;
        if (!file.Read(path))
            return {};
        const auto library = file.Root().Find(QStringLiteral("Library"));
        const auto data = file.Root().Find(QStringLiteral("Data"));
        const auto model = library ? library->Find(QStringLiteral("s0000")) : nullptr;
        if (!model || !data)
            return {};
        for (int i = 1; i < kSymbols; ++i) {
            const QString name = QStringLiteral("s%1").arg(i, 4, 10, QLatin1Char('0'));
            QByteArray stream = model->Data();
            // The symbol's name leads its header, NUL-terminated.
            std::memset(stream.data(), 0, 200);
            std::memcpy(stream.data(), name.toLatin1().constData(), std::size_t(name.size()));
            library->CreateStream(name, stream);
            data->CreateStream(name, Bytes(qx::PackedDib::FromQImage(Noise(unsigned(i)))));
        }
        return file.Write(path) ? dir : QString();
    }();
    return folder;
}

QString Library()
{
    return LibraryFolder() + QStringLiteral("/big.ols");
}

void RunPeer(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    qx::ProcessOptions options;
    options.timeoutMs = 600000;
    if (!qx::RunProgram(program, arguments, options).Succeeded())
        state.SkipWithError("the peer failed");
}

void OursScanLoadPreviews(benchmark::State& state)
{
    if (LibraryFolder().isEmpty()) {
        state.SkipWithError("the library could not be made");
        return;
    }
    for (auto _ : state) {
        CSymbolLibraries catalogue;
        if (!catalogue.ScanFolder(LibraryFolder()) || !catalogue.LoadSymbols(0, TRUE) ||
            catalogue.GetSymbolCount(0) != kSymbols) {
            state.SkipWithError("the library did not load");
            return;
        }
        for (int s = 0; s < kSymbols; ++s) {
            QByteArray preview;
            DWORD size = 0;
            if (FAILED(catalogue.GetSymbolPreview(0, s, preview, size)))
                state.SkipWithError("a preview is missing");
            benchmark::DoNotOptimize(preview.data());
        }
    }
}

// The system's python3 is the one the olefile package is installed for; a python3 of its own
// earlier on PATH may not have it.
QString SystemPython()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

void PeerOlefileReadAll(benchmark::State& state)
{
    if (LibraryFolder().isEmpty()) {
        state.SkipWithError("the library could not be made");
        return;
    }
    const QString script = QStringLiteral("import olefile, sys\n"
                                          "ole = olefile.OleFileIO(sys.argv[1])\n"
                                          "n = sum(len(ole.openstream(e).read()) for e in ole.listdir())\n"
                                          "sys.exit(0 if n > 0 else 1)\n");
    for (auto _ : state)
        RunPeer(state, SystemPython(), {QStringLiteral("-c"), script, Library()});
}

// The 100 small images the added symbols are made from, each under its own name.
QStringList AddedImages()
{
    static const QStringList images = [] {
        QStringList paths;
        const QString dir = Folder().filePath(QStringLiteral("added"));
        QDir().mkpath(dir);
        for (int i = 0; i < kAdds; ++i) {
            const QString path = dir + QStringLiteral("/add%1.png").arg(i, 3, 10, QLatin1Char('0'));
            Noise(unsigned(kSymbols + i)).save(path);
            paths << path;
        }
        return paths;
    }();
    return images;
}

void OursAdd100(benchmark::State& state)
{
    if (LibraryFolder().isEmpty()) {
        state.SkipWithError("the library could not be made");
        return;
    }
    const QStringList images = AddedImages();
    std::vector<std::vector<std::uint8_t>> dibs;
    for (const QString& image : images)
        dibs.push_back(
            qx::PackedDib::FromQImage(QImage(image).convertToFormat(QImage::Format_RGB888)).Release());
    const QString dir = Folder().filePath(QStringLiteral("adding"));
    QDir().mkpath(dir);
    const QString copy = dir + QStringLiteral("/big.ols");
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(Library(), copy);
        CSymbolLibraries catalogue;
        const bool scanned = catalogue.ScanFolder(dir);
        state.ResumeTiming();
        if (!scanned) {
            state.SkipWithError("the copy was not found");
            return;
        }
        for (int i = 0; i < kAdds; ++i)
            if (catalogue.AddSymbol(0, images[i], dibs[std::size_t(i)], 96) != 1) {
                state.SkipWithError("a symbol was not added");
                return;
            }
    }
}

void PeerCp100(benchmark::State& state)
{
    if (LibraryFolder().isEmpty()) {
        state.SkipWithError("the library could not be made");
        return;
    }
    const QString copy = Folder().filePath(QStringLiteral("copy.ols"));
    for (auto _ : state)
        for (int i = 0; i < kAdds; ++i)
            RunPeer(state, QStringLiteral("cp"), {Library(), copy});
}

BENCHMARK(OursScanLoadPreviews)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PeerOlefileReadAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(OursAdd100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PeerCp100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    qx::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Scan, load, previews: ours / olefile", "OursScanLoadPreviews/iterations:3/real_time",
                        "PeerOlefileReadAll/iterations:3/real_time");
    reporter.PrintRatio("100 added symbols: ours / 100 cp", "OursAdd100/iterations:1/real_time",
                        "PeerCp100/iterations:1/real_time");
    benchmark::Shutdown();
    return 0;
}
