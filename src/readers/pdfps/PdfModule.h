// The entry of the PDF module: the PDF rasteriser lives in a library of its own in the plug-in
// folder, loaded with the first PDF page, so that no start waits for it and its libraries.
#pragma once

#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <span>

class QIODevice;
class QString;

namespace qx::readers {

constexpr char kPdfModule[] = "qxpdf.so";
constexpr char kOpenPdfExport[] = "qxOpenPdf";

// An open PDF document as the rasteriser sees it.
class CPdfDocument {
public:
    virtual ~CPdfDocument() = default;
    // A protected document that needs a password.
    virtual bool IsLocked() const = 0;
    virtual int NumPages() const = 0;
    // Makes the page (0-based) the one that PageSize and Render work on; false when it cannot be
    // read.
    virtual bool SelectPage(int page) = 0;
    // The selected page's size in points.
    virtual QSizeF PageSize() const = 0;
    // The selected page drawn at dpi into a w x h picture, anti-aliased when `smooth`. With a
    // stop the rasteriser asks it, with the operators run since the last question, whether to end.
    virtual QImage Render(int dpi, int w, int h, bool smooth, const std::function<bool(std::int64_t)>* stop,
                          std::int64_t stepsPerQuery) = 0;
};

// Opens the device when one is given, else the bytes when there are any, else the file at the
// path: a new document the caller owns, null when it cannot be opened. The document reads a
// device as long as it lives.
using OpenPdfFn = CPdfDocument* (*)(const QString& path, std::span<const std::uint8_t> bytes,
                                    QIODevice* device);

} // namespace qx::readers
