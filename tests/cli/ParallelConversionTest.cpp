// A pattern or list conversion of many files uses every core the process may use, and what it
// leaves cannot be told from the same run on one core: the same output files byte for byte, the
// same messages in the same order, the same exit status.
#include "support/FirstCore.h"
#include "support/ProgramRun.h"
#include "support/TempFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using qx::test::TempFolder;

constexpr int kPlots = 36;

// Plot n: a frame and a diagonal whose size and pen depend on n, and a label.
QByteArray SmallPlot(int n)
{
    const QByteArray size = QByteArray::number(1500 + 37 * n);
    return "IN;SP" + QByteArray::number(1 + n % 6) + ";PU0,0;PD" + size + ",0," + size + "," + size + ",0," +
           size + ",0,0;PU;PA0,0;PD" + size + "," + size + ";PU;PA100,100;LBplot " + QByteArray::number(n) +
           "\x03;SP0;";
}

// The width of an SVG's view box: the plots grow with their number.
double ViewWidth(const QByteArray& svg)
{
    const qsizetype at = svg.indexOf("viewBox=\"0 0 ");
    if (at < 0)
        return -1;
    const qsizetype start = at + qsizetype(sizeof "viewBox=\"0 0 ") - 1;
    return svg.mid(start, svg.indexOf(' ', start) - start).toDouble();
}

struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QMap<QString, QByteArray> files; // the output folder, name by name
};

class ParallelConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(work.Path()).mkpath(QStringLiteral("in"));
        for (int i = 0; i < kPlots; ++i)
            work.Write(QStringLiteral("in/p%1.plt").arg(i, 2, 10, QLatin1Char('0')), SmallPlot(i));
        // Read as nothing the program knows: the run goes on and ends with the input failed.
        work.Write(QStringLiteral("in/p05.plt"), QByteArray(64, '\xff'));
        // Two inputs with one output name: the one converted first must keep the file, and the
        // later one be named, as when they go one after another.
        work.Write(QStringLiteral("in/p07.hpgl"), SmallPlot(99));
        // An input that cannot be read leaves its output to the next input of that name.
        work.Write(QStringLiteral("in/p09.dwg"), QByteArray(64, '\xff'));
        // An output that is a folder is refused: the run ends with the output failed.
        QDir(work.Path()).mkpath(QStringLiteral("one/p11.svg"));
        QDir(work.Path()).mkpath(QStringLiteral("all/p11.svg"));
    }

    // The program run in the work folder, on one core (the first the test may use) or on all of
    // them; what it wrote and said.
    RunResult Run(const QStringList& arguments, const QString& outFolder, bool oneCore)
    {
        QProcess process;
        qx::test::PrepareQuorvex(process, work.Path(), profile.Path());
        QProcessEnvironment env = process.processEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        process.setProcessEnvironment(env);
        if (oneCore)
            process.setChildProcessModifier(qx::test::KeepToFirstAllowedCore);
        process.start(QStringLiteral(QX_BIN_DIR "/quorvex"), arguments);
        RunResult result;
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = process.exitCode();
        // The messages name the output folder, which is all the two runs differ in.
        const QByteArray folder = QFile::encodeName(outFolder);
        result.out = process.readAllStandardOutput().replace(folder, "OUT");
        result.err = process.readAllStandardError().replace(folder, "OUT");
        QDirIterator it(work.File(outFolder), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            const QString name = path.mid(work.File(outFolder).size() + 1);
            result.files.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<folder>"));
        }
        return result;
    }

    void ExpectSameRuns(const QStringList& before, const QStringList& after, int expectedExit)
    {
        const RunResult one =
            Run(before + QStringList{QStringLiteral("one")} + after, QStringLiteral("one"), true);
        const RunResult all =
            Run(before + QStringList{QStringLiteral("all")} + after, QStringLiteral("all"), false);
        EXPECT_EQ(one.exitCode, expectedExit) << one.err.toStdString();
        EXPECT_EQ(all.exitCode, one.exitCode);
        EXPECT_EQ(all.err.toStdString(), one.err.toStdString());
        EXPECT_EQ(all.out.toStdString(), one.out.toStdString());
        EXPECT_EQ(all.files.keys(), one.files.keys());
        for (auto it = one.files.cbegin(); it != one.files.cend(); ++it)
            EXPECT_TRUE(all.files.value(it.key()) == it.value()) << it.key().toStdString() << " differs";
        // Every plot but the unreadable one has its output; the name the two inputs share holds
        // the one converted first ("p07.hpgl", plot 99, the widest, before "p07.plt").
        EXPECT_TRUE(one.files.contains(QStringLiteral("p00.svg")));
        EXPECT_FALSE(one.files.contains(QStringLiteral("p05.svg")));
        EXPECT_TRUE(one.err.contains("p05.plt")) << one.err.toStdString();
        EXPECT_TRUE(one.err.contains("p11.svg")) << one.err.toStdString();
        EXPECT_TRUE(one.err.contains("p07.svg is the output of the input in/p07.hpgl too: in/p07.plt"))
            << one.err.toStdString();
        EXPECT_TRUE(one.err.contains("cannot open: in/p09.dwg")) << one.err.toStdString();
        EXPECT_FALSE(one.err.contains("p09.svg is the output")) << one.err.toStdString();
        EXPECT_TRUE(one.files.contains(QStringLiteral("p09.svg")));
        const double shared = ViewWidth(one.files.value(QStringLiteral("p07.svg")));
        EXPECT_LT(ViewWidth(one.files.value(QStringLiteral("p06.svg"))), shared);
        EXPECT_LT(ViewWidth(one.files.value(QStringLiteral("p08.svg"))), shared);
    }

    TempFolder work;
    TempFolder profile;
};

TEST_F(ParallelConversion, PatternRunMatchesOneCoreRun)
{
    ExpectSameRuns({QStringLiteral("-c"), QStringLiteral("SVG"), QStringLiteral("in/p*")}, {}, 2);
}

TEST_F(ParallelConversion, ListRunMatchesOneCoreRun)
{
    QByteArray list;
    for (const QString& name : QDir(work.File(QStringLiteral("in"))).entryList(QDir::Files, QDir::Name))
        list += "in/" + QFile::encodeName(name) + "\n";
    list += "in/missing.plt\n";
    work.Write(QStringLiteral("list.txt"), list);
    ExpectSameRuns({QStringLiteral("-c"), QStringLiteral("SVG"), QStringLiteral("list.txt")},
                   {QStringLiteral("-f")}, 2);
}

} // namespace
