// "Other" of the Formats category: how PDF and PostScript pages are rasterised and how DXF
// drawings are measured and lettered.
#pragma once

#include "frame/options/OptionPage.h"

#include <QTreeWidgetItem>

namespace qx::options {

// The setters only store values and do not touch rows that already exist, so the owner calls them
// before the page is built. The getters return what was last stored, which is the user's input
// only after OnOK.
class COtherFormats : public COptionPage {
    Q_OBJECT
public:
    explicit COtherFormats(QWidget* parent = nullptr);

    void SetPdfImportDpi(int v) { m_nPdfDpi = v; }
    int GetPdfImportDpi() const { return m_nPdfDpi; }
    void SetPdfImportBpp(int v) { m_nPdfBpp = v; }
    int GetPdfImportBpp() const { return m_nPdfBpp; }
    void SetPsImportDpi(int v) { m_nPsDpi = v; }
    int GetPsImportDpi() const { return m_nPsDpi; }
    void SetPsImportBpp(int v) { m_nPsBpp = v; }
    int GetPsImportBpp() const { return m_nPsBpp; }
    void SetPsImportFlag(BOOL v) { m_bPsNoCrop = v; }
    BOOL GetPsImportFlag() const { return m_bPsNoCrop; }
    void SetDxfImportUnits(int v) { m_nDxfUnits = v; }
    int GetDxfImportUnits() const { return m_nDxfUnits; }
    void SetDxfImportFont(const QString& v) { m_szDxfFont = v; }
    const QString& GetDxfImportFont() const { return m_szDxfFont; }

    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    int m_nPdfDpi = 0;
    int m_nPdfBpp = 0;
    int m_nPsDpi = 0;
    int m_nPsBpp = 0;
    // An int behind a BOOL interface; no binding covers it, OnOK reads its row.
    int m_bPsNoCrop = 0;
    // 1 is metric and 0 imperial; OnOK stores no other number.
    int m_nDxfUnits = 0;
    QString m_szDxfFont;
    // The row pointers are null until OnInitDialog. OnOK and Bindings use them. The "Imperial" row
    // has no pointer, since the state of "Metric" alone decides the unit.
    QTreeWidgetItem* m_pPdfDpi = nullptr;
    QTreeWidgetItem* m_pPdfBpp = nullptr;
    QTreeWidgetItem* m_pPsDpi = nullptr;
    QTreeWidgetItem* m_pPsBpp = nullptr;
    QTreeWidgetItem* m_pPsNoCrop = nullptr;
    QTreeWidgetItem* m_pMetric = nullptr;
    QTreeWidgetItem* m_pFont = nullptr;
};

} // namespace qx::options
