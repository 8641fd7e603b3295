// The entry of the print-queue module: what is asked of the print system directly (raw jobs,
// jobs with options, a queue's resolutions and bins) lives in a library of its own in the plug-in
// folder, loaded when first asked, so that no start waits for the print system's libraries.
#pragma once

#include "docview/print/PrintDirect.h"

#include <QString>

#include <utility>
#include <vector>

namespace qx::print {

constexpr char kPrintQueueModule[] = "qxprintqueue.so";
constexpr char kOpenRawPrinterExport[] = "qxOpenRawPrinter";
constexpr char kOpenQueueJobExport[] = "qxOpenQueueJob";
constexpr char kQueueResolutionsExport[] = "qxQueueResolutions";
constexpr char kQueueInputSlotsExport[] = "qxQueueInputSlots";

// Raw jobs on a queue (a name, or an ipp:// address): a new sink the caller owns, null when the
// queue is unknown.
using OpenRawPrinterFn = CRawJobSink* (*)(const QString& printer);
// Jobs of a document format ("application/pdf") on a queue, each created with the job options
// given as pairs of name and value: a new sink the caller owns, null when the queue is unknown.
using OpenQueueJobFn = CRawJobSink* (*)(const QString& printer, const QString& format,
                                        const std::vector<std::pair<QString, QString>>& options);
// The resolutions the named queue offers, x and y in dots per inch.
using QueueResolutionsFn = void (*)(const QString& printer, std::vector<std::pair<int, int>>& list);
// The paper bins the named queue offers: the key the queue takes and the name it shows.
using QueueInputSlotsFn = void (*)(const QString& printer, std::vector<std::pair<QString, QString>>& list);

} // namespace qx::print
