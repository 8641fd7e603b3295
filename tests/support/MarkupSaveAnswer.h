// Answers the closing question about changed markup once it shows (Yes, No, Cancel or Escape),
// as a person at the window would, and records the file name it named and whether Cancel was
// offered.
#pragma once

#include "docview/MarkupSave.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace qx::test {

class MarkupSaveAnswer {
public:
    enum class Answer { Yes, No, Escape, Cancel };

    explicit MarkupSaveAnswer(Answer answer) : m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }
    int asked = 0;
    QString fileName;
    bool cancelOffered = false;

private:
    void Poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<CMarkupSave*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            ++asked;
            fileName = dialog->findChild<QLineEdit*>("1139")->text();
            if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
                dialog->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/markup-changed.png"));
            auto* cancel = dialog->findChild<QPushButton*>("2");
            cancelOffered = cancel && cancel->isVisible();
            if (m_answer == Answer::Cancel && cancelOffered)
                cancel->click();
            else if (m_answer == Answer::Yes)
                dialog->findChild<QPushButton*>("1")->click();
            else if (m_answer == Answer::No)
                dialog->findChild<QPushButton*>("3")->click();
            else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dialog, &escape);
            }
            return;
        }
    }
    Answer m_answer;
    QTimer m_timer;
};

} // namespace qx::test
