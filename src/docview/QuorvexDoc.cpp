/*
 * Loads a drawing into a display list and keeps the page extents, markup, overlays and comparison
 * file in step with it. Opening runs in a fixed order: probe the file type, apply the import
 * settings, run the readers under a progress guard, then take over path, page count, extents and
 * markup. Whatever changes the page or its extents goes through ReadPageExtents, which also passes
 * the size to the markup. Queries go to the display list and answer with empty or failing results
 * when there is none. Hits reach the view as numbers, which are dropped whenever the display list
 * is rebuilt or cropped.
 */
#include "docview/QuorvexDoc.h"
#include "docview/ViewMarkupFiles.h"

#include "app/Settings.h"
#include "convert/DrawingFile.h"
#include "docview/FrameServices.h"
#include "docview/MarkupSave.h"
#include "docview/QuorvexView.h"
#include "markup/MarkupDefaults.h"
#include "readers/FileLoad.h"
#include "model/FileTypes.h"
#include "model/Zuvezed.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "util/PathHelpers.h"

#include <QApplication>
#include <QFile>

#include <algorithm>
#include <new>

namespace {

using qx::docview::Frame;

// The load progress of the main frame for the length of one load: begun with a fresh cancel flag,
// ended on every way out.
class LoadProgress {
public:
    LoadProgress()
    {
        // Runs even without a main frame, because LoadCancelled reads the cancel state from this
        // progress object and not from the frame.
        qx::Progress().BeginProgress();
        if (auto* frame = Frame())
            frame->BeginProgress(0, qx::docview::kProgressLoading);
    }
    ~LoadProgress()
    {
        // The frame is looked up again, not remembered from the constructor, so a frame that went
        // away during the load is simply skipped.
        if (auto* frame = Frame())
            frame->EndProgress();
    }
    // A copy would end the same progress twice, once for each destructor.
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;
};

HRESULT DetectRegularFileType(const QString& path, int& type)
{
    return qx::convert::DetectRegularFileType(path, type, qx::model::LoadOptions::FromSettings(theSettings));
}

// Escape pressed while the readers ran: the load stops where it was and counts as failed.
bool LoadCancelled()
{
    return qx::Progress().SetProgress(-1) == FALSE;
}

using qx::convert::IsRegularFile;
using qx::convert::LoadedSomething;

} // namespace

CQuorvexDoc::CQuorvexDoc()
{
    m_Annotate.SetUserName(reinterpret_cast<const char16_t*>(theSettings.UserName.utf16()));
}

CQuorvexDoc::~CQuorvexDoc()
{
    // A view that outlives its document must not reach back into it.
    const std::vector<CQuorvexView*> views = m_views;
    // The loop runs over a copy of m_views, so a view that calls RemoveView while it is being
    // detached cannot invalidate the iteration.
    for (CQuorvexView* view : views)
        view->SetDocument(nullptr);
    // The comparison file, the overlays in slot order, then the drawing.
    m_pCompareModel.reset();
    for (OVERLAYSLOT& slot : m_Overlays)
        slot.pModel.reset();
    m_pModel.reset();
}

// ---- life cycle ------------------------------------------------------------------------------

BOOL CQuorvexDoc::OnNewDocument()
{
    m_pModel = std::make_unique<CZuvezed>();
    return TRUE;
}

// Needs an existing m_pModel and must run before LoadDrawingFile, since the readers work from
// these options. The settings are read at each call, so a reload or an appended file uses the
// values of that moment, not those of the first opening.
void CQuorvexDoc::ApplyImportSettings()
{
    m_pModel->SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    m_pModel->SetPdfRasterOptions(theSettings.PdfImportDpi, theSettings.PdfImportBpp);
    m_pModel->SetPsRasterOptions(theSettings.PsImportDpi, theSettings.PsImportBpp,
                                 theSettings.PsDisablePageCropping);
    m_pModel->SetDxfOptions(theSettings.DxfImportUnits, theSettings.DxfFontFolder);
}

