// The "Page Setup" sheet: scaling and position, header and footer, watermark. The pages hold
// values only; the sheet copies the settings in and, after OK alone, back out.
#pragma once

#include "app/SettingsTypes.h"
#include "platform/Types.h"
#include "util/controls/PropertySheetLogo.h"

#include <QWidget>

#include <functional>

class CQuorvexDoc;
class CSettings;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// Lengths are stored in inches and shown in millimetres while "Metric" is set.
class CPageSetup : public qx::util::CTreePropertyPage {
    Q_OBJECT

public:
    explicit CPageSetup(QWidget* parent = nullptr);

    void SetFitToPage(BOOL v) { m_bFitToPage = v; }
    BOOL GetFitToPage() const { return m_bFitToPage; }
    void SetCenter(BOOL v) { m_bCenter = v; }
    BOOL GetCenter() const { return m_bCenter; }
    void SetScale(double v) { m_dScale = v; }
    double GetScale() const { return m_dScale; }
    void SetMonochrome(BOOL v) { m_bMonochrome = v; }
    BOOL GetMonochrome() const { return m_bMonochrome; }
    void SetPoster(BOOL v) { m_bPoster = v; }
    BOOL GetPoster() const { return m_bPoster; }
    void SetOffsetX(double v) { m_dOffsetX = v; }
    double GetOffsetX() const { return m_dOffsetX; }
    void SetOffsetY(double v) { m_dOffsetY = v; }
    double GetOffsetY() const { return m_dOffsetY; }
    void SetPosterPagesX(int v) { m_nPagesX = v; }
    void GetPosterPagesX(int& v) const { v = m_nPagesX; }
    void SetPosterPagesY(int v) { m_nPagesY = v; }
    void GetPosterPagesY(int& v) const { v = m_nPagesY; }
    void SetAutoRotate(BOOL v) { m_bAutoRotate = v; }
    BOOL GetAutoRotate() const { return m_bAutoRotate; }

    void OnInitDialog() override;
    void OnOK();
    // Sheets across and down for a drawing of (w, h) inches at the percentage text (its whole
    // part counts) on a printable area of (pw, ph) inches.
    static void PosterPages(double w, double h, const QString& percent, double pw, double ph, int& across,
                            int& down);
    // The document whose sheets the poster fields count; the frame gives the active one.
    static void SetActiveDocumentSource(std::function<CQuorvexDoc*()> source);

private:
    void OnFitToPage();
    void OnPoster();
    void UpdatePosterPages(const QString& percent);

    BOOL m_bCenter = TRUE;
    BOOL m_bMonochrome = TRUE;
    BOOL m_bFitToPage = TRUE;
    BOOL m_bPoster = FALSE;
    double m_dOffsetY = 0;
    double m_dOffsetX = 0;
    int m_nPagesX = 1;
    int m_nPagesY = 1;
    BOOL m_bAutoRotate = FALSE;
    double m_dScale = 1.0;
    double m_dStep = 0.05;
    bool m_bMetric = false;

    QCheckBox* m_pFit;
    QComboBox* m_pScaling;
    QCheckBox* m_pCenter;
    QCheckBox* m_pAutoRotate;
    QDoubleSpinBox* m_pOffsetX;
    QDoubleSpinBox* m_pOffsetY;
    QLabel* m_pUnitX;
    QLabel* m_pUnitY;
    QCheckBox* m_pMonochrome;
    QCheckBox* m_pPosterBox;
    QSpinBox* m_pPagesXEdit;
    QSpinBox* m_pPagesYEdit;
};

class CHeaderAndFooter : public qx::util::CTreePropertyPage {
    Q_OBJECT

public:
    explicit CHeaderAndFooter(QWidget* parent = nullptr);

    void SetHeaderPosition(int v) { m_nHeaderPosition = v; }
    int GetHeaderPosition() const { return m_nHeaderPosition; }
    void SetFooterPosition(int v) { m_nFooterPosition = v; }
    int GetFooterPosition() const { return m_nFooterPosition; }
    void SetHeaderText(const QString& v) { m_strHeader = v; }
    void GetHeaderText(QString& v) const { v = m_strHeader; }
    void SetFooterText(const QString& v) { m_strFooter = v; }
    void GetFooterText(QString& v) const { v = m_strFooter; }
    void SetHeaderEnabled(BOOL v) { m_bEnableHeader = v; }
    BOOL GetHeaderEnabled() const { return m_bEnableHeader; }
    void SetFooterEnabled(BOOL v) { m_bEnableFooter = v; }
    BOOL GetFooterEnabled() const { return m_bEnableFooter; }
    void SetHeaderDistance(double v) { m_dHeaderDistance = v; }
    double GetHeaderDistance() const { return m_dHeaderDistance; }
    void SetFooterDistance(double v) { m_dFooterDistance = v; }
    double GetFooterDistance() const { return m_dFooterDistance; }
    void SetTextColor(COLORREF v) { m_crText = v; }
    COLORREF GetTextColor() const { return m_crText; }
    void SetFont(const LOGFONTW& font);
    void GetFont(LOGFONTW& font) const { font = m_font; }

