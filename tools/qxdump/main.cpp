// qxdump: what Quorvex makes of a file, for bug reports. Loads the file as the program does
// (type detected from its content, default settings) and prints, one line each, the records of
// its display list and the calls of its export replay (every page) into a recording device of
// 1016 units per inch. A refused reading is named on the first line.
//
//   qxdump FILE
#include "model/ExportOptions.h"
#include "export/ExportReplay.h"
#include "readers/FileLoad.h"
#include "model/Zuvezed.h"
#include "support/DisplayListDump.h"
#include "support/RecordingExport.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: qxdump FILE\n");
        return 2;
    }
    CZuvezed model;
    if (FAILED(qx::model::LoadDrawingFile(args[1], 0, &model, 0))) {
        std::fprintf(stderr, "qxdump: %s: no reader takes this file\n", qPrintable(args[1]));
        return 1;
    }
    if (model.GetLoadFailure().Failed())
        std::printf("failure %s\n",
                    qx::model::DescribeReadFailure(model.GetLoadFailure()).toUtf8().constData());
    std::printf("format %s\n", model.GetFormatName().toUtf8().constData());
    for (const std::string& line : qx::test::DumpDisplayList(model))
        std::printf("%s\n", line.c_str());

    CRecordingExport device;
    device.SetMultiPage(1);
    EXPORTOPTIONS options;
    options.page = -1;
    CExportReplay::ExportPage(model, &device, &options);
    std::printf("replay\n");
    for (const std::string& call : device.Calls())
        std::printf("%s\n", call.c_str());
    return 0;
}
