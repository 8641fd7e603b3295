// What every property sheet of the program shares, whatever shows its pages (a tree of
// categories or a row of tabs): pages built when first shown, leaving a page only when its
// values pass, OK only when every shown page passes, F1 for the active page's help topic.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QStackedWidget;

namespace qx::util {

class CTreePropertyPage : public QWidget {
    Q_OBJECT
public:
    CTreePropertyPage(const char* resource, const QString& title, const QString& helpTopic,
                      QWidget* parent = nullptr);

    const QString& Title() const { return m_szTitle; }
    const QString& HelpTopic() const { return m_szHelpTopic; }
    bool IsCreated() const { return m_bCreated; }
    // Builds and fills the controls; once, before the page is first shown.
    void Create();
    // Checks the shown values; false (after telling the user) keeps the page open.
    virtual bool OnKillActive() { return true; }

protected:
    virtual void OnInitDialog() {}

private:
    QString m_szTitle;
    QString m_szHelpTopic;
    bool m_bCreated = false;
};

class CPropertySheetBase : public QDialog {
    Q_OBJECT
public:
    explicit CPropertySheetBase(const QString& caption, QWidget* parent = nullptr);
    ~CPropertySheetBase() override;

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CTreePropertyPage* GetPageAt(int index) const { return m_pages[static_cast<std::size_t>(index)]; }
    CTreePropertyPage* GetActivePageAt() const;
    int GetActiveIndex() const;
    // Leaves the active page (when its values pass) and shows page `index`; false when refused.
    bool SetActivePage(int index);

    void accept() override;

protected:
    // The sheet takes the page; the navigation adds its own entry for it.
    void AppendPage(CTreePropertyPage* page);
    // The widget that shows the active page; the sheet lays it out.
    QStackedWidget* PageStack() const { return m_pStack; }
    // The person picked entry `index` of the navigation: the page changes, or the navigation
    // goes back to the active page when that page refuses to be left.
    void OnNavigation(int index);
    // The navigation marks page `index` as the current one.
    virtual void SelectNavigation(int index) = 0;
    // F1 on a page with a help topic.
    virtual void ShowPageHelp(CTreePropertyPage* page, const QString& topic);

private:
    void ShowPage(int index);

    std::vector<CTreePropertyPage*> m_pages;
    QStackedWidget* m_pStack;
    bool m_bSwitching = false;
};

} // namespace qx::util
