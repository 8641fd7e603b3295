// "PDF Publisher Format Options": vector and raster data or raster data only, the resolution and
// colours of raster output, PDF/A-2B and transparency.
#pragma once

#include "platform/Types.h"

#include <QWizardPage>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CPDFPublishPageOne : public QWizardPage {
    Q_OBJECT
public:
    static constexpr int kMinDpi = 1;
    static constexpr int kMaxDpi = 2400;

    explicit CPDFPublishPageOne(QWidget* parent = nullptr);

    // Dots per inch of raster output.
    int m_nDpi = 200;
    int m_bPdfA = 1;
    // 0 "Vector && Raster Data", 1 "Raster Data Only".
    int m_nDataMode = 0;
    // 1, 4, 8 or 24.
    int m_nBitsPerPixel = 1;
    int m_bTransparency = 1;

    // Members to controls (save FALSE) or back (save TRUE). Saving fails, with the message shown,
    // when the resolution is no whole number within its bounds; nothing is stored then.
    BOOL UpdateData(BOOL save);
    // Raster settings only mean something for raster data; transparency only for vector data.
    void UpdateControls();

    void initializePage() override;
    // Next: the controls are read; a bad resolution keeps the page.
    bool validatePage() override;

private:
    void OnDataModeClicked();

    QRadioButton* m_pVector;
    QRadioButton* m_pRaster;
    QButtonGroup* m_pDataMode;
    QLabel* m_pDpiLabel;
    QLineEdit* m_pDpi;
    QLabel* m_pColorsLabel;
    QComboBox* m_pColors;
    QCheckBox* m_pPdfA;
    QCheckBox* m_pTransparency;
};
