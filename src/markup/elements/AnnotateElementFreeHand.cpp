/*
 * Gives an open stroke its kind and leaves storage, drawing and export to the points base class
 * and its helpers. The members here choose the open path, without a closing edge or a fill, and
 * report the path's length.
 */
#include "markup/elements/AnnotateElementFreeHand.h"

using namespace qx::markup;

CAnnotateElementFreeHand::CAnnotateElementFreeHand(int count, const DPOINT* points)
    : CAnnotateElementPoints(kFreeHand, count, points)
{
}

// The points are read from directly behind the common part, with no fields of this kind in
// between.
CAnnotateElementFreeHand::CAnnotateElementFreeHand(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementPoints(kFreeHand, record, MARKUPELEMENTRECORD::kCommonSize)
{
}

CAnnotateElementFreeHand::CAnnotateElementFreeHand(const CAnnotateElementFreeHand* source)
    : CAnnotateElementPoints(kFreeHand, source)
{
}

int CAnnotateElementFreeHand::Draw(MARKUPDRAWCONTEXT* c)
{
    return DrawOpen(c);
}

int CAnnotateElementFreeHand::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                     double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                     BOOL mirrorY) const
{
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    return ExportOpen(exporter, m);
}

int CAnnotateElementFreeHand::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    // A unit name from the caller replaces the label alone; the number still follows metric and
    // scale.
    const QString unit = unitName ? QString::fromUtf16(unitName) : LengthUnit(metric);
    *text +=
        u'\n' + InfoLabel(40) + QStringLiteral(" : ") + InfoNumber(PathLength(metric, scale)) + u' ' + unit;
    return 0;
}
