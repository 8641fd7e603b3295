#include "frame/PageListControl.h"

#include <QApplication>
#include <QContextMenuEvent>

CPageListControl::CPageListControl(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::SingleSelection);
    KeepSelectionColours();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setWordWrap(true);
    setUniformItemSizes(true);
}

void CPageListControl::KeepSelectionColours()
{
    // The selection stays visible while another window has the focus; only those two colours
    // are the pane's own, the rest follows the look.
    QPalette colours = QApplication::palette(this);
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

void CPageListControl::changeEvent(QEvent* event)
{
    QListWidget::changeEvent(event);
    // A new look brings a new highlight colour.
    if (event->type() == QEvent::ApplicationPaletteChange)
        KeepSelectionColours();
}

void CPageListControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (itemAt(event->pos()))
        event->accept();
    else
        event->ignore();
}
