// "Measurement" of the Markup category: how new dimension lines and areas look. The sheet writes
// the members before the page shows and reads them after OK; lengths in plotter units.
#pragma once

#include "app/SettingsTypes.h"
#include "frame/options/OptionPage.h"

class QComboBox;

namespace qx::markupui {
class CLengthEdit;
}

namespace qx::options {

class CDimLinePage : public COptionPage {
    Q_OBJECT
public:
    explicit CDimLinePage(QWidget* parent = nullptr);

    double m_dDimTextOffset = 0.0;
    LOGFONTW m_font{};
    int m_nTextHeight = 0;
    int m_nMeasureUnit = 0;
    int m_nDecimals = 2;
    int m_nTerminatorType = 0;
    double m_dTerminatorSize = 0.0;
    double m_dDimOffset = 0.0;
    double m_dDimExt = 0.0;

    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    bool m_bMetric;
    QComboBox* m_pUnit = nullptr;
    QComboBox* m_pTerminator = nullptr;
    qx::markupui::CLengthEdit* m_pTextOffset = nullptr;
    qx::markupui::CLengthEdit* m_pTerminatorSize = nullptr;
    qx::markupui::CLengthEdit* m_pOriginOffset = nullptr;
    qx::markupui::CLengthEdit* m_pExtension = nullptr;
    qx::markupui::CLengthEdit* m_pTextHeight = nullptr;
};

} // namespace qx::options
