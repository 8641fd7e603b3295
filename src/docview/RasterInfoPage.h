// "Raster Data" of the File Information sheet: depth, size and memory of every picture the
// document holds.
#pragma once

#include "util/controls/PropertySheetBase.h"

class CQuorvexDoc;
class QTreeWidget;

class CRasterInfoPage : public qx::util::CTreePropertyPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 183;
    static constexpr int kListId = 1220;

    explicit CRasterInfoPage(CQuorvexDoc* document = nullptr);

protected:
    void OnInitDialog() override;

private:
    CQuorvexDoc* m_pDocument;
    QTreeWidget* m_pList = nullptr;
};
