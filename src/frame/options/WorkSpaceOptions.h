// "General" of the Options sheet's Application category: display mode, custom background
// colour, colour adjustment, metric coordinates and decimals, user units, and the rotation and
// zoom newly opened files start with.
#pragma once

#include "frame/options/OptionPage.h"
#include "platform/Types.h"

class QCheckBox;
class QComboBox;

namespace qx::util {
class CColorButton;
}

namespace qx::options {

// Carries the values between the owner and the controls. Setters change members only, so they have
// to be called before OnInitDialog, and the getters give the user's choices after OnOK. OnOK uses
// the controls and therefore needs OnInitDialog to have run.
class CWorkSpaceOptions : public COptionPage {
    Q_OBJECT
public:
    explicit CWorkSpaceOptions(QWidget* parent = nullptr);

    void SetMetric(BOOL v) { m_bMetric = v; }
    BOOL GetMetric() const { return m_bMetric; }
    void SetCoordinatePrecision(int v) { m_nDecimals = v; }
    int GetCoordinatePrecision() const { return m_nDecimals; }
    void SetCustomBackColor(COLORREF v) { m_crBackground = v; }
    COLORREF GetCustomBackColor() const { return m_crBackground; }
    void SetAdjustColor(BOOL v) { m_bAdjustColor = v; }
    BOOL GetAdjustColor() const { return m_bAdjustColor; }
    void SetMonochrome(BOOL v) { m_bMonochrome = v; }
    BOOL GetMonochrome() const { return m_bMonochrome; }
    void SetGrayscale(BOOL v) { m_bGrayscale = v; }
    BOOL GetGrayscale() const { return m_bGrayscale; }
    void SetInitRotated(BOOL v) { m_bRotated = v; }
    BOOL GetInitRotated() const { return m_bRotated; }
    void SetInitRotation(int v) { m_nRotation = v; }
    int GetInitRotation() const { return m_nRotation; }
    void SetInitZoomType(int v) { m_nZoomType = v; }
    int GetInitZoomType() const { return m_nZoomType; }
    void SetUseUserUnits(BOOL v) { m_bUserUnits = v; }
    BOOL GetUseUserUnits() const { return m_bUserUnits; }
    void SetUserUnitScale(double v) { m_dUnitScale = v; }
    double GetUserUnitScale() const { return m_dUnitScale; }
    void SetUserUnitName(const QString& v) { m_szUnitName = v; }
    const QString& GetUserUnitName() const { return m_szUnitName; }

    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    // These two only enable or disable controls, following their check box; they change no member.
    void OnRotated();
    void OnUserUnits();

    int m_nDecimals = 2;
    // Held as int because the check box bindings take the address.
    int m_bMetric = 0;
    int m_bAdjustColor = 0;
    int m_bRotated = 0;
    int m_nZoomType = 0;
    QString m_szUnitName;
    double m_dUnitScale = 1.0;
    int m_bUserUnits = 0;
    // An angle in degrees, not an index into the list; values outside the four standard ones are
    // possible.
    int m_nRotation = 0;
    // The setters allow this and the next flag to be set together; OnOK leaves at most one of them
    // set.
    int m_bMonochrome = 0;
    int m_bGrayscale = 0;
    // White, until the owner sets another colour.
    COLORREF m_crBackground = 0xFFFFFF;

    // The control pointers are null until OnInitDialog creates them.
    QComboBox* m_pRotation = nullptr;
    QComboBox* m_pDisplayMode = nullptr;
    qx::util::CColorButton* m_pColor = nullptr;
};

} // namespace qx::options