// The maxima are inclusive coordinates, hence the + 1: a page from 0 to 1015 is 1016 units wide.
// The size is counted from the origin and not from the minimum, so minX 10 with maxX 99 gives 100,
// not 90. Call this after each change of page or crop, otherwise m_rcPage, m_sizePage and the
// markup's page size describe different pages.
void CQuorvexDoc::ReadPageExtents(int page)
{
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    m_pModel->GetPageExtents(page, minX, minY, maxX, maxY);
    m_rcPage = RECT{minX, minY, maxX, maxY};
    m_sizePage = SIZE{maxX + 1, maxY + 1};
    // The markup turns its page upside down by the page's height: the page shown, or markup on a
    // page of another size than the first, or on a cropped page, shows away from where it was put.
    m_Annotate.SetPageSize(m_sizePage.cx, m_sizePage.cy);
}

// Also serves ReloadFile, which puts a fresh display list in place first. The path, page count,
// inputs and markup are replaced only after something was loaded, but the current page, the
// resolution and, once the probe succeeds, the file type change earlier.
BOOL CQuorvexDoc::OnOpenDocument(const QString& path)
{
    if (!m_pModel)
        m_pModel = std::make_unique<CZuvezed>();
    m_pModel->SetResolution(0, 0);
    m_nCurrentPage = 0;

    int type = 0;
    // Probing comes before the progress guard, so an unrecognised file fails without starting a
    // load.
    if (FAILED(DetectRegularFileType(path, type)))
        return FALSE;
    m_nFileType = type;

    LoadProgress progress;
    ApplyImportSettings();
    qx::model::LoadDrawingFile(path, m_nFileType, m_pModel.get(), 0);
    if (!LoadedSomething(*m_pModel)) {
        // Must be asked before another load begins, because each LoadProgress starts with a fresh
        // cancel flag and the reason for this failure would be gone.
        m_bLoadCancelled = LoadCancelled();
        return FALSE;
    }

    m_strPathName = path;
    // Starting the list again matters for a reload: files appended earlier are not read again, so
    // they no longer count as shown.
    m_Inputs.Clear();
    m_Inputs.Add(path);
    m_nPageCount = m_pModel->GetPageCount();
    ReadPageExtents(0);
    m_nUnitsPerInch = kUnitsPerInch;
    LoadMarkup(path);
    return TRUE;
}

// Everything that can refuse the closing comes first. The pages pane is released and the temporary
// file deleted only after that, so a document that stays open still has both.
BOOL CQuorvexDoc::OnCloseDocument(BOOL canStop)
{
    int modified = 0;
    m_Annotate.GetModified(&modified);
    // Unattended runs and runs that may not save or edit markup keep the file as it was.
    auto* asker = Frame();
    if (modified && m_Annotate.CanSave() && m_Annotate.CanEdit() && asker && !asker->IsUnattended()) {
        CMarkupSave prompt(QApplication::activeWindow());
        prompt.SetFileName(qx::util::FindFileName(m_strPathName));
        prompt.SetCancelAllowed(canStop != FALSE);
        if (prompt.exec() != QDialog::Accepted)
            return FALSE;
        if (prompt.GetSave() && !SaveMarkupOnClose())
            return FALSE;
    }
    // The pane refers to this document by pointer and would be left pointing at a destroyed
    // object. A pane showing another document is left alone.
    if (auto* frame = Frame(); frame && frame->GetPagesPaneDocument() == this)
        frame->SetPagesPaneDocument(nullptr, nullptr);
    if (!m_strTempFile.isEmpty()) {
        QFile::remove(m_strTempFile);
        // With the path emptied, a second call does not try to delete the file again.
        m_strTempFile.clear();
    }
    return TRUE;
}

QString CQuorvexDoc::GetTitle() const
{
    return qx::util::FindFileName(m_strPathName);
}

QString CQuorvexDoc::GetMarkupPath(const QString& drawingPath)
{
    return qx::convert::MarkupPathFor(drawingPath);
}

void CQuorvexDoc::LoadMarkup(const QString& drawingPath)
{
    // A missing or unreadable markup file is not worth a message: the drawing opens without it.
    LoadMarkupOrDefault(m_Annotate, GetMarkupPath(drawingPath));
}

