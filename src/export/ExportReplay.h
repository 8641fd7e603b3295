// Replays the display list of one page, or of every page, into an output device: placed with the
// caller's scale, rotation, mirroring and offset, with the pen table, pen visibility, grey and
// monochrome output applied, the page's markup burnt in, and the conversion log written when it
// is enabled. The caller begins and ends the device; the replay never does. Every device call is
// judged alike: the first failed result ends the walk after its record (no markup, no NewPage of
// that page, no later page) and fails the device's output, so that the caller's End reports the
// conversion as failed and leaves no file.
#pragma once

#include "model/ExportOptions.h"
#include "platform/Types.h"

class CExport;
class CZuvezed;

class CExportReplay {
public:
    // 1 when the walk ran, whatever the device answered; 0 when a point buffer could not be
    // allocated; E_OUTOFMEMORY when an image could not be expanded for lack of memory.
    static int ExportPage(CZuvezed& model, CExport* device, const EXPORTOPTIONS* options);

    // The file's paper that a replay of `page` with these options lays the drawing of width x
    // height (drawing units) on, turned like the drawing; false when the options place no
    // drawing on the file's paper or the file names none.
    static bool FilePaper(const CZuvezed& model, int page, const EXPORTOPTIONS& options, double width,
                          double height, int& paperWidth, int& paperHeight);
    // The page such a replay writes, in drawing units: the drawing's width x height, grown to
    // the file's paper where the drawing is laid on it. A device that keeps the page it was
    // begun with must be begun with this size, or the drawing, centred on the paper, is cut off.
    static void PlacedPageSize(const CZuvezed& model, int page, const EXPORTOPTIONS& options, double& width,
                               double& height);
};
