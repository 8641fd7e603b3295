// One page as an enhanced metafile (EMF), recorded against a fixed reference screen so that the
// file does not depend on the monitor of the machine that writes it.
#pragma once

#include "export/metafile/MetafileExportBase.h"

class CEMFExport : public CMetafileExportBase {
public:
    // The reference device: a 96-dpi screen of 1920 x 1440 pixels, 508 x 381 mm.
    static constexpr SIZE kReferencePixels = {1920, 1440};
    static constexpr SIZE kReferenceMillimetres = {508, 381};

    explicit CEMFExport(const qx::exporter::ExporterSettings& settings = {}) : CMetafileExportBase(settings)
    {
    }

    HRESULT Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount) override;
    HRESULT End() override;

    // The recorder of a page of width x height inches at unitsPerInch, with its mapping set.
    static std::unique_ptr<qx::EmfRecorder> CreateMetafileDC(double width, double height, int unitsPerInch);
};
