// The automatic scrolling of a middle click: a small round window over the point clicked that
// scrolls the view every 10 ms towards the mouse, the faster the farther the mouse is from where
// it started, until the next middle click or until the view loses the focus.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CQuorvexView;

class CWheelWnd : public QWidget {
    Q_OBJECT

public:
    // Directions of the scrolling.
    enum : int { kNone = -1, kUp = 1, kLeft = 2, kDown = 3, kRight = 4 };
    // The direction cursors: resources of the program's cursor pictures.
    enum : int {
        kCursorUp = 149,
        kCursorNone = 150,
        kCursorDown = 151,
        kCursorLeft = 152,
        kCursorRight = 153
    };
    static constexpr int kSize = 30;
    // How far the pointer is moved up and left so that it stands at the window's corner.
    static constexpr int kPointerShift = 15;

    CWheelWnd();
    ~CWheelWnd() override;

    // Opens the window centred on the view's client point; FALSE (and the object deleted later)
    // when the view can scroll in neither direction.
    bool Start(CQuorvexView* view, QPoint press);
    // Moves the view's scroll position by step pixels in a direction; TRUE when it moved.
    bool Scroll(int direction, int step);
    // One tick of the timer: the direction and speed from the mouse's distance to the origin.
    void OnTimer();

    QPoint GetOrigin() const { return m_origin; }
    int GetImageOffset() const { return m_nImageOffset; }
    int GetCursorResource() const { return m_nCursor; }
    // The 78 x 26 indicator: arrows in four directions, left-right, up-down.
    static QImage IndicatorPicture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<CQuorvexView> m_pView;
    QPoint m_origin;
    QImage m_indicator;
    int m_nImageOffset = 0;
    QTimer m_timer;
    bool m_bNoVertical = true;
    bool m_bNoHorizontal = true;
    bool m_bPointerMoved = false;
    int m_nCursor = 0;
};
