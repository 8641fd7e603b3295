// Raster pages through the built program, each figure a ratio of two times taken in the same run
// (run it pinned, e.g. taskset -c 0,1: the children keep the pinning). Each side runs as a child
// process of its own, so its peak resident size ("*_MB") is its own; each time is the median of
// the runs:
// - Group4ToGrey: an A1 Group 4 sheet at 400 dpi (frame, grid, circles, lines of lettering) to an
//   8-bit TIFF at its own resolution against the same sheet to a 1-bit TIFF (goal: at most 3);
// - PdfToGreyTiff: a 30-page A3 vector PDF (grid, circles, filled boxes, text) rasterised at 200
//   dpi into one 8-bit LZW TIFF at 200 dpi against Ghostscript's tiffgray device at 200 dpi with
//   LZW (goal: at most 2; skipped without gs); the 5-page start of the same document shows
//   whether memory grows with the page count.
#include "BenchMain.h"
#include "Group4Tiff.h"
#include "support/MultiPagePdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The run's files: the inputs made once, the outputs and the profiles.
const QString& Home()
{
    static QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

QString Path(const char* name)
{
    return Home() + QLatin1Char('/') + QLatin1String(name);
}

struct ChildRun {
    double seconds = -1; // negative when the run failed
    double peakMiB = 0;
};

// One run of a program to its end with its own high-water mark; the program is looked up on the
// PATH unless it is a path.
ChildRun Run(const QString& program, const QStringList& arguments, const QString& configHome = {})
{
    std::vector<QByteArray> args{QFile::encodeName(program)};
    for (const QString& a : arguments)
        args.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Our program reads its profile from its own folder and draws without a screen.
    std::vector<QByteArray> envs;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("DISPLAY=") && !entry.startsWith("WAYLAND_DISPLAY=") &&
            !entry.startsWith("QT_QPA_PLATFORM=") && !entry.startsWith("QUORVEX_CONFIG_HOME="))
            envs.push_back(entry);
    }
    if (!configHome.isEmpty())
        envs.push_back("QUORVEX_CONFIG_HOME=" + QFile::encodeName(configHome));
    std::vector<char*> envp;
    for (QByteArray& e : envs)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    ChildRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

ChildRun Quorvex(const char* profile, const QStringList& arguments)
{
    return Run(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments, Path(profile));
}

bool HaveProgram(const char* name)
{
    return Run(QString::fromLatin1(name), {QStringLiteral("--version")}).seconds >= 0;
}

