// A small top-most tool-tip window showing a few lines of text near the mouse: an element's info
// text, a measured value, a note. It never takes the focus or activation, sizes itself to its
// text and can hide itself after a timeout.
#pragma once

#include "platform/Types.h"

#include <QFont>
#include <QPoint>
#include <QString>

#include <memory>

class QTimer;
class QWidget;

class CBubble {
public:
    CBubble();
    virtual ~CBubble();
    CBubble(const CBubble&) = delete;
    CBubble& operator=(const CBubble&) = delete;

    // Makes the window (and, for the first bubble of the program, the shared font).
    virtual BOOL Create();
    // The shared line height: the font's height and leading and the border.
    virtual int GetLineHeight();
    virtual void Hide();
    virtual BOOL IsCreated() { return m_bCreated; }
    // Only the first bubble window made in the program fixes the font size.
    virtual void SetFontSize(int points) { m_nFontSize = points; }
    // Shows the text at the screen point (a negative x centres the bubble on -x); after timeout
    // milliseconds (when above 0) it hides itself.
    virtual void Show(QPoint position, const QString& text, int timeout = 0);

    bool IsVisible() const;
    // Where the bubble was shown last, after the corrections that keep it on the screen.
    QPoint GetShownPosition() const { return m_ptLast; }
    const QString& GetText() const { return m_strText; }
    // The window, null before Create; its hide timer is its child named "1000".
    QWidget* GetWindow() const;
    // The font every bubble draws with; null before the first window was made.
    static const QFont* GetSharedFont();

private:
    class Window;
    void SetText(const QString& text);

    int m_nFontSize = 8;
    QTimer* m_pTimer = nullptr;
    BOOL m_bCreated = FALSE;
    int m_nLineCount = 1;
    QPoint m_ptLast;
    QString m_strText;
    std::unique_ptr<Window> m_pWindow;
};
