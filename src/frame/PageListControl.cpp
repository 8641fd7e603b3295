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
    // The selection stays visible while another window has the focus. Only those two colours
    // are the pane's own; every other one follows the look.
    const QPalette look = QApplication::palette(this);
    QPalette colours;
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     look.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     look.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);
}

bool CPageListControl::event(QEvent* event)
{
    const bool handled = QListWidget::event(event);
    // A new look brings a new highlight colour.
    if (event->type() == QEvent::ApplicationPaletteChange)
        KeepSelectionColours();
    return handled;
}

void CPageListControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (itemAt(event->pos()))
        event->accept();
    else
        event->ignore();
}
