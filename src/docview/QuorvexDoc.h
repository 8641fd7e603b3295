// The document of one open drawing: the display list it was loaded into, up to ten overlay files
// placed over it, an optional comparison file, and its markup. It knows the current page and that
// page's extents, switches pages (multi-page rasters read pages on demand), answers the viewing
// tools' queries through the display list, draws itself onto a device, converts itself, and closes
// with a question when its markup changed.
#pragma once

#include "markup/Annotate.h"
#include "model/RecordRef.h"
#include "model/RenderOptions.h"
#include "platform/RunInputs.h"
#include "platform/Types.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CZuvezed;
class CQuorvexView;

namespace qx {
class CDeviceContext;
}
namespace qx::docview {
class CPrinterDevice;
} // namespace qx::docview
namespace qx::convert {
struct CONVERSIONSOURCE;
} // namespace qx::convert

// One overlay file placed over the drawing.
struct OVERLAYSLOT {
    double dOffsetX = 0; // inches right of the page's lower-left corner
    double dOffsetY = 0; // inches above it
    double dScale = 0;   // 1.0 when added
    double dReserved = 0;
    std::int32_t nPage = 0; // the page whose extents GetOverlayExtents reports
    QString szPath;
    std::int32_t crColor = -1;        // the one colour the overlay is drawn in; -1 keeps its own
    std::unique_ptr<CZuvezed> pModel; // null: the slot is free
};

class CQuorvexDoc {
public:
    static constexpr int kOverlaySlots = 10;
    static constexpr int kUnitsPerInch = 1016;

    CQuorvexDoc();
    virtual ~CQuorvexDoc();
    CQuorvexDoc(const CQuorvexDoc&) = delete;
    CQuorvexDoc& operator=(const CQuorvexDoc&) = delete;

    // ---- life cycle and pages ------------------------------------------------------------
    virtual BOOL OnNewDocument();
    // FALSE when no probe recognises the file or it cannot be loaded; the caller then destroys
    // the document and reports the failure.
    virtual BOOL OnOpenDocument(const QString& path);
    // Asks about changed markup; FALSE when the user kept the document open. TRUE: the caller
    // destroys the document's views, its window and the document. canStop FALSE: the document
    // goes whatever the answer (its window is being destroyed), so no Cancel is offered.
    virtual BOOL OnCloseDocument(BOOL canStop = TRUE);

    // The page count (nothing changed) for a page past the end; the loader's negative code when
    // the page cannot be read (the current page then names it); else the page's new height.
    int SetPage(int page, int& loaded);
    void GetPageExtents(int page, int& loaded, int& width, int& height) const;
    // Reads the file again into a fresh display list; overlays and the comparison stay.
    BOOL ReloadFile();
    // Adds the pages of a further file of the same kind (raster to raster, vector to vector).
    BOOL AppendFile(const QString& path, int& lastPage);
    BOOL IsPageCropped() const;
    HRESULT CropPage(const RECT& rect);
    HRESULT UncropPage();

    // ---- queries (vector files forward to the display list) -------------------------------
    int HitTest(int skipRecord, int& kind, int x, int y, int tolerance) const;
    BOOL DescribeRecord(int record, QString& text, int metric, int& pen, double userScale,
                        const QString* userUnitName) const;
    BOOL GetRecordGeometry(int record, int& kind, std::vector<POINT>& points, int& pen, int& secondByte,
                           int& width, int& opcodeLow) const;
    int GetPenCount() const;
    BOOL GetPenInfo(int pen, int& items, COLORREF& color, int& type, int& width) const;
    HRESULT FindText(int page, const QString& pattern, int wholeWord, int matchCase, int& left, int& bottom,
                     int& right, int& top) const;
    // 0 or more when the point was snapped (flags: 1 centres, 2 end points, 4 segment points).
    int Snap(int flags, int x, int y, int page, int tolerance, int& outX, int& outY, int& outKind) const;

