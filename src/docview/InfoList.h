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

// The list's size on its page, from which the columns take their shares.
inline constexpr int kInfoListWidth = 360;
inline constexpr int kInfoListHeight = 270;

// Lays `list` over the whole page as control `id`.
QTreeWidget* PlaceInfoList(QWidget* page, QTreeWidget* list, int id);
// A plain list laid over the whole page.
QTreeWidget* MakeInfoList(QWidget* page, int id);
void SetInfoColumns(QTreeWidget* list, std::initializer_list<INFOCOLUMN> columns);
void AddInfoRow(QTreeWidget* list, std::initializer_list<QString> texts);
// Widens the columns to their longest texts and the list to hold them all.
void FitInfoColumns(QTreeWidget* list);
// The fixed-pitch bold face of the pen and picture lists.
QFont InfoListFont();

} // namespace qx::docview
