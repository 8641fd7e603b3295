// The display list of one loaded file: typed records in a chain of word blocks (record layout in
// model/RecordFormat.h), up to 500 pages, 256 pens, the bitmaps the records refer to, per-page
// text properties and the load's results. Every reader fills it through the CParserInterface
// slots; the renderer, the export replay and the viewing tools walk one page's records from its
// first block to the page-end record (model/RecordWalker.h).
#pragma once

#include "model/BlockMemory.h"
#include "model/LoadOptions.h"
#include "model/MemoryBudget.h"
#include "model/ParserInterface.h"
#include "model/ReadFailure.h"
#include "model/RecordFormat.h"
#include "model/RecordRef.h"
#include "model/RecordWalker.h"
#include "platform/PackedDib.h"

#include <QString>

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct PENINFO {
    std::int32_t useCount = 0;
    std::int32_t color = 0;
    std::int32_t width = 0;
    std::int32_t lineType = 9;
};

struct PAGEINFO {
    RECORDBLOCK* firstBlock = nullptr;
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::int32_t loaded = 0;
    QString description;
    RECORDBLOCK* savedFirstBlock = nullptr;
    std::int32_t savedMinX = 0, savedMinY = 0, savedMaxX = 0, savedMaxY = 0;
    // The end-of-document fit has moved this page to the origin; a later fit leaves it alone.
    std::int32_t fitted = 0;
    // A page of an appended file read when first shown: that file (1 on, 0 for the model's own
    // file) and its page number there.
    std::int32_t sourceFile = 0;
    std::int32_t sourcePage = 0;
    // The bitmap table entries the page's last read on demand added: [firstBitmap, endBitmap).
    std::int32_t firstBitmap = 0;
    std::int32_t endBitmap = 0;
};

// The pages' entries, each made when first reached: a drawing of one page does not clear room for
// every page a document may hold. An entry stays where it is while more are made.
class PageTable {
public:
    PAGEINFO& operator[](int page)
    {
        const auto at = static_cast<std::size_t>(page);
        if (at >= m_entries.size())
            m_entries.resize(at + 1);
        return m_entries[at];
    }
    // A page not reached yet, or none (a negative number), reads as a new one.
    const PAGEINFO& operator[](int page) const
    {
        static const PAGEINFO kUnreached;
        const auto at = static_cast<std::size_t>(page);
        return at < m_entries.size() ? m_entries[at] : kUnreached;
    }

private:
    std::deque<PAGEINFO> m_entries;
};

// One bitmap the records refer to: a packed DIB, or for a compressed bitmap record the zlib bytes
// of one (the record carries the uncompressed size).
struct BITMAPENTRY {
    qx::PackedDib handle;
    std::vector<std::uint8_t> compressed;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int16_t bitCount = 0;
    bool IsCompressed() const { return !compressed.empty(); }
};

// User line types and the pattern lengths of line types 0-8, kept for the renderer.
struct LINETYPEDEF {
    std::int32_t userDefined = 0;
    std::int32_t count = 0;
    std::int32_t sum = 0;
    std::int32_t patternLength = 0;
    std::int32_t elements[20] = {};
};

// What the renderer keeps in the model between and during renders. The model only stores it.
struct ZUVEZEDRENDERSTATE {
    LINETYPEDEF lineTypes[9];
    COLORREF backgroundColor = 0;
    std::int32_t curPen = -1;
    std::int32_t curWidth = 0;
    std::int32_t curLineType = 9;
    std::int32_t lineCap = 0;
    std::int32_t lineJoin = 0;
    COLORREF curColor = 0;
    std::int32_t fillsShown = 0;
    double renderScale = 1.0;
    std::int32_t deviceDpi = 0;
    std::int32_t geometricPens = 0;
    // The render options' pen switches, for the pen selection.
    std::int32_t scalePenTable = 1;
    std::int32_t windowsLineStyles = 0;
    std::int32_t dashActive = 0;
    std::int32_t dashLengths[32] = {};
    std::uint32_t dashCount = 0;
    std::uint32_t dashIndex = 0;
    std::int32_t dashRemaining = 0;
    std::int32_t dashX = 0;
    std::int32_t dashY = 0;
};

class CZuvezed : public CParserInterface {
public:
    CZuvezed();
    ~CZuvezed();
    CZuvezed(const CZuvezed&) = delete;
    CZuvezed& operator=(const CZuvezed&) = delete;

