// The one list that fills each page of the File Information sheet: a report list of columns sized
// as shares of the list's width, and rows of texts.
#pragma once

#include <QString>

#include <initializer_list>

class QFont;
class QTreeWidget;
class QWidget;

namespace qx::docview {

struct INFOCOLUMN {
    QString label;
    // Per cent of the list's width.
    int percent;
};

// The list (control `id`) laid over the whole page.
QTreeWidget* MakeInfoList(QWidget* page, int id);
void SetInfoColumns(QTreeWidget* list, std::initializer_list<INFOCOLUMN> columns);
void AddInfoRow(QTreeWidget* list, std::initializer_list<QString> texts);
// A click on a column's header sorts the rows by that column's text, the next click the other way.
void SortInfoListByText(QTreeWidget* list);
// The fixed-pitch bold face of the pen and picture lists.
QFont InfoListFont();

} // namespace qx::docview
