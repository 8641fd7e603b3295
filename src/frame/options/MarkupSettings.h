// "General" of the Markup category: how new markup is drawn and added, the arrow and eraser
// sizes, and the default text font and height.
#pragma once

#include "app/SettingsTypes.h"
#include "frame/options/OptionPage.h"

class QComboBox;
class QLabel;

namespace qx::markupui {
class CLengthEdit;
}

namespace qx::options {

// Values go in through the setters before the page is opened and come out through the getters
// after OnOK. The getters return the members, not what the controls show at that moment.
class CMarkupSettings : public COptionPage {
    Q_OBJECT
public:
    explicit CMarkupSettings(QWidget* parent = nullptr);

    void SetTextFont(const LOGFONTW& font) { m_font = font; }
    void GetTextFont(LOGFONTW& font) const { font = m_font; }
    void SetTextHeight(int height) { m_nTextHeight = height; }
    void GetTextHeight(int& height) const { height = m_nTextHeight; }
    // Plotter units.
    void SetArrowSize(double size) { m_dArrowSize = size; }
    void GetArrowSize(double& size) const { size = m_dArrowSize; }
    void SetArrowType(int type) { m_nArrowType = type; }
    void GetArrowType(int& type) const { type = m_nArrowType; }
    void SetKeepPictureAspect(BOOL v) { m_bAspect = v; }
    void GetKeepPictureAspect(BOOL& v) const { v = m_bAspect; }
    void SetHighQuality(BOOL v) { m_bHighQuality = v; }
    void GetHighQuality(BOOL& v) const { v = m_bHighQuality; }
    void SetIncludeMarkup(BOOL v) { m_bIncludeMarkup = v; }
    void GetIncludeMarkup(BOOL& v) const { v = m_bIncludeMarkup; }
    void SetEditAfterCreate(BOOL v) { m_bEditAfterCreate = v; }
    void GetEditAfterCreate(BOOL& v) const { v = m_bEditAfterCreate; }
    // Plotter units in and out; the page shows millimetres.
    void SetEraserSize(int size);
    void GetEraserSize(int& size) const { size = m_nEraserSize; }
    void SetSnapMarkup(BOOL v) { m_bSnapMarkup = v; }
    void GetSnapMarkup(BOOL& v) const { v = m_bSnapMarkup; }

    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    // The "Select..." button changes this at once, before OK. Cancel still drops the choice,
    // because the defaults are written only after OK.
    LOGFONTW m_font{};
    // Plotter units. A negative value is shown by its magnitude and keeps its sign if the edit is
    // left alone.
    int m_nTextHeight = 0;
    double m_dArrowSize = 0.0;
    // The arrow size in millimetres, derived in OnInitDialog: 200 units give 5.
    double m_dArrowMm = 0.0;
    // The value at opening, which OnOK compares with to detect an edit.
    double m_dArrowMmShown = 0.0;
    // Position in the list Open, Closed, Filled; a value outside it survives until the user picks
    // an entry.
    int m_nArrowType = 0;
    int m_bAspect = 0;
    int m_bHighQuality = 0;
    int m_bIncludeMarkup = 0;
    int m_bEditAfterCreate = 0;
    int m_nEraserSize = 0;
    double m_dEraserMm = 0.0;
    double m_dEraserMmShown = 0.0;
    int m_bSnapMarkup = 0;
    bool m_bMetric;
    // Null until OnInitDialog, as is the height edit, so OnOK may run only on a page that has been
    // opened.
    QComboBox* m_pArrowType = nullptr;
    qx::markupui::CLengthEdit* m_pTextHeight = nullptr;
};

} // namespace qx::options
