/*
 * Stacks two arrow buttons without a gap and turns their clicks into one signal with a direction.
 */
#include "markup/ui/UpDownButtons.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace qx::markupui {

CUpDownButtons::CUpDownButtons(QWidget* parent)
    : QWidget(parent), m_pUp(new QToolButton(this)), m_pDown(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {m_pUp, m_pDown}) {
        // Holding an arrow down repeats clicked, so Stepped keeps coming until it is released.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        // Pressing an arrow leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown->setArrowType(Qt::DownArrow);
    connect(m_pUp, &QToolButton::clicked, this, [this] { Q_EMIT Stepped(1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Q_EMIT Stepped(-1); });
}

} // namespace qx::markupui
