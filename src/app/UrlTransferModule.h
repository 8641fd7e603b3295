// The entry of the internet-transfer module: downloads live in a library of their own in the
// plug-in folder, loaded with the first download, so that no start waits for the transfer
// library and the network security libraries it needs.
#pragma once

#include <QString>

#include <cstdint>

namespace qx::app {

constexpr char kUrlTransferModule[] = "qxurl.so";
constexpr char kUrlTransferExport[] = "qxTransferUrl";

struct URLTRANSFER {
    // In: the address (UTF-8), the open file the body goes to, the limits.
    const char* address = nullptr;
    int fd = -1;
    std::int64_t maxBytes = 0;
    int timeoutSeconds = 0;
    // Called now and then on the transfer's thread with the bytes received and the size the
    // server declared (0: none yet); false stops the transfer. May be null.
    bool (*progress)(void* context, std::int64_t received, std::int64_t total) = nullptr;
    void* progressContext = nullptr;
    // Out: what went wrong, each as the download reports it.
    bool cancelled = false;
    bool tooLarge = false;
    bool timedOut = false;
    bool writeFailed = false;
    QString error; // the transfer library's own words, when it failed otherwise
};

// Fetches the address into the file; true when the whole body was written.
using TransferUrlFn = bool (*)(URLTRANSFER& transfer);

} // namespace qx::app
