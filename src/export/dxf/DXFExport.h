// One page as a DXF 2000 (AC1015) file: the page's extents, the fixed tables, blocks and objects
// of an empty drawing, and LINE, LWPOLYLINE, HATCH, SOLID, CIRCLE, ARC and MTEXT entities, each
// with its own handle. Entity lines end with LF; the fixed text and the filled circle with CR LF.
#pragma once

#include "export/dxf/DXFExportBase.h"

#include <cstdint>
#include <string>

class CDXFExport : public CDXFExportBase {
public:
    // Handles of the fixed text stay below this one.
    static constexpr std::uint32_t kFirstHandle = 0x196;
    // Longest value of one text group; longer MTEXT goes out in pieces.
    static constexpr std::size_t kMaxGroupText = 250;

    // Takes "Metric", "AcadIgnore" and "dxftext" from the settings.
    explicit CDXFExport(const qx::exporter::ExporterSettings& settings = {});
    CDXFExport(int metric, int ignoreWhiteAreas, int textMode);

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;
    HRESULT Line(double x1, double y1, double x2, double y2) override;
    HRESULT Polyline(const DPOINT* points, int count) override;
    HRESULT Polygon(const DPOINT* points, int count) override;
    HRESULT Circle(double cx, double cy, double radius, BYTE filled) override;
    HRESULT Rectangle(double x1, double y1, double x2, double y2, BYTE filled) override;
    HRESULT Arc(double cx, double cy, double radius, double start, double sweep) override;
    HRESULT PolyPolygon(const DPOINT* points, const int* counts, int polygonCount) override;
    HRESULT Text(double x, double y, double width, double height, double angle, const char* text,
                 int origin) override;

    void WriteGroupString(int code, std::string_view text);
    void WriteGroupInt(int code, int value);
    void WriteGroupReal(int code, double value);
    void WriteGroupHex(int code, std::uint32_t value);
    void WriteHandle(int code);

    std::uint32_t GetHandleCounter() const { return m_nHandle; }

private:
    // Type, colour and handle of an entity ("  0", " 62", " 5" lines).
    std::string EntityHead(std::string_view type);
    // The HATCH up to its boundary count, and the tail after the last boundary.
    std::string HatchHead(int paths);
    static std::string HatchPath(const DPOINT* points, int count, int pathType, double scale);
    // The MTEXT value: blanks as non-breaking spaces, line ends as paragraph breaks, backslashes,
    // braces and carets in their escapes.
    static std::string MTextValue(std::string_view text);

    std::uint32_t m_nHandle = kFirstHandle;
    int m_bIgnoreWhite = 0;
};