    void OnInitDialog() override;
    void OnOK();
    // "%s, %d pt" of a font record (96 pixels to the inch).
    static QString FontDescription(const LOGFONTW& font);

private:
    void OnSelectFont();
    void UpdateSample();

    int m_nFooterPosition = -1;
    int m_nHeaderPosition = -1;
    QString m_strFooter;
    QString m_strHeader;
    BOOL m_bEnableFooter = FALSE;
    BOOL m_bEnableHeader = FALSE;
    double m_dFooterDistance = 0;
    double m_dHeaderDistance = 0;
    LOGFONTW m_font;
    COLORREF m_crText = 0;
    bool m_bMetric = false;

    QCheckBox* m_pEnableHeader;
    QLineEdit* m_pHeader;
    QRadioButton* m_pHeaderPos[3];
    QDoubleSpinBox* m_pHeaderDistance;
    QCheckBox* m_pEnableFooter;
    QLineEdit* m_pFooter;
    QRadioButton* m_pFooterPos[3];
    QDoubleSpinBox* m_pFooterDistance;
    QLabel* m_pUnitHeader;
    QLabel* m_pUnitFooter;
    QLabel* m_pSample;
    QComboBox* m_pColor;
};

class CWatermarkSettings : public qx::util::CTreePropertyPage {
    Q_OBJECT

public:
    explicit CWatermarkSettings(QWidget* parent = nullptr);

    void SetEnable(int v) { m_bEnable = v; }
    int GetEnable() const { return m_bEnable; }
    void SetText(const QString& v) { m_strText = v; }
    void GetText(QString& v) const { v = m_strText; }
    void SetRotation(int v) { m_nRotation = v; }
    int GetRotation() const { return m_nRotation; }
    void SetFixed(int v) { m_bFixed = v; }
    int GetFixed() const { return m_bFixed; }
    void SetBottom(double v) { m_dBottom = v; }
    double GetBottom() const { return m_dBottom; }
    void SetLeft(double v) { m_dLeft = v; }
    double GetLeft() const { return m_dLeft; }
    void SetColor(COLORREF v) { m_crColor = v; }
    COLORREF GetColor() const { return m_crColor; }
    void SetOrder(int v) { m_nOrder = v; }
    int GetOrder() const { return m_nOrder; }
    void SetVerticalAlignment(int v) { m_nVPos = v; }
    int GetVerticalAlignment() const { return m_nVPos; }
    void SetFont(const LOGFONTW& font) { m_font = font; }
    void GetFont(LOGFONTW& font) const { font = m_font; }

    void OnInitDialog() override;
    void OnOK();
    // The rotation after one arrow step: 45 degrees, rounded up to a multiple of 45, and back to
    // 0 beyond a full turn.
    static int StepRotation(int rotation, bool up);

private:
    void OnFixedPosition();
    void OnSelectFont();

    int m_bEnable = 0;
    QString m_strText;
    int m_nRotation = 0;
    int m_bFixed = 0;
    double m_dBottom = 0;
    double m_dLeft = 0;
    COLORREF m_crColor = 0x808080;
    int m_nOrder = 0;
    int m_nVPos = 0;
    LOGFONTW m_font;
    bool m_bMetric = false;

    QCheckBox* m_pEnable;
    QLineEdit* m_pText;
    QSpinBox* m_pRotation;
    QCheckBox* m_pFixed;
    QDoubleSpinBox* m_pBottom;
    QDoubleSpinBox* m_pLeft;
    QLabel* m_pUnitBottom;
    QLabel* m_pUnitLeft;
    QComboBox* m_pColor;
    QComboBox* m_pOrder;
    QComboBox* m_pVPos;
    QLabel* m_pSample;
};

class CPageSetupSheet : public qx::util::CPropertySheetLogo {
    Q_OBJECT

public:
    explicit CPageSetupSheet(QWidget* parent = nullptr);

    CPageSetup* m_pPageSetup;
    CHeaderAndFooter* m_pHeaderFooter;
    CWatermarkSettings* m_pWatermark;

    // Copies the settings into the pages, and after OK back.
    void Load(const CSettings& settings);
    void Store(CSettings& settings) const;
    // OK: every page takes its values from its controls.
    void OnOK();
    void accept() override;

    // The settings' page setup editor: runs the sheet; TRUE after OK.
    static BOOL Edit(CSettings& settings);
    // Runs a shown sheet in place of exec() (tests press its buttons).
    using Runner = std::function<int(CPageSetupSheet&)>;
    static void SetRunner(Runner runner);

protected:
    void ShowPageHelp(qx::util::CTreePropertyPage* page, const QString& topic) override;
};
