/*
 * Opens print jobs through the print-queue module and streams a file into them in blocks. The two
 * open functions turn a module export into an owned sink, or null when there is none to be had.
 * SendFileRaw drives such a sink through BeginJob, Write and EndJob, once for each copy.
 * OnPrintDirect asks for a printer and a number of copies, then joins the two steps for the
 * document's own file.
 */
#include "docview/print/PrintDirect.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/print/PrintQueueModule.h"
#include "docview/print/PrinterRecord.h"
#include "platform/LazyModule.h"
#include "platform/Progress.h"
#include "util/PathHelpers.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>

#include <algorithm>

namespace qx::print {

namespace {

constexpr qint64 kBlock = 4096;

} // namespace

std::unique_ptr<CRawJobSink> OpenRawPrinter(const QString& printer)
{
    // Without the module the print system cannot be reached: no queue is known.
    const auto open = qx::LazyModuleFunction<OpenRawPrinterFn>(kPrintQueueModule, kOpenRawPrinterExport);
    // The module hands over a bare pointer; wrapping it here at once makes the caller its owner.
    return std::unique_ptr<CRawJobSink>(open ? open(printer) : nullptr);
}

std::unique_ptr<CRawJobSink> OpenQueueJob(const QString& printer, const QString& format,
                                          const std::vector<std::pair<QString, QString>>& options)
{
    const auto open = qx::LazyModuleFunction<OpenQueueJobFn>(kPrintQueueModule, kOpenQueueJobExport);
    return std::unique_ptr<CRawJobSink>(open ? open(printer, format, options) : nullptr);
}

int SendFileRaw(CRawJobSink& sink, const QString& path, int copies, const QString& named)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    const QString title = named.isEmpty() ? qx::util::FindFileName(path) : named;
    // The size is taken once for all copies. A file that grows meanwhile is sent up to this size,
    // and one that shrinks ends in a short read that cancels the job.
    const qint64 size = info.size();
    int sent = 0;
    for (int copy = 0; copy < copies; ++copy) {
        // Opened anew for each copy, so that every job starts at the first byte.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return sent;
        if (!sink.BeginJob(title))
            return sent;
        docview::CFrameServices* frame = docview::Frame();
        if (frame)
            frame->BeginProgress(0, 2);
        char block[kBlock];
        qint64 done = 0;
        bool ok = true;
        // Failures leave this loop by break, not return, because EndProgress and EndJob must still
        // run. An empty file skips the loop and counts as a complete job.
        while (done < size) {
            // A file of 10000 bytes goes out as 4096, 4096 and 1808.
            const qint64 n = file.read(block, std::min(kBlock, size - done));
            if (n <= 0 || !sink.Write(block, static_cast<std::size_t>(n))) {
                ok = false;
                break;
            }
            done += n;
            // Escape cancels the job on the printer, not only the sending.
            if (!qx::Progress().SetProgress(static_cast<int>(done * 100 / std::max<qint64>(1, size)))) {
                ok = false;
                break;
            }
        }
        if (frame)
            frame->EndProgress();
        // EndJob stands first in the condition so that it is called for a failed job too, where it
        // cancels. Only a job that was both written and ended well is counted.
        if (!sink.EndJob(ok) || !ok)
            return sent;
        ++sent;
    }
    return sent;
}

} // namespace qx::print

void CQuorvexView::OnPrintDirect()
{
    if (!m_pDocument)
        return;
    QPrinter printer;
    qx::print::SetupAppPrinter(printer);
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("197"));
    dialog.setWindowTitle(QStringLiteral("Print Direct"));
    auto* form = new QFormLayout(&dialog);
    auto* printers = new QComboBox(&dialog);
    printers->setObjectName(QStringLiteral("1139"));
    printers->addItems(QPrinterInfo::availablePrinterNames());
    // The list cannot be edited, so a name that is not in it, such as that of a PDF file printer,
    // leaves the first entry selected.
    printers->setCurrentText(printer.printerName());
    form->addRow(QStringLiteral("&Name:"), printers);
    auto* copies = new QSpinBox(&dialog);
    copies->setObjectName(QStringLiteral("1154"));
    copies->setRange(1, 9999);
    copies->setValue(std::max(1, printer.copyCount()));
    form->addRow(QStringLiteral("Number of &copies:"), copies);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted || printers->currentText().isEmpty())
        return;
    // The copies of the printer's own settings count when they are more.
    const int count = std::max(copies->value(), std::max(1, printer.copyCount()));
    if (auto sink = qx::print::OpenRawPrinter(printers->currentText()))
        qx::print::SendFileRaw(*sink, m_pDocument->GetPathName(), count);
}