// The target is derived from the current path name at each save, so after SetPathName the markup
// goes beside the new path.
HRESULT CQuorvexDoc::SaveMarkup()
{
    return m_Annotate.SaveMarkupFile(GetMarkupPath(m_strPathName), theMarkupDefaults.saveformat);
}

BOOL CQuorvexDoc::SaveMarkupOnClose()
{
    // The changes exist nowhere else: whenever they cannot be written the document stays open
    // and says why, so that they are not lost with it.
    return qx::docview::SaveMarkupBesideDrawing(*this);
}

// ---- pages -----------------------------------------------------------------------------------

int CQuorvexDoc::SetPage(int page, int& loaded)
{
    // The checks run in this order: with 3 pages, page 3 returns 3 and changes nothing, while page
    // -1 gives E_INVALIDARG. Callers tell failure by the negative sign, as a page height and the
    // page count share the non-negative range.
    loaded = 0;
    if (page >= m_nPageCount)
        return m_nPageCount;
    if (page < 0 || !m_pModel)
        return E_INVALIDARG;
    // Set before the page is read, so after a failed load the current page names the unreadable
    // one while the extents are still those of the page before. ReloadFile deals with this by
    // going back to page 0.
    m_nCurrentPage = page;
    const HRESULT hr = m_pModel->LoadPage(page, loaded);
    if (FAILED(hr))
        return hr;
    ReadPageExtents(page);
    return m_sizePage.cy;
}

void CQuorvexDoc::GetPageExtents(int page, int& loaded, int& width, int& height) const
{
    loaded = width = height = 0;
    if (m_pModel)
        loaded = m_pModel->GetPageSize(page, width, height);
}

BOOL CQuorvexDoc::ReloadFile()
{
    // Both values are copied first because OnOpenDocument sets the current page to 0 and assigns
    // m_strPathName from the reference it was given.
    const QString path = m_strPathName;
    const int shown = m_nCurrentPage;
    // Moves made before the markup is read again would undo into elements that are gone.
    m_Annotate.EmptyUndo();
    ForgetRecords();
    m_pModel = std::make_unique<CZuvezed>();
    // If opening fails, the count stays 0 and SetPage turns away page 0 as past the end.
    m_nPageCount = 0;
    const BOOL opened = OnOpenDocument(path);
    if (!opened) {
        // The file went away or broke: an empty drawing, never the freed one.
        m_rcPage = RECT{0, 0, 0, 0};
        m_sizePage = SIZE{0, 0};
        return FALSE;
    }
    // The page shown stays when the file still has it.
    int loaded = 0;
    // Page 0 was already read by OnOpenDocument, so only a later page needs switching. With page 4
    // shown and a file that now has 3 pages, the document stays on page 0.
    if (shown > 0 && shown < m_nPageCount && SetPage(shown, loaded) < 0) {
        SetPage(0, loaded);
    }
    return TRUE;
}

// Appends to the existing display list, so the page on view, the markup and the record numbers are
// kept. A file of the other kind is refused before the display list is touched, because
// IsVectorFile gives one answer for the whole document and the queries branch on it.
BOOL CQuorvexDoc::AppendFile(const QString& path, int& lastPage)
{
    int type = 0;
    if (!m_pModel || FAILED(DetectRegularFileType(path, type)))
        return FALSE;
    if (qx::model::IsVectorFileType(type) != (IsVectorFile() != FALSE))
        return FALSE;

    LoadProgress progress;
    ApplyImportSettings();
    const int declared = m_pModel->GetDeclaredPageCount();
    // The number of pages built so far is also the index of the first page the appended file will
    // fill, which is why that page is cleared here and checked after the load.
    const int built = m_pModel->GetPagesBuilt();
    if (FAILED(m_pModel->ClearPage(built)))
        return FALSE;
    qx::model::LoadDrawingFile(path, type, m_pModel.get(), 1);
    // Every page the appended file gave counts, not only its first.
    const int added = m_pModel->GetPagesBuilt() - built;
    if (added <= 0 || m_pModel->GetPage(built).loaded == 0 || LoadCancelled())
        return FALSE;
    // A declared count has to grow with the pages added: declared 3, built 3 and a file of 2 pages
    // give 5, and lastPage becomes 4. A declared count of 0 is left as it is.
    if (declared != 0)
        m_pModel->SetPageCount(declared + added);
    m_nPageCount = m_pModel->GetPageCount();
    ReadPageExtents(m_nCurrentPage);
    lastPage = m_nPageCount - 1;
    m_Inputs.Add(path);
    return TRUE;
}

