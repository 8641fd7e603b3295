// The program's one settings object: every user option, remembered folder, plot-file import
// switch, print, export, import and watermark setting, and a few run-time switches. Every
// subsystem reads and writes the public members in place; the profile persistence moves them to
// and from the profile store.
#pragma once

#include "app/SettingsTypes.h"
#include "platform/Types.h"

#include <QString>
#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

class CTranslationStrings;
namespace qx::app {
struct MachineFacts;
}

class CSettings {
public:
    static constexpr int kMaxDrawingScales = 100;
    static constexpr int kDefaultDrawingScaleCount = 22;

    CSettings();
    virtual ~CSettings();

    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Sets the defaults that depend on the locale, the memory and the logon name.
    void ApplyMachineDefaults(const qx::app::MachineFacts& facts);

    // ---- drawing scales -------------------------------------------------------------------
    // Replaces the list by the user's list file (or the one installed beside the program);
    // FALSE, with the list unchanged, when neither can be opened.
    BOOL LoadDrawingScales();
    // Ascending by first, then by second number.
    void SortDrawingScales();
    // Back to the 22 built-in scales.
    void SetDefaultDrawingScales();
    // One line of the list file, or a scale the user types: "first : second", or a bare number
    // that is the second of 1 : n.
    static DRAWINGSCALE ParseDrawingScale(std::string_view text);
    // The list as the list file holds it.
    QByteArray FormatDrawingScales() const;
    // Replaces the list file at ScaleListPath by the list; FALSE, with the old file kept, when it
    // cannot be written.
    BOOL SaveDrawingScales() const;

    // ---- remembered folders and run-time switches -----------------------------------------
    QString& GetLastLoadPath() { return LastLoadPath; }
    // The folder of sample drawings below the Documents folder, computed at start-up.
    const QString& GetSamplesFolder() const { return SamplesFolder; }
    QString& GetLastExportPath() { return LastExportPath; }
    int IsBatchActive() const { return BatchActive; }
    void SetBatchActive(int active) { BatchActive = active; }
    // A password or a withheld permission never carries over to the next conversion.
    void ResetSaveSecurity();

    // ---- profile persistence --------------------------------------------------------------
    // First pass at start-up: the values needed before the main frame exists, the program
    // folder, the version, the text resources and the standard folders.
    void LoadStartupSettings();
    // Second pass: every other stored value; a missing value leaves the member as it is.
    void LoadFromRegistry();
    // Writes every stored value back, unless SaveOnExit is 0. FALSE when the profile could not
    // be written (the old profile then stays as it was).
    BOOL SaveToRegistry();

    // ---- plot and convert configuration files --------------------------------------------
    // Read a configuration file of an unattended print or conversion over the settings. TRUE
    // when the file was read to its end (SaveOnExit is then cleared, so the profile keeps the
    // user's own values); FALSE, with nothing changed, when it cannot be opened or its first line
    // is not the header.
    BOOL ReadPlotConfiguration(const QString& path);
    BOOL ReadConvertConfiguration(const QString& path);
    // "#RRGGBB" (the first character is not looked at) -> 0x00BBGGRR.
    static COLORREF ParseHexColor(const QString& value);

    // ---- translated texts -----------------------------------------------------------------
    // Empty texts until the first pass has loaded the table, and for every missing key.
    const QString& GetTranslatedString(int group, int id) const;
    const QString& GetUIText(int id) const { return GetTranslatedString(0, id); }
    const QString& GetTranslatedMessage(int id) const { return GetTranslatedString(1, id); }

    // ---- export format table --------------------------------------------------------------
    static int GetExportFormatCount();
    BOOL GetExportFormatInfo(int format, QString& name, QString& extension, BOOL& multiPage, BOOL& raster,
                             BOOL& rasterDocuments) const;
    void GetExportFormatExtension(int format, QString& extension) const;
    // Command-line and DDE keyword (case-insensitive, whole word) -> format number, 0 if none.
    static int GetExportFormatFromName(const QString& keyword);
    // Display name (case-insensitive, whole name) -> format number, 0 if none.
    static int FindExportFormatByName(const QString& name);
    // Save As filter: "Name  (*.ext)|*.ext|" per format, ending in "||".
    void BuildExportFilter(QString& filter, BOOL rasterDocumentsOnly) const;
    // Filter of the dialogs that open drawings; turns the commas of CustomExtensions into
    // semicolons in place.
    void BuildOpenFilter(QString& filter);

    // ---- paper table ----------------------------------------------------------------------
    static int GetPaperSizeCount();
    static BOOL GetPaperSize(int index, PAPERINFO& info);
    static BOOL GetPaperShortName(int index, QString& name);
    static BOOL FindPaperSize(const char* shortName, PAPERINFO& info);
    static BOOL FindPaperSizeW(const QString& shortName, PAPERINFO& info);
    // Long name of the entry nearest to width x height (mm); TRUE when it fits within 5 %.
    static BOOL GetPaperSizeName(double width, double height, QString& name);

