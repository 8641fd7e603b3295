/*
 * Turns a bounding box into centre and radii, and these into a 60-point polygon that screen and
 * page output share. PlaceBox reuses the four inherited values with another meaning: the first
 * pair is the centre relative to the position, the second pair the radii. Code that reads them as
 * corners would be wrong for this kind.
 */
#include "markup/elements/AnnotateElementEllipse.h"

#include "markup/elements/ElementDrawing.h"

#include <cmath>
#include <new>
#include <numbers>

using namespace qx::markup;

CAnnotateElementEllipse::CAnnotateElementEllipse(double x1, double y1, double x2, double y2)
    : CAnnotateElementCorners(kEllipse, x1, y1, x2, y2)
{
    // The base constructor has stored corners; this replaces them. The record and copy
    // constructors skip it, because their values are centre and radii already.
    PlaceBox(x1, y1, x2, y2);
}

CAnnotateElementEllipse::CAnnotateElementEllipse(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementCorners(kEllipse, record)
{
}

CAnnotateElementEllipse::CAnnotateElementEllipse(const CAnnotateElementEllipse* source)
    : CAnnotateElementCorners(kEllipse, source)
{
}

void CAnnotateElementEllipse::PlaceBox(double x1, double y1, double x2, double y2)
{
    PlaceCorners(x1, y1, x2, y2);
    // The radii come first because the centre is copied from them: measured from the lower-left
    // corner it lies one radius in and one up. Corners (10, 20) and (50, 40) give radii 20 and 10
    // and an absolute centre of (30, 30).
    m_dX2 = (m_dRight - m_dLeft) / 2.0;
    m_dY2 = (m_dTop - m_dBottom) / 2.0;
    m_dX1 = m_dX2;
    m_dY1 = m_dY2;
}

void CAnnotateElementEllipse::SetBoundary(double x1, double y1, double x2, double y2)
{
    PlaceBox(x1, y1, x2, y2);
}

std::vector<DPOINT> CAnnotateElementEllipse::Outline() const
{
    constexpr double kStep = 0.10471975511965977; // 6 degrees
    std::vector<DPOINT> points;
    try {
        points.resize(kOutlinePoints);
    } catch (const std::bad_alloc&) {
        // An empty result tells Draw and Export that there was no memory, and both return 0.
        return {};
    }
    // The angle is accumulated step by step, as every stored drawing of an ellipse was made.
    double theta = 0.0;
    for (int k = 0; k < kOutlinePoints - 1; ++k) {
        points[static_cast<std::size_t>(k)] = {m_dX1 + m_dX2 * std::cos(theta),
                                               m_dY1 + m_dY2 * std::sin(theta)};
        theta += kStep;
    }
    // Copied, not computed: the rounding gathered in theta would keep the ends from meeting
    // exactly.
    points.back() = points.front();
    return points;
}

int CAnnotateElementEllipse::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    const std::vector<DPOINT> outline = Outline();
    DevicePoints d;
    if (outline.empty() || !MapToDevice(*c, m_dX, m_dY, outline, &d))
        return 0;
    return DrawClosedShape(*c, *this, d, kOutlinePoints);
}

int CAnnotateElementEllipse::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                    double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                    BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    const std::vector<DPOINT> outline = Outline();
    std::vector<DPOINT> points;
    if (outline.empty() || !MapToPage(m, m_dX, m_dY, outline, &points))
        return 0;
    return ExportClosedShape(exporter, *this, points, scale);
}

int CAnnotateElementEllipse::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    const double f = InfoScale(metric, scale);
    // The length factor goes into both radii, so the area takes it squared: radii 20 and 10 with a
    // factor of 0.5 give pi * 10 * 5, about 157.08.
    const double rx = m_dX2 * f;
    const double ry = m_dY2 * f;
    const QString unit = unitName ? QString::fromUtf16(unitName) : AreaUnit(metric);
    *text += QStringLiteral("\nCenter X: ") + InfoNumber((m_dX + m_dX1) * f) +
             QStringLiteral("\nCenter Y: ") + InfoNumber((m_dY + m_dY1) * f) +
             QStringLiteral("\nRadius X: ") + InfoNumber(rx) + QStringLiteral("\nRadius Y: ") +
             InfoNumber(ry) + u'\n' + InfoLabel(42) + QStringLiteral(" : ") +
             InfoNumber(std::numbers::pi * rx * ry) + u' ' + unit;
    return 0;
}
