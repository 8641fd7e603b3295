// The command-line modes that need the document window without a person (printing with a plot
// configuration, the shell's print commands) and the switches applied once the main window
// shows. The conversions and reports run before any window exists (convert/UnattendedConversion).
#include "shell/UnattendedRuns.h"

#include "app/Settings.h"
#include "convert/PenTableFile.h"
#include "convert/UnattendedConversion.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/StartFit.h"
#include "frame/MainFrame.h"
#include "markup/Annotate.h"
#include "convert/DrawingFile.h"
#include "platform/FileProblem.h"
#include "platform/RunInputs.h"
#include "shell/QuorvexApp.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>

namespace qx::app {

namespace {

using qx::convert::kExitInputFailed;
using qx::convert::kExitOutputFailed;
using qx::convert::RunStatus;
using qx::convert::Say;

// -lxml: the XML markup file added to the document's markup (after the markup found beside it).
// A file that cannot be read is reported; the document goes on with the markup it has.
void LoadXmlMarkup(CQuorvexDoc& doc, const CQXCommandLineInfo& cmd)
{
    if (!cmd.m_strXmlMarkup.isEmpty() && FAILED(doc.GetAnnotate()->LoadXmlFile(cmd.m_strXmlMarkup)))
        Say("cannot read the XML markup", cmd.m_strXmlMarkup);
}

// A print that could not be written (to a PDF file on a full disk, in a folder that is not there)
// says why.
void SayCouldNotPrint(const QString& file)
{
    const int error = qx::TakeWriteError();
    Say("could not print", file, error != 0 ? qx::WriteErrorText(error) : QString());
}

// -pi: the plot configuration's printer, pen table and copies. A configuration that cannot be
// read ends the run: nobody is there to use a window.
void PrintWithConfiguration(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo, RunStatus& status)
{
    if (!theSettings.ReadPlotConfiguration(cmdInfo.m_strConfig)) {
        Say("cannot read the plot configuration", cmdInfo.m_strConfig);
        status.InputFailed();
        return;
    }
    CQuorvexDoc* doc = app.OpenDocumentFile(cmdInfo.m_strFileName);
    CQuorvexView* view = doc ? doc->GetFirstView() : nullptr;
    if (!view) {
        qx::convert::SayCannotOpen(cmdInfo.m_strFileName);
        status.InputFailed();
        return;
    }
    if (theSettings.UsePenTable) {
        std::array<PENTABLEENTRY, kPenTableEntries> table{};
        if (ReadPenTableFile(theSettings.ConfigPenTableFile, table, FALSE)) {
            view->SetPenTable(table.data());
        } else {
            Say("cannot read the pen table", theSettings.ConfigPenTableFile);
            theSettings.UsePenTable = 0;
        }
    }
    if (!theSettings.PlotPrinterName.isEmpty()) {
        cmdInfo.m_strPrinterName = theSettings.PlotPrinterName;
        cmdInfo.m_nShellCommand = CCommandLineInfo::FilePrintTo;
    }
    // Without a printer of its own the configuration prints to the application's printer, with
    // its paper, orientation and bin all the same.
    const int copies = std::clamp(theSettings.PlotCopies, 1, 999);
    qx::TakeWriteError();
    for (int copy = 0; copy < copies; ++copy) {
        if (!view->PrintUnattended(cmdInfo.m_strPrinterName, nullptr, TRUE)) {
            SayCouldNotPrint(cmdInfo.m_strFileName);
            status.OutputFailed();
            return;
        }
    }
}

} // namespace

BOOL RunUnattendedModes(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo)
{
    if (!cmdInfo.m_bPrintConfig || qx::convert::IsWindowlessRun(cmdInfo))
        return FALSE;
    app.SetHiddenRun(true);
    // What the run reads stays what it was: no output of this run may take the place of its
    // input, list, configuration or markup.
    qx::CRunInputs inputs;
    inputs.Add(cmdInfo.m_strFileName);
    inputs.Add(qx::convert::MarkupPathFor(cmdInfo.m_strFileName));
    inputs.Add(cmdInfo.m_strConfig);
    inputs.Add(cmdInfo.m_strXmlMarkup);
    RunStatus status;
    PrintWithConfiguration(app, cmdInfo, status);
    app.SetExitCode(status.ExitCode());
    return TRUE;
}

MARKUPLIST ParseMarkupList(const std::vector<QString>& lines)
{
    MARKUPLIST list;
    for (const QString& line : lines) {
        if (line.startsWith(u'-')) {
            const QString word = line.toLower();
            if (word.contains(QLatin1String("nosave")))
                list.noSave = TRUE;
            else if (word.contains(QLatin1String("noedit")))
                list.noEdit = TRUE;
            continue;
        }
        list.files.push_back(line);
    }
    return list;
}

void ApplyAfterStartSwitches(CQuorvexApp& app, CQXCommandLineInfo& cmd)
{
    CMainFrame* frame = app.GetMainFrame();
    if (!frame)
        return;
    const auto activeDocument = [frame]() -> CQuorvexDoc* {
        CQuorvexView* view = frame->GetActiveView();
        return view ? view->GetDocument() : nullptr;
    };

    if (cmd.m_bPenTable) {
        if (CQuorvexDoc* doc = app.OpenDocumentFile(cmd.m_strFileName)) {
            std::array<PENTABLEENTRY, kPenTableEntries> table{};
            if (ReadPenTableFile(cmd.m_strPenTableFile, table, FALSE)) {
                if (CQuorvexView* view = doc->GetFirstView()) {
                    view->SetPenTable(table.data());
                    view->RedrawDrawing();
                }
                theSettings.UsePenTable = 1;
            } else {
                Say("cannot read the pen table", cmd.m_strPenTableFile);
            }
        }
    }
    if (cmd.m_bFileList) {
        std::vector<QString> files;
        if (qx::convert::ReadListFile(cmd.m_strFileName, files)) {
            for (const QString& file : files) {
                const QFileInfo info(file);
                if (info.isFile() && info.isReadable())
                    app.OpenDocumentFile(file);
            }
        }
    }
    if (cmd.m_bShowMagnifier)
        frame->ShowDetailMagnifier();
    if (cmd.m_bShowReference)
        frame->ShowReferenceWindow();
    if (cmd.m_nRotation != 0) {
        if (CQuorvexView* view = frame->GetActiveView())
            qx::docview::FitAtStartRotation(view, cmd.m_nRotation);
    }
    if (CQuorvexDoc* doc = activeDocument(); doc && !cmd.m_strXmlMarkup.isEmpty()) {
        LoadXmlMarkup(*doc, cmd);
        if (CQuorvexView* view = doc->GetFirstView())
            view->RedrawDrawing();
    }
    if (cmd.m_bMarkupList) {
        std::vector<QString> lines;
        if (qx::convert::ReadListFile(cmd.m_strMarkupList, lines)) {
            const MARKUPLIST list = ParseMarkupList(lines);
            if (CQuorvexDoc* doc = activeDocument()) {
                CAnnotate* markup = doc->GetAnnotate();
                // The first file replaces the markup, every later one is added to it.
                for (std::size_t i = 0; i < list.files.size(); ++i) {
                    const QString& file = list.files[i];
                    if (FAILED(i == 0 ? markup->LoadMarkupFile(file) : markup->ImportMarkupFile(file)))
                        Say("cannot read the markup file", file);
                }
                markup->SetNoSave(list.noSave);
                markup->SetNoEdit(list.noEdit);
                if (CQuorvexView* view = doc->GetFirstView())
                    view->RedrawDrawing();
            }
        }
    }
    // After the markup list, so that the switches win over its marks.
    if (CQuorvexDoc* doc = activeDocument()) {
        if (cmd.m_bNoSave)
            doc->GetAnnotate()->SetNoSave(TRUE);
        if (cmd.m_bNoEdit)
            doc->GetAnnotate()->SetNoEdit(TRUE);
    }
    if (CQuorvexDoc* doc = activeDocument(); doc && cmd.m_bCompare && !cmd.m_strCompareFile.isEmpty()) {
        if (FAILED(doc->LoadCompareFile(cmd.m_strCompareFile)))
            Say("cannot compare with", cmd.m_strCompareFile);
        else if (CQuorvexView* view = doc->GetFirstView())
            view->RedrawDrawing();
    }
}

BOOL PrintFromCommandLine(CQuorvexApp& app, CQXCommandLineInfo& cmdInfo)
{
    app.SetHiddenRun(true);
    CQuorvexDoc* doc = app.OpenDocumentFile(cmdInfo.m_strFileName);
    CQuorvexView* view = doc ? doc->GetFirstView() : nullptr;
    if (!view) {
        qx::convert::SayCannotOpen(cmdInfo.m_strFileName);
        app.SetExitCode(kExitInputFailed);
        return FALSE;
    }
    const QString printer =
        cmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo ? cmdInfo.m_strPrinterName : QString();
    qx::TakeWriteError();
    if (!view->PrintUnattended(printer)) {
        SayCouldNotPrint(cmdInfo.m_strFileName);
        app.SetExitCode(kExitOutputFailed);
        return FALSE;
    }
    app.SetExitCode(0);
    return TRUE;
}

} // namespace qx::app
