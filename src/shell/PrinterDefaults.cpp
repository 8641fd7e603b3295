// The printer remembered between runs (profile section "Printer Defaults"): our own versioned
// records of the printer's settings ("DevMode") and its queue ("DevNames").
#include "shell/QuorvexApp.h"

#include "docview/print/PrinterRecord.h"
#include "platform/ProfileStore.h"

namespace {
const QString kSection = QStringLiteral("Printer Defaults");
} // namespace

void CQuorvexApp::LoadPrinterDefaults()
{
    QByteArray mode, names;
    std::optional<qx::print::PRINTERMODE> m;
    std::optional<qx::print::PRINTERNAMES> n;
    if (qx::Profile().GetProfileBinary(kSection, QStringLiteral("DevMode"), mode))
        m = qx::print::PRINTERMODE::Parse(mode);
    if (qx::Profile().GetProfileBinary(kSection, QStringLiteral("DevNames"), names))
        n = qx::print::PRINTERNAMES::Parse(names);
    // Both or nothing: half a printer keeps the system's default.
    if (!m || !n)
        return;
    // A restored printer always starts with one copy.
    m->copies = 1;
    qx::print::AppPrinter().mode = m;
    qx::print::AppPrinter().names = n;
}

void CQuorvexApp::SavePrinterDefaults()
{
    const qx::print::APPPRINTER& printer = qx::print::AppPrinter();
    if (!printer.mode || !printer.names)
        return;
    qx::Profile().WriteProfileBinary(kSection, QStringLiteral("DevMode"), printer.mode->Serialize());
    qx::Profile().WriteProfileBinary(kSection, QStringLiteral("DevNames"), printer.names->Serialize());
}