// A profile folder whose raster output has the resolution and depth given (LZW is the default
// compression of TIFF pages deeper than 1 bit); PDF pages are rasterised at that resolution too.
bool WriteProfile(const char* folder, int dpi, int bits)
{
    QDir(Home()).mkpath(QLatin1String(folder));
    QFile profile(Path(folder) + QStringLiteral("/Quorvex.ini"));
    return profile.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           profile.write("[Export]\nRasterDPI=" + QByteArray::number(dpi) +
                         "\nRasterBitsPerPixel=" + QByteArray::number(bits) +
                         "\n[Import]\npdfdpi=" + QByteArray::number(dpi) + "\n") > 0;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs both sides once per iteration; reports the median seconds and peak of each and the
// ratio of the medians under the names given.
template <typename Ours, typename Theirs>
void TimePair(benchmark::State& state, Ours ours, Theirs theirs, const std::string& oursName,
              const std::string& theirsName, const char* ratioName)
{
    std::vector<double> a, b, aPeak, bPeak;
    for (auto _ : state) {
        const ChildRun x = ours();
        const ChildRun y = theirs();
        if (x.seconds < 0 || y.seconds < 0) {
            state.SkipWithError("a run failed");
            return;
        }
        a.push_back(x.seconds);
        b.push_back(y.seconds);
        aPeak.push_back(x.peakMiB);
        bPeak.push_back(y.peakMiB);
    }
    state.counters[oursName + "_s"] = Median(a);
    state.counters[theirsName + "_s"] = Median(b);
    state.counters[oursName + "_MB"] = Median(aPeak);
    state.counters[theirsName + "_MB"] = Median(bPeak);
    state.counters[ratioName] = Median(a) / Median(b);
}

// An A1 sheet at 400 dpi as a scanned drawing is: few inked runs on a white ground.
bool WriteSheet()
{
    if (QFile::exists(Path("a1.tif")))
        return true;
    constexpr std::uint32_t kWidth = 9354, kHeight = 13244;
    const auto ring = [](std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy, std::int64_t r) {
        const std::int64_t d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d >= (r - 2) * (r - 2) && d <= (r + 2) * (r + 2);
    };
    return qx::bench::WriteGroup4Tiff(
        Path("a1.tif"), kWidth, kHeight, 400.0, [&](std::uint32_t y, unsigned char* row) {
            // Lettering: rows of 40-pixel glyph boxes along the sheet's foot and in its notes.
            const bool textLine =
                (y > 12000 && y < 13000 && y % 60 < 40) || (y > 300 && y < 1500 && y % 60 < 40);
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                bool ink = x < 108 || x >= kWidth - 108 || y < 108 || y >= kHeight - 108 || x % 1144 < 3 ||
                           y % 1087 < 3 || ring(x, y, 4677, 6622, 3000) || ring(x, y, 2000, 3000, 800);
                if (!ink && textLine && x > 300 && x < 6000) {
                    const std::uint32_t cell = x % 32, line = y % 60;
                    ink = (cell < 22 && (line < 3 || line >= 37)) || cell < 3 ||
                          (cell >= 19 && cell < 22 && (x / 32 + y / 60) % 2 == 0);
                }
                if (ink)
                    row[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
            }
        });
}

void Group4ToGrey(benchmark::State& state)
{
    if (!WriteProfile("grey400", 400, 8) || !WriteProfile("mono400", 400, 1) || !WriteSheet()) {
        state.SkipWithError("the sheet could not be written");
        return;
    }
    TimePair(
        state,
        [] {
            return Quorvex("grey400",
                           {QStringLiteral("-c"), QStringLiteral("TIF"), Path("a1.tif"), Path("grey.tif")});
        },
        [] {
            return Quorvex("mono400",
                           {QStringLiteral("-c"), QStringLiteral("TIF"), Path("a1.tif"), Path("mono.tif")});
        },
        "grey", "mono", "grey_vs_mono");
}
BENCHMARK(Group4ToGrey)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One A3 landscape page of a vector drawing: a grid, circles as Bezier curves, filled boxes and
// lines of text, different on every page.
std::string PageContent(int page)
{
    constexpr int kW = 1191, kH = 842;
    std::string c = "0.5 w 0 0 0 RG 20 20 1151 802 re S\n";
    char buf[512];
    for (int i = 0; i < 60; ++i) {
        const double x = 30 + i * (kW - 60) / 60.0;
        std::snprintf(buf, sizeof buf, "%.2f 30 m %.2f %d l S\n", x, x, kH - 30);
        c += buf;
    }
    for (int j = 0; j < 40; ++j) {
        const double y = 30 + j * (kH - 60) / 40.0;
        std::snprintf(buf, sizeof buf, "30 %.2f m %d %.2f l S\n", y, kW - 30, y);
        c += buf;
    }
    c += "1.5 w 0.8 0 0 RG\n";
    for (int k = 0; k < 200; ++k) {
        // A circle of radius r about (a, b) as four Bezier quarters.
        const double a = (k * 37 + page * 11) % (kW - 80) + 40, b = (k * 53 + page * 7) % (kH - 80) + 40;
        const double r = 5 + k % 17, q = 0.5523 * r;
        std::snprintf(buf, sizeof buf,
                      "%.2f %.2f m %.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c "
                      "%.2f %.2f %.2f %.2f %.2f %.2f c %.2f %.2f %.2f %.2f %.2f %.2f c S\n",
                      a + r, b, a + r, b + q, a + q, b + r, a, b + r, a - q, b + r, a - r, b + q, a - r, b,
                      a - r, b - q, a - q, b - r, a, b - r, a + q, b - r, a + r, b - q, a + r, b);
        c += buf;
    }
    for (int k = 0; k < 40; ++k) {
        std::snprintf(buf, sizeof buf, "0.9 0.9 0.5 rg %d %d 60 25 re f\n", 40 + (k * 131) % (kW - 120),
                      40 + (k * 71) % (kH - 80));
        c += buf;
    }
    c += "0 0 0.6 rg BT /F1 9 Tf\n";
    for (int k = 0; k < 120; ++k) {
        std::snprintf(buf, sizeof buf, "1 0 0 1 %d %d Tm (Part %d-%d detail A%d scale 1:50) Tj\n",
                      40 + (k * 97) % (kW - 200), 40 + (k * 29) % (kH - 60), page + 1, k, k % 9);
        c += buf;
    }
    return c + "ET\n";
}

// A PDF of that many pages.
bool WritePdf(const char* name, int pages)
{
    if (QFile::exists(Path(name)))
        return true;
    std::vector<std::string> contents;
    for (int p = 0; p < pages; ++p)
        contents.push_back(PageContent(p));
    const std::string out = qx::test::MultiPagePdf(contents, "0 0 1191 842");
    QFile file(Path(name));
    return file.open(QIODevice::WriteOnly) &&
           file.write(out.data(), qint64(out.size())) == qint64(out.size());
}

ChildRun Ghostscript(const char* pdf, const char* out)
{
    return Run(QStringLiteral("gs"),
               {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=tiffgray"), QStringLiteral("-r200"),
                QStringLiteral("-sCompression=lzw"), QStringLiteral("-sOutputFile=") + Path(out), Path(pdf)});
}

void PdfToGreyTiff(benchmark::State& state)
{
    if (!HaveProgram("gs")) {
        state.SkipWithError("Ghostscript (gs) is not installed");
        return;
    }
    const int pages = int(state.range(0));
    const QByteArray pdf = "a3_" + QByteArray::number(pages) + ".pdf";
    if (!WriteProfile("grey200", 200, 8) || !WritePdf(pdf.constData(), pages)) {
        state.SkipWithError("the PDF could not be written");
        return;
    }
    TimePair(
        state,
        [&] {
            return Quorvex("grey200", {QStringLiteral("-c"), QStringLiteral("TIF"), Path(pdf.constData()),
                                       Path("ours.tif")});
        },
        [&] { return Ghostscript(pdf.constData(), "gs.tif"); }, "ours", "gs", "ours_vs_gs");
}
BENCHMARK(PdfToGreyTiff)->Arg(5)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

QX_BENCHMARK_MAIN_WITH(QCoreApplication)