    // ---- accessors -------------------------------------------------------------------------
    int GetPageCount() const { return m_nPageCount; }
    int GetCurrentPage() const { return m_nCurrentPage; }
    SIZE GetPageSize() const { return m_sizePage; }
    RECT GetPageRect() const { return m_rcPage; }
    int GetResolution() const { return m_nUnitsPerInch; }
    int GetRasterResolution() const;
    int GetFileType() const { return m_nFileType; }
    BOOL IsVectorFile() const;
    BOOL IsRasterFile() const { return !IsVectorFile(); }
    BOOL IsPdfFile() const;
    QString GetFormatName() const;
    void GetPageDescription(QString& text) const;
    BOOL HasText() const;
    // Appends the text strings of the current page, each followed by CR LF.
    void GetPageText(QString& text) const;
    int GetBitmapCount() const;
    const struct BITMAPENTRY* GetBitmapTable() const;
    int GetPagePropertyCount(int page) const;
    BOOL GetPageProperty(int page, int index, QString& key, QString& value) const;
    // TRUE once the reader stored a property of any page.
    BOOL HasPageProperties() const;
    // The title the reader gave the properties it stored (such as "TIFF Tags").
    QString GetDocumentNote() const;
    double GetFileRotation() const;
    CAnnotate* GetAnnotate() { return &m_Annotate; }
    BOOL HasOverlays() const { return m_bOverlays; }
    BOOL IsCompareActive() const { return m_bCompare; }
    void SetTempFilePath(const QString& path) { m_strTempFile = path; }
    // The private copy the drawing was read from (an archive entry, a download); empty for a
    // drawing read where it lies.
    const QString& GetTempFilePath() const { return m_strTempFile; }
    void SetOpenedFromInternet(BOOL fromInternet) { m_bOpenedFromInternet = fromInternet; }
    BOOL IsOpenedFromInternet() const { return m_bOpenedFromInternet; }
    // TRUE when OnOpenDocument failed because Escape stopped the load, not because of the file.
    BOOL WasLoadCancelled() const { return m_bLoadCancelled; }
    CZuvezed* GetModel() const { return m_pModel.get(); }

    // The framework's path, title and modified flag.
    const QString& GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& path) { m_strPathName = path; }
    QString GetTitle() const;
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

    // The views showing this document, first to last.
    void AddView(CQuorvexView* view);
    void RemoveView(CQuorvexView* view);
    CQuorvexView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
    const std::vector<CQuorvexView*>& GetViews() const { return m_views; }

    // The markup file beside the drawing: the extension of the file name replaced by the
    // "Extension" setting ("qxm"), or that extension appended when the file name has none.
    static QString GetMarkupPath(const QString& drawingPath);

    // ---- overlays --------------------------------------------------------------------------
    // The slot taken, or -1 when all are used or the file cannot be loaded.
    int AddOverlay(const QString& path);
    HRESULT GetOverlayExtents(int slot, int& minX, int& minY, int& maxX, int& maxY) const;
    // 0 and the slot's fields; 1, an empty path and scale 0 for a free slot.
    int GetOverlay(int slot, QString& path, double& x, double& y, double& scale, double& reserved,
                   int& color) const;
    HRESULT SetOverlay(int slot, double x, double y, double scale, double reserved, int color);
    void CloseOverlay(int slot);
    BOOL CanAddOverlay() const;
    int GetOverlaySlotCount() const { return kOverlaySlots; }
    // The current page's extents in drawing units.
    void GetPageBox(int& minX, int& minY, int& maxX, int& maxY) const;

    // ---- drawing ---------------------------------------------------------------------------
    // Draws the current page, then the comparison file or the overlays. A printer goes through a
    // memory picture when its raster operations or transparent images need one.
    int Draw(qx::CDeviceContext& dc, double zoom, int offsetX, int offsetY, double rotation, const RECT* clip,
             int screen, int fill, int mirror, int flip, int monochrome, int greyScale, COLORREF background,
             const PENTABLEENTRY* penTable, const std::int32_t* penVisible, int last,
             qx::docview::CPrinterDevice* printer = nullptr);

    // ---- comparison ------------------------------------------------------------------------
    // Loads a file as the comparison file over the drawing, in the colours of "compbkcolor" and
    // "compovcolor" and without offset. E_FAIL when it cannot be loaded (the comparison shown
    // before, if any, stays as it was); E_OUTOFMEMORY when no display list can be made.
    HRESULT LoadCompareFile(const QString& path);
    // Ends the comparison; the colours and the offset stay for the next one.
    void CloseCompareFile();
    COLORREF GetCompareBackColor() const { return m_crCompareBack; }
    void SetCompareBackColor(COLORREF color) { m_crCompareBack = color; }
    COLORREF GetCompareForeColor() const { return m_crCompareFore; }
    void SetCompareForeColor(COLORREF color) { m_crCompareFore = color; }
    // The comparison file's offset in drawing units.
    void GetCompareOffset(double& x, double& y) const;
    void SetCompareOffset(double x, double y);
    // Asks for a file and writes the comparison as one picture on the background colour, turned
    // by the view's rotation. FALSE when nothing was written.
    BOOL SaveComparison(COLORREF background, double rotation);
    // Shows a display list as the comparison file; tests use it in place of a loaded file.
    void SetCompareModelForTest(std::unique_ptr<CZuvezed> model, COLORREF back, COLORREF fore, double offsetX,
                                double offsetY);

    // ---- conversion and logs (Save As, the command line) ------------------------------------
    void OnFileSaveAs();
    // "Send by E-mail": the drawing as it lies on disk and its markup file, when there is one,
    // handed to the mail program.
    void OnFileSendMail();
    // Asks "Save markup before sending?" when the markup changed and may be saved and edited; Yes
    // writes it. False only when the user wanted it saved and it could not be (the user was told).
    bool OfferMarkupSaveBeforeSending();
    // FALSE when there is no exporter for the format or an output could not be written completely.
    BOOL ConvertTo(const QString& outputPath, int format, const PENTABLEENTRY* penTable, double rotation,
                   const std::int32_t* penVisible);
    BOOL WriteAnalysisLog(const QString& path);
    BOOL WritePageInfoLog(const QString& path);
    // The display list and page state a conversion reads; overlays only when asked for.
    void GetConversionSource(qx::convert::CONVERSIONSOURCE& source, bool withOverlays);

