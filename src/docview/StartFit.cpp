#include "docview/StartFit.h"

#include "docview/QuorvexView.h"

#include <QEvent>
#include <QScrollBar>

#include <tuple>

namespace qx::docview {
namespace {

using Shown = std::tuple<double, double, int, int>;

Shown WhatIsShown(const CQuorvexView& view)
{
    return {view.GetZoom(), view.GetRotation(), view.horizontalScrollBar()->value(),
            view.verticalScrollBar()->value()};
}

// Lives on the view's drawing area; ends itself once the view shows something other than the
// fit it made last.
class StartFitKeeper : public QObject {
public:
    StartFitKeeper(CQuorvexView* view, double rotation)
        : QObject(view->viewport()), m_view(view), m_rotation(rotation)
    {
        Fit();
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Resize || watched != m_view->viewport() || m_fitting)
            return false;
        if (WhatIsShown(*m_view) != m_shown)
            deleteLater();
        else
            Fit();
        return false;
    }

private:
    void Fit()
    {
        // The fit itself may show or hide scroll bars and so resize the area again.
        m_fitting = true;
        m_view->ApplyStartRotation(m_rotation);
        m_fitting = false;
        m_shown = WhatIsShown(*m_view);
    }

    CQuorvexView* m_view;
    double m_rotation;
    Shown m_shown;
    bool m_fitting = false;
};

} // namespace

void FitAtStartRotation(CQuorvexView* view, double rotation)
{
    new StartFitKeeper(view, rotation);
}

} // namespace qx::docview
