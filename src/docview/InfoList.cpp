#include "docview/InfoList.h"

#include <QFont>
#include <QTreeWidget>
#include <QVBoxLayout>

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
