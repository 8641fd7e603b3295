// The drop-down of the ribbon's application button: the file commands at the left (split buttons
// and menu buttons whose drop-downs begin with a heading), the recent files at the right, and the
// Options, About and Exit buttons at the bottom.
#pragma once

#include <QFrame>

#include <vector>

class QVBoxLayout;

namespace qx::frame {

class CRibbonBar;
class CRibbonButton;

class CRibbonApplicationMenu : public QFrame {
    Q_OBJECT
public:
    CRibbonApplicationMenu(CRibbonBar* bar, QWidget* parent);

    // The buttons of the left column in order; the separators are left out.
    const std::vector<CRibbonButton*>& GetButtons() const { return m_buttons; }
    const std::vector<CRibbonButton*>& GetBottomButtons() const { return m_bottom; }
    // The recent-file entries as the menu shows them now.
    QWidget* GetRecentFiles() const { return m_pRecentFiles; }
    // Opens the menu below the application button.
    void Popup(const QPoint& at);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillRecentFiles();
    // A button that closes the menu before its command runs.
    CRibbonButton* AddButton(unsigned id, const QString& label, const QIcon& icon, QWidget* parent);

    CRibbonBar* m_pBar;
    std::vector<CRibbonButton*> m_buttons;
    std::vector<CRibbonButton*> m_bottom;
    QWidget* m_pRecentFiles = nullptr;
    QVBoxLayout* m_pRecentLayout = nullptr;
};

} // namespace qx::frame
