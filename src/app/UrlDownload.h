// Fetches a file given by an internet address (http, https, ftp) into a private folder, within
// a size and a time limit.
#pragma once

#include "app/PrivateFolder.h"

#include <QString>

#include <functional>
#include <memory>

namespace qx::app {

struct DownloadLimits {
    qint64 maxBytes = qint64(1) << 30;
    int timeoutSeconds = 120;
};

// The limits stored in the profile ("Workspace (Unicode)": "DownloadMaxMB", "DownloadTimeout"
// in seconds), each within a sane range.
DownloadLimits DownloadLimitsFromProfile();

struct DownloadResult {
    QString localPath;                     // the downloaded copy, named after the address
    std::shared_ptr<PrivateFolder> folder; // holds the copy; removing it removes the copy
    QString error;                         // why nothing was downloaded
    bool ok() const { return !localPath.isEmpty(); }
};

// Told the bytes received and the size the server declared (0 when it declared none), on the
// downloading thread; answers false to cancel the download.
using DownloadProgress = std::function<bool(qint64 received, qint64 total)>;

// Nothing is left behind when the download fails, is cancelled, is larger than the limit or
// takes too long. A file whose declared or received size passes the limit is refused as soon as
// that shows, with no more than the limit written. May run on any thread.
DownloadResult DownloadUrl(const QString& url, const DownloadLimits& limits,
                           const DownloadProgress& progress = DownloadProgress());

} // namespace qx::app