BOOL CQuorvexDoc::IsPageCropped() const
{
    return m_pModel ? m_pModel->IsPageCropped(m_nCurrentPage) : FALSE;
}

// Record numbers are forgotten and the extents read again whatever the result, so the document
// agrees with the display list even after a failed crop. The caller gets the display list's own
// code.
HRESULT CQuorvexDoc::CropPage(const RECT& rect)
{
    if (!m_pModel)
        return E_FAIL;
    const HRESULT hr = m_pModel->CropPage(rect, m_nCurrentPage);
    ForgetRecords();
    ReadPageExtents(m_nCurrentPage);
    return hr;
}

HRESULT CQuorvexDoc::UncropPage()
{
    if (!m_pModel)
        return E_FAIL;
    const HRESULT hr = m_pModel->UncropPage(m_nCurrentPage);
    ForgetRecords();
    ReadPageExtents(m_nCurrentPage);
    return hr;
}

// Gives a reference the number it already has, or the next one in a ring of 16 entries, stored at
// number modulo 16. Number 17 lands in entry 1 and replaces number 1, so only the last 16 numbers
// can be resolved. 0 means no record, which is why the counter goes from INT_MAX back to 1.
int CQuorvexDoc::RecordId(RecordRef ref) const
{
    if (!ref)
        return 0;
    for (const RECORDID& r : m_recordIds)
        if (r.id != 0 && r.ref == ref)
            return r.id;
    m_nLastRecordId = m_nLastRecordId == INT_MAX ? 1 : m_nLastRecordId + 1;
    m_recordIds[static_cast<std::size_t>(m_nLastRecordId) % m_recordIds.size()] = {m_nLastRecordId, ref};
    return m_nLastRecordId;
}

// The stored number must match as well as the entry: once 17 has taken entry 1, asking for 1
// yields an empty reference and not the record of 17.
RecordRef CQuorvexDoc::RecordById(int id) const
{
    if (id <= 0)
        return {};
    const RECORDID& r = m_recordIds[static_cast<std::size_t>(id) % m_recordIds.size()];
    return r.id == id ? r.ref : RecordRef{};
}

// The counter is left running, so a number the view still holds from before resolves to nothing
// and is not soon given to a new record.
void CQuorvexDoc::ForgetRecords() const
{
    m_recordIds.fill({});
}

// ---- queries ---------------------------------------------------------------------------------

BOOL CQuorvexDoc::IsVectorFile() const
{
    return qx::model::IsVectorFileType(m_nFileType) ? TRUE : FALSE;
}

BOOL CQuorvexDoc::IsPdfFile() const
{
    return m_nFileType == qx::model::FT_PDF ? TRUE : FALSE;
}

// The resolution the display list holds for the file, 0 without one. GetResolution is a different
// value: the document's units per inch, 1016 once a file was opened.
int CQuorvexDoc::GetRasterResolution() const
{
    return m_pModel ? m_pModel->GetResolution() : 0;
}

QString CQuorvexDoc::GetFormatName() const
{
    return m_pModel ? m_pModel->GetFormatName() : QString();
}

void CQuorvexDoc::GetPageDescription(QString& text) const
{
    text.clear();
    if (m_pModel)
        m_pModel->GetPageDescription(m_nCurrentPage, text);
}

BOOL CQuorvexDoc::HasText() const
{
    return m_pModel ? m_pModel->HasText() : FALSE;
}

