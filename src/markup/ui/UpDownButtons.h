// The up-down control beside a number edit: two small arrow buttons. The dialog that owns it
// decides what a step does to the edit's text (steps are not uniform: some values clamp, some
// cycle), so the control only reports which arrow was pressed.
#pragma once

#include <QWidget>

class QToolButton;

namespace qx::markupui {

class CUpDownButtons : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownButtons(QWidget* parent = nullptr);
    QToolButton* UpButton() const { return m_pUp; }
    QToolButton* DownButton() const { return m_pDown; }

Q_SIGNALS:
    // +1 for the upper arrow, -1 for the lower one.
    void Stepped(int direction);

private:
    QToolButton* m_pUp;
    QToolButton* m_pDown;
};

} // namespace qx::markupui
