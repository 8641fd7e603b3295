// A header for the sortable list that paints its headings and the sort triangle itself, in the
// 3-D highlight and shadow colours, instead of showing the arrow bitmaps.
#pragma once

#include <QHeaderView>

class CSortListHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit CSortListHeader(QWidget* parent = nullptr);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};
