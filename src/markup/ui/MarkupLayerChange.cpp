/*
 * Shows the layer a markup element is on and moves the element to another one. ChangeElementLayer
 * is the way in: it sets the markup and the element, runs the dialog and reports whether it was
 * accepted. The layers are read when the dialog is shown, and the markup is changed only in
 * accept, so Cancel leaves it untouched.
 */
#include "markup/ui/MarkupLayerChange.h"

#include "markup/Annotate.h"
#include "markup/ui/LayerDialogSupport.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/WindowMarkupDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

CMarkupLayerChange::CMarkupLayerChange(QWidget* parent)
    : QDialog(parent), m_pLayers(new QComboBox(this)), m_pPresent(new QLineEdit(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Change Element Layer"));
    m_pLayers->setObjectName(QString::number(kLayerListId));
    m_pLayers->setMinimumWidth(240);
    m_pPresent->setObjectName(QString::number(kPresentLayerId));
    m_pPresent->setReadOnly(true);
    auto* group = new QGroupBox(QStringLiteral("Element Layer"), this);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Current Element Layer:"), group), 0, 0);
    grid->addWidget(m_pPresent, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Select New Element Layer"), group), 2, 0);
    grid->addWidget(m_pLayers, 3, 0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    qx::markupui::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));
}

void CMarkupLayerChange::showEvent(QShowEvent* event)
{
    // Show events from the window system, such as a restore, must not reset the user's choice.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CMarkupLayerChange::OnInitDialog()
{
    m_pLayers->clear();
    m_pPresent->clear();
    if (!m_pMarkup)
        return;
    int count = 0;
    m_pMarkup->GetLayerCount(&count);
    for (int i = 0; i < count; ++i) {
        QString name;
        m_pMarkup->GetLayerName(i, &name);
        // A row is added even if the name cannot be read: accept passes the row number on as the
        // layer number, so a skipped layer would shift the ones after it.
        m_pLayers->addItem(name);
    }
    // Without an element the layer is -1, which leaves the combo box with no choice.
    const int present = m_pElement ? m_pElement->GetLayer() : -1;
    QString name;
    if (SUCCEEDED(m_pMarkup->GetLayerName(present, &name)))
        m_pPresent->setText(name);
    // A layer number outside the list also ends up as no choice instead of a wrong one.
    m_pLayers->setCurrentIndex(present >= 0 && present < count ? present : -1);
}

void CMarkupLayerChange::accept()
{
    // Choosing the present layer again still counts as a change of the markup.
    const int layer = m_pLayers->currentIndex();
    // Row -1 means that no layer was chosen, and the element stays where it is.
    if (m_pMarkup && m_pElement && layer >= 0)
        m_pMarkup->SetElementLayer(m_pElement->GetId(), layer);
    QDialog::accept();
}

namespace qx::markupui {

bool CWindowMarkupDialogs::ChangeElementLayer(CAnnotate* markup, CAnnotateElement* element)
{
    // Without an element there is nothing to move, so the dialog is not offered.
    if (!markup || !element)
        return false;
    CMarkupLayerChange dialog(QApplication::activeWindow());
    dialog.SetMarkup(markup);
    dialog.SetElement(element);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace qx::markupui