    // --- the drawing sink, in slot order ---
    HRESULT Line(int x1, int y1, int x2, int y2) override;
    HRESULT Rectangle(int x1, int y1, int x2, int y2) override;
    HRESULT FilledRectangle(int x1, int y1, int x2, int y2) override;
    HRESULT Circle(int cx, int cy, int radius) override;
    HRESULT Arc(int cx, int cy, int radius, double start, double sweep) override;
    HRESULT SetPenColor(int color) override;
    HRESULT SetPenWidth(int width) override;
    HRESULT SetLineType(int type, int length) override;
    HRESULT SelectPen(int pen) override;
    HRESULT PolyPolygon(const POINT* points, const int* counts, int polygonCount) override;
    HRESULT Polyline(int count, const POINT* points) override;
    HRESULT Polygon(int count, const POINT* points) override;
    HRESULT Bitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop, int transparent) override;
    HRESULT CompressedBitmap(int x1, int y1, int x2, int y2, qx::PackedDib dib, int rop,
                             int transparent) override;
    HRESULT SetFillType(int type, int option1, int option2) override;
    HRESULT SetRop2(int rop2) override;
    HRESULT SetAnchorCorner(int x, int y) override;
    HRESULT DefineFillPattern(int index, int width, int height, int length, const BYTE* data) override;
    HRESULT DefineFillPatternEx(int index, int width, int height, int bitsPerPixel, int length,
                                const BYTE* data) override;
    HRESULT SetLineAttributes(int cap, int join, int miterLimit) override;
    HRESULT DefineUserLineType(int index, int count, const int* elements) override;
    HRESULT SetFillMode(int winding) override;
    HRESULT Progress(int percent) override;
    HRESULT NewPage() override;
    HRESULT EndDocument() override;
    HRESULT EndPage(int page) override;
    HRESULT SetPageCount(int count) override;
    HRESULT BeginText(const char* text, int length, int x, int y, double angle, double width, double height,
                      int origin) override;
    HRESULT EndText() override;
    HRESULT SetPageDescription(int page, const char16_t* description) override;
    HRESULT SetPaperSize(int page, int width, int height) override;
    HRESULT SetDocumentNote(const char16_t* note) override;
    HRESULT SetPagePropertyDouble(int page, const char16_t* key, double value) override;
    HRESULT SetPagePropertyInt(int page, const char16_t* key, int value) override;
    HRESULT SetPagePropertyString(int page, const char16_t* key, const char16_t* value) override;

    // --- blocks ---
    // Makes room for a record of n words: a new block when used + n + 4 reaches 16,384.
    HRESULT EnsureRoom(int words)
    {
        // Records never span blocks; a record that needs more than a block gets one of its own size.
        if (words >= 0 &&
            static_cast<std::int64_t>(m_currentBlock->used) + words + 4 < qx::model::kBlockWords)
            return S_OK;
        return EnsureRoomSlow(words);
    }
    // Starts a new block unconditionally (a page change, a page read on demand, a crop); the
    // records that follow are kept again after the reader ran past the page table.
    HRESULT StartBlock(int words);
    // Empties the extents of the page being built.
    void ResetExtents();

    // --- memory ---
    // The document's memory budget (the setting's limit when the model was made).
    qx::model::CMemoryBudget& Budget() const { return m_budget; }
    // A load or a page read starts: recording resumes after an earlier cut and the next
    // refusal is told again.
    void BeginLoad();
    // The budget stopped the recording: what the reader drew after that point is not kept.
    BOOL IsRecordingCut() const { return m_recordingCut; }

    // --- queries ---
    // Declared page count when a reader gave one, else the pages built.
    int GetPageCount() const;
    int GetPagesBuilt() const { return m_pageIndex; }
    int GetDeclaredPageCount() const { return m_declaredPageCount; }
    // Page numbers outside 0-499 answer an empty, unloaded page.
    void GetPageExtents(int page, int& minX, int& minY, int& maxX, int& maxY) const;
    void GetPageOrigin(int page, int& minX, int& minY) const;
    // 1 with maxX + 1 and maxY + 1 for a loaded page; 0, 0, 0 otherwise.
    int GetPageSize(int page, int& width, int& height) const;
    HRESULT GetPageDescription(int page, QString& text) const;
    // The paper size a reader gave (one per document); the result tells whether one was given.
    BOOL GetPaperSize(int page, int& width, int& height) const;
    int GetPenCount() const { return qx::model::kPenCount; }
    // 1 and the entry for pens 0-255; 0 and the outputs untouched otherwise.
    BOOL GetPenInfo(int pen, int& useCount, COLORREF& color, int& lineType, int& width) const;
    int GetBitmapCount() const { return m_bitmapCount; }
    int GetBitmapCapacity() const { return static_cast<int>(m_bitmaps.size()); }
    int GetRotation() const { return m_rotation; }
    void SetRotation(int degrees) { m_rotation = degrees; }
    int GetResolution() const { return m_resolution; }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    BOOL HasText() const { return m_hasText; }
    BOOL IsRaster() const;
    BOOL UsesRasterOps(bool transparentRasterExport) const;
    BOOL HasBlendedBitmaps() const;
    BOOL UsesRop2() const { return m_usesRop2; }
    int GetTransparentBitmapCount() const { return m_transparentBitmapCount; }
    int GetRopBitmapCount() const { return m_ropBitmapCount; }
    int GetBlockCount() const { return static_cast<int>(m_blockStore.size()); }
    int GetUnitsPerInch() const { return m_unitsPerInch; }
    const QString& GetFilePath() const { return m_filePath; }
    const QString& GetFormatName() const { return m_formatName; }
    int GetFileType() const { return m_fileType; }
    const QString& GetDocumentNote() const { return m_documentNote; }
    BOOL HasPageProperties() const { return m_hasProperties; }
    int GetPagePropertyCount(int page) const;
    // 1 and the index-th pair in key order (ordinal, case-sensitive); 0 when there is none.
    BOOL GetPageProperty(int page, int index, QString& key, QString& value) const;

    // --- load options and results ---
    // The user's load switches and the document's memory limit; a new model has the settings'
    // defaults and no limit until the caller gives the user's own, before the load.
    void SetLoadOptions(const qx::model::LoadOptions& options)
    {
        m_loadOptions = options;
        m_budget.SetLimit(options.documentBudget);
    }
    const qx::model::LoadOptions& GetLoadOptions() const { return m_loadOptions; }
    void SetPdfRasterOptions(int dpi, int bitsPerPixel);
    void SetPsRasterOptions(int dpi, int bitsPerPixel, int disableCropping);
    void SetDxfOptions(int unit, const QString& fontFolder);
    int GetPdfDpi() const { return m_pdfDpi; }
    int GetPdfBitsPerPixel() const { return m_pdfBitsPerPixel; }
    int GetPsDpi() const { return m_psDpi; }
    int GetPsBitsPerPixel() const { return m_psBitsPerPixel; }
    int GetPsDisableCropping() const { return m_psDisableCropping; }
    int GetDxfUnit() const { return m_dxfUnit; }
    const QString& GetDxfFontFolder() const { return m_dxfFontFolder; }
    void EnableProgress(BOOL enable) { m_progressEnabled = enable ? 1 : 0; }
    BOOL IsProgressEnabled() const { return m_progressEnabled; }
    void SetFileType(int type) { m_fileType = type; }
    // Keeps the y value: raster resolutions are square in practice and the model stores one.
    void SetResolution(int x, int y);
    void SetBitsPerPixel(int bits) { m_bitsPerPixel = bits; }
    void SetFilePath(const QString& path) { m_filePath = path; }
    void SetFormatName(const QString& name) { m_formatName = name; }
    // Why the reading of the file failed, when it did: the first cause a load kept (an appended
    // file or a page read later does not replace it). True when this one was kept.
    bool KeepLoadFailure(const qx::model::READFAILURE& failure);
    const qx::model::READFAILURE& GetLoadFailure() const { return m_loadFailure; }
    // Moves bitmap 0 of a raster model out (decompressed when stored compressed) with the
    // resolution of the last read; E_FAIL for vector models or when there is none.
    HRESULT DetachFirstBitmap(qx::PackedDib& dib, int& xDpi, int& yDpi);

    // --- pages on demand ---
    // Reads a page of a multi-page raster when it is first needed; loadedNow tells whether
    // anything was read.
    HRESULT LoadPage(int page, int& loadedNow);
    // Gives a page a fresh first block with the start-of-page pen state, without reading.
    HRESULT ClearPage(int page);
    // The pages are read once each, in order, and written out (a conversion that only writes the
    // document): readers may read the next pages ahead, and a page written may be let go.
    void SetPagesReadOnce(bool once) { m_pagesReadOnce = once; }
    bool ReadsPagesOnce() const { return m_pagesReadOnce; }
    // Lets go of the pictures of a page read on demand, which is then read again when next
    // needed; its extents stay. False when the page is not one read on demand.
    bool ReleasePage(int page);
    // The pages after the first of an appended file whose pages are read on demand: its pages 1
    // to count - 1 become pages first + 1 on, read from that file when first needed.
    HRESULT DeclareAppendedPages(const QString& path, int type, int first, int count);
    // Readers number pages from their own file's start: while a page of an appended file is
    // read, the page numbers they give are shifted by this base.
    void SetReadPageBase(int base) { m_readPageBase = base; }
    // Reads one page of a file whose pages are read on demand. The load that fills the model
    // installs it: the readers sit above the model, which reaches them only through this.
    using PageLoader = std::function<HRESULT(const QString& path, int type, CZuvezed* model, int page)>;
    void SetPageLoader(PageLoader loader) { m_pageLoader = std::move(loader); }

    // --- viewing queries (plotter units, 1016 per inch) ---
    // The record under (x, y) on a page, searched from the page's last block back; a stroke of a
    // text group answers the group's begin-text record. kind gets the opcode in the top byte.
    // Passing the last answer as previous gives the next record under the point.
    RecordRef HitTest(RecordRef previous, int& kind, int x, int y, int page, int tolerance) const;
    // The identify text of a record in millimetres (metric) or inches, or in a user unit when
    // userScale is not 0 and a name is given. 1 with the text (and the pen for all but bitmaps);
    // 0 for records without one.
    int DescribeRecord(RecordRef record, QString& text, BOOL metric, int& pen, double userScale,
                       const QString* userUnitName) const;
    // The record's points and pen attributes for highlighting; TRUE when points were handed out.
    BOOL GetRecordGeometry(RecordRef record, int& kind, std::vector<POINT>& points, int& pen, int& lineType,
                           int& width, COLORREF& color) const;
    // Moves (x, y) onto a centre (mask bit 1), an end point (2) or a midpoint (4) nearby; S_OK
    // with the point and its kind, E_FAIL with the outputs untouched.
    HRESULT Snap(int mask, int x, int y, int page, int tolerance, int& outX, int& outY, int& outKind) const;
    // Appends every label of the page, trimmed, each followed by CR LF.
    void GetPageText(int page, QString& text) const;
    // The stroke box of the first label matching the pattern ('*' and '?' wildcards); E_FAIL when
    // none matches. A matching label without strokes gives the empty box (min above max).
    HRESULT FindText(int page, const QString& pattern, BOOL wholeWord, BOOL matchCase, int& minX, int& minY,
                     int& maxX, int& maxY) const;

    // --- page crop ---
    BOOL IsPageCropped(int page) const;
    // Rebuilds the page from what lies inside the rectangle (drawing units, y up), moved to the
    // origin; the page's previous display list is kept for one uncrop.
    HRESULT CropPage(const RECT& rect, int page);
    // E_FAIL when the page is not cropped.
    HRESULT UncropPage(int page);
    // Clips a segment to the box (0, 0)-(w, h) in place: 1 when nothing of it is inside, else 0.
    static int ClipSegmentToBox(int& x1, int& y1, int& x2, int& y2, int w, int h);

    // With adjust-colours on, a colour too close to the background becomes its complement
    // (model/RenderPen.h).
    void AdjustToBackground(COLORREF& color) const;

    // --- read access for the renderer, the replay and the viewing tools ---
    // Page 0-499; any other number gives an empty page without records.
    const PAGEINFO& GetPage(int page) const;
    // For operations that rebuild a page (crop); null outside 0-499.
    PAGEINFO* GetMutablePage(int page);
    qx::model::RecordWalker WalkPage(int page) const
    {
        return qx::model::RecordWalker(GetPage(page).firstBlock);
    }
    const RECORDBLOCK* GetFirstBlock() const { return m_firstBlock; }
    const PENINFO& GetPen(int pen) const;
    // Null for an index outside the recorded bitmaps (indices come from records).
    const BITMAPENTRY* GetBitmapEntry(int index) const;
    const BITMAPENTRY* GetBitmapTable() const { return m_bitmaps.data(); }
    // The packed DIB of a bitmap entry, inflated for a compressed one; null when there is none
    // or the stored bytes do not inflate to a valid DIB.
    qx::PackedDib ExpandBitmap(int index) const;

    // Flags the document sets before drawing; the renderer and the replay read them.
    void SetAdjustColors(BOOL on) { m_adjustColors = on ? 1 : 0; }
    BOOL GetAdjustColors() const { return m_adjustColors; }
    void SetMergeMode(BOOL on) { m_mergePens = on ? 1 : 0; }
    BOOL GetMergeMode() const { return m_mergePens; }

    // Renderer state kept with the model (user line types survive between renders).
    ZUVEZEDRENDERSTATE& RenderState() const { return t_bandState ? *t_bandState : m_render; }
    // A band of a page drawn on another thread keeps its own renderer state, set here for the
    // thread's lifetime of the band (model/RenderPage.cpp); null everywhere else.
    static inline thread_local ZUVEZEDRENDERSTATE* t_bandState = nullptr;
    void ResetUserLineTypes() const;
    void DefineUserLineTypeEntry(int index, int count, const int* elements) const;

