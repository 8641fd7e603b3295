// Runs of the built program that end badly, as they do in print rooms: killed by a signal, a
// batch system or a time limit, short of disk or of a size limit. What they leave behind (child
// processes, files, scratch folders) and what they say.
#include "support/OutsideTools.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace {

using qx::test::TempFolder;

// The fields of /proc/<pid>/stat after the command name: state first, then the parent.
QList<QByteArray> StatFields(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
}

std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(name.toInt(&number));
        if (!number)
            continue;
        const QList<QByteArray> fields = StatFields(pid);
        if (fields.size() > 1 && fields[1].toInt() == parent)
            children.push_back(pid);
    }
    return children;
}

// Ended: no such process, or only its exit status waits for someone to collect it.
bool Ended(pid_t pid)
{
    const QList<QByteArray> fields = StatFields(pid);
    return fields.isEmpty() || fields[0] == "Z" || fields[0] == "X";
}

bool WaitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}

// The files a descriptor of the process has open, as the system names them.
QStringList OpenFiles(qint64 pid)
{
    QStringList targets;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(folder).entryList(QDir::Files | QDir::System))
        targets << QFile::symLinkTarget(folder + u'/' + fd);
    return targets;
}

// A plot of many short strokes: its PDF takes a while to write.
QByteArray LargePlot(int strokes)
{
    QByteArray plot = "IN;SP1;";
    plot.reserve(strokes * 24);
    for (int i = 0; i < strokes; ++i) {
        const int x = (i * 37) % 30000;
        const int y = (i * 53) % 20000;
        plot += "PU" + QByteArray::number(x) + "," + QByteArray::number(y) + ";PD" +
                QByteArray::number(x + 40) + "," + QByteArray::number(y + 25) + ";";
    }
    return plot + "PU;SP0;";
}

class RunFaults : public ::testing::Test {
protected:
    RunFaults() { extraEnv.insert(QStringLiteral("TMPDIR"), temp.Path()); }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QUORVEX_CONFIG_HOME"), profile.Path());
        env.insert(QStringLiteral("QUORVEX_DATA_HOME"), profile.File(QStringLiteral("data")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
            env.insert(it.key(), it.value());
        return env;
    }

    void Start(QProcess& process, const QString& program, const QStringList& arguments) const
    {
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(work.Path());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(30000));
    }

    // Runs the program to its end; its exit status, -1 when it did not end normally.
    int Run(const QStringList& arguments)
    {
        return RunToEnd(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments);
    }

    // The same under a file size limit of 8 blocks (ulimit -f); arguments are the shell's words.
    int RunLimited(const QString& arguments)
    {
        return RunToEnd(QStringLiteral("/bin/sh"), {"-c", "ulimit -f 8 && exec \"$0\" " + arguments,
                                                    QStringLiteral(QX_BIN_DIR "/quorvex")});
    }

    int RunToEnd(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        Start(process, program, arguments);
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        stderrText = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitCode();
    }

    QStringList Entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    TempFolder work;
    TempFolder profile;
    TempFolder temp;
    QMap<QString, QString> extraEnv;
    QString stderrText;
};

TEST_F(RunFaults, APostScriptConversionsChildEndsWithTheRun)
{
    // Ghostscript would draw this page for ever (up to its time limit).
    work.Write(QStringLiteral("loop.ps"), "%!PS-Adobe-3.0\n{ 1 pop } loop\nshowpage\n");
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        QProcess run;
        Start(run, QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", "PNG", "loop.ps", "loop.png"});
        const pid_t pid = static_cast<pid_t>(run.processId());
        std::vector<pid_t> children;
        ASSERT_TRUE(WaitUntil(
            [&] {
                children = ChildrenOf(pid);
                return !children.empty();
            },
            120000))
            << "no Ghostscript child started";
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_TRUE(WaitUntil([&] { return std::all_of(children.begin(), children.end(), Ended); }, 10000))
            << "a child outlived the run";
        for (const pid_t child : children)
            if (!Ended(child))
                ::kill(child, SIGKILL);
        EXPECT_EQ(Entries(work.Path()), QStringList{"loop.ps"});
    }
}