// Unlike GetPageDescription, this does not clear text first, so what the caller already collected
// is kept.
void CQuorvexDoc::GetPageText(QString& text) const
{
    if (m_pModel && m_nCurrentPage >= 0 && m_nCurrentPage < m_nPageCount)
        m_pModel->GetPageText(m_nCurrentPage, text);
}

int CQuorvexDoc::GetBitmapCount() const
{
    return m_pModel ? m_pModel->GetBitmapCount() : 0;
}

const BITMAPENTRY* CQuorvexDoc::GetBitmapTable() const
{
    return m_pModel && m_pModel->GetBitmapCount() > 0 ? m_pModel->GetBitmapTable() : nullptr;
}

int CQuorvexDoc::GetPagePropertyCount(int page) const
{
    return m_pModel ? m_pModel->GetPagePropertyCount(page) : 0;
}

BOOL CQuorvexDoc::GetPageProperty(int page, int index, QString& key, QString& value) const
{
    return m_pModel ? m_pModel->GetPageProperty(page, index, key, value) : FALSE;
}

BOOL CQuorvexDoc::HasPageProperties() const
{
    return m_pModel ? m_pModel->HasPageProperties() : FALSE;
}

QString CQuorvexDoc::GetDocumentNote() const
{
    return m_pModel ? m_pModel->GetDocumentNote() : QString();
}

double CQuorvexDoc::GetFileRotation() const
{
    return m_pModel ? static_cast<double>(m_pModel->GetRotation()) : 0.0;
}

// For a raster page the result is the page index + 1, so page 0 gives 1 and 0 can still mean no
// hit. For a vector file the number comes from RecordId, and a skipRecord that has expired becomes
// an empty reference.
int CQuorvexDoc::HitTest(int skipRecord, int& kind, int x, int y, int tolerance) const
{
    kind = 0;
    if (!IsVectorFile())
        return m_nCurrentPage + 1; // the page's own image is the hit
    if (!m_pModel)
        return 0;
    return RecordId(m_pModel->HitTest(RecordById(skipRecord), kind, x, y, m_nCurrentPage, tolerance));
}

// Takes the numbers HitTest returns. On a raster page, record 3 reads bitmap entry 2, while 0 or
// an entry that does not exist returns FALSE with text empty and pen unchanged.
BOOL CQuorvexDoc::DescribeRecord(int record, QString& text, int metric, int& pen, double userScale,
                                 const QString* userUnitName) const
{
    text.clear();
    if (!m_pModel)
        return FALSE;
    if (IsVectorFile())
        return m_pModel->DescribeRecord(RecordById(record), text, metric, pen, userScale, userUnitName);
    // The record number of a raster page is its bitmap-table entry + 1.
    const BITMAPENTRY* entry = record >= 1 ? m_pModel->GetBitmapEntry(record - 1) : nullptr;
    if (!entry)
        return FALSE;
    pen = 0;
    text = QStringLiteral("%1 Image\n\nColumns  : %2\nRows     : %3\nBitCount : %4")
               .arg(m_pModel->GetFormatName())
               .arg(entry->width)
               .arg(entry->height)
               .arg(entry->bitCount);
    if (const int dpi = m_pModel->GetResolution(); dpi != 0)
        text += QStringLiteral("\nDPI      : %1").arg(dpi);
    return TRUE;
}

// All outputs are cleared first, so a raster file or a missing display list leaves zeros and no
// points. The colour reported by the display list is what goes back through opcodeLow.
BOOL CQuorvexDoc::GetRecordGeometry(int record, int& kind, std::vector<POINT>& points, int& pen,
                                    int& secondByte, int& width, int& opcodeLow) const
{
    kind = pen = secondByte = width = opcodeLow = 0;
    points.clear();
    if (!m_pModel || !IsVectorFile())
        return FALSE;
    COLORREF color = 0;
    const BOOL given =
        m_pModel->GetRecordGeometry(RecordById(record), kind, points, pen, secondByte, width, color);
    opcodeLow = static_cast<int>(color);
    return given;
}

