// "Used Pens" of the File Information sheet: every pen that draws something, with its item count,
// width and line type.
#pragma once

#include "util/controls/PropertySheetBase.h"

class CQuorvexDoc;
class QTreeWidget;

class CPenInfoPage : public qx::util::CTreePropertyPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 158;
    static constexpr int kListId = 1146;

    explicit CPenInfoPage(CQuorvexDoc* document = nullptr);

    // The pattern that stands for a line type in the "Style" column.
    static const char* LineTypePattern(int lineType);

protected:
    void OnInitDialog() override;

private:
    CQuorvexDoc* m_pDocument;
    QTreeWidget* m_pList = nullptr;
};