TEST_F(RunFaults, AKilledWriteLeavesNoFileAndTheNextStartRemovesDeadRunsFolders)
{
    work.Write(QStringLiteral("big.plt"), LargePlot(400000));
    QDir(work.Path()).mkpath(QStringLiteral("out"));
    const QString out = work.File(QStringLiteral("out"));
    {
        QProcess run;
        Start(run, QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", "PDF", "big.plt", "out/big.pdf", "-lf"});
        // The output is open once a descriptor of the run points into the output folder.
        ASSERT_TRUE(WaitUntil(
            [&] {
                const QStringList files = OpenFiles(run.processId());
                return std::any_of(files.begin(), files.end(),
                                   [&](const QString& f) { return f.startsWith(out + u'/'); });
            },
            240000))
            << "the output was never opened";
        ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
        ASSERT_TRUE(run.waitForFinished(60000));
    }
    EXPECT_EQ(Entries(out), QStringList());

    // Folders of runs that are gone, by their owner's number and start time: a number nobody has,
    // and a number that is in use again by another process (this test's, with another start).
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ASSERT_TRUE(ended.waitForFinished(10000));
    const qint64 endedPid = ended.processId() > 0 ? ended.processId() : 0;
    const QList<QByteArray> own = StatFields(::getpid());
    ASSERT_GT(own.size(), 19);
    const QString ownToken = QStringLiteral("%1.%2").arg(::getpid()).arg(QString::fromLatin1(own[19]));
    struct Folder {
        QString name;
        bool stays;
    };
    const Folder folders[] = {
        {QStringLiteral("quorvex-%1.777-aB3dE5").arg(::getpid()), false},
        {QStringLiteral("quorvex-") + ownToken + QStringLiteral("-Xy9Zw1"), true},
        // Nothing says whose this is: it is left alone.
        {QStringLiteral("quorvex-Qw3rTy"), true},
    };
    for (const Folder& f : folders) {
        ASSERT_TRUE(QDir(temp.Path()).mkpath(f.name + QStringLiteral("/entries")));
        temp.Write(f.name + QStringLiteral("/entries/copy.ps"), "%!PS\n");
    }
    if (endedPid > 0) {
        ASSERT_TRUE(QDir(temp.Path()).mkpath(QStringLiteral("quorvex-%1.1-Dead00").arg(endedPid)));
    }
    work.Write(QStringLiteral("small.plt"), "IN;SP1;PU0,0;PD1000,500;PU;SP0;");
    ASSERT_EQ(Run({"-c", "PDF", "small.plt", "small.pdf"}), 0) << stderrText.toStdString();
    QStringList expected;
    for (const Folder& f : folders)
        if (f.stays)
            expected << f.name;
    expected.sort();
    // The dead number may be someone's again by now; then its folder stays, rightly.
    QStringList left = Entries(temp.Path());
    left.removeAll(QStringLiteral("quorvex-%1.1-Dead00").arg(endedPid));
    EXPECT_EQ(left, expected);
}

TEST_F(RunFaults, AKilledRunOfOneFilePerPageLeavesNoLogOfPagesThatAreNotThere)
{
    QByteArray plot;
    for (int page = 0; page < 4; ++page)
        plot += (page ? "PG;" : "") + LargePlot(150000);
    work.Write(QStringLiteral("big.plt"), plot);
    QDir(work.Path()).mkpath(QStringLiteral("out"));
    const QString out = work.File(QStringLiteral("out"));
    QProcess run;
    Start(run, QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", "PDF", "big.plt", "out/big.pdf", "-mf", "-lf"});
    // Killed once the first page is written, while the later ones are being drawn.
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(out + QStringLiteral("/big_001.pdf")); }, 240000))
        << "the first page was never written";
    ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
    ASSERT_TRUE(run.waitForFinished(60000));
    const QStringList left = Entries(out);
    ASSERT_FALSE(left.isEmpty());
    EXPECT_LT(left.size(), 4) << "the run ended before its last page";
    // What is there are whole pages under their own names: no log, no hidden file.
    for (const QString& name : left)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^big_00[1-4]\\.pdf$")).match(name).hasMatch())
            << name.toStdString();
}

