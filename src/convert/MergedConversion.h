// Merging many drawings into one output file: every page of every input (or the first page of
// each, by "csmap") is replayed into a single output device between one Begin and one End. The
// batch conversion dialog's "Create Single Multi Page File" and the -cm/-cmi command line share
// it; they differ only in where a missing input is looked for.
#pragma once

#include "convert/ConversionRequest.h"
#include "platform/Types.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CExport;

namespace qx::convert {

// Makes the output device of a format: the request's exporter factory unless a test gives its own.
using ExporterMaker = std::function<HRESULT(int format, std::unique_ptr<CExport>& device)>;

struct MERGEJOB {
    std::vector<QString> files;
    // The output (path), its format, the pens and every switch of the conversion.
    CONVERSIONREQUEST request;
    // A missing input is looked for beside the program; from the command line also in the
    // current folder.
    bool searchCurrentFolder = false;
    ExporterMaker makeExporter;
    // Filled with the inputs that gave no page (unreadable, not a drawing), when not null. They
    // are also named in the output's conversion log.
    std::vector<QString>* skipped = nullptr;
    // Inputs the caller left out before the run (lines of a list that name no readable file): the
    // conversion log names them with the inputs the run leaves out.
    std::vector<QString> leftOutBefore;
    // An output that cannot be begun or written is reported by the caller, with its reason,
    // instead of the run's own message.
    bool callerReportsOutput = false;
};

// TRUE when the run completed (also for an empty list); FALSE when the output could not be
// begun (after a message, unless the caller reports it) or not written completely, and when no device could
// be made.
BOOL RunMergedConversion(const MERGEJOB& job);

// Where an input is read from: the path itself when it exists, else the file of that name beside
// the program folder, else (searchCurrentFolder) in the current folder.
QString LocateInput(const QString& path, const QString& programFolder, bool searchCurrentFolder);

} // namespace qx::convert

// The merge of the command-line switches -cm and -cmi: the files into request.path.
BOOL ConvertFromCommandLine(const qx::convert::CONVERSIONREQUEST& request, int fileCount,
                            const QString* files);
