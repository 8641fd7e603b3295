// "Look" of the Options sheet's Application category: the window look and the ribbon. A look
// applies the moment it is clicked, also when the sheet is cancelled afterwards; the ribbon
// choice is stored at once and shows at the next start.
#pragma once

#include "frame/options/OptionPage.h"

#include <functional>

namespace qx::options {

class CCustomizePageOne : public COptionPage {
    Q_OBJECT
public:
    // `applyLook` restyles the main window with a look index.
    explicit CCustomizePageOne(std::function<void(int)> applyLook, QWidget* parent = nullptr);

    int GetLook() const { return m_nLook; }
    BOOL GetRibbon() const { return m_bRibbon; }
    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    void OnLook();
    void OnRibbon();

    std::function<void(int)> m_applyLook;
    int m_nLook;
    int m_bRibbon;
};

} // namespace qx::options