TEST_F(RunFaults, FailedWritesSayWhyAndLeaveNothing)
{
    work.Write(QStringLiteral("plan.plt"), LargePlot(20000));
    QDir(work.Path()).mkpath(QStringLiteral("drawings"));
    struct Case {
        QStringList arguments;
        QString said;
    };
    const Case cases[] = {
        {{"-c", "PDF", "plan.plt", "missing/plan.pdf", "-lf"},
         "cannot write: missing/plan.pdf (the folder does not exist)"},
        {{"-c", "PDF", "plan.plt", "plan.plt/plan.pdf", "-lf"},
         "cannot write: plan.plt/plan.pdf (a part of the path is not a folder)"},
        {{"-c", "PDF", "nothing.plt", "n.pdf"}, "cannot open: nothing.plt (there is no such file)"},
        {{"-c", "PDF", "drawings", "d.pdf"}, "cannot open: drawings (it is a folder)"},
        // A print to a PDF file fails as its conversion would, and says so as well.
        {{"-pt", "plan.plt", "missing/plan.pdf"}, "could not print: plan.plt (the folder does not exist)"},
        {{"-pt", "plan.plt", "plan.plt/plan.pdf"},
         "could not print: plan.plt (a part of the path is not a folder)"},
        // A merge says why as well, and only that.
        {{"-cm", "PDF", "*.plt", "missing/all.pdf"},
         "cannot write: missing/all.pdf (the folder does not exist)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_NE(Run(c.arguments), 0);
        EXPECT_TRUE(stderrText.contains(c.said)) << stderrText.toStdString();
        EXPECT_FALSE(stderrText.contains("Can't create or overwrite")) << stderrText.toStdString();
        EXPECT_EQ(Entries(work.Path()), (QStringList{"drawings", "plan.plt"}));
    }

    // A size limit of the process (ulimit -f): the write fails with the limit named, and neither
    // the output nor its conversion log is left.
    const Case limited[] = {
        {{"-c PDF plan.plt plan.pdf -lf"}, "cannot write: plan.pdf"},
        {{"-pt plan.plt plan.pdf"}, "could not print: plan.plt"},
    };
    for (const Case& c : limited) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        EXPECT_EQ(RunLimited(c.arguments.join(u' ')), 2);
        // The shell counts the limit in blocks of its own size; the message in bytes.
        EXPECT_TRUE(stderrText.contains(
            c.said + QStringLiteral(" (the file passes the file size limit of this process (ulimit -f, ")))
            << stderrText.toStdString();
        EXPECT_EQ(Entries(work.Path()), (QStringList{"drawings", "plan.plt"}));
    }
}

// A conversion that fails keeps what an earlier run wrote under its name: the output and the
// conversion log that describes it, both byte for byte.
TEST_F(RunFaults, AFailedConversionKeepsTheOlderOutputAndItsLog)
{
    work.Write(QStringLiteral("small.plt"), "IN;SP1;PU0,0;PD1000,500;PU;SP0;");
    work.Write(QStringLiteral("plan.plt"), LargePlot(20000));
    for (const char* format : {"PDF", "PNG"}) {
        SCOPED_TRACE(format);
        const QString output = QStringLiteral("plan.") + QString::fromLatin1(format).toLower();
        ASSERT_EQ(Run({"-c", format, "small.plt", output, "-lf"}), 0) << stderrText.toStdString();
        const QByteArray before = qx::test::FileContents(work.File(output));
        const QByteArray logBefore = qx::test::FileContents(work.File(output + QStringLiteral(".log")));
        ASSERT_FALSE(logBefore.isEmpty());
        EXPECT_EQ(
            RunLimited(QStringLiteral("-c %1 plan.plt %2 -lf").arg(QString::fromLatin1(format), output)), 2);
        EXPECT_EQ(qx::test::FileContents(work.File(output)), before);
        EXPECT_EQ(qx::test::FileContents(work.File(output + QStringLiteral(".log"))), logBefore);
    }
}

