/*
 * Builds a small warning box with an icon, a bold heading, a check box and an OK button. Its only
 * result is the check box's state, which accept copies into a public member for the caller to read
 * once the dialog has closed.
 */
#include "docview/FormatError.h"

#include "app/Settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

CFormatError::CFormatError(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("166"));
    setWindowTitle(QStringLiteral("Error"));
    auto* grid = new QGridLayout(this);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("1189"));
    // Size and picture both come from the current style, so the icon matches the platform's own
    // message boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    grid->addWidget(icon, 0, 0, Qt::AlignTop);

    auto* heading = new QLabel(QStringLiteral("Format Not Recognized."), this);
    heading->setObjectName(QStringLiteral("1188"));
    QFont bold = heading->font();
    // An empty setting keeps the family the label already has; size and weight are set in either
    // case.
    if (!theSettings.DialogFontName.isEmpty())
        bold.setFamily(theSettings.DialogFontName);
    bold.setPixelSize(14);
    bold.setWeight(QFont::ExtraBold);
    heading->setFont(bold);
    grid->addWidget(heading, 0, 1);

    m_pDontShow = new QCheckBox(QStringLiteral("Don't Show This Message Again."), this);
    m_pDontShow->setObjectName(QStringLiteral("1187"));
    QFont small = m_pDontShow->font();
    small.setStyleHint(QFont::SansSerif);
    small.setPixelSize(11);
    m_pDontShow->setFont(small);
    grid->addWidget(m_pDontShow, 1, 0, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CFormatError::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    grid->addLayout(buttons, 2, 0, 1, 2);
}

// Esc and the window's close button lead to reject instead, so a tick made before leaving that way
// is not taken over.
void CFormatError::accept()
{
    m_bDontShowAgain = m_pDontShow->isChecked() ? 1 : 0;
    QDialog::accept();
}
