#include "convert/RunStatus.h"

#include <QFile>

#include <cstdio>

namespace qx::convert {

void Say(const char* what, const QString& path)
{
    std::fprintf(stderr, "Quorvex: %s: %s\n", what, QFile::encodeName(path).constData());
    std::fflush(stderr);
}

} // namespace qx::convert
