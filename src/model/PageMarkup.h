// The markup of a document as the export replay sees it: the page's markup elements burnt into
// the output device after the page's drawing, with the drawing's placement. The markup container
// implements it.
#pragma once

class CExport;

class CPageMarkup {
public:
    virtual ~CPageMarkup() = default;
    // scale: device units per plotter unit; offsets in device units; rotation in degrees.
    // Notes and sounds are not exported; the result is not looked at. Exporting never changes
    // the markup (a dimension's text, a layer's state), hence const.
    virtual int Export(CExport* device, int page, double scale, double offsetX, double offsetY,
                       double rotation, int mirrorLeftRight, int mirrorTopBottom) const = 0;
};
