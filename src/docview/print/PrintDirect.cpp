#include "docview/print/PrintDirect.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/print/PrinterRecord.h"
#include "platform/Progress.h"
#include "util/PathHelpers.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>

#include <cups/cups.h>

#include <algorithm>

namespace qx::print {

namespace {

constexpr qint64 kBlock = 4096;
constexpr qint64 kBusyWaitMs = 60000;
constexpr unsigned long kBusyPauseMs = 200;

class CupsRawSink : public CRawJobSink {
public:
    CupsRawSink(cups_dest_t* dest, http_t* http, cups_dinfo_t* info)
        : m_dest(dest), m_http(http), m_info(info)
    {
    }
    ~CupsRawSink() override
    {
        if (m_job > 0)
            EndJob(false);
        cupsFreeDestInfo(m_info);
        httpClose(m_http);
        cupsFreeDests(1, m_dest);
    }

    bool BeginJob(const QString& title) override
    {
        const QByteArray name = title.toUtf8();
        int job = 0;
        // A printer reached directly takes one job at a time: it answers busy until the last
        // copy is done. Ask again for a while, not for ever; soon at first, since a small job
        // is done in a few milliseconds, then every 200 ms.
        QElapsedTimer waited;
        waited.start();
        ipp_status_t status = IPP_STATUS_OK;
        unsigned long pause = 5;
        while ((status = cupsCreateDestJob(m_http, m_dest, m_info, &job, name.constData(), 0, nullptr)) ==
                   IPP_STATUS_ERROR_BUSY &&
               waited.elapsed() < kBusyWaitMs) {
            QThread::msleep(pause);
            pause = std::min(pause * 2, kBusyPauseMs);
        }
        if (status != IPP_STATUS_OK)
            return false;
        m_job = job;
        if (cupsStartDestDocument(m_http, m_dest, m_info, m_job, name.constData(), CUPS_FORMAT_RAW, 0,
                                  nullptr, 1) != HTTP_STATUS_CONTINUE) {
            cupsCancelDestJob(m_http, m_dest, m_job);
            m_job = 0;
            return false;
        }
        return true;
    }

    bool Write(const char* data, std::size_t size) override
    {
        return cupsWriteRequestData(m_http, data, size) == HTTP_STATUS_CONTINUE;
    }

    bool EndJob(bool complete) override
    {
        if (m_job <= 0)
            return false;
        const bool finished = cupsFinishDestDocument(m_http, m_dest, m_info) == IPP_STATUS_OK;
        if (!complete || !finished)
            cupsCancelDestJob(m_http, m_dest, m_job);
        m_job = 0;
        return complete && finished;
    }

private:
    cups_dest_t* m_dest;
    http_t* m_http;
    cups_dinfo_t* m_info;
    int m_job = 0;
};

} // namespace

std::unique_ptr<CRawJobSink> OpenRawPrinter(const QString& printer)
{
    const QByteArray name = printer.toUtf8();
    cups_dest_t* dest = printer.contains(QLatin1String("://"))
                            ? cupsGetDestWithURI(nullptr, name.constData())
                            : cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return nullptr;
    http_t* http = nullptr;
    if (printer.contains(QLatin1String("://"))) {
        // A printer named by its address is reached directly, without a local scheduler.
        char scheme[32], user[256], host[256], resource[1024];
        int port = 0;
        if (httpSeparateURI(HTTP_URI_CODING_ALL, name.constData(), scheme, sizeof scheme, user, sizeof user,
                            host, sizeof host, &port, resource, sizeof resource) >= HTTP_URI_STATUS_OK)
            http =
                httpConnect2(host, port, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
    } else {
        http = cupsConnectDest(dest, CUPS_DEST_FLAGS_NONE, 5000, nullptr, nullptr, 0, nullptr, nullptr);
    }
    if (!http) {
        cupsFreeDests(1, dest);
        return nullptr;
    }
    cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
    if (!info) {
        httpClose(http);
        cupsFreeDests(1, dest);
        return nullptr;
    }
    return std::make_unique<CupsRawSink>(dest, http, info);
}

int SendFileRaw(CRawJobSink& sink, const QString& path, int copies)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    const QString title = qx::util::FindFileName(path);
    const qint64 size = info.size();
    int sent = 0;
    for (int copy = 0; copy < copies; ++copy) {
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
        while (done < size) {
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
