/*
 * Moves one layer's name, colour, colour flag and two passwords between plain members and the
 * controls of a dialog. The constructor builds the controls, a show that the program itself
 * requests loads the members into them through OnInitDialog, and accept copies the controls back.
 * The setters therefore have to run before the dialog shows, because a later call changes the
 * member but not the control. Leaving the dialog without accept keeps the members as the caller
 * set them.
 */
#include "markup/ui/NewMarkupLayer.h"

#include "markup/ui/LayerDialogSupport.h"
#include "markup/ui/MarkupDialogSupport.h"

#include "util/StandardColors.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QVBoxLayout>

// The caption and prompt set here are those of add mode, since SetEditMode can be called only on a
// finished object; OnInitDialog sets both again once the mode is known.
CNewMarkupLayer::CNewMarkupLayer(QWidget* parent)
    : QDialog(parent), m_pPrompt(new QLabel(QStringLiteral("Enter Name of New Markup Layer:"), this)),
      m_pName(new QLineEdit(this)), m_pColor(new qx::util::CColorButton(this)),
      m_pUserColor(new QCheckBox(QStringLiteral("&User can change markup color"), this)),
      m_pModifyPassword(qx::markupui::MakePasswordEdit(this, kModifyPasswordId, kMaxPassword)),
      m_pViewPassword(qx::markupui::MakePasswordEdit(this, kViewPasswordId, kMaxPassword))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("New Markup Layer"));
    m_pPrompt->setObjectName(QString::number(kPromptId));
    m_pName->setObjectName(QString::number(kNameId));
    // The limit also cuts text set by code, so a longer name from the caller is shortened on
    // loading and comes back shortened after OK.
    m_pName->setMaxLength(kMaxName);
    m_pName->setMinimumWidth(280);
    m_pColor->setObjectName(QString::number(kColorId));
    m_pColor->setText(QStringLiteral(" "));
    m_pColor->SetColors(qx::STANDARDCOLORS, 8);
    m_pColor->EnableOtherButton(QStringLiteral("More Colors..."));
    m_pUserColor->setObjectName(QString::number(kUserColorId));

    auto* layerGroup = new QGroupBox(QStringLiteral("Layer Settings"), this);
    auto* layerBox = new QVBoxLayout(layerGroup);
    layerBox->addWidget(m_pPrompt);
    layerBox->addWidget(m_pName);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("Layer Color:"), layerGroup));
    colorRow->addWidget(m_pColor);
    colorRow->addStretch(1);
    layerBox->addLayout(colorRow);
    layerBox->addWidget(m_pUserColor);

    auto* securityGroup = new QGroupBox(QStringLiteral("Security Settings"), this);
    auto* securityBox = new QGridLayout(securityGroup);
    // The icon spans rows 0 to 3 of the first column, beside the two pairs of label and edit
    // field.
    securityBox->addWidget(qx::markupui::MakeLockIcon(securityGroup), 0, 0, 4, 1);
    securityBox->addWidget(new QLabel(QStringLiteral("Password for modify access:"), securityGroup), 0, 1);
    securityBox->addWidget(m_pModifyPassword, 1, 1);
    securityBox->addWidget(new QLabel(QStringLiteral("Password for view access:"), securityGroup), 2, 1);
    securityBox->addWidget(m_pViewPassword, 3, 1);
    securityBox->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(layerGroup);
    layout->addWidget(securityGroup);
    qx::markupui::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));

    // The mode is read when the key is pressed, not when the shortcut is made, so a SetEditMode
    // call after construction still selects the right page.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [this] {
        qx::markupui::ShowHelp(this, m_bAddMode ? QStringLiteral("markupaddlayer.htm")
                                                : QStringLiteral("markupeditlayer.htm"));
    });
}

void CNewMarkupLayer::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Loading the members then would overwrite what the user has typed so far.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

void CNewMarkupLayer::OnInitDialog()
{
    setWindowTitle(m_bAddMode ? QStringLiteral("New Markup Layer") : QStringLiteral("Edit Markup Layer"));
    m_pPrompt->setText(m_bAddMode ? QStringLiteral("Enter Name of New Markup Layer:")
                                  : QStringLiteral("Enter New Name:"));
    m_pName->setText(m_strName);
    m_pModifyPassword->setText(m_strModifyPassword);
    m_pViewPassword->setText(m_strViewPassword);
    // A nonzero flag of any value ticks the box, and accept turns it into 1, so a 4 passed in
    // comes back as 1.
    m_pUserColor->setChecked(m_nUserCanChangeColor != 0);
    m_pColor->SetColor(m_color);
}

// The members are filled before the base class closes the dialog and signals acceptance, so
// whoever reacts to that reads the new values. The texts are taken as they stand, an empty name
// included.
void CNewMarkupLayer::accept()
{
    m_strName = m_pName->text();
    m_strModifyPassword = m_pModifyPassword->text();
    m_strViewPassword = m_pViewPassword->text();
    m_nUserCanChangeColor = m_pUserColor->isChecked() ? 1 : 0;
    m_color = m_pColor->GetColor();
    QDialog::accept();
}
