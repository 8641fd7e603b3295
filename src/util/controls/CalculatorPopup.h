// The small calculator that drops down from a browse edit in calculator mode: digits, a point,
// the four operations, "=" and "C". "=" or Enter hands the result to the edit and closes it.
#pragma once

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;

class CCalculatorPopup : public QFrame {
    Q_OBJECT

public:
    // Starts at `value`; `done` receives the result of "=" or Enter. `closer` is the button that
    // opened the calculator: a press on it only closes it.
    CCalculatorPopup(double value, std::function<void(double)> done, QWidget* closer, QWidget* parent);

    QString DisplayText() const;
    // One key of the calculator by its caption or one of "+-*/": what a click on it does.
    void Press(const QString& key);

    // The texts the calculator writes: C-locale, up to 15 significant digits.
    static QString Format(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    double Current() const;
    void Show(double value);

    std::function<void(double)> m_done;
    QWidget* m_pCloser;
    QLabel* m_pDisplay = nullptr;
    QString m_strEntry;
    double m_dAccumulator = 0.0;
    QChar m_pending;
    bool m_bStartNew = true;
};
