#include "app/ReplaceFile.h"

#include <QSaveFile>

namespace qx::app {

bool ReplaceFileContents(const QString& path, const QByteArray& bytes)
{
    // Unbuffered, so that a short write (a full disk, a size limit) shows in write()'s count;
    // a buffered write reports everything and loses the shortfall in the final flush.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() &&
           file.commit();
}

} // namespace qx::app
