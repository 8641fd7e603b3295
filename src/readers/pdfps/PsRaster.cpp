#include "readers/pdfps/PsRaster.h"

#include "model/MemoryBudget.h"
#include "platform/Process.h"
#include "readers/pdfps/EofMarker.h"
#include "readers/raster/BmpReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

namespace qx::readers {

using qx::model::ReadFailure;

namespace {

std::atomic<int> g_timeLimitMs{120000};

constexpr std::string_view kUniversalExit = "%-12345X@";
constexpr std::string_view kXpifTicket = "xpif version";
// What Ghostscript itself needs beside the page: its interpreter, fonts and band buffers.
constexpr std::int64_t kInterpreterBytes = std::int64_t{768} << 20;
// Headers and colour table of the BMP file around the page's rows.
constexpr std::int64_t kBmpOverheadBytes = 64 * 1024;

std::string_view Text(std::span<const BYTE> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// What one page may take, as raster bytes: the bitmap bound, or less when the budget says so.
std::int64_t PageAllowance(const qx::model::CMemoryBudget* budget)
{
    std::int64_t bytes = static_cast<std::int64_t>(kKitMaxPageBytes);
    if (budget && budget->GetLimit() > 0)
        bytes = std::min(bytes, std::max<std::int64_t>(budget->GetLimit() - budget->GetUsed(), 0));
    return bytes;
}

KitPage Refuse(int result, ReadFailure cause, const QString& text)
{
    KitPage out;
    out.result = result;
    out.reason = {cause, text};
    return out;
}

// Printed by the Device selection's procedures when the file shows the page asked for.
constexpr char kPageReached[] = "QX-PAGE-REACHED";

// The selection's procedures, run before the file (%1: the page, 0-based; %2: kPageReached).
// The count is an array in global VM, which no restore of the file takes back; the procedures
// hold it themselves, and its name is gone before the file starts. The Device run's procedures
// leave the pages up to the one asked for to -dFirstPage and hold back the ones after it. The
// Counted run's erase the pages before it themselves (Ghostscript leaves a page it does not put
// out as it is) and quit once it is out.
constexpr char kDeviceSelection[] = R"(true setglobal /QxPage [0 %1] def false setglobal
<< /EndPage { exch pop 2 eq { false } {
     //QxPage 0 get //QxPage 1 get 2 copy eq { (%2\n) print flush } if le
     //QxPage 0 2 copy get 1 add put } ifelse } bind
>> setpagedevice currentdict /QxPage undef)";
constexpr char kCountedSelection[] = R"(true setglobal /QxPage [0 %1] def false setglobal
<< /EndPage { exch pop dup 2 eq { pop false } {
     //QxPage 0 get //QxPage 1 get eq //QxPage 0 2 copy get 1 add put
     dup { exch pop } { exch 0 eq { erasepage } if } ifelse } ifelse } bind
   /BeginPage { pop //QxPage 0 get //QxPage 1 get gt { quit } if } bind
>> setpagedevice currentdict /QxPage undef)";

// The page file holds more than one picture: its first BMP header gives a smaller size than was
// written.
bool HoldsMorePages(const QString& path, qint64 written)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(6);
    if (head.size() < 6 || !head.startsWith("BM"))
        return false;
    const auto byte = [&head](int i) { return static_cast<quint32>(static_cast<unsigned char>(head[i])); };
    const quint32 size = byte(2) | byte(3) << 8 | byte(4) << 16 | byte(5) << 24;
    return size > 0 && written > static_cast<qint64>(size);
}

QStringList SafeRun()
{
    return {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
            QStringLiteral("-dNOPAUSE")};
}

} // namespace

bool IsPsHeader(std::span<const BYTE> head)
{
    std::string text(Text(head));
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text.find("%!") != std::string::npos && text.find("PS-Adobe") != std::string::npos;
}

PSINPUTSTART FindPsInputStart(std::span<const BYTE> head)
{
    const std::string_view text = Text(head.first(std::min<std::size_t>(head.size(), kPsHeadBytes)));
    const std::size_t first = text.find("%!");
    const bool hasStart = first != std::string_view::npos;
    PSINPUTSTART start;
    if (hasStart && text.find(kXpifTicket) != std::string_view::npos) {
        start.offset = static_cast<std::int64_t>(first);
        start.copy = true;
        return start;
    }
    if (text.size() >= 41 && text.substr(32, 9) == "%!PS-Adob")
        start.offset = 32;
    else if (hasStart && text.find(kUniversalExit) != std::string_view::npos)
        start.offset = static_cast<std::int64_t>(first);
    start.copy = start.offset > 0;
    return start;
}

bool PsInput::Prepare(const QString& path)
{
    m_copy = {};
    m_path.clear();
    QFile input(path);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = input.read(kPsHeadBytes);
    const PSINPUTSTART start = FindPsInputStart(
        std::span(reinterpret_cast<const BYTE*>(head.constData()), static_cast<std::size_t>(head.size())));
    if (!start.copy) {
        m_path = path;
        return true;
    }
    // The copy keeps the extension of the input's file name, never one of a folder's.
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    qx::TempFile copy = qx::TempFile::Create(QStringLiteral("rxv"), extension);
    if (copy.isNull() || !input.seek(start.offset))
        return false;
    constexpr qint64 kBlock = 16384;
    while (!input.atEnd()) {
        const QByteArray block = input.read(kBlock);
        if (block.isEmpty())
            break;
        if (!copy.Write(block))
            return false;
    }
    if (!copy.Close())
        return false;
    m_copy = std::move(copy);
    m_path = m_copy.Path();
    return true;
}

void SetGhostscriptTimeLimit(int milliseconds)
{
    g_timeLimitMs.store(milliseconds > 0 ? milliseconds : 120000);
}

int GhostscriptTimeLimit()
{
    return g_timeLimitMs.load();
}

int GhostscriptTimeFor(std::int64_t workLeft)
{
    const int limit = GhostscriptTimeLimit();
    if (workLeft < 0)
        return limit;
    return static_cast<int>(std::clamp<std::int64_t>(workLeft / kGhostscriptStepsPerMs, 1, limit));
}

QStringList GhostscriptPageArguments(const QString& input, const QString& output, int page, int dpi,
                                     int bitsPerPixel, bool crop, PsPageSelection selection)
{
    const char* device = bitsPerPixel == 1 ? "bmpmono" : bitsPerPixel == 8 ? "bmpgray" : "bmp16m";
    const bool counted = selection == PsPageSelection::Counted;
    QStringList args = SafeRun();
    args << QStringLiteral("-sDEVICE=%1").arg(QLatin1String(device)) << QStringLiteral("-r%1").arg(dpi);
    if (!counted)
        args << QStringLiteral("-dFirstPage=%1").arg(page + 1)
             << QStringLiteral("-dLastPage=%1").arg(page + 1);
    if (crop)
        args << QStringLiteral("-dEPSCrop");
    // '%' in an output name would be taken for a page-number format.
    QString target = output;
    target.replace(u'%', QStringLiteral("%%"));
    args << QStringLiteral("-sOutputFile=") + target << QStringLiteral("-c")
         << (counted ? QString::fromLatin1(kCountedSelection).arg(page)
                     : QString::fromLatin1(kDeviceSelection)
                           .arg(QString::number(page), QLatin1String(kPageReached)))
         << QStringLiteral("-f") << input;
    return args;
}

KitPage RenderPsPage(const QString& path, int page, const KitLoadOptions& options, bool crop, int timeLimitMs)
{
    if (page < 0)
        return Refuse(kKitNoPage, ReadFailure::Unsupported, QStringLiteral("no such page"));
    const int dpi = options.renderDpi > 0 ? options.renderDpi : 200;
    const int bitsPerPixel = options.bitsPerPixel;
    qx::model::CMemoryBudget* budget = options.budget;
    qx::TempFile output = qx::TempFile::Create(QStringLiteral("rxb"), QStringLiteral(".bmp"));
    if (output.isNull() || !output.Close())
        return Refuse(kKitFailure, ReadFailure::Unsupported,
                      QStringLiteral("no temporary file for the page"));

    const std::int64_t allowance = PageAllowance(budget);
    const std::int64_t fileLimit = allowance + kBmpOverheadBytes;
    qx::ProcessOptions limits;
    const int timeLimit = timeLimitMs > 0 ? timeLimitMs : GhostscriptTimeLimit();
    limits.timeoutMs = timeLimit;
    limits.fileSizeLimit = fileLimit;
    limits.memoryLimit = allowance + kInterpreterBytes;
    QElapsedTimer clock;
    clock.start();
    const auto runPage = [&](PsPageSelection selection) {
        return qx::RunProgram(
            QStringLiteral("gs"),
            GhostscriptPageArguments(path, output.Path(), page, dpi, bitsPerPixel, crop, selection), limits);
    };
    qx::ProcessResult run = runPage(PsPageSelection::Device);
    bool counted = false;
    if (run.started && !run.timedOut && !run.crashed) {
        const qint64 drawn = QFileInfo(output.Path()).size();
        // The device's count was taken back under the page: our own count draws it.
        if ((drawn <= 0 && run.standardOutput.contains(kPageReached)) ||
            HoldsMorePages(output.Path(), drawn)) {
            limits.timeoutMs = static_cast<int>(timeLimit - std::min<qint64>(clock.elapsed(), timeLimit));
            if (limits.timeoutMs > 0 && QFile::resize(output.Path(), 0)) {
                run = runPage(PsPageSelection::Counted);
                counted = true;
            } else {
                run.timedOut = true;
            }
        }
    }

    // A program that loops forever is an empty page, not a memory problem.
    if (run.timedOut)
        return Refuse(
            kKitFailure, ReadFailure::OverBound,
            QStringLiteral("Ghostscript did not finish within %1 s, the time a file of its size may "
                           "take (setting \"WorkPerInputByte\")")
                .arg(timeLimit / 1000.0, 0, 'f', 1));
    if (!run.started)
        return Refuse(kKitFailure, ReadFailure::Unsupported, run.error);
    QFile file(output.Path());
    const qint64 written = file.size();
    const bool overLimits = run.crashed || written >= fileLimit || run.standardOutput.contains("VMerror") ||
                            run.standardError.contains("VMerror");
    if (overLimits) {
        if (budget)
            budget->ReportRefusal();
        return Refuse(kKitOutOfMemory, ReadFailure::Budget,
                      QStringLiteral("the page passes the memory limit"));
    }
    // Ghostscript stops at the first error: a file cut short ends that way, and says so by the
    // missing end-of-file comment.
    const ReadFailure stopped = HasEofMarker(path) ? ReadFailure::Unsupported : ReadFailure::Truncated;
    if (written <= 0)
        return Refuse(kKitFailure, run.exitCode != 0 ? stopped : ReadFailure::Unsupported,
                      QStringLiteral("Ghostscript drew no page"));
    // The file's own page procedures replaced ours and put out other pages too.
    if (counted && HoldsMorePages(output.Path(), written))
        return Refuse(kKitFailure, ReadFailure::Unsupported,
                      QStringLiteral("the file's own page procedures keep its pages from being told apart"));
    if (!file.open(QIODevice::ReadOnly))
        return Refuse(kKitFailure, ReadFailure::Unsupported,
                      QStringLiteral("the rendered page cannot be read"));
    const QByteArray bytes = file.readAll();
    KitPage out;
    out.dib = DecodeBmp(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size())),
                        budget, &out.reason);
    if (out.dib.isNull()) {
        out.result = out.reason.cause == ReadFailure::Budget ? kKitOutOfMemory : kKitFailure;
        return out;
    }
    FinishKitPage(out, dpi, dpi);
    if (run.exitCode != 0)
        out.reason = {stopped, QStringLiteral("Ghostscript stopped on an error after drawing the page")};
    return out;
}

int PsPageCount(const QString& path, int timeLimitMs)
{
    QStringList args = SafeRun();
    args << QStringLiteral("-sDEVICE=bbox") << QStringLiteral("-f") << path;
    qx::ProcessOptions options;
    options.timeoutMs = timeLimitMs > 0 ? timeLimitMs : GhostscriptTimeLimit();
    options.memoryLimit = kInterpreterBytes;
    const qx::ProcessResult run = qx::RunProgram(QStringLiteral("gs"), args, options);
    if (!run.started || run.timedOut || run.crashed)
        return 0;
    // The device names each page's box on the error stream.
    return static_cast<int>(std::min<qsizetype>(run.standardError.count("%%BoundingBox:"), INT_MAX));
}

} // namespace qx::readers
