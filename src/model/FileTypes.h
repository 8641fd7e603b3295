// File type codes: the number detection gives a file, with the format name the model keeps, and
// what the load does for each type. One table, used by detection, the load and the queries.
#pragma once

#include <QString>

namespace qx::model {

enum FileTypeCode : int {
    FT_HPGL = 1,
    FT_TIFF = 2,
    FT_CALS = 3,
    FT_PNG = 4,
    FT_JPEG = 5,
    FT_BMP = 6,
    FT_PDF = 7,
    FT_PS = 8,
    FT_JPEG2000 = 9,
    FT_WMF = 10,
    FT_EMF = 11,
    FT_DCX = 12,
    FT_PCX = 13,
    FT_TARGA = 14,
    FT_DXF = 15,
    FT_EDMICS = 16,
    FT_SFF = 17,
    FT_GIF = 18,
    FT_ICO = 19,
    FT_CGM = 20,
};
constexpr int kFileTypeCount = 20;

// Where a load takes the model's resolution from.
enum class DpiSource : unsigned char { None, Info, Fixed96, PdfOptions, PsOptions };
// Where a load takes the model's pixel depth from.
enum class DepthSource : unsigned char { None, OneBit, PdfOptions, PsOptions };

struct FILETYPEINFO {
    int type;
    const char* formatName; // stored in the model exactly as written
    bool vector;
    bool pagesOnDemand;    // pages after the first are read when first shown
    const char* entryName; // the <Fmt> of the reader's entry points
    DpiSource dpi;
    DepthSource depth;
};

inline constexpr FILETYPEINFO kFileTypes[kFileTypeCount] = {
    {FT_HPGL, "HPGL/2", true, false, "Hpgl", DpiSource::None, DepthSource::None},
    {FT_TIFF, "TIFF Raster", false, true, "Tiff", DpiSource::Info, DepthSource::None},
    {FT_CALS, "CALS Type 1", false, false, "Cals", DpiSource::Info, DepthSource::OneBit},
    {FT_PNG, "PGN Raster", false, false, "Png", DpiSource::Info, DepthSource::None},
    {FT_JPEG, "JPEG Image", false, false, "Jpeg", DpiSource::Info, DepthSource::None},
    {FT_BMP, "Windows BMP", false, false, "Bmp", DpiSource::None, DepthSource::None},
    {FT_PDF, "Adobe PDF", false, true, "Pdf", DpiSource::PdfOptions, DepthSource::PdfOptions},
    {FT_PS, "Adobe Postscript", false, true, "Ps", DpiSource::PsOptions, DepthSource::PsOptions},
    {FT_JPEG2000, "JPEG 2000 Image", false, false, "Jpeg2000", DpiSource::None, DepthSource::None},
    {FT_WMF, "Windows Metafile", false, false, "Wmf", DpiSource::None, DepthSource::None},
    {FT_EMF, "Windows Enhanced Metafile", false, false, "Emf", DpiSource::None, DepthSource::None},
    {FT_DCX, "DCX Format", false, true, "Dcx", DpiSource::Info, DepthSource::None},
    {FT_PCX, "ZSoft PCX Format", false, true, "Pcx", DpiSource::Fixed96, DepthSource::None},
    {FT_TARGA, "Targa Format", false, true, "Targa", DpiSource::None, DepthSource::None},
    {FT_DXF, "AutoDesk DXF", true, false, "Dxf", DpiSource::None, DepthSource::None},
    {FT_EDMICS, "EDMICS Group 4", false, true, "Edmics", DpiSource::Info, DepthSource::OneBit},
    {FT_SFF, "Structured Fax Format", false, true, "Sff", DpiSource::None, DepthSource::None},
    {FT_GIF, "GIF", false, true, "Gif", DpiSource::None, DepthSource::None},
    {FT_ICO, "Windows Icon", false, true, "Ico", DpiSource::None, DepthSource::None},
    {FT_CGM, "CGM", true, false, "Cgm", DpiSource::None, DepthSource::None},
};

// Detection asks the probes in this order; the first that accepts gives the type. The file's
// name and extension play no part.
inline constexpr int kProbeOrder[kFileTypeCount] = {
    FT_HPGL, FT_CGM, FT_TIFF, FT_GIF, FT_SFF, FT_CALS, FT_PNG,   FT_BMP,    FT_JPEG,     FT_WMF,
    FT_EMF,  FT_ICO, FT_PDF,  FT_PS,  FT_DCX, FT_PCX,  FT_TARGA, FT_EDMICS, FT_JPEG2000, FT_DXF,
};

// Null outside 1-20.
const FILETYPEINFO* GetFileTypeInfo(int type);
// The format name of a type; empty outside 1-20.
QString GetFileTypeFormatName(int type);
// HPGL/2, DXF and CGM.
bool IsVectorFileType(int type);
bool IsRasterFileType(int type);

} // namespace qx::model
