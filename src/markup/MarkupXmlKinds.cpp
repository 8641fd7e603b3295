// The kind entries of each element kind in XML markup, written and read in one place: a kind
// is one row of the table at the end.
#include "markup/MarkupDefaults.h"
#include "markup/MarkupXml.h"

#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementFreeHand.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementPolygonEraser.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementRevisionCloud.h"

#include <cmath>
#include <limits>

namespace qx::markup {

namespace {

// ---- two corners: line, rectangle, revision cloud, rectangle eraser ------------------------

void WriteCorners(CXmlMarkupText& out, const CAnnotateElement& e)
{
    double x1, y1, x2, y2;
    static_cast<const CAnnotateElementCorners&>(e).GetCorners(&x1, &y1, &x2, &y2);
    out.Rect("insertrect", x1, y1, x2, y2);
}

// Files of other producers give only the boundary, and a line then runs from its top-left to
// its bottom-right corner; our own files give the corners (a line's end points in drawing
// order) relative to the boundary's lower-left corner, which is the element's position.
template <class T>
std::unique_ptr<CAnnotateElement> ReadCorners(const XmlElementEntry& e)
{
    if (!e.producer)
        return std::make_unique<T>(e.x1, e.y2, e.x2, e.y1);
    return std::make_unique<T>(e.x1 + e.cx1, e.y1 + e.cy1, e.x1 + e.cx2, e.y1 + e.cy2);
}

// ---- ellipse ---------------------------------------------------------------------------------

void WriteEllipse(CXmlMarkupText& out, const CAnnotateElement& e)
{
    double cx, cy, rx, ry;
    static_cast<const CAnnotateElementCorners&>(e).GetCorners(&cx, &cy, &rx, &ry);
    out.Length("centerx", cx);
    out.Length("centery", cy);
    out.Length("radiusx", rx);
    out.Length("radiusy", ry);
}

std::unique_ptr<CAnnotateElement> ReadEllipse(const XmlElementEntry& e)
{
    if (!e.producer)
        return std::make_unique<CAnnotateElementEllipse>(e.x1, e.y2, e.x2, e.y1);
    const double f = e.factor;
    const double cx = e.x1 + e.Real("centerx") * f;
    const double cy = e.y1 + e.Real("centery") * f;
    const double rx = e.Real("radiusx") * f;
    const double ry = e.Real("radiusy") * f;
    return std::make_unique<CAnnotateElementEllipse>(cx - rx, cy - ry, cx + rx, cy + ry);
}

// ---- point lists: freehand, polygon, polyline, both point erasers, arrow --------------------

void WritePoints(CXmlMarkupText& out, const CAnnotateElement& e)
{
    const auto& p = static_cast<const CAnnotateElementPoints&>(e);
    double x, y;
    e.GetPosition(&x, &y);
    out.Points(p.GetPoints().data(), p.GetPoints().size(), x, y);
}

template <class T>
std::unique_ptr<CAnnotateElement> ReadPoints(const XmlElementEntry& e)
{
    std::vector<DPOINT> points;
    if (!e.ReadPoints(&points) || points.empty())
        return nullptr;
    return std::make_unique<T>(static_cast<int>(points.size()), points.data());
}

void WriteArrow(CXmlMarkupText& out, const CAnnotateElement& e)
{
    const auto& a = static_cast<const CAnnotateElementArrow&>(e);
    WritePoints(out, e);
    out.Int("arrowhead", a.GetHeadStyle());
    out.Length("arrowsize", a.GetHeadSize());
}

std::unique_ptr<CAnnotateElement> ReadArrow(const XmlElementEntry& e)
{
    std::vector<DPOINT> points;
    if (!e.ReadPoints(&points) || points.empty())
        return nullptr;
    const QString* head = e.Child("arrowhead");
    long long style = head && !head->isEmpty() ? XmlInt(head) : theMarkupDefaults.ArrowType;
    if (style > CAnnotateElementArrow::kFilledHead)
        style = CAnnotateElementArrow::kOpenHead;
    const double size = e.Child("arrowsize") ? e.Real("arrowsize") * e.factor : theMarkupDefaults.ArrowSizeD;
    return std::make_unique<CAnnotateElementArrow>(static_cast<int>(points.size()), points.data(),
                                                   static_cast<int>(style), size);
}

constexpr XmlKind kKinds[] = {
    {kLine, WriteCorners, ReadCorners<CAnnotateElementLine>},
    // Freehand strokes come back like the polylines they are drawn as.
    {kFreeHand, WritePoints, ReadPoints<CAnnotateElementFreeHand>},
    {kRectangle, WriteCorners, ReadCorners<CAnnotateElementRectangle>},
    {kEllipse, WriteEllipse, ReadEllipse},
    {kPolygon, WritePoints, ReadPoints<CAnnotateElementPolygon>},
    {kArrow, WriteArrow, ReadArrow},
    {kRevisionCloud, WriteCorners, ReadCorners<CAnnotateElementRevisionCloud>},
    {kEraser, WritePoints, ReadPoints<CAnnotateElementEraser>},
    {kRectangleEraser, WriteCorners, ReadCorners<CAnnotateElementRectangleEraser>},
    {kPolygonEraser, WritePoints, ReadPoints<CAnnotateElementPolygonEraser>},
    {kPolyline, WritePoints, ReadPoints<CAnnotateElementPolyline>},
};

} // namespace

const XmlKind* FindXmlKind(int type)
{
    for (const XmlKind& k : kKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

} // namespace qx::markup
