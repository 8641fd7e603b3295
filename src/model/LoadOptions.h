// What a load takes from the user's settings: how strictly a file's type is judged, how finely
// arcs are measured, how a plot's paper is chosen, the switches of the plot reader and how much
// memory the document may take. The
// caller fills it once from the settings and gives it to the model it loads into, so that no
// reader reads a setting of its own while it reads. The defaults are the settings' own.
#pragma once

#include <QString>

#include <cstdint>

class CSettings;

namespace qx::model {

struct LoadOptions {
    // A probe may refuse a file that is only nearly of its type.
    int strictTypeDetection = 1;
    // Chords per full circle with which arcs are measured.
    int arcResolution = 60;
    // A page that names its paper is fitted onto that paper.
    int showFilePaperSize = 0;
    // Plot reader: the input window clips, raster images are read, the default font is fixed-space.
    int allowClipping = 1;
    int loadRtlImages = 1;
    int fixedSpaceFont = 1;
    // A plot without paper of its own is read on the default paper (millimetres).
    int useDefaultPaper = 0;
    double defaultPaperWidthMm = 297.0;
    double defaultPaperHeightMm = 210.0;
    // Millimetres; 0 keeps the plotter's own.
    double hpglDefaultPenWidth = 0.0;
    // The document notes of TIFF tags and camera data, in the user's language.
    QString tiffNote;
    QString exifNote;
    // Bytes the document may take (record blocks, bitmaps, inflated copies); 0: no limit.
    std::int64_t documentBudget = 0;
    // Steps of work a load and a render may take per byte of the file (setting "WorkPerInputByte").
    int workPerInputByte = 256;

    static LoadOptions FromSettings(const CSettings& settings);
};

// The paper a plot file without one is read on when "UseDefPaper" is on: entry DefPaper - 1 of
// the paper table, or the custom size for 0; A4 landscape when the entry does not exist.
void HpglDefaultPaperMm(const CSettings& settings, double& width, double& height);

} // namespace qx::model
