// The floating overview of the active view's whole page: the page drawn to fit the window with the
// view's orientation and markup, and a red rectangle around the part the view shows. A left drag
// pans the view, a right-button band zooms it to the band. The main frame owns one for the run.
#pragma once

#include "platform/Types.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class CQuorvexView;

class CReferenceWindow : public QWidget {
    Q_OBJECT

public:
    CReferenceWindow();
    // Writes the window's placement back to the profile.
    ~CReferenceWindow() override;

    // Makes the stay-on-top tool window owned by the main frame, where the profile last left it.
    BOOL Create(QWidget* mainFrame);
    // Shows it without taking the focus.
    void Show();
    void Hide();
    // TRUE when the view differs from the one shown (null: none).
    BOOL SetView(CQuorvexView* view);
    CQuorvexView* GetView() const { return m_pView; }
    // The view's visible area in layout drawing units; only repaints.
    void SetVisibleRect(const RECT* visible);
    const RECT& GetVisibleRect() const { return m_rcVisible; }
    void SetOrientation(double rotation, bool mirror, bool flip, const RECT* visible = nullptr);
    // Renders the overview again at the next paint.
    void Refresh();
    // Overview pixels per drawing unit of the last rendering.
    double GetOverviewZoom() const { return m_dZoom; }

protected:
    // Keeps the area inside the rotated page on its right and bottom sides.
    void ClampToPage(RECT& area) const;
    void RenderOverview();
    // The shown document is on another page than the overview was rendered from.
    bool PageChanged() const;
    // Centres the visible area on a client point and scrolls the view there.
    void DragTo(const QPoint& point);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    CQuorvexView* m_pView = nullptr;
    QImage m_bmpOverview;
    BOOL m_bBitmap = FALSE;
    SIZE m_sizeBitmap{0, 0};
    BOOL m_bCurrent = FALSE;
    // The page the overview shows: a view turned to another page needs a new one.
    int m_nRenderedPage = -1;
    double m_dRotation = 0;
    bool m_bFlip = false;
    bool m_bMirror = false;
    RECT m_rcVisible{0, 0, 0, 0};
    double m_dZoom = 0;
    BOOL m_bDragging = FALSE;
    BOOL m_bBand = FALSE;
    QPoint m_ptBandStart;
    QPoint m_ptBandEnd;
    BOOL m_bCreated = FALSE;
    BOOL m_bPlaced = FALSE;
};
