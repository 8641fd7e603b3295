// Sending a file unchanged to a printer: the plot file goes to the queue as raw data, for printers
// that understand the plot language themselves.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace qx::print {

// One raw job after the other on one printer.
class CRawJobSink {
public:
    virtual ~CRawJobSink() = default;
    // Starts a job of the given title; FALSE when the printer refuses it.
    virtual bool BeginJob(const QString& title) = 0;
    virtual bool Write(const char* data, std::size_t size) = 0;
    // Ends the job; `complete` FALSE cancels what was sent.
    virtual bool EndJob(bool complete) = 0;
};

// Raw jobs on a CUPS queue (a name, or an ipp:// address). Null when the queue is unknown.
std::unique_ptr<CRawJobSink> OpenRawPrinter(const QString& printer);
// Jobs of a document format ("application/pdf") on a CUPS queue, created with the job options
// given as pairs of name and value. Null when the queue is unknown.
std::unique_ptr<CRawJobSink> OpenQueueJob(const QString& printer, const QString& format,
                                          const std::vector<std::pair<QString, QString>>& options);

// Sends the file `copies` times, each copy its own job named `title` (the file's name when empty),
// in 4096-byte blocks.
// The file is opened before any job starts: an unreadable file sends nothing. A read that ends
// before the whole size was sent, or a cancel raised on the progress display, cancels that job
// and stops. The number of jobs sent completely.
int SendFileRaw(CRawJobSink& sink, const QString& path, int copies, const QString& title = QString());

} // namespace qx::print
