/*
 * Draws, exports and describes a segment whose two ends are stored relative to the position. Each
 * output adds m_dX and m_dY back before it maps the ends, so moving the position moves the line
 * without touching the stored values. Screen output rounds to whole pixels, while export keeps the
 * fractions.
 */
#include "markup/elements/AnnotateElementLine.h"

#include "markup/elements/ElementDrawing.h"
#include "platform/DeviceContext.h"
#include "util/Geometry.h"

#include <QPainter>

using namespace qx::markup;

CAnnotateElementLine::CAnnotateElementLine(double x1, double y1, double x2, double y2)
    : CAnnotateElementCorners(kLine, x1, y1, x2, y2)
{
}

CAnnotateElementLine::CAnnotateElementLine(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementCorners(kLine, record)
{
}

CAnnotateElementLine::CAnnotateElementLine(const CAnnotateElementLine* source)
    : CAnnotateElementCorners(kLine, source)
{
}

int CAnnotateElementLine::Draw(MARKUPDRAWCONTEXT* c)
{
    if (!c)
        return 0;
    // Both ends are mapped and rounded before the target is chosen, so painter and device context
    // get the same pixels.
    const POINT a = DeviceIntPoint(ModelToDevice(*c, m_dX + m_dX1, m_dY + m_dY1));
    const POINT b = DeviceIntPoint(ModelToDevice(*c, m_dX + m_dX2, m_dY + m_dY2));
    if (c->graphics) {
        QPainter& painter = c->graphics->Painter();
        // save and restore enclose the pen change, so the next element finds the painter as it
        // was.
        painter.save();
        QPen pen = OutlinePen(*c, *this);
        ApplyLineStyle(&pen);
        painter.setPen(pen);
        painter.drawLine(a.x, a.y, b.x, b.y);
        painter.restore();
        return 1;
    }
    if (!c->dc)
        return 0;
    // No pen is chosen on this path: the line takes the one already selected in the device
    // context.
    c->dc->MoveTo(a.x, a.y);
    c->dc->LineTo(b.x, b.y);
    return 1;
}

int CAnnotateElementLine::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                 double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                 BOOL mirrorY) const
{
    if (!exporter)
        return 0;
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    const DPOINT a = m(m_dX + m_dX1, m_dY + m_dY1);
    const DPOINT b = m(m_dX + m_dX2, m_dY + m_dY2);
    exporter->Line(a.x, a.y, b.x, b.y);
    return 1;
}

int CAnnotateElementLine::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    const double f = InfoScale(metric, scale);
    // The ends are scaled before the distance is taken, so length and coordinates share one unit:
    // (0, 0) and (300, 400) with a factor of 0.01 give a length of 5.
    const double x1 = (m_dX + m_dX1) * f;
    const double y1 = (m_dY + m_dY1) * f;
    const double x2 = (m_dX + m_dX2) * f;
    const double y2 = (m_dY + m_dY2) * f;
    const QString unit = unitName ? QString::fromUtf16(unitName) : LengthUnit(metric);
    *text += QStringLiteral("\nX1: ") + InfoNumber(x1) + QStringLiteral("\nY1: ") + InfoNumber(y1) +
             QStringLiteral("\nX2: ") + InfoNumber(x2) + QStringLiteral("\nY2: ") + InfoNumber(y2) +
             QStringLiteral("\n\n") + InfoLabel(40) + QStringLiteral(" : ") +
             InfoNumber(qx::util::PointDistance(x1, y1, x2, y2)) + u' ' + unit;
    return 0;
}
