// "File Properties" of the File Information sheet: the file's format, name, folder, size and
// times, the current page's size, the page count, the raster resolution and the page's
// description.
#pragma once

#include "util/controls/PropertySheetBase.h"

#include <QString>

#include <cstdint>

class CQuorvexDoc;
class QTreeWidget;

class CFileInfoPage : public qx::util::CTreePropertyPage {
    Q_OBJECT

public:
    static constexpr int kDialogId = 157;
    static constexpr int kListId = 1467;

    explicit CFileInfoPage(CQuorvexDoc* document = nullptr);

    // "1023 bytes", "1.00 KB (1024 bytes)", "1.00 MB (1048576 bytes)".
    static QString FileSizeText(std::int64_t size);
    // The page's width and height in inches as the workspace shows lengths, with the matching
    // paper's name where there is one.
    static QString PageSizeText(double widthInches, double heightInches);

protected:
    void OnInitDialog() override;

private:
    CQuorvexDoc* m_pDocument;
    QTreeWidget* m_pList = nullptr;
};
