#include "app/UrlDownload.h"

#include "app/UrlTransferModule.h"
#include "platform/LazyModule.h"
#include "platform/ProfileStore.h"
#include "util/PathHelpers.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qx::app {

namespace {

// The file name of the address's path, usable as a plain name; "download" when it has none.
QString LocalName(const QString& url)
{
    QString name = qx::util::FindFileName(QUrl(url).path());
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("download");
    return name;
}

} // namespace

DownloadLimits DownloadLimitsFromProfile()
{
    const QString section = QStringLiteral("Workspace (Unicode)");
    DownloadLimits limits;
    const int mb = qx::Profile().GetProfileInt(section, QStringLiteral("DownloadMaxMB"), 1024);
    limits.maxBytes = qint64(std::clamp(mb, 1, 64 * 1024)) << 20;
    limits.timeoutSeconds =
        std::clamp(qx::Profile().GetProfileInt(section, QStringLiteral("DownloadTimeout"), 120), 1, 3600);
    return limits;
}

DownloadResult DownloadUrl(const QString& url, const DownloadLimits& limits, const DownloadProgress& progress)
{
    DownloadResult result;
    const auto transferUrl = qx::LazyModuleFunction<TransferUrlFn>(kUrlTransferModule, kUrlTransferExport);
    if (!transferUrl) {
        result.error = QStringLiteral("the download library could not start");
        return result;
    }
    auto folder = PrivateFolder::Create(QStringLiteral("qxdl"));
    if (!folder) {
        result.error = QStringLiteral("no private temporary folder");
        return result;
    }
    const QString path = folder->Path() + u'/' + LocalName(url);
    URLTRANSFER transfer;
    transfer.maxBytes = limits.maxBytes;
    transfer.timeoutSeconds = limits.timeoutSeconds;
    transfer.fd = ::open(QFile::encodeName(path).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (transfer.fd < 0) {
        result.error = QStringLiteral("the local copy could not be created");
        return result;
    }
    const QByteArray address = url.toUtf8();
    transfer.address = address.constData();
    if (progress) {
        transfer.progress = [](void* context, std::int64_t received, std::int64_t total) {
            return (*static_cast<const DownloadProgress*>(context))(received, total);
        };
        transfer.progressContext = const_cast<DownloadProgress*>(&progress);
    }
    const bool transferred = transferUrl(transfer);
    const bool closed = ::close(transfer.fd) == 0;
    if (!transferred || !closed || transfer.tooLarge || transfer.writeFailed || transfer.cancelled) {
        if (transfer.cancelled)
            result.error = QStringLiteral("the download was cancelled");
        else if (transfer.tooLarge)
            result.error = QStringLiteral("the file is larger than the download limit");
        else if (transfer.timedOut)
            result.error = QStringLiteral("the download took longer than its time limit");
        else
            result.error = transfer.error;
        QFile::remove(path);
        return result; // the folder goes with the last reference
    }
    result.localPath = path;
    result.folder = std::move(folder);
    return result;
}

} // namespace qx::app
