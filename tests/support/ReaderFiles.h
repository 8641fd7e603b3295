// Small input files built in memory for the tests of several readers and of the load: escape
// sequences of plot files and CALS files with a coded page.
#pragma once

#include <QByteArray>

namespace qx::test {

// '~' stands for ESC, so that sequences read as they are written in the manuals.
QByteArray Esc(const char* text);

// A CALS Type 1 file: raster type 1, the pixel and row counts as the "rpelcnt:" record gives
// them ("000064,000032"), 200 dpi, then `code` as the coded page.
QByteArray CalsFile(const char* counts, const QByteArray& code);
// The same with the Group 4 code of a width x height page with a diagonal band (whole bytes:
// width a multiple of 8). codeBytes cuts the code; -1 keeps it whole.
QByteArray CalsFile(const char* counts, int width, int height, int codeBytes = -1);

// A baseline JPEG of width x height written by the JPEG library: RGB (3 components) or CMYK (4,
// with the Adobe marker the library writes for it); every sample is `sample`, or a gradient
// when it is negative.
QByteArray JpegFile(int width, int height, int components = 3, int sample = -1);

// A plot file with a line and an HP-RTL raster of eight 16-pixel rows: the reader draws both.
QByteArray PlotWithRaster();

// An HP-RTL raster of `rows` run-length rows of 262,144 black pixels each (32 KB a row once
// expanded) from 514 bytes a row: to be placed between ESC%0A and ESC%0B.
QByteArray RunLengthRaster(int rows);

} // namespace qx::test
