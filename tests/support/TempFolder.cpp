/*
 * Creates the folder and writes files into it, throwing std::runtime_error on failure so that a
 * test does not go on without its input.
 */
#include "support/TempFolder.h"

#include <QFile>
#include <stdexcept>

namespace qx::test {

TempFolder::TempFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    m_path = m_dir.path();
}

QString TempFolder::Write(const QString& name, const QByteArray& bytes) const
{
    const QString path = File(name);
    QFile f(path);
    // A write of fewer bytes than given counts as a failure too.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

} // namespace qx::test
