// One page as a placeable Windows metafile: a 22-byte header that places the picture (its box and
// units per inch) before a standard metafile. Coordinates are 16-bit: a page too large for them is
// written with fewer units per inch, so that the picture keeps its size.
#pragma once

#include "export/metafile/MetafileExportBase.h"

class CWMFExport : public CMetafileExportBase {
public:
    static constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

    explicit CWMFExport(const qx::exporter::ExporterSettings& settings = {}) : CMetafileExportBase(settings)
    {
    }

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;

    int GetDivisor() const { return Divisor(); }
};
