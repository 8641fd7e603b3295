#include "docview/InfoList.h"

#include <QFont>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::docview {

namespace {

// The list's size on its page, from which the columns take their shares.
constexpr int kListWidth = 360;
constexpr int kListHeight = 270;

} // namespace

QTreeWidget* MakeInfoList(QWidget* page, int id)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* list = new QTreeWidget(page);
    list->setObjectName(QString::number(id));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setAllColumnsShowFocus(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setMinimumSize(kListWidth, kListHeight);
    layout->addWidget(list);
    return list;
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
        list->setColumnWidth(column++, kListWidth * c.percent / 100);
}

void AddInfoRow(QTreeWidget* list, std::initializer_list<QString> texts)
{
    auto* item = new QTreeWidgetItem(list);
    int column = 0;
    for (const QString& text : texts)
        item->setText(column++, text);
}

void SortInfoListByText(QTreeWidget* list)
{
    QHeaderView* header = list->header();
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    // The header turns its indicator at each click (a new column starts ascending).
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, list,
                     [list](int column, Qt::SortOrder order) {
                         if (column >= 0)
                             list->sortItems(column, order);
                     });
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