// A pattern converted on every core with the conversion log: no log is there before the output it
// describes, so a run killed at any moment leaves none of a file that is not there.
TEST_F(RunFaults, NoConversionLogIsThereBeforeItsOutput)
{
    QDir(work.Path()).mkpath(QStringLiteral("in"));
    QDir(work.Path()).mkpath(QStringLiteral("out"));
    constexpr int kSheets = 48;
    for (int i = 0; i < kSheets; ++i)
        work.Write(QStringLiteral("in/s%1.plt").arg(i, 2, 10, QLatin1Char('0')), LargePlot(6000 + i));
    const QString out = work.File(QStringLiteral("out"));
    QProcess run;
    Start(run, QStringLiteral(QX_BIN_DIR "/quorvex"), {"-c", "PNG", "in/*.plt", "out", "-lf"});
    const pid_t pid = static_cast<pid_t>(run.processId());
    QString early;
    const auto logAhead = [&] {
        for (const QString& name : Entries(out))
            if (name.endsWith(QStringLiteral(".log")) && !QFile::exists(out + u'/' + name.chopped(4))) {
                early = name;
                return true;
            }
        return Ended(pid);
    };
    ASSERT_TRUE(WaitUntil(logAhead, 300000));
    if (!early.isEmpty())
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_TRUE(early.isEmpty()) << early.toStdString() << " was named before its output";
    for (const QString& name : Entries(out)) {
        if (name.endsWith(QStringLiteral(".log"))) {
            EXPECT_TRUE(QFile::exists(out + u'/' + name.chopped(4))) << name.toStdString();
        }
    }
    if (early.isEmpty()) {
        EXPECT_EQ(Entries(out).size(), 2 * kSheets);
    }
}

// A full disk: a small file system of its own, mounted for the run alone (in a mount namespace of
// its own, so that nothing stays mounted whatever becomes of the test).
TEST_F(RunFaults, AFullDiskIsNamed)
{
    work.Write(QStringLiteral("plan.plt"), LargePlot(20000));
    QDir(work.Path()).mkpath(QStringLiteral("small"));
    QProcess run;
    const QString script = QStringLiteral("mount -t tmpfs -o size=16k tmpfs small || exit 77\n"
                                          "\"$0\" -c PDF plan.plt small/plan.pdf -lf\n"
                                          "status=$?\n"
                                          "ls -A small\n"
                                          "exit $status\n");
    Start(run, QStringLiteral("unshare"),
          {"-m", "--propagation", "private", "/bin/sh", "-c", script, QStringLiteral(QX_BIN_DIR "/quorvex")});
    ASSERT_TRUE(run.waitForFinished(300000));
    const QString said = QString::fromLocal8Bit(run.readAllStandardError());
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() == 77 ||
        said.contains(QStringLiteral("unshare")))
        GTEST_SKIP() << "no small file system can be mounted here: " << said.toStdString();
    EXPECT_EQ(run.exitCode(), 2) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("cannot write: small/plan.pdf (the disk is full)")))
        << said.toStdString();
    // Nothing of the failed output is left in the file system it filled.
    EXPECT_EQ(QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed(), QString());
}

