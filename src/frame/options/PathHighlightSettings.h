// "Path Tool" of the Markup category: the look of the path markup and how the tracker joins
// lines. Widths and tolerances go in and out in plotter units and show in millimetres or inches.
#pragma once

#include "frame/options/OptionPage.h"
#include "platform/Types.h"

namespace qx::util {
class CColorButton;
}

namespace qx::options {

class CPathHighlightSettings : public COptionPage {
    Q_OBJECT
public:
    explicit CPathHighlightSettings(QWidget* parent = nullptr);

    void SetPathWidth(int width);
    int GetPathWidth() const { return m_nWidth; }
    void SetPathTolerance(int tolerance);
    int GetPathTolerance() const { return m_nTolerance; }
    void SetPathDefaults(BOOL v) { m_bDefaults = v; }
    BOOL GetPathDefaults() const { return m_bDefaults; }
    void SetPathColor(COLORREF v) { m_color = v; }
    COLORREF GetPathColor() const { return m_color; }
    void SetCombineLines(BOOL v) { m_bCombine = v; }
    BOOL GetCombineLines() const { return m_bCombine; }

    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    void ApplyEnableRule();
    double ToShown(int units) const;
    int FromShown(double shown) const;

    bool m_bMetric;
    int m_nWidth = 0;
    double m_dWidth = 0.0;
    int m_nTolerance = 0;
    double m_dTolerance = 0.0;
    int m_bDefaults = 0;
    COLORREF m_color = 0;
    int m_bCombine = 0;
    // What the edits were given, so an untouched edit keeps its exact value.
    double m_dWidthShown = 0.0;
    double m_dToleranceShown = 0.0;
    qx::util::CColorButton* m_pColor = nullptr;
};

} // namespace qx::options
