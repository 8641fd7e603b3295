// The print-queue module: raw jobs, jobs with options, and what a queue offers, on the CUPS library.
#include "docview/print/PrintQueueModule.h"

#include <QElapsedTimer>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

using qx::print::CRawJobSink;
using JobOptions = std::vector<std::pair<QString, QString>>;

constexpr qint64 kBusyWaitMs = 60000;
constexpr unsigned long kBusyPauseMs = 200;

// Jobs of one document format on a queue, each created with the same job options.
class CupsRawSink : public CRawJobSink {
public:
    CupsRawSink(cups_dest_t* dest, http_t* http, cups_dinfo_t* info, QByteArray format,
                const JobOptions& options)
        : m_dest(dest), m_http(http), m_info(info), m_format(std::move(format))
    {
        for (const auto& [name, value] : options)
            m_optionCount = cupsAddOption(name.toUtf8().constData(), value.toUtf8().constData(),
                                          m_optionCount, &m_options);
    }
    ~CupsRawSink() override
    {
        if (m_job > 0)
            EndJob(false);
        cupsFreeOptions(m_optionCount, m_options);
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
        while ((status = cupsCreateDestJob(m_http, m_dest, m_info, &job, name.constData(), m_optionCount,
                                           m_options)) == IPP_STATUS_ERROR_BUSY &&
               waited.elapsed() < kBusyWaitMs) {
            QThread::msleep(pause);
            pause = std::min(pause * 2, kBusyPauseMs);
        }
        if (status != IPP_STATUS_OK)
            return false;
        m_job = job;
        if (cupsStartDestDocument(m_http, m_dest, m_info, m_job, name.constData(), m_format.constData(), 0,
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
    QByteArray m_format;
    int m_optionCount = 0;
    cups_option_t* m_options = nullptr;
    int m_job = 0;
};

// A queue by name or address, connected: a new sink the caller owns, null when it cannot be reached.
CRawJobSink* OpenQueue(const QString& printer, QByteArray format, const JobOptions& options)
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
    return new CupsRawSink(dest, http, info, std::move(format), options);
}

// The values a named queue supports for one attribute, each handed to `each` with what the
// queue needs to describe it; at most 64 of them.
template <typename Each> void ForEachSupported(const QString& printer, const char* attribute, Each each)
{
    const QByteArray name = printer.toUtf8();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        if (ipp_attribute_t* attr = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, attribute)) {
            const int count = ippGetCount(attr);
            for (int i = 0; i < count && i < 64; ++i)
                each(dest, info, attr, i);
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
}

} // namespace

extern "C" __attribute__((visibility("default"))) CRawJobSink* qxOpenRawPrinter(const QString& printer)
{
    return OpenQueue(printer, CUPS_FORMAT_RAW, {});
}

extern "C" __attribute__((visibility("default"))) CRawJobSink*
qxOpenQueueJob(const QString& printer, const QString& format, const JobOptions& options)
{
    return OpenQueue(printer, format.toUtf8(), options);
}

// The resolutions a CUPS queue offers: the choices of its "Resolution" option ("600dpi",
// "1200x600dpi"). A queue without the option has none.
extern "C" __attribute__((visibility("default"))) void
qxQueueResolutions(const QString& printer, std::vector<std::pair<int, int>>& list)
{
    list.clear();
    ForEachSupported(printer, "printer-resolution",
                     [&list](cups_dest_t*, cups_dinfo_t*, ipp_attribute_t* attr, int i) {
                         ipp_res_t units = IPP_RES_PER_INCH;
                         int y = 0;
                         int x = ippGetResolution(attr, i, &y, &units);
                         if (units == IPP_RES_PER_CM) {
                             x = static_cast<int>(x * 2.54 + 0.5);
                             y = static_cast<int>(y * 2.54 + 0.5);
                         }
                         if (x > 0 && y > 0)
                             list.emplace_back(x, y);
                     });
}

// The paper bins a CUPS queue offers: the values of its "media-source" attribute ("tray-1",
// "manual"), each with the name the queue shows for it ("Tray 1"). A value is a keyword; one that
// is not could not be given back inside a job's media collection and is left out.
extern "C" __attribute__((visibility("default"))) void
qxQueueInputSlots(const QString& printer, std::vector<std::pair<QString, QString>>& list)
{
    list.clear();
    ForEachSupported(
        printer, CUPS_MEDIA_SOURCE,
        [&list](cups_dest_t* dest, cups_dinfo_t* info, ipp_attribute_t* attr, int i) {
            const char* key = ippGetString(attr, i, nullptr);
            const auto keyword = [](const char* k) {
                for (const char* c = k; *c; ++c)
                    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '-' && *c != '_' && *c != '.')
                        return false;
                return *k != 0;
            };
            if (!key || !keyword(key))
                return;
            const char* shown = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_SOURCE, key);
            list.emplace_back(QString::fromUtf8(key), QString::fromUtf8(shown ? shown : key));
        });
}
