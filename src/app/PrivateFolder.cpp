/*
 * Creates a uniquely named folder and ties its removal to the lifetime of the shared object that
 * holds its path.
 */
#include "app/PrivateFolder.h"

#include "platform/TempFile.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace qx::app {

std::shared_ptr<PrivateFolder> PrivateFolder::Create(const QString& prefix)
{
    const QString base = qx::PrivateTempFolder();
    if (base.isEmpty())
        return nullptr;
    QString safePrefix = prefix;
    safePrefix.replace(u'/', u'_');
    // mkdtemp overwrites the six X's in this buffer, so the final path is decoded from it
    // afterwards.
    QByteArray pattern = QFile::encodeName(base + u'/' + safePrefix + QStringLiteral("XXXXXX"));
    // mkdtemp makes the folder exclusively, readable by the user only.
    if (!::mkdtemp(pattern.data()))
        return nullptr;
    return std::shared_ptr<PrivateFolder>(new PrivateFolder(QFile::decodeName(pattern)));
}

PrivateFolder::~PrivateFolder()
{
    QDir(m_path).removeRecursively();
}

} // namespace qx::app
