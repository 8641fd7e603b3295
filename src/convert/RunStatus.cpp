/*
 * Prints one-line failure messages to stderr; the two fixed-wording helpers look up a description
 * of the path's problem and hand it to Say as the cause.
 */
#include "convert/RunStatus.h"

#include "platform/FileProblem.h"

#include <QFile>

#include <cstdio>

namespace qx::convert {

void Say(const char* what, const QString& path, const QString& cause)
{
    if (cause.isEmpty())
        std::fprintf(stderr, "Quorvex: %s: %s\n", what, QFile::encodeName(path).constData());
    else
        std::fprintf(stderr, "Quorvex: %s: %s (%s)\n", what, QFile::encodeName(path).constData(),
                     cause.toUtf8().constData());
    // Pushes the line out at once, even if stderr has been given a buffer.
    std::fflush(stderr);
}

void SayCannotWrite(const QString& path)
{
    Say("cannot write", path, qx::DescribeWriteProblem(path));
}

void SayCannotOpen(const QString& path)
{
    Say("cannot open", path, qx::DescribeOpenProblem(path));
}

} // namespace qx::convert
