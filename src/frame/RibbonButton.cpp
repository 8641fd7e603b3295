/*
 * Keeps a ribbon button's tooltip and description as separate strings and rebuilds the shown
 * tooltip and status tip whenever either changes, so the two setters may be called in either
 * order.
 */
#include "frame/RibbonButton.h"

namespace qx::frame {

CRibbonButton::CRibbonButton(unsigned id, const QString& label, QWidget* parent)
    : QToolButton(parent), m_nID(id), m_szLabel(label)
{
    setObjectName(QString::number(id));
    setText(label);
    setAutoRaise(true);
}

void CRibbonButton::SetToolTipText(const QString& tooltip)
{
    m_szToolTip = tooltip;
    ShowTexts();
}

void CRibbonButton::SetDescription(const QString& description)
{
    m_szDescription = description;
    ShowTexts();
}

// The two-part form is rich text, so both strings are escaped there.
void CRibbonButton::ShowTexts()
{
    // The tooltip in bold over its description, as the ribbon shows them.
    if (m_szDescription.isEmpty())
        setToolTip(m_szToolTip);
    else
        setToolTip(QStringLiteral("<b>%1</b><br/>%2")
                       .arg(m_szToolTip.toHtmlEscaped(), m_szDescription.toHtmlEscaped()));
    setStatusTip(m_szDescription);
}

} // namespace qx::frame
