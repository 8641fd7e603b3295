// Loading a large XML markup file: 5,000 elements, 100 of them pictures holding 20 MB of image
// data, read into a markup against xmllint --noout reading the same file in the same run. Each
// reports its time per load and, from a run in a process of its own, its peak memory.
//
//   bench_markup_xml            the benchmark
//   bench_markup_xml --load F   loads F once (the child whose peak memory is measured)
#include "markup/Annotate.h"
#include "markup/MarkupXml.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kElements = 5000;
// Must divide kElements evenly: MarkupFile makes a picture of each 5000 / 100 = 50th element.
constexpr int kPictures = 100;
// A 24-bit 256 x 260 packed DIB: about 200 KB, so the pictures hold 20 MB.
constexpr int kWidth = 256;
constexpr int kHeight = 260;

// This program's own path, from argv[0]. main sets it and g_path before the benchmarks run.
std::string g_self;
QString g_path;

// Writes v low byte first whatever the host's byte order, so 256 becomes 0, 1, 0, 0. The caller
// must leave four bytes from at.
void PutU32(std::vector<BYTE>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// A scanned-looking picture: noise over a gradient, so that it compresses only a little.
std::vector<BYTE> Picture(int n)
{
    // 256 * 3 = 768 is already a multiple of 4, as DIB rows must be. A width that breaks this
    // would need padding bytes.
    const std::size_t stride = kWidth * 3;
    std::vector<BYTE> dib(40 + stride * kHeight);
    PutU32(dib, 0, 40);
    PutU32(dib, 4, kWidth);
    PutU32(dib, 8, kHeight);
    // The plane count and bit depth are 16-bit fields; their high bytes stay zero from the
    // vector's initialisation.
    dib[12] = 1;
    dib[14] = 24;
    // The seed depends on the picture number alone, so each run writes the same file.
    std::uint32_t seed = 977u * static_cast<std::uint32_t>(n + 1);
    for (std::size_t i = 40; i < dib.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the noise from the top byte because the low bits of such a generator repeat
        // quickly. It adds 0 to 63 to the row number, and the cast wraps the sum at 256.
        dib[i] = static_cast<BYTE>((i / stride) + ((seed >> 24) & 0x3F));
    }
    return dib;
}

// Leaves the Element open: the caller adds the fields of its kind and then closes it.
void Common(qx::markup::CXmlMarkupText& out, const char* type, int i)
{
    out.Open("Element");
    out.Text("type", QString::fromLatin1(type));
    out.Text("user", QStringLiteral("reviewer"));
    out.Int("layer", 0);
    out.Int("page", i % 4);
    out.Real("linewidth", 5);
    out.Int("Linestyle", 0);
    out.Int("fillstyle", 1);
    out.Color("color", 0x0000FF);
    out.Color("fillcolor", 0x00FF00);
    out.Int("handle", 4096 + i);
    out.AppendRaw(
        "<created year='2026' month='3' dayofweek='2' day='17' hour='9' minute='45' second='1'/>\n");
    out.Rect("boundary", i, i, i + 1000, i + 500);
    out.Real("origox", i);
    out.Real("origoy", i);
}

QByteArray MarkupFile()
{
    qx::markup::CXmlMarkupText out(1.0);
    out.AppendRaw(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OLMarkupFormat>\n<Header>\n<Version>10</Version>\n"
        "<Unit>native</Unit>\n<Application>Quorvex</Application>\n</Header>\n<Layers>\n"
        "<layer name='Layer 1' color='#ff0000' enabled='1'/></Layers>\n");
    out.Open("Elements");
    for (int i = 0; i < kElements; ++i) {
        // Multiples of 50 are even, so the split is 100 pictures, 2500 rectangles at the odd
        // indexes and 2400 polylines.
        if (i % (kElements / kPictures) == 0) {
            Common(out, "Picture", i);
            out.Rect("insertrect", 0, 0, 1000, 500);
            out.Int("keepaspectratio", 1);
            const std::vector<BYTE> dib = Picture(i);
            out.Data("imagedata", dib.data(), dib.size());
        } else if (i % 2) {
            Common(out, "Rectangle", i);
            out.Rect("insertrect", 0, 0, 1000, 500);
        } else {
            Common(out, "Polyline", i);
            std::vector<DPOINT> points;
            for (int k = 0; k < 8; ++k)
                points.push_back({i + 100.0 * k, i + 50.0 * (k % 3)});
            out.Points(points.data(), points.size(), 0, 0);
        }
        out.Int("flags", 256);
        out.Int("state", 0);
        out.Close("Element");
    }
    out.Close("Elements");
    // Matches the OLMarkupFormat tag that was opened as raw text above.
    out.Close("OLMarkupFormat");
    std::string text;
    for (char c : out.Out()) {
        // Turns each line feed into a carriage return and line feed pair.
        if (c == '\n')
            text.push_back('\r');
        text.push_back(c);
    }
    return QByteArray::fromStdString(text);
}

// Runs the program and answers its peak resident memory in kilobytes (-1 when it failed).
long PeakKilobytes(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        // Discards the child's standard output so that it does not mix with the benchmark report.
        dup2(null, 1);
        execvp(args[0], args.data());
        // Reached when execvp fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, and the non-zero status makes the parent return -1.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // The fork result is tested first, because wait4 with -1 would wait for any child. wait4
    // reports the usage of this one child, not a maximum over earlier ones.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

void LoadXmlMarkup(benchmark::State& state)
{
    int count = 0;
    for (auto _ : state) {
        // A new markup for each pass, so loading starts empty; destroying it is timed too.
        CAnnotate markup;
        if (FAILED(markup.LoadXmlFile(g_path))) {
            state.SkipWithError("the markup did not load");
            break;
        }
        markup.GetElementCount(&count);
    }
    state.counters["elements"] = count;
    // Measured in a fresh process, since this one's peak also includes building the file.
    state.counters["peak_kB"] = static_cast<double>(PeakKilobytes({g_self, "--load", g_path.toStdString()}));
    state.SetBytesProcessed(state.iterations() * QFile(g_path).size());
}
// Real time puts this on the same footing as xmllint, whose work is done in a child process.
BENCHMARK(LoadXmlMarkup)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void XmllintNoout(benchmark::State& state)
{
    const std::vector<std::string> argv{"xmllint", "--noout", g_path.toStdString()};
    long peak = 0;
    for (auto _ : state) {
        peak = PeakKilobytes(argv);
        if (peak < 0) {
            state.SkipWithError("xmllint failed");
            break;
        }
    }
    state.counters["peak_kB"] = static_cast<double>(peak);
    state.SetBytesProcessed(state.iterations() * QFile(g_path).size());
}
BENCHMARK(XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace

int main(int argc, char** argv)
{
    // Handled before the file is built, so the child's peak memory covers little besides the load.
    // The exit status tells PeakKilobytes whether it worked.
    if (argc == 3 && std::strcmp(argv[1], "--load") == 0) {
        CAnnotate markup;
        return FAILED(markup.LoadXmlFile(QString::fromLocal8Bit(argv[2]))) ? 1 : 0;
    }
    g_self = argv[0];
    QTemporaryDir dir;
    g_path = dir.filePath(QStringLiteral("large.olmx"));
    QFile file(g_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(MarkupFile()) < 0)
        return 1;
    // The file object lives until main ends, so it is closed here to flush its buffer before the
    // loaders open the path.
    file.close();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
