#include "frame/PageListControl.h"

#include <QApplication>
#include <QContextMenuEvent>

CPageListControl::CPageListControl(QWidget* parent) : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::SingleSelection);
    KeepSelectionColours();
    // Both bars come as the thumbnails need them; an empty bar only narrows the pane.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    // A caption breaks only at its own line end: wrapped at the thumbnail's width, the size line
    // broke and was cut off.
    setWordWrap(false);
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
