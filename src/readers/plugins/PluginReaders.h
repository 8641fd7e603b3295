// The readers whose work a plug-in does: CGM (type 20) and DXF (type 15) draw through the model's
// sink themselves; JPEG 2000 (type 9) hands back a bitmap that the host places as the page. They
// follow the reader contract of readers/ReaderEntryPoints.h; a plug-in missing from the program's
// plugins/ folder makes the probe refuse every file, so detection goes on to the next type.
#pragma once

#include "readers/ReaderEntryPoints.h"

namespace qx::readers {

// A text as the plug-ins take it: NUL-terminated UTF-16, valid while the text lives.
inline const char16_t* PluginText(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// CGM (type 20). Open fails with E_FAIL when the plug-in cannot be loaded (no context then), and
// answers olInitReader's result, or E_FAIL without that export (the context is handed out all the
// same and must be closed).
HRESULT OpenCgmReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadCgmFile(CReaderContext* context, const QString& path);
HRESULT GetCgmInfo(const QString& path, int& pages);
HRESULT CloseCgmReader(ReaderContextPtr& context);
HRESULT IsCgmLoadable(const QString& path);

// DXF (type 15), with the unit (1 metric, 0 imperial) and font folder of the drawing.
HRESULT OpenDxfReader(ReaderContextPtr& context, CZuvezed* model);
HRESULT SetDxfUnit(CReaderContext* context, int unit);
HRESULT SetDxfFontFolder(CReaderContext* context, const QString& folder);
HRESULT ReadDxfFile(CReaderContext* context, const QString& path);
HRESULT GetDxfInfo(const QString& path, int& pages);
HRESULT CloseDxfReader(ReaderContextPtr& context);
HRESULT IsDxfLoadable(const QString& path);

// JPEG 2000 (type 9). The plug-in is loaded for each read and each probe.
HRESULT OpenJpeg2000Reader(ReaderContextPtr& context, CZuvezed* model);
HRESULT ReadJpeg2000File(CReaderContext* context, const QString& path);
HRESULT GetJpeg2000Info(const QString& path, int& pages);
HRESULT CloseJpeg2000Reader(ReaderContextPtr& context);
HRESULT IsJpeg2000Loadable(const QString& path);

// The load's rows for the three types.
qx::model::READERENTRIES CgmReaderRow();
qx::model::READERENTRIES DxfReaderRow();
qx::model::READERENTRIES Jpeg2000ReaderRow();

} // namespace qx::readers
