// The picture with the program's title shown over the main window at the end of an interactive
// start. It goes away after its display time or as soon as the mouse moves over it. A picture
// that cannot be read means no splash, silently.
#pragma once

#include "platform/Types.h"

#include <QImage>
#include <QString>
#include <QWidget>

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    // The title line is centred in this band of the picture, which is drawn for 600 pixels' width.
    static constexpr int kTitleTop = 274;
    static constexpr int kTitleBottom = 316;
    static constexpr int kTitleWidth = 600;

    ~CSplashWnd() override;

    // Whether a splash is shown, its picture and how long it stays.
    static void SetOptions(BOOL show, const QString& picturePath, int displayMs);
    static BOOL IsEnabled();
    static const QString& GetPicturePath();
    static int GetDisplayTime();
    // Shows the splash over the main window when enabled and none is showing.
    static void ShowSplash(QWidget* mainWindow);
    // The splash on screen; null when none.
    static CSplashWnd* GetCurrent();

    // Reads the picture and makes the window at its size, centred on the parent. FALSE, with no
    // window, when the picture cannot be read.
    BOOL Create(QWidget* parent);
    const QImage& GetPicture() const { return m_image; }
    // A picture file as an image; null when it is missing, not a regular file, not a picture,
    // damaged or unreasonably large. Nothing is reported.
    static QImage ReadPicture(const QString& path);
    // Ends the splash: the window goes and the current splash becomes null.
    void HideSplashScreen();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    CSplashWnd();

    QImage m_image;
    int m_nTimer = 0;
};
