/*
 * Shows the security controls in a dialog of their own, using the same controls and bindings
 * helpers as the Security page. DoModal moves the members into the controls, and accept moves them
 * back.
 */
#include "frame/options/FormatSecurity.h"

#include "docview/PdfPublisherSupport.h"
#include "frame/options/PageSecurity.h"
#include "util/controls/DataExchange.h"
#include "util/controls/DialogButtons.h"

#include <QShortcut>
#include <QVBoxLayout>

namespace qx::options {

namespace {

// One list of bindings serves both directions, so showing and saving cannot drift apart: FALSE
// fills the controls, TRUE reads them into the dialog's members.
bool Exchange(CFormatSecurity& dialog, BOOL save)
{
    qx::util::CDataExchange dx(&dialog, save);
    const auto rows = SecurityBindings(dialog.m_szPassword, dialog.m_bAllowPrinting,
                                       dialog.m_bAllowModifications, dialog.m_bAllowCopying);
    return qx::util::ExchangeBindings(dx, rows);
}

} // namespace

CFormatSecurity::CFormatSecurity(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("235"));
    setWindowTitle(QStringLiteral("Save Security Options"));
    auto* column = new QVBoxLayout(this);
    AddSecurityControls(this, column, QStringLiteral("Enter a password to protect the save file:"));
    qx::util::AddOkCancel(this, column, QStringLiteral("OK"), QStringLiteral("Cancel"));
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            [this] { qx::docview::ShowDialogHelp(this, QStringLiteral("security.htm")); });
}

int CFormatSecurity::DoModal()
{
    Exchange(*this, FALSE);
    return exec();
}

void CFormatSecurity::accept()
{
    // When the exchange fails the dialog stays open, since the base accept, which ends exec, is
    // skipped.
    if (Exchange(*this, TRUE))
        QDialog::accept();
}

} // namespace qx::options
