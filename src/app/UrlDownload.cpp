#include "app/UrlDownload.h"

#include "platform/ProfileStore.h"
#include "util/PathHelpers.h"

#include <QFile>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qx::app {

namespace {

struct Sink {
    int fd = -1;
    qint64 written = 0;
    qint64 limit = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

size_t WriteChunk(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    if (sink->written + static_cast<qint64>(bytes) > sink->limit) {
        sink->tooLarge = true;
        return 0; // aborts the transfer
    }
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = ::write(sink->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->writeFailed = true;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    sink->written += static_cast<qint64>(bytes);
    return bytes;
}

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

DownloadResult DownloadUrl(const QString& url, const DownloadLimits& limits)
{
    DownloadResult result;
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) {
        result.error = QStringLiteral("the download library could not start");
        return result;
    }
    auto folder = PrivateFolder::Create(QStringLiteral("qxdl"));
    if (!folder) {
        result.error = QStringLiteral("no private temporary folder");
        return result;
    }
    const QString path = folder->Path() + u'/' + LocalName(url);
    Sink sink;
    sink.limit = limits.maxBytes;
    sink.fd = ::open(QFile::encodeName(path).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (sink.fd < 0) {
        result.error = QStringLiteral("the local copy could not be created");
        return result;
    }

    CURL* curl = curl_easy_init();
    CURLcode code = CURLE_FAILED_INIT;
    long status = 0;
    if (curl) {
        const QByteArray address = url.toUtf8();
        curl_easy_setopt(curl, CURLOPT_URL, address.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.timeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                         static_cast<long>(std::min(limits.timeoutSeconds, 30)));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteChunk);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
    }
    const bool closed = ::close(sink.fd) == 0;
    if (code != CURLE_OK || !closed || sink.tooLarge || sink.writeFailed) {
        if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            result.error = QStringLiteral("the file is larger than the download limit");
        else if (code == CURLE_OPERATION_TIMEDOUT)
            result.error = QStringLiteral("the download took longer than its time limit");
        else
            result.error = QString::fromUtf8(curl_easy_strerror(code));
        QFile::remove(path);
        return result; // the folder goes with the last reference
    }
    result.localPath = path;
    result.folder = std::move(folder);
    return result;
}

} // namespace qx::app