    // ---- drawing support ------------------------------------------------------------------
    // Background of a file type: vector drawings follow BackColorIndex, everything else is white.
    COLORREF GetBackgroundColor(int fileType) const;

    // ---- export ---------------------------------------------------------------------------
    // Runs the export option pages on these settings, opened at the given page; TRUE after OK.
    // The window program installs the editor that shows them; without one nothing is shown and
    // the settings stay as they are.
    BOOL EditExportOptions(int firstPage);
    using ExportOptionsEditor = BOOL (*)(CSettings& settings, int firstPage);
    static void SetExportOptionsEditor(ExportOptionsEditor editor);
    // Runs the "Page Setup" sheet (page, header and footer, watermark) on these settings; TRUE
    // after OK. Like the export options, shown by the editor the window program installs.
    BOOL EditPageSetup();
    using PageSetupEditor = BOOL (*)(CSettings& settings);
    static void SetPageSetupEditor(PageSetupEditor editor);

    // =======================================================================================
    // Program, paths and owned objects
    QString TextResourcePath;
    std::unique_ptr<CTranslationStrings> Translations;
    std::array<DRAWINGSCALE, kMaxDrawingScales> DrawingScales{};
    int DrawingScaleCount = 0;
    QString UserName;
    int IsNT = 1;
    int SaveOnExit = 1;
    QString ScaleListPath;
    QString ProgramFolder;
    int VersionBuild = 0;
    int VersionMajor = 0;
    int VersionMinor = 0;
    char VersionLetter = 0;
    QString SymbolFolder;
    QString PdfEncrypterPath;
    QString PdfSignPath;
    QString PageWord;
    QString SerifFontName;
    QString DialogFontName;
    QString DefaultFontName;

    // Units and display
    int Metric = 1;
    QString UnitNameMm;
    QString UnitNameInch;
    QString AreaUnitNameMm;
    QString AreaUnitNameInch;
    int CoordinatePrecision = 2;
    int UseUserUnits = 0;
    double UserUnitScale = 1.0;
    QString UserUnitName;
    QString DecimalSeparator;
    int DefaultScaleFirst = 1;
    int DefaultScaleSecond = 1;
    COLORREF CustomBackColor = 0xC0C0C0;
    int BackColorIndex = 0;
    int AdjustColor = 0;
    int ArcResolution = 60;
    int TextPenTable = 1;
    int LoadRTLImages = 1;
    int Monochrome = 0;
    int Grayscale = 0;
    int InitRotated = 0;
    int InitRotation = 0;
    int InitZoomType = 0;
    int AntiAlias = 1;
    int TransparentRaster = 0;
    int MaxBitmapSize = 128;
    // Memory one document may take, in megabytes (records, bitmaps and their inflated copies
    // together); 0 = no limit. The default is a quarter of the machine's physical memory.
    int DocumentMemoryMB = 0;
    int MinimizeRedraws = 1;
    int OptimizedRedraw = 1;
    double MagnifierScale = 2.0;
    int MagnifierScaleRelative = 0;
    int FilledZoomWindow = 1;
    int WheelZoomPan = 1;
    int WheelZoomCentered = 0;
    int ClipboardFormat = 2;
    COLORREF CompareBackColor = 0x0000FF;
    COLORREF CompareOverlayColor = 0xFF0000;
    int CompareSaveDpi = 300;
    double CompareSaveScale = 1.0;

    // User interface
    int GUILook = 3;
    int UseRibbon = 1;
    int MDITabs = 1;
    int MDITabsOnTop = 1;
    int MarkupListColumns = -1;
    int MarkupListExclude = 1;
    int AllowExplorer = 0;
    int PageThumbnails = 1;
    int ShowTips = 1;
    int SingleInstance = 0;
    int ShowUnknownFormatMessage = 1;
    int HideExplorer = 0;
    int HideLocation = 0;
    int IncludeHidden = 0;
    int UseMapi = 1;

    // Files, folders, pen tables and hot folder
    int LastFileType = 0;
    int LastExportFormat = 1;
    QString LastExportFormatName;
    QString LastLoadPath;
    QString SamplesFolder;
    QString LastExportPath;
    QString LastProjectPath;
    QString LastBatchPath;
    QString LastImpPath;
    QString CustomExtensions;
    int UsePenTable = 0;
    int ScalePenTable = 1;
    int ShowUsedPens = 1;
    int AutoLoadPenTable = 0;
    QString AutoLoadPenTableName;
    QString HotFolder;
    QString HotFolderPlotConfig;
    int HotFolderEnabled = 0;
    int HotFolderPopup = 1;

    // Plot-file import (HPGL/2)
    int FixedSpaceDefaultFont = 1;
    int StrictTypeDetection = 1;
    int ShowFilePaperSize = 0;
    int ForceMergeMode = 0;
    double HpglDefaultPenWidth = 0.0;
    int UseLA = 1;
    int UseUL = 1;
    int UseWindowsLineStyles = 0;
    int UseRotateInstruction = 0;
    int AllowClipping = 1;
    int DefaultPaper = 0;
    int UseDefaultPaper = 0;
    double CustomPaperWidth = 10160.0;
    double CustomPaperHeight = 10160.0;