protected:
    // Hands the import settings (PDF, PostScript, DXF) to the display list.
    void ApplyImportSettings();
    // Reads page n's extents into m_rcPage and m_sizePage.
    void ReadPageExtents(int page);
    // The markup file beside the drawing, else the default markup file.
    void LoadMarkup(const QString& drawingPath);
    // Writes the markup file beside the drawing in the "saveformat" version.
    HRESULT SaveMarkup();
    // Yes at the closing question: FALSE, after saying why, when the markup was not written.
    BOOL SaveMarkupOnClose();
    int DrawDirect(qx::CDeviceContext& dc, const RENDEROPTIONS& base);
    // The slot when it holds an overlay; null for a free slot or a number outside 0-9.
    const OVERLAYSLOT* UsedSlot(int slot) const;

    // Record references of the display list travel to the view as numbers; the last few handed
    // out stay valid until the display list is rebuilt.
    int RecordId(RecordRef ref) const;
    RecordRef RecordById(int id) const;
    void ForgetRecords() const;
    struct RECORDID {
        int id = 0;
        RecordRef ref;
    };
    mutable std::array<RECORDID, 16> m_recordIds{};
    mutable int m_nLastRecordId = 0;

    QString m_strTempFile;
    std::unique_ptr<CZuvezed> m_pModel;
    int m_nFileType = 0;
    std::unique_ptr<CZuvezed> m_pCompareModel;
    std::array<OVERLAYSLOT, kOverlaySlots> m_Overlays;
    BOOL m_bOverlays = 0;
    double m_dCompareOffsetX = 0;
    double m_dCompareOffsetY = 0;
    COLORREF m_crCompareBack = 0;
    COLORREF m_crCompareFore = 0;
    CAnnotate m_Annotate;
    SIZE m_sizePage{0, 0};
    int m_nUnitsPerInch = 0;
    RECT m_rcPage{0, 0, 0, 0};
    int m_nPageCount = 0;
    int m_nCurrentPage = 0;
    BOOL m_bCompare = 0;
    // The comparison file is read while it is shown: no output may replace it.
    qx::CRunInputs m_CompareInput;

    BOOL m_bOpenedFromInternet = 0;
    BOOL m_bLoadCancelled = 0;
    QString m_strPathName;
    // The files shown (the drawing and what was appended to it): no output may replace them
    // while the document is open.
    qx::CRunInputs m_Inputs;
    BOOL m_bModified = 0;
    std::vector<CQuorvexView*> m_views;
};