int CQuorvexDoc::GetPenCount() const
{
    return m_pModel && IsVectorFile() ? m_pModel->GetPenCount() : 0;
}

BOOL CQuorvexDoc::GetPenInfo(int pen, int& items, COLORREF& color, int& type, int& width) const
{
    if (!m_pModel || !IsVectorFile())
        return 0;
    return m_pModel->GetPenInfo(pen, items, color, type, width);
}

HRESULT CQuorvexDoc::FindText(int page, const QString& pattern, int wholeWord, int matchCase, int& left,
                              int& bottom, int& right, int& top) const
{
    if (!m_pModel || !IsVectorFile() || page < 0 || page >= m_nPageCount)
        return E_FAIL;
    return m_pModel->FindText(page, pattern, wholeWord, matchCase, left, bottom, right, top);
}

// E_FAIL is negative, so it cannot be mistaken for a successful snap, which is 0 or more.
int CQuorvexDoc::Snap(int flags, int x, int y, int page, int tolerance, int& outX, int& outY,
                      int& outKind) const
{
    if (!m_pModel || !IsVectorFile())
        return E_FAIL;
    return m_pModel->Snap(flags, x, y, page, tolerance, outX, outY, outKind);
}

// ---- views -----------------------------------------------------------------------------------

void CQuorvexDoc::AddView(CQuorvexView* view)
{
    if (view && std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CQuorvexDoc::RemoveView(CQuorvexView* view)
{
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

// ---- overlays --------------------------------------------------------------------------------

int CQuorvexDoc::AddOverlay(const QString& path)
{
    auto freeSlot =
        std::find_if(m_Overlays.begin(), m_Overlays.end(), [](const OVERLAYSLOT& s) { return !s.pModel; });
    if (freeSlot == m_Overlays.end())
        return -1;
    if (!IsRegularFile(path))
        return -1;
    auto model = std::make_unique<CZuvezed>();
    model->SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    {
        LoadProgress progress;
        qx::model::LoadDrawingFile(path, 0, model.get(), 0);
    }
    if (!LoadedSomething(*model))
        return -1;
    OVERLAYSLOT& slot = *freeSlot;
    slot.dOffsetX = 0;
    slot.dOffsetY = 0;
    slot.dScale = 1.0;
    slot.dReserved = 0;
    slot.szPath = path;
    // Filling pModel is what marks the slot as used; UsedSlot, CanAddOverlay and CloseOverlay go
    // by this pointer alone.
    slot.pModel = std::move(model);
    m_bOverlays = TRUE;
    return static_cast<int>(freeSlot - m_Overlays.begin());
}

// The range is tested before the array is indexed, so callers may pass a slot number as it came.
const OVERLAYSLOT* CQuorvexDoc::UsedSlot(int slot) const
{
    if (slot < 0 || slot >= kOverlaySlots || !m_Overlays[slot].pModel)
        return nullptr;
    return &m_Overlays[slot];
}

HRESULT CQuorvexDoc::GetOverlayExtents(int slot, int& minX, int& minY, int& maxX, int& maxY) const
{
    const OVERLAYSLOT* s = UsedSlot(slot);
    if (!s)
        return E_FAIL;
    s->pModel->GetPageExtents(s->nPage, minX, minY, maxX, maxY);
    return S_OK;
}

// For a free slot only path and scale are set; x, y, reserved and color keep what the caller had
// in them.
int CQuorvexDoc::GetOverlay(int slot, QString& path, double& x, double& y, double& scale, double& reserved,
                            int& color) const
{
    const OVERLAYSLOT* s = UsedSlot(slot);
    if (!s) {
        path.clear();
        scale = 0;
        return 1;
    }
    path = s->szPath;
    x = s->dOffsetX;
    y = s->dOffsetY;
    scale = s->dScale;
    reserved = s->dReserved;
    color = s->crColor;
    return 0;
}

HRESULT CQuorvexDoc::SetOverlay(int slot, double x, double y, double scale, double reserved, int color)
{
    if (!UsedSlot(slot))
        return E_FAIL;
    OVERLAYSLOT& s = m_Overlays[slot];
    s.dOffsetX = x;
    s.dOffsetY = y;
    s.dScale = scale;
    s.dReserved = reserved;
    s.crColor = color;
    return S_OK;
}

// Releasing the display list frees the slot. Its path and placement stay in the array, but
// UsedSlot hides them. The flag is worked out from all slots, since other overlays may remain;
// closing a free slot changes nothing.
void CQuorvexDoc::CloseOverlay(int slot)
{
    if (slot < 0 || slot >= kOverlaySlots)
        return;
    m_Overlays[slot].pModel.reset();
    m_bOverlays = std::any_of(m_Overlays.begin(), m_Overlays.end(),
                              [](const OVERLAYSLOT& s) { return s.pModel != nullptr; })
                      ? TRUE
                      : FALSE;
}

BOOL CQuorvexDoc::CanAddOverlay() const
{
    return std::any_of(m_Overlays.begin(), m_Overlays.end(), [](const OVERLAYSLOT& s) { return !s.pModel; })
               ? TRUE
               : FALSE;
}

// The maxima are inclusive, as ReadPageExtents stored them, so they are one less than the sizes
// from GetPageSize.
void CQuorvexDoc::GetPageBox(int& minX, int& minY, int& maxX, int& maxY) const
{
    minX = m_rcPage.left;
    minY = m_rcPage.top;
    maxX = m_rcPage.right;
    maxY = m_rcPage.bottom;
}

// ---- comparison ------------------------------------------------------------------------------

HRESULT CQuorvexDoc::LoadCompareFile(const QString& path)
{
    // The file goes into a display list of its own and replaces the shown comparison only once
    // it loaded: a file that cannot be read leaves the window exactly as it was.
    std::unique_ptr<CZuvezed> model(new (std::nothrow) CZuvezed());
    if (!model)
        return E_OUTOFMEMORY;
    if (!IsRegularFile(path))
        return E_FAIL;
    model->SetLoadOptions(qx::model::LoadOptions::FromSettings(theSettings));
    {
        LoadProgress progress;
        // The file type is detected anew; the import settings of opening are not handed on.
        qx::model::LoadDrawingFile(path, 0, model.get(), 0);
    }
    if (!LoadedSomething(*model))
        return E_FAIL;
    // The earlier comparison is freed here, after the last check that can fail.
    m_pCompareModel = std::move(model);
    m_CompareInput.Clear();
    m_CompareInput.Add(path);
    m_bCompare = TRUE;
    // Each newly loaded comparison starts from the configured colours and no offset, replacing
    // whatever SetCompareBackColor, SetCompareForeColor or SetCompareOffset had set for the one
    // before.
    m_crCompareBack = theSettings.CompareBackColor;
    m_crCompareFore = theSettings.CompareOverlayColor;
    m_dCompareOffsetX = 0;
    m_dCompareOffsetY = 0;
    return S_OK;
}

// Clearing the input list belongs to closing: the file is no longer being read, so it need not be
// kept from being written over.
void CQuorvexDoc::CloseCompareFile()
{
    m_pCompareModel.reset();
    m_CompareInput.Clear();
    m_bCompare = FALSE;
}

void CQuorvexDoc::GetCompareOffset(double& x, double& y) const
{
    x = m_dCompareOffsetX;
    y = m_dCompareOffsetY;
}

void CQuorvexDoc::SetCompareOffset(double x, double y)
{
    m_dCompareOffsetX = x;
    m_dCompareOffsetY = y;
}

// Takes ownership of the display list. No file stands behind it, so m_CompareInput is not touched.
void CQuorvexDoc::SetCompareModelForTest(std::unique_ptr<CZuvezed> model, COLORREF back, COLORREF fore,
                                         double offsetX, double offsetY)
{
    m_pCompareModel = std::move(model);
    m_crCompareBack = back;
    m_crCompareFore = fore;
    m_dCompareOffsetX = offsetX;
    m_dCompareOffsetY = offsetY;
    m_bCompare = TRUE;
}
