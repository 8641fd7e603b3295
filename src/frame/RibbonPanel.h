// A panel of a ribbon category: large buttons side by side, small buttons three to a column, rows
// of small buttons shown together, separators, and the panel's title under them. A panel that does
// not fit collapses into one button that opens the whole panel below it.
#pragma once

#include <QWidget>

#include <vector>

class QBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qx::frame {

class CRibbonPanel : public QWidget {
    Q_OBJECT
public:
    enum class Size { Large, Small };
    CRibbonPanel(const QString& title, const QIcon& icon, QWidget* parent = nullptr);

    const QString& GetTitle() const { return m_szTitle; }
    // Adds an element: large or small, and in row `group` (1 or 2) of small buttons shown
    // together, or in none (0).
    void Add(QWidget* element, Size size, int group);
    void AddSeparator();
    // The elements in the order they were added.
    const std::vector<QWidget*>& GetElements() const { return m_elements; }

    bool IsCollapsed() const { return m_bCollapsed; }
    void SetCollapsed(bool collapsed);
    // The width the panel takes shown whole, and collapsed.
    int GetFullWidth() const;
    int GetCollapsedWidth() const;
    QToolButton* GetCollapsedButton() const { return m_pCollapsed; }
    // Opens the collapsed panel below its button; the open popup or null.
    void ShowPopup();
    QWidget* GetPopup() const { return m_pPopup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CloseColumns();

    QString m_szTitle;
    QWidget* m_pBody;
    QBoxLayout* m_pContent;
    QToolButton* m_pCollapsed;
    QWidget* m_pPopup = nullptr;
    QVBoxLayout* m_pSmallColumn = nullptr;
    int m_nSmallRows = 0;
    QVBoxLayout* m_pGroupColumn = nullptr;
    QBoxLayout* m_pGroupRow = nullptr;
    int m_nGroup = 0;
    std::vector<QWidget*> m_elements;
    bool m_bCollapsed = false;
};

// The panels of one category side by side; those at the right collapse first when the category is
// too narrow.
class CRibbonCategory : public QWidget {
    Q_OBJECT
public:
    CRibbonCategory(const QString& name, QWidget* parent = nullptr);

    const QString& GetName() const { return m_szName; }
    void AddPanel(CRibbonPanel* panel);
    const std::vector<CRibbonPanel*>& GetPanels() const { return m_panels; }
    // Collapses panels from the right until the rest fits the width.
    void Arrange(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_szName;
    QBoxLayout* m_pLayout;
    std::vector<CRibbonPanel*> m_panels;
};

} // namespace qx::frame
