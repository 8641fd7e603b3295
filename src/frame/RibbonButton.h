// A button of the ribbon: its command number, caption, images, tooltip with description and key
// tip. Its enabled and checked state is set from the command's state by the ribbon.
#pragma once

#include <QToolButton>

namespace qx::frame {

class CRibbonButton : public QToolButton {
    Q_OBJECT
public:
    CRibbonButton(unsigned id, const QString& label, QWidget* parent = nullptr);

    unsigned GetID() const { return m_nID; }
    const QString& GetLabel() const { return m_szLabel; }
    void SetImages(int small, int large)
    {
        m_nSmallImage = small;
        m_nLargeImage = large;
    }
    int GetSmallImage() const { return m_nSmallImage; }
    int GetLargeImage() const { return m_nLargeImage; }

    void SetToolTipText(const QString& tooltip);
    void SetDescription(const QString& description);
    const QString& GetToolTipText() const { return m_szToolTip; }
    const QString& GetDescription() const { return m_szDescription; }

    // The letter that, with the key tips shown, presses the button; 0 none.
    void SetKeyTip(QChar key) { m_keyTip = key; }
    QChar GetKeyTip() const { return m_keyTip; }

private:
    void ShowTexts();

    unsigned m_nID;
    QString m_szLabel;
    int m_nSmallImage = -1;
    int m_nLargeImage = -1;
    QString m_szToolTip;
    QString m_szDescription;
    QChar m_keyTip;
};

} // namespace qx::frame
