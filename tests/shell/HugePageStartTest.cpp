#include "app/QXCommandLineInfo.h"
#include "shell/WindowlessRun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Only conversions of PDF or PostScript pages start again on a heap in huge pages: the file is
// judged by its first bytes, whatever its name; a pattern by the extension it names; reports,
// lists and other drawings do not pay for a second start.
TEST(HugePageStart, OnlyConversionsOfPdfOrPostScriptPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return path;
    };
    const QString pdf = write("drawing.bin", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n");
    const QString ps = write("job.prn", "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n");
    const QString plot = write("plan.pdf", "IN;SP1;PA0,0;PD100,100;PU;\n");
    const QString out = dir.filePath(QStringLiteral("out.tif"));
    // A pipe is not looked into: opening it would wait for a writer.
    const QString pipe = dir.filePath(QStringLiteral("pipe.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        QStringList arguments;
        bool expected;
    };
    const Case cases[] = {
        {{QStringLiteral("-c"), QStringLiteral("TIF"), pdf, out}, true},
        {{QStringLiteral("-c"), QStringLiteral("PNG"), ps, out}, true},
        {{QStringLiteral("-c"), QStringLiteral("TIF"), plot, out}, false},
        {{QStringLiteral("-c"), QStringLiteral("TIF"), dir.filePath(QStringLiteral("*.PDF")), out}, true},
        {{QStringLiteral("-c"), QStringLiteral("TIF"), dir.filePath(QStringLiteral("*.plt")), out}, false},
        {{QStringLiteral("-c"), QStringLiteral("TIF"), dir.filePath(QStringLiteral("missing.pdf")), out},
         false},
        {{QStringLiteral("-c"), QStringLiteral("TIF"), pipe, out}, false},
        {{QStringLiteral("-analyze"), pdf}, false},
        {{pdf}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        CQXCommandLineInfo cmd;
        ParseCommandLine(cmd, c.arguments);
        EXPECT_EQ(qx::app::DrawsPageDescriptions(cmd), c.expected);
    }
}

} // namespace
