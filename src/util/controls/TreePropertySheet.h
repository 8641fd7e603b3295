// A property sheet in the tree look: category rows and their pages in a 150-pixel tree beside
// the active page, OK and Cancel, no Apply. A page is built when it is first shown; leaving a
// page asks it to check its values first; after OK only the pages that were shown write their
// values back, so a page the user never opened hands back what it was given. F1 asks the sheet
// for the active page's help topic.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qx::util {

class CTreePropertyPage : public QWidget {
    Q_OBJECT
public:
    CTreePropertyPage(const char* resource, const QString& title, const QString& helpTopic, QWidget* parent = nullptr);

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

class CTreePropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CTreePropertySheet(const QString& caption, QWidget* parent = nullptr);
    ~CTreePropertySheet() override;

    // A category row with the pages added to it after.
    QTreeWidgetItem* AddCategory(const QString& name);
    // The sheet takes the page.
    void AddPage(QTreeWidgetItem* category, CTreePropertyPage* page);
    // Expands the tree and shows the first page; after the last AddPage.
    void Finish();

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CTreePropertyPage* GetPageAt(int index) const { return m_pages[static_cast<std::size_t>(index)]; }
    CTreePropertyPage* GetActivePageAt() const;
    int GetActiveIndex() const;
    // Leaves the active page (when its values pass) and shows page `index`; false when refused.
    bool SetActivePage(int index);
    QTreeWidget* GetNavigationTree() const { return m_pTree; }

    void accept() override;

protected:
    // F1 on a page with a help topic.
    virtual void ShowPageHelp(CTreePropertyPage* page, const QString& topic);

private:
    void ShowPage(int index);
    void OnTreeSelection(QTreeWidgetItem* current, QTreeWidgetItem* previous);

    std::vector<CTreePropertyPage*> m_pages;
    std::vector<QTreeWidgetItem*> m_items;
    QTreeWidget* m_pTree;
    QStackedWidget* m_pStack;
    bool m_bSwitching = false;
};

} // namespace qx::util