private:
    RECORDBLOCK* NewBlock(int words, bool pageEndOnly = false);
    // The pen being selected or drawn with keeps the attributes it has now.
    void StorePenAttributes()
    {
        if (m_attrPen < 0 || m_attrPen >= qx::model::kPenCount)
            return;
        PENINFO& p = m_pens[m_attrPen];
        p.lineType = m_attrLineType;
        p.color = m_attrColor;
        p.width = m_attrWidth;
    }
    HRESULT EnsureRoomSlow(int words);
    // Every segment of a load passes through these two: kept inline.
    std::int32_t* Reserve(int words)
    {
        if (m_recordingCut || FAILED(EnsureRoom(words)))
            return nullptr;
        std::int32_t* rec = m_writePos;
        m_writePos += words;
        m_currentBlock->used += static_cast<std::uint32_t>(words);
        return rec;
    }
    void Extend(int x, int y)
    {
        m_extMinX = x < m_extMinX ? x : m_extMinX;
        m_extMinY = y < m_extMinY ? y : m_extMinY;
        m_extMaxX = x > m_extMaxX ? x : m_extMaxX;
        m_extMaxY = y > m_extMaxY ? y : m_extMaxY;
    }
    bool ExtentsEmpty() const { return m_extMaxX == INT_MIN; }
    // Records of a page beyond the page table are not kept.
    bool Discarding() const { return m_discarding != 0; }
    void CountPen()
    {
        if (m_attrPen >= 0 && m_attrPen < qx::model::kPenCount) {
            ++m_pens[m_attrPen].useCount;
            StorePenAttributes();
        }
    }
    // Inlined into each of its three callers: every line of a plot comes this way.
    [[gnu::always_inline]] HRESULT WriteBox(int op, int x1, int y1, int x2, int y2);
    // The page extents grow by a stroke from (x1, y1) to (x2, y2) with the current width.
    void ExtendStroke(int x1, int y1, int x2, int y2);
    // Adds the line to the line or line run just written when it continues it; false when it
    // cannot (another pen, a gap, a step too long, no room left in the block).
    bool ExtendRun(int x1, int y1, int x2, int y2);
    HRESULT WritePoly(int op, int count, const POINT* points);
    HRESULT WritePattern(int index, int width, int height, int bitsPerPixel, int length, const BYTE* data);
    HRESULT ResetPageAttributes();
    // Writes the page-end record and stores the extents in the page; marks it loaded.
    HRESULT ClosePage(int page);
    bool GrowBitmapTable();
    HRESULT RecordBitmap(int op, int x1, int y1, int x2, int y2, BITMAPENTRY entry, DWORD rop,
                         int transparent, std::uint32_t uncompressedSize);
    void FitPages();
    // The record a reference names, or null when it names none in its block; a line of a run is
    // written out into line.
    const std::int32_t* CheckedRecord(RecordRef record, std::int32_t (&line)[6]) const;
    HRESULT ReplayCropped(RECORDBLOCK* from, int left, int bottom, int w, int h, const RECT& rect);
    HRESULT ReplayCroppedBitmap(const std::int32_t* rec, int w, int h, const RECT& rect);

    // Declared first: blocks and bitmaps are charged to it and given back as they go.
    mutable qx::model::CMemoryBudget m_budget;
    qx::model::LoadOptions m_loadOptions;
    std::int32_t m_recordingCut = 0;
    std::int32_t* m_writePos = nullptr;
    // The line or line run written last, which a line continuing it may grow, and its end point;
    // null once another block was started.
    std::int32_t* m_runRecord = nullptr;
    std::int32_t m_runEndX = 0, m_runEndY = 0;
    RECORDBLOCK* m_firstBlock = nullptr;
    RECORDBLOCK* m_lastBlock = nullptr;
    RECORDBLOCK* m_currentBlock = nullptr;
    std::vector<std::unique_ptr<RECORDBLOCK>> m_blockStore;
    qx::model::BlockMemory m_blockMemory;

    std::int32_t m_attrColor = -1;
    std::int32_t m_attrWidth = -1;
    std::int32_t m_attrLineType = -1;
    std::int32_t m_attrPen = -1;
    std::int32_t m_extMaxX = INT_MIN, m_extMaxY = INT_MIN;
    std::int32_t m_extMinX = INT_MAX, m_extMinY = INT_MAX;
    std::int32_t m_unitsPerInch = 1016;
    PENINFO m_pens[qx::model::kPenCount];
    std::int32_t m_pageIndex = 0;
    std::int32_t m_readPageBase = 0;
    PageLoader m_pageLoader;
    bool m_pagesReadOnce = false;
    // The page a reader's page number names; -1 past the table.
    int ReadPageSlot(int page) const
    {
        return page >= 0 && page < qx::model::kMaxPages ? page + m_readPageBase : -1;
    }
    // Files appended after the first whose later pages are read on demand: path and type.
    std::vector<std::pair<QString, int>> m_appendedFiles;
    // Set when the reader went past the last page of the table; a block started for a page in the
    // table (on demand, an append, a crop) resumes recording. pageIndex cannot tell: a declared
    // count of 500 moves it to the end while pages are still read into the table.
    std::int32_t m_discarding = 0;
    PageTable m_pages;
    std::vector<BITMAPENTRY> m_bitmaps;
    std::int32_t m_bitmapCount = 0;
    std::int32_t m_transparentBitmapCount = 0;
    std::int32_t m_ropBitmapCount = 0;
    mutable ZUVEZEDRENDERSTATE m_render;
    std::int32_t m_adjustColors = 0;
    std::int32_t m_usesRop2 = 0;
    std::int32_t m_mergePens = 0;
    QString m_filePath;
    QString m_formatName;
    std::int32_t m_fileType = 0;
    std::int32_t m_hasText = 0;
    std::int32_t m_progressEnabled = 1;
    std::int32_t m_resolution = 0;
    std::int32_t m_bitsPerPixel = 0;
    std::int32_t m_paperWidth = 0, m_paperHeight = 0;
    std::int32_t m_paperGiven = 0;
    std::int32_t m_rotation = 0;
    std::int32_t m_declaredPageCount = 0;
    std::int32_t m_pdfDpi = 200, m_pdfBitsPerPixel = 24;
    std::int32_t m_psDpi = 200, m_psBitsPerPixel = 24;
    std::int32_t m_psDisableCropping = 1;
    std::int32_t m_dxfUnit = 0;
    QString m_dxfFontFolder;
    std::map<int, std::map<QString, QString>> m_pageProperties;
    QString m_documentNote;
    std::int32_t m_hasProperties = 0;
    qx::model::READFAILURE m_loadFailure;
};

namespace qx::model {

// The midpoint of a segment, reached by walking half its length along its direction.
void SegmentMidpoint(double x1, double y1, double x2, double y2, double& mx, double& my);

// A new bottom-up DIB holding the pixel rectangle (rows counted from the top of the image); null
// for a null source or an empty rectangle. Nothing outside the source rows is read: what the
// rectangle holds beyond the image stays zero.
qx::PackedDib CropDib(const qx::PackedDib& dib, int left, int top, int right, int bottom);

} // namespace qx::model
