// The page of the File Information sheet that lists what the reader stored about one page (the
// tags of a TIFF page, a photo's camera data), under the title the reader gave that data.
#pragma once

#include "util/controls/PropertySheetBase.h"

class CQuorvexDoc;
class QTreeWidget;

class CMetaData : public qx::util::CTreePropertyPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 341;
    static constexpr int kListId = 1477;

    // The tab reads "Meta Data" unless a title is given.
    explicit CMetaData(CQuorvexDoc* document = nullptr, const QString& title = QString());

    void SetPage(int page) { m_nPage = page; }

protected:
    void OnInitDialog() override;

private:
    CQuorvexDoc* m_pDocument;
    int m_nPage = 0;
    QTreeWidget* m_pList = nullptr;
};
