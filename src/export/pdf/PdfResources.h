// Fixed pieces of the PDF files we write: the XMP metadata packet of PDF/A files and the sRGB
// output profile that their output intent names.
#pragma once

#include "platform/Types.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <string>
#include <vector>

namespace qx::exporter {

// The XMP packet (UTF-8, lines ending CR LF, the last without) of a PDF/A file of the given part
// (1 or 2). title is the file name shown by readers; it is escaped for XML here.
std::string PdfXmpPacket(int part, const QDateTime& utc, const QString& title, const QUuid& documentId,
                         const QUuid& instanceId);

// "uuid:XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", upper-case.
std::string PdfXmpUuid(const QUuid& id);
// 32 upper-case hex digits, the form of the trailer's /ID strings.
std::string PdfIdString(const QUuid& id);

// An ICC version 2 display profile of the sRGB IEC61966-2.1 colour space, built from the
// standard's primaries (adapted to D50) and tone curve.
const std::vector<BYTE>& SrgbIccProfile();
// The same, zlib-compressed for a /FlateDecode stream.
const std::vector<BYTE>& DeflatedSrgbIccProfile();

} // namespace qx::exporter
