// The measuring tools' results: the running length, area and angle while a line, rectangle,
// polygon or polyline is drawn, and the result at its end in the status bar, the info bubble, the
// clipboard or the measure report. Lengths are shown in millimetres or inches at the view's
// drawing scale, or in the user's own unit.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/MarkupDialogs.h"
#include "platform/Format.h"
#include "util/Geometry.h"
#include "util/SystemHelpers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <span>

using qx::docview::Frame;

namespace {

constexpr double kUnitsPerInch = 1016.0;
constexpr double kMmPerInch = 25.4;
constexpr double kPi = 3.141592653589793;
// Far more decimals than any measurement has; a larger setting would only make huge texts.
constexpr int kMaxDecimals = 15;

// How drawing units become the numbers shown: one factor per unit of length (its square for
// areas), the unit names and the decimals.
struct MeasureUnits {
    double perUnit = 1.0;
    QString length;
    QString area;
    int decimals = 2;

    double Length(double d) const { return d * perUnit; }
    double Area(double a) const { return a * perUnit * perUnit; }
    // Each value is formatted on its own and joined to the texts around it: a unit name the user
    // typed (a '%' in it included) then prints as typed.
    QString Number(double v) const { return qx::CFormatQ("%2.*f", decimals, v); }
    QString Len(double d) const { return Number(Length(d)); }
};

MeasureUnits UnitsAt(double drawingScale)
{
    MeasureUnits u;
    u.perUnit = drawingScale / kUnitsPerInch;
    if (theSettings.Metric) {
        u.perUnit *= kMmPerInch;
        u.length = theSettings.UnitNameMm;
        u.area = theSettings.AreaUnitNameMm;
    } else {
        u.length = theSettings.UnitNameInch;
        u.area = theSettings.AreaUnitNameInch;
    }
    if (theSettings.UseUserUnits) {
        u.perUnit *= theSettings.UserUnitScale;
        u.length = theSettings.UserUnitName;
        u.area = theSettings.UserUnitName + QStringLiteral("\u00B2");
    }
    u.decimals = std::clamp(theSettings.CoordinatePrecision, 0, kMaxDecimals);
    return u;
}

const QString& UIText(int id)
{
    return theSettings.GetUIText(id);
}

const QString kArea = QStringLiteral("Area");
const QString kPerimeter = QStringLiteral("Perimeter");
const QString kLength = QStringLiteral("Length");

void SetStatus(const QString& text)
{
    if (auto* frame = Frame())
        frame->SetStatusMessage(text);
}

void Copy(const QString& text)
{
    // A clipboard that cannot take the text loses it; the bubble shows it all the same.
    qx::util::CopyTextToClipboard(nullptr, text);
}

} // namespace

void CQuorvexView::ShowLiveMeasurement()
{
    const MeasureUnits u = UnitsAt(GetDrawingScaleFactor());
    const QPoint origin = viewport()->mapToGlobal(QPoint(0, 0));
    const std::span<const POINT> points(m_MeasurePoints.data(), static_cast<std::size_t>(kMeasurePoints));
    switch (m_nToolMode) {
    case TOOLMODE_MEASURELINE: {
        if (!m_bMeasuring || m_dZoom <= 0)
            return;
        // The two points as the screen shows them: on a turned view dX and dY follow the screen.
        const double dx = std::abs(m_ptCurrent.x() - m_ptAnchor.x()) / m_dZoom;
        const double dy = std::abs(m_ptCurrent.y() - m_ptAnchor.y()) / m_dZoom;
        const double l = std::sqrt(dx * dx + dy * dy);
        SetStatus(UIText(1) + ' ' + u.Len(l) + ' ' + u.length + " dX " + u.Len(dx) + ' ' + u.length + " dY " +
                  u.Len(dy) + ' ' + u.length + '.');
        break;
    }
    case TOOLMODE_MEASURERECT: {
        if (!m_bMeasuring || !theSettings.MeasureTooltip)
            return;
        const double w = std::abs(points[1].x - points[0].x);
        const double h = std::abs(points[1].y - points[0].y);
        m_wndInfoBubble.Show(origin, UIText(2) + ": " + u.Number(u.Area(w * h)) + ' ' + u.area + " \n" +
                                         UIText(58) + ": " + u.Len(w) + ' ' + u.length + " \n" + UIText(59) +
                                         ": " + u.Len(h) + ' ' + u.length + '.');
        break;
    }
    case TOOLMODE_MEASUREAREA: {
        if (!m_bPolyline || m_nMeasurePoints <= 1)
            return;
        const auto figure =
            points.first(static_cast<std::size_t>(std::min(m_nMeasurePoints + 1, kMeasurePoints)));
        const QString area = kArea + ": " + u.Number(u.Area(qx::util::PolygonAreaInt(figure))) + ' ' + u.area;
        const QString perimeter =
            kPerimeter + ": " + u.Len(qx::util::PolygonPerimeterInt(figure)) + ' ' + u.length;
        SetStatus(area + ", " + perimeter);
        if (theSettings.MeasureTooltip)
            m_wndInfoBubble.Show(origin, area + '\n' + perimeter);
        break;
    }
    case TOOLMODE_MEASURELENGTH: {
        const int k = m_nMeasurePoints;
        if (!m_bPolyline || k < 1 || k >= kMeasurePoints)
            return;
        const auto at = [&](int i) { return points[static_cast<std::size_t>(i)]; };
        const QString length =
            kLength + ": " +
            u.Len(qx::util::PolylineLengthInt(points.first(static_cast<std::size_t>(k + 1)))) + ' ' +
            u.length;
        QString angle;
        if (k > 1) {
            // The angle at the last fixed point between the segment before it and the moving one:
            // 180 for a straight continuation, 0 for a line that turns back.
            const double a =
                qx::util::NormalizeAngle((std::atan2(at(k - 1).y - at(k - 2).y, at(k - 1).x - at(k - 2).x) -
                                          std::atan2(at(k - 1).y - at(k).y, at(k - 1).x - at(k).x)) *
                                         180 / kPi);
            angle = UIText(55) + ": " + qx::CFormatQ("%2.2f", a) + ' ' + UIText(56);
        }
        SetStatus(angle.isEmpty() ? length : length + ", " + angle);
        if (theSettings.MeasureTooltip) {
            QStringList lines{length, UIText(57) + " X: " + u.Len(at(k).x - at(k - 1).x) + ' ' + u.length,
                              UIText(57) + " Y: " + u.Len(at(k).y - at(k - 1).y) + ' ' + u.length};
            if (!angle.isEmpty())
                lines << angle;
            m_wndInfoBubble.Show(origin, lines.join('\n'));
        }
        break;
    }
    default:
        break;
    }
}

