// The conversion request of a window's command: the settings as they stand, with the main
// frame's progress panes and status bar as the engine's listeners and a Yes to large format
// support kept in the settings.
#pragma once

#include "convert/ConversionRequest.h"
#include "convert/DocumentConversion.h"
#include "platform/Types.h"

class CQuorvexDoc;

namespace qx::docview {

qx::convert::CONVERSIONREQUEST WindowRequest(const QString& path, int format);

// Converts the document's display list and page state (no overlays) as the request says. FALSE
// when there is no exporter for the format or an output could not be written completely.
BOOL ConvertWith(CQuorvexDoc& document, const qx::convert::CONVERSIONREQUEST& request);

// "Converting..." on the status bar while a window's conversion runs, cleared at its end: what
// the bar said before (a batch's result) is not about this one.
class ConvertingStatus {
public:
    ConvertingStatus();
    ~ConvertingStatus();
    ConvertingStatus(const ConvertingStatus&) = delete;
    ConvertingStatus& operator=(const ConvertingStatus&) = delete;
};

// The turn a conversion by the settings gives a drawing before any of its own.
double SettingsStartRotation(double fileRotation);

} // namespace qx::docview
