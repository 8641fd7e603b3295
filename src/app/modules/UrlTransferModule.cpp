// The internet-transfer module: http, https and ftp downloads on libcurl.
#include "app/UrlTransferModule.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

using qx::app::URLTRANSFER;

struct Sink {
    URLTRANSFER* transfer = nullptr;
    std::int64_t written = 0;
};

size_t WriteChunk(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    URLTRANSFER& transfer = *sink->transfer;
    const size_t bytes = size * count;
    if (sink->written + static_cast<std::int64_t>(bytes) > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 0; // aborts the transfer
    }
    for (size_t done = 0; done < bytes;) {
        const ssize_t n = ::write(transfer.fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            transfer.writeFailed = true;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    sink->written += static_cast<std::int64_t>(bytes);
    return bytes;
}

int Progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    URLTRANSFER& transfer = *static_cast<Sink*>(user)->transfer;
    // A declared size over the limit is refused before its body is written, whatever the
    // server sends after it.
    if (total > transfer.maxBytes) {
        transfer.tooLarge = true;
        return 1;
    }
    if (transfer.progress && !transfer.progress(transfer.progressContext, received, total)) {
        transfer.cancelled = true;
        return 1;
    }
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool qxTransferUrl(URLTRANSFER& transfer)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised) {
        transfer.error = QStringLiteral("the download library could not start");
        return false;
    }
    Sink sink;
    sink.transfer = &transfer;
    CURL* curl = curl_easy_init();
    CURLcode code = CURLE_FAILED_INIT;
    long status = 0;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, transfer.address);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(transfer.timeoutSeconds));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                         static_cast<long>(std::min(transfer.timeoutSeconds, 30)));
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.maxBytes));
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteChunk);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        code = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
    }
    if (code == CURLE_FILESIZE_EXCEEDED)
        transfer.tooLarge = true;
    else if (code == CURLE_OPERATION_TIMEDOUT)
        transfer.timedOut = true;
    transfer.error = QString::fromUtf8(curl_easy_strerror(code));
    return code == CURLE_OK;
}
