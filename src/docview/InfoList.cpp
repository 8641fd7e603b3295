#include "docview/InfoList.h"

#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::docview {

QTreeWidget* PlaceInfoList(QWidget* page, QTreeWidget* list, int id)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    list->setParent(page);
    list->setObjectName(QString::number(id));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setMinimumSize(kInfoListWidth, kInfoListHeight);
    layout->addWidget(list);
    return list;
}

QTreeWidget* MakeInfoList(QWidget* page, int id)
{
    return PlaceInfoList(page, new QTreeWidget(page), id);
}

void SetInfoColumns(QTreeWidget* list, std::initializer_list<INFOCOLUMN> columns)
{
    QStringList labels;
    for (const INFOCOLUMN& c : columns)
        labels << c.label;
    list->setColumnCount(static_cast<int>(labels.size()));
    list->setHeaderLabels(labels);
    int column = 0;
    for (const INFOCOLUMN& c : columns)
        list->setColumnWidth(column++, kInfoListWidth * c.percent / 100);
}

void FitInfoColumns(QTreeWidget* list)
{
    // A value is read whole: each column is at least as wide as its longest text, and the list
    // asks for room for all of them (the page and its sheet grow with it).
    int total = 0;
    for (int column = 0; column < list->columnCount(); ++column) {
        const int needed =
            std::max(list->columnWidth(column),
                     std::max(list->header()->sectionSizeHint(column),
                              static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(column)));
        list->setColumnWidth(column, needed);
        total += needed;
    }
    const int frame = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
    // A very long path scrolls rather than push the sheet off a small screen.
    constexpr int kWidest = 900;
    list->setMinimumWidth(std::clamp(total + frame, kInfoListWidth, kWidest));
}

void AddInfoRow(QTreeWidget* list, std::initializer_list<QString> texts)
{
    auto* item = new QTreeWidgetItem(list);
    int column = 0;
    for (const QString& text : texts)
        item->setText(column++, text);
}

QFont InfoListFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setPixelSize(10);
    font.setBold(true);
    return font;
}

} // namespace qx::docview
