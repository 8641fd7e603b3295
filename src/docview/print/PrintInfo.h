// One print job's state between the view's print steps: the printer, how it was started and what
// the dialog chose, and the page being printed.
#pragma once

#include "platform/Types.h"

#include <QString>

class QPrinter;

namespace qx {
class CDeviceContext;
}

// The printed page's device facts in the terms the placement rules use.
struct PRINTMETRICS {
    int horzRes = 0;    // printable width, device pixels
    int vertRes = 0;    // printable height
    int logPixelsX = 0; // resolution, dots per inch
    int logPixelsY = 0;
    int physicalOffsetX = 0; // printable area's corner on the paper
    int physicalOffsetY = 0;
    int physicalWidth = 0; // paper size, device pixels
    int physicalHeight = 0;
    int bitsPixel = 24;

    static PRINTMETRICS Of(const QPrinter& printer);
};

struct CPrintInfo {
    QPrinter* m_pPrinter = nullptr;
    BOOL m_bDirect = FALSE; // no dialog: command line, hot folder, batch
    // Printed without the user looking at the window (command line, hot folder, batch): what the
    // window shows is no part of the job.
    BOOL m_bUnattended = FALSE;
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;
    // Chosen in the dialog.
    BOOL m_bSelectedArea = FALSE;
    BOOL m_bPreviewRequested = FALSE;
    BOOL m_bPageRange = FALSE;
    int m_nFromPage = 1;
    int m_nToPage = 65535;
    // Set by the view when printing begins.
    int m_nMinPage = 1;
    int m_nMaxPage = 1;
    int m_nCurPage = 1;
    // A print-to request: the queue (or PDF file) to print on.
    QString m_strPrinterName;
    // A print-to request on the application's printer (a plot configuration that names none):
    // the plot settings' paper, orientation and bin apply as to a named printer.
    BOOL m_bPrintTo = FALSE;
    // The job stopped at this page (1-based) for the reason given: a limit that kept the page
    // from being drawn whole. 0 while nothing stopped it.
    int m_nStoppedPage = 0;
    QString m_strStopReason;
    // The person cancelled the job.
    BOOL m_bCancelled = FALSE;
    // Progress: pages of the job done before this one, and how many it prints.
    int m_nPagesDone = 0;
    int m_nPagesToDo = 1;
};
