// One sort of a sortable list's rows by the texts of one column.
#pragma once

#include "util/controls/SortListCtrl.h"

#include <vector>

class CSortClass {
public:
    // Takes the rows and their texts in the column.
    CSortClass(CSortListCtrl* list, int column);
    virtual ~CSortClass();
    CSortClass(const CSortClass&) = delete;
    CSortClass& operator=(const CSortClass&) = delete;

    void Sort(BOOL ascending, int sortType);

    // Below 0 when the first row goes before the second. The parameter is the sort type,
    // negative for a descending sort.
    static int CompareItems(const CSortItem& first, const CSortItem& second, int sortParam);

private:
    CSortListCtrl* m_pList;
    std::vector<CSortItem> m_items;
};
