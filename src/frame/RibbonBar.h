// The ribbon of the main frame: the application button with its menu, the quick access toolbar,
// the tab row with its categories and the buttons at its right end, and below the tabs the panels
// of the chosen category. Every element runs its command through the frame and shows the state
// the command's state function gives; key tips show on Alt.
#pragma once

#include "frame/RibbonTables.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class CMainFrame;
class QMenu;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace qx::frame {

class CRibbonApplicationMenu;
class CRibbonButton;
class CRibbonCategory;

class CRibbonBar : public QWidget {
    Q_OBJECT
public:
    // The interface text (group, number); empty when there is none.
    using TextLookup = std::function<QString(int group, int number)>;
    using Runner = std::function<void(unsigned id)>;

    // One element as built: where it sits and which images it shows.
    struct Element {
        unsigned id;
        QWidget* widget;
        ribbon::Kind kind;
        int category; // 0 to 2; -1 the application menu and the tab row
        int small;
        int large;
        bool hidden;
    };

    CRibbonBar(CMainFrame* frame, TextLookup texts, QWidget* parent = nullptr);
    ~CRibbonBar() override;

    // The first element with that command: panels, hidden elements, tab row, quick access
    // toolbar, then the application menu.
    QWidget* FindByCommand(unsigned id) const;
    template <class T> T* Find(unsigned id) const { return qobject_cast<T*>(FindByCommand(id)); }
    const std::vector<Element>& GetElements() const { return m_elements; }
    const std::vector<CRibbonCategory*>& GetCategories() const { return m_categories; }
    QTabBar* GetTabBar() const { return m_pTabs; }
    QToolButton* GetApplicationButton() const { return m_pApplicationButton; }
    CRibbonApplicationMenu* GetApplicationMenu() const { return m_pApplicationMenu; }
    const std::vector<CRibbonButton*>& GetTabRowButtons() const { return m_tabRow; }
    const std::vector<CRibbonButton*>& GetQuickAccessButtons() const { return m_quickAccess; }

    // Sets the element's tooltip to (group, base + 100) and its description to (group, base + 200)
    // when that is not empty; nothing for no element.
    void SetRibbonButtonTexts(CRibbonButton* element, int group, int base) const;
    QString Text(ribbon::Text text) const;
    // The tooltip and description of the button's command from the string table.
    void SetStringTableTexts(CRibbonButton* button) const;

    CMainFrame* GetFrame() const { return m_pFrame; }
    // Whether the command's state function enables it now.
    bool IsEnabled(unsigned id) const;
    // Runs a command as the elements do; a test may record instead.
    void RunCommand(unsigned id) const;
    void SetRunner(Runner runner) { m_runner = std::move(runner); }
    // Enabled and checked state of every element from its command's state.
    void UpdateStates();
    // A menu of the menu table whose entries run their commands; its states are taken as it opens.
    QMenu* CreateMenu(int menuId, QWidget* parent);

    // Key tips: shown over the application button and the tab-row buttons after Alt.
    bool AreKeyTipsShown() const { return !m_keyTips.empty(); }
    void ShowKeyTips(bool show);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildApplicationButton();
    void BuildTabRow(QWidget* row);
    void BuildCategory(const ribbon::Category& category, int index);
    CRibbonButton* MakeButton(unsigned id, const QString& label, const ribbon::Category& images, int small,
                              int large, bool large_shown);
    bool PressKeyTip(QChar key);

    CMainFrame* m_pFrame;
    TextLookup m_texts;
    Runner m_runner;
    QToolButton* m_pApplicationButton = nullptr;
    CRibbonApplicationMenu* m_pApplicationMenu = nullptr;
    QTabBar* m_pTabs = nullptr;
    QStackedWidget* m_pStack = nullptr;
    std::vector<CRibbonCategory*> m_categories;
    std::vector<CRibbonButton*> m_tabRow;
    std::vector<CRibbonButton*> m_quickAccess;
    std::vector<Element> m_elements;
    std::vector<QPointer<QLabel>> m_keyTips;
    bool m_bAltAlone = false;
};

// Builds the ribbon into the frame as its menu widget; FALSE, with nothing built, when there is
// no frame.
bool BuildRibbonBar(CMainFrame* frame);

} // namespace qx::frame
