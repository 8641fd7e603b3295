// Files converted in worker processes, a few handed to each at a time: what the run says and
// leaves is what converting them one after another would, also when a worker ends midway.
#include "convert/FileWorkers.h"

#include "export/OutputFile.h"
#include "platform/Cores.h"
#include "support/TempFolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using qx::convert::RunStatus;
using qx::test::TempFolder;

// stdout and stderr of this process go to files while it lives; Take gives back what was written.
class Captured {
public:
    // Must be made before the workers start, since they inherit the redirected descriptors.
    // Restore must come before the results are read or checked: the test's own messages would
    // otherwise go to the files too.
    explicit Captured(const TempFolder& dir)
        : m_out(dir.File(QStringLiteral("stdout"))), m_err(dir.File(QStringLiteral("stderr")))
    {
        // Text still held in the stdio buffers belongs to the real output. Without the flush it
        // would be written later, into the capture file.
        std::fflush(nullptr);
        m_savedOut = ::dup(STDOUT_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        Redirect(m_out, STDOUT_FILENO);
        Redirect(m_err, STDERR_FILENO);
    }
    ~Captured() { Restore(); }

    void Restore()
    {
        // Makes a second call do nothing. The tests call Restore themselves, and the destructor
        // calls it again.
        if (m_savedOut < 0)
            return;
        // The flush comes before the descriptors are put back, so that text still buffered lands
        // in the capture file.
        std::fflush(nullptr);
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }
    QByteArray Out() const { return Read(m_out); }
    QByteArray Err() const { return Read(m_err); }

private:
    static void Redirect(const QString& path, int fd)
    {
        // After dup2 the standard descriptor refers to the open file by itself, so this one can be
        // closed at once.
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, fd);
        ::close(file);
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString m_out, m_err;
    int m_savedOut = -1, m_savedErr = -1;
};

// Two kinds of trouble are mixed into 60 files: those whose number ends in 7 cannot be read, which
// is reported in the ordinary way, and number 13 takes its whole worker process down.
TEST(FileWorkers, AWorkerThatEndsMidwayCostsOnlyTheFileItEndedOn)
{
    // On one core the conversion runs in this process, and the _exit below would end the test
    // program itself.
    if (qx::AllowedCoreCount() < 2)
        GTEST_SKIP() << "one core: the files convert here, one after another";
    TempFolder dir;
    constexpr size_t kFiles = 60;
    constexpr size_t kEnds = 13;
    std::vector<QString> outputs;
    for (size_t i = 0; i < kFiles; ++i)
        outputs.push_back(dir.File(QStringLiteral("f%1.out").arg(i)));
    const auto convert = [&](size_t i, RunStatus& status) {
        // _exit flushes no stdio buffers, so the lines of the files this worker finished earlier
        // must have been passed on before. It comes ahead of the printf, so file 13 leaves no line
        // of its own.
        if (i == kEnds)
            ::_exit(3);
        std::printf("converting %zu\n", i);
        if (i % 10 == 7) {
            std::fprintf(stderr, "cannot read %zu\n", i);
            status.InputFailed();
            return;
        }
        COutputFile out;
        const QByteArray text = "file " + QByteArray::number(qulonglong(i));
        if (FAILED(out.Open(outputs[i])) || !out.Write(text.constData(), size_t(text.size())) ||
            FAILED(out.Commit()))
            status.OutputFailed();
    };
    RunStatus status;
    Captured captured(dir);
    qx::convert::ConvertFilesInWorkers(outputs, status, convert);
    captured.Restore();

    QByteArray expectedOut, expectedErr;
    // Builds the text in the order of the files, as a run of one after another would print it,
    // whichever worker converted which file.
    for (size_t i = 0; i < kFiles; ++i) {
        if (i == kEnds) {
            expectedErr +=
                "Quorvex: the conversion stopped abnormally: " + QFile::encodeName(outputs[i]) + "\n";
            continue;
        }
        expectedOut += "converting " + QByteArray::number(qulonglong(i)) + "\n";
        if (i % 10 == 7)
            expectedErr += "cannot read " + QByteArray::number(qulonglong(i)) + "\n";
    }
    EXPECT_EQ(captured.Out().toStdString(), expectedOut.toStdString());
    EXPECT_EQ(captured.Err().toStdString(), expectedErr.toStdString());
    // Six files could not be read and one ended its worker. The run has a single exit code, and
    // the failed output is the one that decides it.
    EXPECT_EQ(status.ExitCode(), qx::convert::kExitOutputFailed);
    for (size_t i = 0; i < kFiles; ++i) {
        QFile f(outputs[i]);
        if (i == kEnds || i % 10 == 7) {
            EXPECT_FALSE(f.exists()) << i;
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << i;
        EXPECT_EQ(f.readAll(), "file " + QByteArray::number(qulonglong(i)));
    }
}

// Whether the process has ended: gone, or a zombie its parent has not waited for yet.
bool ProcessEnded(const QByteArray& pid)
{
    QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state follows the command name, which is in parentheses and may hold anything.
    const qsizetype close = line.lastIndexOf(')');
    // The state is a single letter after the parenthesis and a space, so in "12 (a b) Z 1" it
    // stands two places past the ")". A line without a parenthesis counts as ended.
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// A worker that finds no more files must end at once and not wait for the others. With two files
// and two workers, the second file can watch the first worker go.
TEST(FileWorkers, AWorkerWithNothingLeftEndsWhileAnotherStillConverts)
{
    if (qx::AllowedCoreCount() < 2)
        GTEST_SKIP() << "one core: the files convert here, one after another";
    TempFolder dir;
    const std::vector<QString> outputs{dir.File(QStringLiteral("a.out")), dir.File(QStringLiteral("b.out"))};
    const QString firstWorker = dir.File(QStringLiteral("first-worker"));
    // The first file says which process converted it; the second, in the other worker, looks
    // whether that process ends while it is still being converted.
    const auto convert = [&](size_t i, RunStatus&) {
        if (i == 0) {
            // The number is written under another name and then renamed, so the other worker finds
            // either no file or the complete number, never half of it.
            QFile f(firstWorker + QStringLiteral(".part"));
            if (f.open(QIODevice::WriteOnly) && f.write(QByteArray::number(::getpid())) > 0) {
                f.close();
                f.rename(firstWorker);
            }
            return;
        }
        bool ended = false;
        // Waits at most 1000 times 10 ms, about 10 seconds, so that a worker that stays makes the
        // test fail and not hang.
        for (int wait = 0; wait < 1000 && !ended; ++wait) {
            QFile f(firstWorker);
            const QByteArray pid = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            // An empty text means that the first worker has not reported yet, which must not be
            // taken for its end.
            ended = !pid.isEmpty() && ProcessEnded(pid);
            if (!ended)
                ::usleep(10000);
        }
        // This runs in a worker process, where a changed variable would not reach the test. The
        // captured output carries the answer back.
        std::printf(ended ? "the other worker ended\n" : "the other worker is still there\n");
    };
    RunStatus status;
    Captured captured(dir);
    qx::convert::ConvertFilesInWorkers(outputs, status, convert);
    captured.Restore();
    EXPECT_EQ(captured.Out().toStdString(), "the other worker ended\n");
    EXPECT_EQ(status.ExitCode(), 0);
}

} // namespace
