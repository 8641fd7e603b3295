// A view for the painting, zoom and reference-window tests: counts its renderings, records the
// rectangles it is asked to show and can paint a markup square, plus a guard for the settings
// these tests change.
#pragma once

#include "app/Settings.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/RecordingFrame.h"
#include "platform/DeviceContext.h"
#include "support/ScopedSetting.h"
#include "support/TempFolder.h"
#include "support/TempProfile.h"

#include <QApplication>
#include <QByteArray>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

namespace qx::test {

class PaintedView : public CQuorvexView {
public:
    int RenderPage(qx::CDeviceContext& dc, double zoom, int offsetX, int offsetY, const RECT& clip,
                   BOOL printing, COLORREF background, BOOL cache) override
    {
        ++renders;
        return CQuorvexView::RenderPage(dc, zoom, offsetX, offsetY, clip, printing, background, cache);
    }

    // With `realMarkup` the document's markup is drawn as the view draws it. With `markupSquare`,
    // the markup is a red square over drawing units (0, 0)-(1016, 1016), one pixel wider on every
    // side, placed from the page corner it is given.
    void DrawMarkup(qx::CDeviceContext& dc, double zoom, int pageX, int pageY, const RECT& clip,
                    BOOL printing, COLORREF background, int page) override
    {
        if (realMarkup)
            return CQuorvexView::DrawMarkup(dc, zoom, pageX, pageY, clip, printing, background, page);
        if (!markupSquare)
            return;
        double wr = 0, hr = 0;
        GetRotatedPageSize(wr, hr);
        const int left = pageX, right = pageX + static_cast<int>(1016 * zoom);
        const int top = pageY + static_cast<int>((hr - 1016) * zoom);
        const int bottom = pageY + static_cast<int>(hr * zoom);
        dc.FillRect(RECT{left - 1, top - 1, right + 2, bottom + 2}, qx::DcBrush::Solid(RGB(255, 0, 0)));
    }

    void ShowDrawingRect(const RECT& rect, BOOL fit) override
    {
        shown.push_back({rect, fit, horizontalScrollBar()->value(), verticalScrollBar()->value()});
        CQuorvexView::ShowDrawingRect(rect, fit);
    }

    // Paints the client area once, as the screen would, and returns it.
    QImage Grab() { return viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Runs the paints already asked for and starts counting renderings afresh.
    void Settle()
    {
        QApplication::processEvents();
        renders = 0;
    }

    struct Shown {
        RECT rect;
        BOOL fit;
        int scrollX, scrollY; // before the call
    };
    int renders = 0;
    bool markupSquare = false;
    bool realMarkup = false;
    std::vector<Shown> shown;
};

// Puts back the settings the view commands and the painting tests change.
class ViewSettingsGuard : public SettingsRestore {
public:
    ViewSettingsGuard()
        : SettingsRestore(&theSettings.MinimizeRedraws, &theSettings.OptimizedRedraw,
                          &theSettings.MaxBitmapSize, &theSettings.GUILook, &theSettings.BackColorIndex,
                          &theSettings.Monochrome, &theSettings.Grayscale, &theSettings.ClipboardFormat,
                          &theSettings.InitZoomType, &theSettings.CustomBackColor,
                          &theSettings.MagnifierScale)
    {
    }
};

// An HPGL page of exactly width x height units with a diagonal from its lower-left to its
// upper-right corner.
inline QByteArray DiagonalPlot(int width, int height)
{
    return "IN;SP1;PU0,0;PD" + QByteArray::number(width - 1) + "," + QByteArray::number(height - 1) +
           ";PU;SP0;";
}

// A document and its painted view in a profile and settings of their own.
class PaintedViewTest : public ::testing::Test {
protected:
    TempProfile profile;
    TempFolder dir;
    ViewSettingsGuard guard;
    RecordingFrame frame;
    CQuorvexDoc doc;
    PaintedView view;

    void Open(const QByteArray& file, const QString& name = QStringLiteral("p.plt"))
    {
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(name, file)));
        view.SetDocument(&doc);
    }

    // Shows the open page at `zoom` in a client area of the given size, unscrolled, with an
    // empty zoom history and the paints it caused done.
    void Present(double zoom, int width, int height)
    {
        view.setFrameStyle(QFrame::NoFrame);
        view.resize(width, height);
        view.show();
        QApplication::processEvents();
        view.SetZoom(zoom);
        view.UpdateLayout(TRUE);
        view.GetZoomHistory().Clear();
        view.Settle();
    }
};

// Whether ink (a dark pixel, antialiased edges included) lies within one pixel of (x, y).
inline bool Inked(const QImage& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.valid(x + dx, y + dy) && qGray(image.pixel(x + dx, y + dy)) < 128)
                return true;
    return false;
}

} // namespace qx::test