void CQuorvexView::ReportMeasurement(QPoint point)
{
    const MeasureUnits u = UnitsAt(GetDrawingScaleFactor());
    switch (m_nToolMode) {
    case TOOLMODE_MEASURELINE: {
        int x = point.x(), y = point.y();
        ClientToDrawing(x, y, TRUE);
        // The drawing's own distances, whatever way the view is turned.
        const double dx = std::abs(x - m_MeasurePoints[0].x);
        const double dy = std::abs(y - m_MeasurePoints[0].y);
        const double l = std::sqrt(dx * dx + dy * dy);
        const QString label = UIText(1);
        m_wndInfoBubble.Show(viewport()->mapToGlobal(point),
                             label + ": " + u.Len(l) + ' ' + u.length + " \nDelta X: " + u.Len(dx) + ' ' +
                                 u.length + " \nDelta Y: " + u.Len(dy) + ' ' + u.length + '.',
                             kInfoBubbleTimeout);
        Copy(label + '\t' + u.Len(l) + '\t' + u.length + "\nDelta X\t" + u.Len(dx) + '\t' + u.length +
             "\nDelta Y\t" + u.Len(dy) + '\t' + u.length);
        break;
    }
    case TOOLMODE_MEASURERECT: {
        const double w = std::abs(m_MeasurePoints[1].x - m_MeasurePoints[0].x);
        const double h = std::abs(m_MeasurePoints[1].y - m_MeasurePoints[0].y);
        const QString area = u.Number(u.Area(w * h));
        if (!theSettings.MeasureTooltip)
            m_wndInfoBubble.Show(viewport()->mapToGlobal(point),
                                 UIText(2) + ": " + area + ' ' + u.area + " \n" + UIText(58) + ": " +
                                     u.Len(w) + ' ' + u.length + " \n" + UIText(59) + ": " + u.Len(h) + ' ' +
                                     u.length + '.',
                                 kInfoBubbleTimeout);
        Copy(UIText(2) + '\t' + area + '\t' + u.area + '\n' + UIText(58) + '\t' + u.Len(w) + '\t' + u.length +
             '\n' + UIText(59) + '\t' + u.Len(h) + '\t' + u.length);
        break;
    }
    case TOOLMODE_MEASUREAREA:
    case TOOLMODE_MEASURELENGTH:
        FinishMeasurement(point);
        break;
    default:
        break;
    }
}

void CQuorvexView::FinishMeasurement(QPoint point)
{
    if (point == QPoint(0, 0))
        point = QPoint(viewport()->width() / 2, viewport()->height() / 2);
    const QPoint screen = viewport()->mapToGlobal(point);
    const int k = std::clamp(m_nMeasurePoints, 0, kMeasurePoints);
    const std::span<const POINT> fixed(m_MeasurePoints.data(), static_cast<std::size_t>(k));
    const MeasureUnits u = UnitsAt(GetDrawingScaleFactor());
    const int kind = m_nToolMode == TOOLMODE_MEASUREAREA ? 1 : 0;
    if (theSettings.ShowMeasureReport) {
        qx::docview::MarkupDialogs().MeasureReport(fixed.data(), k, this, m_nDrawingScaleFirst,
                                                   m_nDrawingScaleSecond, kind);
    } else if (kind == 1) {
        const QString area = u.Number(u.Area(qx::util::PolygonAreaInt(fixed)));
        const QString perimeter = u.Len(qx::util::PolygonPerimeterInt(fixed));
        m_wndInfoBubble.Show(screen,
                             kArea + "      " + area + ' ' + u.area + '\n' + kPerimeter + ' ' + perimeter +
                                 ' ' + u.length,
                             kInfoBubbleTimeout);
        Copy(kArea + '\t' + area + '\t' + u.area + '\n' + kPerimeter + '\t' + perimeter + '\t' + u.length);
    } else {
        const QString length = u.Len(qx::util::PolylineLengthInt(fixed));
        m_wndInfoBubble.Show(screen, kLength + "      " + length + ' ' + u.length, kInfoBubbleTimeout);
        Copy(kLength + '\t' + length + '\t' + u.length);
    }
    // The points stay: a further Enter reports them again.
    if (m_bPolyline) {
        DrawMeasurePolyline(k + 1, m_MeasurePoints.data());
        m_bPolyline = false;
    }
}
