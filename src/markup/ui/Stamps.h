// "Rubber Stamps": picks a predefined or custom stamp text and the stamp's text and fill colours,
// either from one of the three colour schemes or freely. The caller reads the results after OK
// and starts the stamp tool with them.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace qx::util {
class CColorButton;
}

namespace qx::markupui {

// A stamp colour scheme: text colour on fill colour.
struct STAMPSCHEME {
    COLORREF text;
    COLORREF fill;
};
inline constexpr STAMPSCHEME kStampRed{255, 13684991};       // RGB(255, 0, 0) on RGB(255, 208, 208)
inline constexpr STAMPSCHEME kStampGreen{1991745, 15464176}; // RGB(65, 100, 30) on RGB(240, 246, 235)
inline constexpr STAMPSCHEME kStampBlue{6563865, 16445670};  // RGB(25, 40, 100) on RGB(230, 240, 250)

} // namespace qx::markupui

class CStamps : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 276;
    static constexpr int kListId = 1394;
    static constexpr int kRedId = 1395;
    static constexpr int kGreenId = 1396;
    static constexpr int kBlueId = 1397;
    static constexpr int kOtherId = 1399;
    static constexpr int kCustomTextId = 1385;
    static constexpr int kTextColorId = 1371;
    static constexpr int kFillColorId = 1245;
    static constexpr int kUppercaseId = 1400;
    // The colour scheme radios in the order of the scheme index.
    enum Scheme { kSchemeRed = 0, kSchemeGreen = 1, kSchemeBlue = 2, kSchemeOther = 3 };

    explicit CStamps(QWidget* parent = nullptr);

    // Results after OK: the chosen text (not upper-cased here), the uppercase box, the colours.
    const QString& GetStampText() const { return m_strStampText; }
    BOOL GetUppercase() const { return m_bUppercase; }
    COLORREF GetTextColor() const { return m_crTextColor; }
    COLORREF GetFillColor() const { return m_crFillColor; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void OnSelChangeList();
    void OnScheme(int scheme);

    QListWidget* m_listPredefined;
    QString m_strCustomText;
    BOOL m_bUppercase = FALSE;
    qx::util::CColorButton* m_btnFillColor;
    qx::util::CColorButton* m_btnTextColor;
    QString m_strStampText;
    int m_nColorScheme = -1;
    COLORREF m_crFillColor = 0;
    COLORREF m_crTextColor = 0;

    QLineEdit* m_pCustomText;
    QCheckBox* m_pUppercase;
    QRadioButton* m_pSchemes[4] = {};
};
