#include "app/ReplaceFile.h"

#include "platform/Prompt.h"
#include "platform/RunInputs.h"

#include <QSaveFile>

namespace qx::app {

bool ReplaceFileContents(const QString& path, const QByteArray& bytes)
{
    // Unbuffered, so that a short write (a full disk, a size limit) shows in write()'s count;
    // a buffered write reports everything and loses the shortfall in the final flush.
    // The rename would put a file in place of an input or of a FIFO or device node.
    if (const OUTPUTCHECK check = CheckOutputPath(path); check.Refused()) {
        CurrentPrompt().Note(QStringLiteral("Quorvex: cannot write: ") + DescribeOutputRefusal(path, check));
        return false;
    }
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() &&
           file.commit();
}

} // namespace qx::app