    // Measuring, snapping and markup
    int SnapModes = 7;
    int SnapEnabled = 1;
    int SnapBoxSize = 10;
    int SnapMarkup = 1;
    int ShowMeasureReport = 1;
    int MeasureTooltip = 1;
    int MeasureLast = 0;
    int AreaHatching = 0;
    int EditAfterCreate = 1;
    UINT MarkupClipboardFormat = 0;

    // Printing, batch printing and plot configurations
    int PrintPortion = 0;
    int FitToPage = 1;
    double PrintScale = 1.0;
    int CenterOnPage = 1;
    int PosterMode = 0;
    int PosterPagesX = 0;
    int PosterPagesY = 0;
    int PrintMonochrome = 0;
    int AutoRotate = 1;
    double XOffset = 0.0;
    double YOffset = 0.0;
    int Orientation = 1;
    int PaperSize = -1;
    QString PrintPaperName;
    QString PrintPaperBin;
    LOGFONTW PrintFont;
    QString HeaderText;
    QString FooterText;
    int EnableHeader = 0;
    int EnableFooter = 0;
    int HeaderPosition = 1;
    int FooterPosition = 1;
    double HeaderDistance = 0.2;
    double FooterDistance = 0.2;
    int ColorHeaderFooter = 0;
    int LastUsedResolution = 0;
    int RememberPrinter = 1;
    int PrintRip = 0;
    int RipMemoryLimit = 0;
    int PrintWithoutDialog = 0;
    QString PlotPrinterName;
    QString PlotDriverName;
    QString PlotPortName;
    int PlotCopies = 1;
    int BatchPrintUsePenTable = 0;
    QString BatchPrintPenTableFile;
    int BatchPrintUsePenControl = 0;
    QString BatchPrintPenControlFile;
    int BatchPrintCopies = 1;
    int BatchPrintDirect = 0;
    int BatchPrintCollate = 0;
    int BatchConvertUsePenTable = 0;
    QString BatchConvertPenTableFile;
    int BatchConvertUsePenControl = 0;
    QString BatchConvertPenControlFile;
    int BatchActive = 0;

    // Export and conversion
    int DwfCompression = 1;
    int PdfCompression = 1;
    int SvgCompression = 0;
    int MultiPage = 1;
    int MultiFile = 0;
    int IncludeAllPages = 1;
    int ScalingType = 0;
    int PaperIndex = 0;
    QString ConvertPaperName;
    int ConvertLandscape = 0;
    int ConvertKeepPaperSize = 0;
    double ExportScale = 1.0;
    double UserWidth = 8.5;
    double UserHeight = 11.0;
    int RasterDpi = 200;
    int RasterBitsPerPixel = 8;
    int TiffColorCompression = 5;
    int TiffMonoCompression = 4;
    int IntelTiff = 0;
    int PdfG4Enable = 0;
    int JpegQuality = 75;
    int Jpeg2000Level = 20;
    int IncludeMarkup = 1;
    int UseFilePaperSize = 0;
    int LineWidthIncrease = 0;
    int SaveAsOpenFolder = 0;
    int PdfStandard = 1;
    int PdfTransparency = 1;
    int PdfLargeFormat = 1;
    int TransparentRasterExport = 0;
    int UseActiveBackColor = 1;
    int AcadR12 = 0;
    int AcadIgnoreWhite = 0;
    int DxfMText = 1;
    int HpglEncoded = 1;
    int ConversionLogEnabled = 0;
    int LogUnits = 0;
    // The running conversion's own log; not owned here (the conversion opens and closes it).
    std::FILE* ConversionLog = nullptr;
    int ExportRotation = 0;
    int InvertRaster = 0;
    int ExportToOriginalFolder = 0;
    QString ConfigPenTableFile;
    int JpegScalingType = 2;
    int JpegUserWidth = 1024;
    int JpegUserHeight = 768;
    double JpegScale = 1.0;
    int JpegDpi = 96;
    int AllowPrinting = 1;
    int AllowModifications = 1;
    int AllowCopying = 1;
    QString SavePassword;

    // Import of PDF, PostScript and DXF
    int PdfImportDpi = 300;
    int PdfImportBpp = 24;
    int PsImportDpi = 300;
    int PsImportBpp = 24;
    int PsDisablePageCropping = 1;
    int DxfImportUnits = 1;
    QString DxfFontFolder;

    // Watermark
    QString WatermarkText;
    int WatermarkOrder = 0;
    int WatermarkEnable = 0;
    LOGFONTW WatermarkFont;
    COLORREF WatermarkColor = 0xC0C0C0;
    int WatermarkRotation = 45;
    int WatermarkVPos = 1;
    int WatermarkFixed = 0;
    double WatermarkLeft = 0.0;
    double WatermarkBottom = 0.0;
};

extern CSettings theSettings;