// A system temporary folder where no scratch folder can be made: the run goes on without one, and
// its end removes nothing else in its stead (above all not the working folder's files).
TEST_F(RunFaults, AScratchFolderThatCannotBeMadeTakesNoOtherFilesAtTheEnd)
{
    // No folder can be made in the process file system, whoever runs the test.
    extraEnv.insert(QStringLiteral("TMPDIR"), QStringLiteral("/proc/sys"));
    work.Write(QStringLiteral("plan.plt"), "IN;SP1;PU0,0;PD1000,500;PU;SP0;");
    work.Write(QStringLiteral("notes.txt"), "keep");
    for (const char* format : {"SVG", "PDF"}) {
        SCOPED_TRACE(format);
        Run({QStringLiteral("-c"), QString::fromLatin1(format), QStringLiteral("plan.plt"),
             QStringLiteral("plan.out")});
        const QStringList left = Entries(work.Path());
        EXPECT_TRUE(left.contains(QStringLiteral("plan.plt"))) << left.join(u' ').toStdString();
        EXPECT_TRUE(left.contains(QStringLiteral("notes.txt"))) << left.join(u' ').toStdString();
        QFile notes(work.File(QStringLiteral("notes.txt")));
        EXPECT_TRUE(notes.open(QIODevice::ReadOnly) && notes.readAll() == "keep");
    }
}

// A merge names its conversion log only after its output: one that fails or is killed midway
// leaves no log describing a file that is not there, and a failed one says why.
TEST_F(RunFaults, AMergeThatFailsOrIsKilledLeavesNoLogOfItsOutput)
{
    QDir(work.Path()).mkpath(QStringLiteral("out"));
    const QString out = work.File(QStringLiteral("out"));

    // Sixty sheets of strokes spread over the page: the size limit stops the output in the
    // middle of a large write, and the log would fit.
    QByteArray sheets;
    for (int sheet = 0; sheet < 60; ++sheet) {
        QByteArray plot = "IN;SP1;";
        for (int i = 0; i < 3000; ++i) {
            const int x = (sheet * 37 + i * 91) % 30000;
            const int y = (i * 53) % 20000;
            plot += "PU" + QByteArray::number(x) + "," + QByteArray::number(y) + ";PD" +
                    QByteArray::number(x + 40) + "," + QByteArray::number(y + 25) + ";";
        }
        const QString name = QStringLiteral("sheet%1.plt").arg(sheet, 2, 10, QLatin1Char('0'));
        work.Write(name, plot + "PU;SP0;");
        sheets += name.toLatin1() + "\n";
    }
    work.Write(QStringLiteral("sheets.txt"), sheets);
    EXPECT_EQ(RunLimited(QStringLiteral("-cm PDF sheets.txt out/m.pdf -lf")), 2);
    EXPECT_TRUE(stderrText.contains(QStringLiteral(
        "cannot write: out/m.pdf (the file passes the file size limit of this process (ulimit -f, ")))
        << stderrText.toStdString();
    EXPECT_EQ(Entries(out), QStringList());

    // Killed while the second input is read, after the first page was written.
    work.Write(QStringLiteral("small.plt"), LargePlot(2000));
    work.Write(QStringLiteral("big.plt"), LargePlot(600000));
    work.Write(QStringLiteral("list.txt"), "small.plt\nbig.plt\n");
    QProcess run;
    Start(run, QStringLiteral(QX_BIN_DIR "/quorvex"), {"-cm", "TIFF", "list.txt", "out/m.tif", "-lf"});
    const QString big = work.File(QStringLiteral("big.plt"));
    const auto secondInput = [&] {
        const QStringList files = OpenFiles(run.processId());
        const bool writing = std::any_of(files.begin(), files.end(),
                                         [&](const QString& f) { return f.startsWith(out + u'/'); });
        const QStringList left = Entries(out);
        // A log of an output that has no name yet is as wrong as one left behind.
        return (writing && files.contains(big)) ||
               (left.contains(QStringLiteral("m.tif.log")) && !left.contains(QStringLiteral("m.tif")));
    };
    ASSERT_TRUE(WaitUntil(secondInput, 240000)) << "the second input was never read";
    ::kill(static_cast<pid_t>(run.processId()), SIGKILL);
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(Entries(out), QStringList());

    // The next run merges as ever, and its log follows its output.
    work.Write(QStringLiteral("list.txt"), "small.plt\n");
    ASSERT_EQ(Run({"-cm", "TIFF", "list.txt", "out/m.tif", "-lf"}), 0) << stderrText.toStdString();
    EXPECT_EQ(Entries(out), (QStringList{"m.tif", "m.tif.log"}));
}

} // namespace
