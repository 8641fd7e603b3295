// A view with a plot open for the tests of the view tools' results: mouse and key helpers, the
// clipboard, the info bubble and status texts, a recording measure report and the settings the
// tools read, put back afterwards.
#pragma once

#include "app/TranslationStrings.h"
#include "docview/MarkupDialogs.h"
#include "docview/PaintedView.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "support/ScopedSetting.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace qx::test {

// Drives a real view with mouse events sent to its viewport and gathers what the tools leave
// behind: added elements, status messages, bubble text, clipboard text and measure reports.
// ViewToolTest sets known settings before each test; Show then opens a plot and fixes size and
// zoom, and has to come before At and the mouse helpers. At turns drawing points into client
// points for Move, Drag and Click. Guards and recorders are declared ahead of the document and
// view, so they are still in place while those are destroyed.
class CountingView : public PaintedView {
public:
    void OnElementAdded(int id) override
    {
        ++added;
        PaintedView::OnElementAdded(id);
    }
    int QueryPen() const { return m_nQueryPen; }
    // Tools whose commands are not the subject of a test are set directly.
    void SetTool(int tool) { m_nToolMode = tool; }
    int added = 0;
};

// One measure report as it was asked for; kind starts at -1 so that an unfilled record stands out.
struct ReportCall {
    std::vector<POINT> points;
    CQuorvexView* view = nullptr;
    int first = 0, second = 0, kind = -1;
};

// Puts itself in place as the dialogs for as long as it lives. Leaving sets the pointer to null
// and not back to an earlier object, so two of these must not overlap.
class ReportRecorder : public qx::docview::CMarkupDialogs {
public:
    ReportRecorder() { qx::docview::SetMarkupDialogs(this); }
    ~ReportRecorder() override { qx::docview::SetMarkupDialogs(nullptr); }
    void MeasureReport(const POINT* points, int count, CQuorvexView* view, int first, int second,
                       int kind) override
    {
        // The points are copied, so a test can read them after the caller's array is gone.
        calls.push_back({std::vector<POINT>(points, points + count), view, first, second, kind});
    }
    std::vector<ReportCall> calls;
};

// The settings these tests change, put back afterwards.
class ToolSettings : public qx::test::SettingsRestore {
public:
    // Only what is listed here gets restored by this class; a test that changes some other setting
    // has to see to it itself.
    ToolSettings()
        : SettingsRestore(&theSettings.Metric, &theSettings.UseUserUnits, &theSettings.UserUnitScale,
                          &theSettings.UserUnitName, &theSettings.CoordinatePrecision,
                          &theSettings.ShowMeasureReport, &theSettings.MeasureTooltip,
                          &theSettings.SnapEnabled, &theSettings.WheelZoomPan, &theSettings.WheelZoomCentered,
                          &theSettings.RasterDpi, &theSettings.RasterBitsPerPixel, &theMarkupDefaults)
    {
    }
};

class ViewToolTest : public ::testing::Test {
protected:
    TempProfile profile;
    TempFolder dir;
    ViewSettingsGuard guard;
    ToolSettings measureSettings;
    RecordingFrame frame;
    ReportRecorder reports;
    CQuorvexDoc doc;
    CountingView view;

    void SetUp() override
    {
        theSettings.MinimizeRedraws = 1;
        theSettings.OptimizedRedraw = 1;
        theSettings.MaxBitmapSize = 512;
        theSettings.BackColorIndex = 0;
        // With snapping off, a click lands on the point it was aimed at and not on a nearby line
        // end.
        theSettings.SnapEnabled = 0;
        theSettings.Metric = 1;
        theSettings.UseUserUnits = 0;
        theSettings.CoordinatePrecision = 2;
        theSettings.MeasureTooltip = 1;
        theSettings.ShowMeasureReport = 0;
        // A known text, so a test can tell a tool that copied nothing from one that did.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // The tools' labels come from the program's text resources, installed beside it.
        if (!theSettings.Translations) {
            theSettings.Translations = std::make_unique<CTranslationStrings>();
            theSettings.Translations->LoadFile(QCoreApplication::applicationDirPath() +
                                               QStringLiteral("/Quorvex.TextResources"));
            // Remembers that this fixture loaded the texts, so TearDown leaves alone those that
            // were there before.
            m_bOwnTranslations = true;
        }
    }
    void TearDown() override
    {
        if (m_bOwnTranslations)
            theSettings.Translations.reset();
    }
    bool m_bOwnTranslations = false;

    void Show(const QByteArray& file, double zoom, const QString& name = QStringLiteral("p.plt"),
              int width = 400, int height = 300)
    {
        ASSERT_TRUE(doc.OnOpenDocument(dir.Write(name, file)));
        view.SetDocument(&doc);
        view.setFrameStyle(QFrame::NoFrame);
        view.resize(width, height);
        view.show();
        QApplication::processEvents();
        view.SetZoom(zoom);
        view.Settle();
        if (view.GetToolMode() == TOOLMODE_ZOOMWINDOW)
            view.OnCommand(ID_ZOOM_WINDOW);
    }
    QWidget* port() { return view.viewport(); }
    // The client point of a drawing point.
    QPoint At(int x, int y)
    {
        // Converts in place and includes the scroll position, so the result holds only until the
        // view is scrolled or zoomed.
        view.DrawingToClient(x, y, TRUE);
        return {x, y};
    }
    void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton)
    {
        // A move has no button of its own; those held down are passed separately, and that is how
        // a tool tells dragging from hovering. The event is delivered before the call returns.
        QMouseEvent move(QEvent::MouseMove, p, port()->mapToGlobal(p), Qt::NoButton, held, Qt::NoModifier);
        QApplication::sendEvent(port(), &move);
    }
    void Drag(QPoint a, QPoint b)
    {
        QTest::mousePress(port(), Qt::LeftButton, {}, a);
        // A single move with the left button held leads straight to the end point, with no stops
        // between.
        Move(b, Qt::LeftButton);
        QTest::mouseRelease(port(), Qt::LeftButton, {}, b);
    }
    void Click(QPoint p)
    {
        // The pointer arrives first, as with a real mouse, so a tool that follows movement knows
        // the place before the press.
        Move(p);
        QTest::mouseClick(port(), Qt::LeftButton, {}, p);
    }
    QString Clipboard() { return QGuiApplication::clipboard()->text(); }
    // A hidden bubble gives an empty string, even if it still holds an old text.
    QString Bubble() { return view.GetInfoBubble().IsVisible() ? view.GetInfoBubble().GetText() : QString(); }
    QString LastStatus()
    {
        const QStringList all = frame.With("SetStatusMessage ");
        // Cuts off the call's name and the space after it, 17 characters together. "(none)" keeps
        // a missing message apart from an empty one.
        return all.isEmpty() ? QStringLiteral("(none)") : all.back().mid(17);
    }
    // A list of the moment: elements added afterwards are not in it, so ask again after each step.
    std::vector<CAnnotateElement*> Elements()
    {
        std::vector<CAnnotateElement*> out;
        int count = 0;
        doc.GetAnnotate()->GetElementCount(&count);
        for (int i = 0; i < count; ++i) {
            CAnnotateElement* e = nullptr;
            doc.GetAnnotate()->GetElementAt(i, &e);
            out.push_back(e);
        }
        return out;
    }
};

} // namespace qx::test
