// "General" of the export pages: multi-page output, raster resolution and depth, line widths,
// and the size of the converted drawing (a scale, a paper, or a size of its own).
#pragma once

#include "frame/options/OptionPage.h"

class QComboBox;
class QLineEdit;

namespace qx::options {

class CExportSettings : public COptionPage {
    Q_OBJECT
public:
    explicit CExportSettings(QWidget* parent = nullptr);

    void SetScalingType(int v) { m_nScalingType = v; }
    int GetScalingType() const { return m_nScalingType; }
    // Inches.
    void SetUserSize(double width, double height)
    {
        m_dUserWidth = width;
        m_dUserHeight = height;
    }
    void GetUserSize(double& width, double& height) const
    {
        width = m_dUserWidth;
        height = m_dUserHeight;
    }
    void SetPaperIndex(int v) { m_nPaperIndex = v; }
    int GetPaperIndex() const { return m_nPaperIndex; }
    // 1.0 is 100 %.
    void SetScale(double v) { m_dScale = v; }
    double GetScale() const { return m_dScale; }
    void SetBitsPerPixel(int v) { m_nBitsPerPixel = v; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    void SetRasterDpi(int v) { m_nRasterDpi = v; }
    int GetRasterDpi() const { return m_nRasterDpi; }
    // The multi-page mode: 0 multiple files, 1 multi-page files, 2 neither. A flag that is set
    // chooses its mode; one that is not leaves the mode as it is.
    void SetMultiPage(BOOL v)
    {
        if (v)
            m_nMultiPage = 1;
    }
    BOOL IsMultiPage() const { return m_nMultiPage == 1; }
    void SetMultiFile(BOOL v)
    {
        if (v)
            m_nMultiPage = 0;
    }
    BOOL IsMultiFile() const { return m_nMultiPage == 0; }
    void SetUseFilePaperSize(BOOL v) { m_bUseFilePaperSize = v; }
    BOOL GetUseFilePaperSize() const { return m_bUseFilePaperSize; }
    void SetLineWidthIncrease(int v) { m_nLineWidthIncrease = v; }
    int GetLineWidthIncrease() const { return m_nLineWidthIncrease; }
    void SetInvertRaster(BOOL v) { m_bInvertRaster = v; }
    BOOL GetInvertRaster() const { return m_bInvertRaster; }
    // Whether the resolution and bits per pixel can be changed here; not handed back.
    void SetRasterOptionsEnabled(BOOL v) { m_bRasterOptions = v; }

    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    void OnScalingType(int type);
    void ShowColorCount(const QString& bitsText);

    double m_dUserWidth = 8.5;
    double m_dUserHeight = 11.0;
    int m_nRasterDpi = 200;
    int m_nMultiPage = 2;
    int m_nBitsPerPixel = 1;
    double m_dScale = 1.0;
    int m_nScalingType = 0;
    int m_nPaperIndex = 0;
    int m_bUseFilePaperSize = 0;
    int m_nLineWidthIncrease = 0;
    int m_bInvertRaster = 0;
    BOOL m_bRasterOptions = TRUE;

    // In metric the size is shown in millimetres; a size left as shown keeps its exact inches.
    bool m_bMetric = false;
    double m_dWidthGiven = 0.0;
    double m_dHeightGiven = 0.0;
    double m_dWidthShown = 0.0;
    double m_dHeightShown = 0.0;

    QComboBox* m_pBits = nullptr;
    QComboBox* m_pScale = nullptr;
    QComboBox* m_pPaper = nullptr;
    QLineEdit* m_pColors = nullptr;
};

} // namespace qx::options
