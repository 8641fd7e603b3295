// The list of the "Pages" pane: one thumbnail per page of the active document, captioned with
// the page number and size. The main frame fills it and answers its clicks.
#pragma once

#include <QListWidget>

class CPageListControl : public QListWidget {
    Q_OBJECT

public:
    explicit CPageListControl(QWidget* parent);

protected:
    // Over a thumbnail nothing happens; elsewhere the request goes on, so the surrounding bar may
    // show its own menu.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    void KeepSelectionColours();
};
