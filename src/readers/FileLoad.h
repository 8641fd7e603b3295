// Giving a file its type by its content, and running the type's reader into a display list.
#pragma once

#include "model/LoadOptions.h"
#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <QString>

class CZuvezed;

namespace qx::model {

// 0 and the type of the first probe that accepts the file; E_FAIL when none does.
HRESULT DetectFileType(const QString& path, int& type, const LoadOptions& options = {});

// Loads a file into a model (type 0: detect first). Answers 0 whatever the reader reported:
// callers judge the load by the model's page count and extents. E_FAIL when detection finds no
// type, E_INVALIDARG for a null model or a type outside 0-20. With append the file's pages are
// recorded behind the existing ones and the model keeps the first file's name, type and path.
// The model's load options (CZuvezed::SetLoadOptions) govern detection and the readers.
HRESULT LoadDrawingFile(const QString& path, int type, CZuvezed* model, int append);

// Reads one page of a type whose pages are read on demand (other types read nothing) and sets
// the model's type. E_FAIL for type 0.
HRESULT LoadFilePage(const QString& path, int type, CZuvezed* model, int page);

// The size an unread page of the model's own file takes once read, as CZuvezed::GetPageSize will
// answer it, from what the file states of the page and without reading its pixels. E_FAIL for a
// page that is read already, one of an appended file, or one whose type cannot tell.
HRESULT GetUnreadPageSize(const CZuvezed& model, int page, int& width, int& height);

// The first bitmap of a raster file, which the caller then owns, with its resolution.
// E_FAIL when the file has no type, is a vector drawing or its reader recorded no bitmap.
HRESULT LoadImageFile(const QString& path, qx::PackedDib& dib, int& xDpi, int& yDpi,
                      const LoadOptions& options = {});

} // namespace qx::model
