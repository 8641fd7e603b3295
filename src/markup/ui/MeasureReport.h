// "Measure Report": a measured path point by point in real-world units, with the segment lengths,
// the running total and, for a closed area, the area and perimeter. The report can be copied as
// text, exported as a semicolon-separated file, and an area turned into an area markup element.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

class CQuorvexView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CMeasureReport : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 248;
    static constexpr int kListId = 1349;
    static constexpr int kAreaId = 1150;
    static constexpr int kAreaUnitId = 1351;
    static constexpr int kPerimeterId = 1350;
    static constexpr int kPerimeterLabelId = 1357;
    static constexpr int kLengthUnitId = 1352;
    static constexpr int kCreateMarkupId = 1393;
    static constexpr int kUnitId = 1186;
    static constexpr int kScaleId = 1149;
    static constexpr int kDecimalsId = 1065;
    static constexpr int kUpdateId = 1353;
    static constexpr int kCopyId = 1301;
    static constexpr int kExportId = 1302;
    static constexpr int kMaxDecimals = 6;

    explicit CMeasureReport(QWidget* parent = nullptr);

    // Set by the caller before the dialog shows; the points stay the caller's.
    void SetPoints(const POINT* points, int count)
    {
        m_pPoints = points;
        m_nPointCount = count;
    }
    void SetView(CQuorvexView* view) { m_pView = view; }
    // The view's drawing scale first : second.
    void SetDrawingScale(int first, int second)
    {
        m_nScaleDivisor = first;
        m_nScaleMultiplier = second;
    }
    // 1: a closed area; 0: an open path.
    void SetAreaMode(int area) { m_bAreaMode = area; }

    double GetScaleFactor() const;
    // The factor a scale text gives: "a : b" is b / a, a bare number is itself; 0 when the text
    // gives none or a is 0.
    static double ScaleFactorOf(const QString& text);
    void Recalculate();
    const QString& GetReportText() const { return m_strReport; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    // Controls to members; FALSE (after telling the user) when the decimals are refused.
    BOOL TakeDialogData();
    void ShowDialogData();
    QString Number(double value) const;
    void OnScaleChosen(int index);
    void OnCopy();
    void OnExport();
    void OnCreateMarkup();
    int UnitCode() const;

    QTableWidget* m_wndList;
    QComboBox* m_wndScale;
    QComboBox* m_wndUnit;
    QString m_strPerimeter;
    QString m_strArea;
    QString m_strAreaUnit;
    QString m_strLengthUnit;
    QString m_strScale = QStringLiteral("1 : 1");
    int m_nDecimals;
    const POINT* m_pPoints = nullptr;
    int m_nPointCount = 0;
    QString m_strReport;
    double m_dUnitsPerInch = 1016.0;
    int m_nScaleMultiplier = 1;
    int m_nScaleDivisor = 1;
    int m_bAreaMode = 1;
    CQuorvexView* m_pView = nullptr;

    QLineEdit* m_pArea;
    QLineEdit* m_pPerimeter;
    QLabel* m_pAreaUnit;
    QLabel* m_pLengthUnit;
    QLabel* m_pPerimeterLabel;
    QLineEdit* m_pDecimals;
    QPushButton* m_pCreateMarkup;
};
