/*
 * Records one page as an enhanced metafile and writes it out in one piece. Begin builds a recorder
 * with its frame and mapping and hands it to the base class, whose drawing calls add the records.
 * End takes the finished bytes from the base, passes them to the output and lets CExport close the
 * file.
 */
#include "export/metafile/EMFExport.h"

#include "model/RecordFormat.h"
#include "platform/DeviceContext.h"

namespace {

constexpr int MM_ANISOTROPIC = 8;

} // namespace

std::unique_ptr<qx::EmfRecorder> CEMFExport::CreateMetafileDC(double width, double height, int unitsPerInch)
{
    using qx::model::ClampToInt;
    // Frame in hundredths of a millimetre: a page 10 inches wide gives 25400.
    const RECT frame{0, 0, ClampToInt(width * 2540), ClampToInt(height * 2540)};
    auto recorder = std::make_unique<qx::EmfRecorder>(frame, kReferencePixels, kReferenceMillimetres,
                                                      std::u16string(u"Quorvex\0Export\0\0", 16));
    recorder->SetMapMode(MM_ANISOTROPIC);
    recorder->SetWindowExt(ClampToInt(width * unitsPerInch), ClampToInt(height * unitsPerInch));
    // The page in reference pixels, figured in single precision as the device would.
    const float w = float(width) * 25.4f * float(kReferencePixels.cx) / float(kReferenceMillimetres.cx);
    // At 1440 pixels to 381 mm, 10 inches come to 960 pixels.
    const float h = float(height) * 25.4f * float(kReferencePixels.cy) / float(kReferenceMillimetres.cy);
    recorder->SetViewportExt(ClampToInt(double(w)), ClampToInt(double(h)));
    return recorder;
}

HRESULT CEMFExport::Begin(const QString& path, double x0, double y0, double x1, double y1, int pageCount)
{
    // The file is written privately and takes its name at End.
    if (FAILED(CExport::Begin(path, x0, y0, x1, y1, pageCount)))
        return E_FAIL;
    StartRecording(CreateMetafileDC(x1 / kUnitsPerInch, y1 / kUnitsPerInch, kUnitsPerInch), x0, y0, x1, y1);
    return S_OK;
}

HRESULT CEMFExport::End()
{
    // No recorder means Begin did not succeed or End has already run.
    if (!Recorder())
        return E_FAIL;
    const std::vector<std::uint8_t> bytes = FinishRecording();
    WriteOutput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return CExport::End();
}
