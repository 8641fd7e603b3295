// The detail magnifier: a small stay-on-top tool window showing an enlarged piece of the active
// drawing around the mouse, with a cross on the mouse position. The view draws the picture into
// the window's buffer on every mouse move; the window keeps its placement between runs, offers
// the zoom menu and puts the cross on top. The main frame owns one for the whole run and hides it
// instead of destroying it when it is closed.
#pragma once

#include "platform/Types.h"

#include <QImage>
#include <QWidget>

class CDetailMagnifier : public QWidget {
    Q_OBJECT

public:
    // Commands of the context menu.
    enum : unsigned { kZoomIn = 32817, kZoomOut = 32818, kDefault = 32819 };

    CDetailMagnifier();
    // Writes the window's placement back to the profile.
    ~CDetailMagnifier() override;

    // Makes the hidden tool window owned by the main frame, where the profile last left it.
    BOOL Create(QWidget* mainFrame);
    // Shows it without taking the focus.
    void Show();
    void Hide();

    // The client-sized picture the view draws into; its dots per inch.
    QImage* GetPicture() { return &m_picture; }
    int GetDpi() const;
    // Puts the cross on the centre of the picture and shows the picture.
    void DrawCrosshair();
    // Shows the plain background until the view draws again: the picture of a drawing that is
    // no longer in front, or no longer open, does not stay on show.
    void Clear();
    // Zoom In, Zoom Out and Default change the magnification; the picture follows at the next
    // mouse move over the view.
    void OnCommand(unsigned id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Half the length of each arm of the cross: half a cursor's width.
    int m_nCrossSize;
    QImage m_picture;
    BOOL m_bCreated = FALSE;
    BOOL m_bPlaced = FALSE;
};
