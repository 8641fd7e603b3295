// A property sheet with tabs that writes the product's name, engraved, into its button row,
// left of OK. No Apply button: the owner copies the values back after OK.
#pragma once

#include "util/controls/PropertySheetBase.h"

#include <QFont>
#include <QString>

class QPushButton;
class QTabBar;

namespace qx::util {

class CPropertySheetLogo : public CPropertySheetBase {
    Q_OBJECT
public:
    // The sheet shows page `firstPage` first.
    explicit CPropertySheetLogo(const QString& caption, QWidget* parent = nullptr, int firstPage = 0);

    // The sheet takes the page; its title is the tab's.
    void AddPage(CTreePropertyPage* page);
    // The font of the logo: a height in pixels, a weight on the 100 to 900 scale.
    void SetLogoFont(const QString& face, int height, int weight, bool italic, bool underline);
    void SetLogoText(const QString& text) { m_szLogoText = text; }
    const QString& GetLogoText() const { return m_szLogoText; }
    const QFont& GetLogoFont() const { return m_logoFont; }
    // Runs the sheet modally from its first page; QDialog::Accepted after OK.
    int DoModal();

    QTabBar* GetTabBar() const { return m_pTabs; }
    // Where the logo is written, in the sheet's coordinates.
    QRect LogoRect() const;

protected:
    void SelectNavigation(int index) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTabBar* m_pTabs;
    QPushButton* m_pOk;
    QFont m_logoFont;
    QString m_szLogoText;
    int m_nFirstPage;
};

} // namespace qx::util
