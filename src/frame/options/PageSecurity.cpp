/*
 * Lays out a password edit and three permission boxes and binds them to plain variables. The page
 * itself is thin: the two free functions do the work, so that another window can show the same
 * controls over its own variables. AddSecurityControls creates the controls and SecurityBindings
 * ties them to values by the same numbers, so the two have to be changed together.
 */
#include "frame/options/PageSecurity.h"

#include "markup/ui/ElementPage.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace qx::options {

using qx::markupui::Named;

CPageSecurity::CPageSecurity(QWidget* parent)
    : COptionPage("236", QStringLiteral("Security"), QStringLiteral("security.htm"), parent)
{
}

std::vector<qx::util::OPTIONBINDING> CPageSecurity::Bindings()
{
    // The members go by reference, so the bindings write into this page's own fields.
    return SecurityBindings(m_szPassword, m_bAllowPrinting, m_bAllowModifications, m_bAllowCopying);
}

void CPageSecurity::OnInitDialog()
{
    auto* column = new QVBoxLayout(this);
    AddSecurityControls(this, column, QStringLiteral("Enter a password to protect the saved file:"));
    column->addStretch(1);
    // Runs after the controls are made, so that the stored values have somewhere to go.
    UpdateData(FALSE);
}

// Adds two group boxes at the end of the caller's layout. Stretch and the first UpdateData are
// left to the caller.
void AddSecurityControls(QWidget* parent, QBoxLayout* layout, const QString& prompt)
{
    auto* password = new QGroupBox(QStringLiteral("PDF and DWF Password Protection"), parent);
    auto* p = new QVBoxLayout(password);
    p->addWidget(new QLabel(prompt, password));
    auto* edit = Named(new QLineEdit(password), "1150");
    // A password is never shown on screen.
    edit->setEchoMode(QLineEdit::Password);
    p->addWidget(edit);
    layout->addWidget(password);

    auto* permissions = new QGroupBox(QStringLiteral("Optional PDF Protection Settings"), parent);
    auto* q = new QVBoxLayout(permissions);
    q->addWidget(Named(new QCheckBox(QStringLiteral("Allow &Printing."), permissions), "1331"));
    q->addWidget(Named(new QCheckBox(QStringLiteral("Allow &Modifications."), permissions), "1302"));
    q->addWidget(Named(new QCheckBox(QStringLiteral("Allow C&opying."), permissions), "1301"));
    layout->addWidget(permissions);
}

std::vector<qx::util::OPTIONBINDING> SecurityBindings(QString& password, int& printing, int& modifications,
                                                      int& copying)
{
    using B = qx::util::OPTIONBINDING;
    // The entries keep the addresses of the caller's variables, which must outlive the returned
    // list.
    return {
        {1150, B::kText, &password},
        {1331, B::kCheck, &printing},
        {1302, B::kCheck, &modifications},
        {1301, B::kCheck, &copying},
    };
}

} // namespace qx::options
