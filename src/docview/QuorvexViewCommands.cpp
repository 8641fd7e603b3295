// The view's command table: what every command of the view does, what it needs before it is
// enabled and what its check mark shows. Running a command and asking for its state both read
// the same row, so the menus, the keys and the context menus always agree.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/ViewCommands.h"
#include "docview/ViewMarkupFiles.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>

#include <algorithm>

using qx::docview::Frame;
using qx::docview::Mark;
using qx::docview::ViewCommand;
using qx::docview::ViewCommandState;
namespace dv = qx::docview;

namespace {

// Packs a key and its modifiers into the single integer that a table row stores, with the modifier
// bits combined with the key code. It is constexpr because the table itself is a compile-time
// constant. Rows with 0 here name no key, even where their text shows one after the tab, as "Ne&xt
// Page\tPgDn" does, so the text and the key have to be kept in step by hand.
constexpr int Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return QKeyCombination(modifiers, key).toCombined();
}

// The largest preset line width in model units; a wider one came from the custom width dialog.
constexpr int kLargestPresetWidth = 80;

// Holds the replaceable source of clipboard data. The object is created on first use and handed
// out by reference, so that SetClipboardReader can assign to the same object that ClipboardData
// later calls.
qx::docview::ClipboardReader& Reader()
{
    static qx::docview::ClipboardReader reader;
    return reader;
}

// The result may be null, so callers test it before use. The data stays the property of its source
// and must not be deleted or kept for later.
const QMimeData* ClipboardData()
{
    // An installed reader replaces the system clipboard completely: if it returns null, that null
    // is the answer and the real clipboard is not tried.
    if (Reader())
        return Reader()();
    // The application may have no clipboard object; that case gives null, just like a clipboard
    // without data.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

} // namespace

// Installs the function that supplies clipboard data to the picture command and to the clipboard
// conditions in NeedsHold. Passing an empty reader brings the system clipboard back, because
// ClipboardData tests the reader before calling it.
void qx::docview::SetClipboardReader(ClipboardReader reader)
{
    Reader() = std::move(reader);
}

// clang-format off
std::span<const ViewCommand> CQuorvexView::CommandTable()
{
    using namespace qx::docview;
    using V = CQuorvexView;
    // Short name for the condition most document commands share, to keep the rows on one line. A
    // row adds further conditions with |, and all of them must hold.
    constexpr std::uint32_t D = kNeedDocument;
    // A row gives the first and last id it serves, its text, its key, its action, its conditions,
    // the kind of check mark and a parameter for that mark. The array is static because the
    // function returns a span over it. Searches take the first row whose range holds the id, so
    // ranges must not overlap. A null action means that OnCommand reports the id as not handled; a
    // null text means that ViewCommandText builds the text or returns an empty one.
    static constexpr ViewCommand rows[] = {
        // Zoom, pan, rotation and view modes.
        {ID_ZOOM_IN, ID_ZOOM_IN, "Zoom &In\tNum +", Key(Qt::Key_Plus, Qt::KeypadModifier), [](V& v, unsigned) { v.ZoomIn(); }, D, Mark::None, 0},
        {ID_ZOOM_OUT, ID_ZOOM_OUT, "Zoom &Out\tNum -", Key(Qt::Key_Minus, Qt::KeypadModifier), [](V& v, unsigned) { v.ZoomOut(); }, D, Mark::None, 0},
        {ID_ZOOM_TO_WIDTH, ID_ZOOM_TO_WIDTH, "Zoom To &Width", 0, [](V& v, unsigned) { v.ZoomToWidth(); }, D, Mark::None, 0},
        {ID_ZOOM_TO_HEIGHT, ID_ZOOM_TO_HEIGHT, "Zoom To &Height", 0, [](V& v, unsigned) { v.ZoomToHeight(); }, D, Mark::None, 0},
        {ID_ZOOM_UNSCALED, ID_ZOOM_UNSCALED, "Zoom U&nscaled", 0, [](V& v, unsigned) { v.ZoomUnscaled(); }, D, Mark::None, 0},
        {ID_ZOOM_ALL, ID_ZOOM_ALL, "Zoom &All", Key(Qt::Key_A, Qt::ControlModifier), [](V& v, unsigned) { v.ZoomAll(); }, D, Mark::None, 0},
        {ID_ROTATE_LEFT, ID_ROTATE_LEFT, "&Rotate Left\tCtrl+R", Key(Qt::Key_R, Qt::ControlModifier), [](V& v, unsigned) { v.RotateLeft(); }, D, Mark::None, 0},
        {ID_ROTATE_RIGHT, ID_ROTATE_RIGHT, "&Rotate Right\tCtrl+Shift+R", Key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier), [](V& v, unsigned) { v.RotateRight(); }, D, Mark::None, 0},
        {ID_ZOOM_PREVIOUS, ID_ZOOM_PREVIOUS, "Zoom &Previous", 0, [](V& v, unsigned) { v.ZoomPrevious(); }, D | kNeedZoomHistory, Mark::None, 0},
        {ID_ZOOM_WINDOW, ID_ZOOM_WINDOW, "Zoom Wind&ow", Key(Qt::Key_W, Qt::ControlModifier), [](V& v, unsigned) { v.OnZoomWindow(); }, D, Mark::Tool, TOOLMODE_ZOOMWINDOW},
        {ID_REALTIME_ZOOM, ID_REALTIME_ZOOM, "&Realtime Zoom", 0, [](V& v, unsigned) { v.OnRealtimeZoom(); }, 0, Mark::Tool, TOOLMODE_REALTIMEZOOM},
        {ID_PAN, ID_PAN, "P&an", 0, [](V& v, unsigned) { v.EnterTool(TOOLMODE_PAN, IDC_PAN, false); }, D | kNeedPanRoom, Mark::Tool, TOOLMODE_PAN},
        {ID_SKETCHMODE, ID_SKETCHMODE, "Sket&chmode", 0,
         [](V& v, unsigned) {
             // The check mark of this row is the inverse of the member: sketch mode is on while
             // filling is off.
             v.m_bFill = !v.m_bFill;
             // Set before the repaint is asked for. The update below merely schedules a paint
             // event, so both members already have their new values when it arrives.
             v.m_bRedraw = TRUE;
             v.viewport()->update();
         }, D | kNeedVector, Mark::NoFill, 0},
        {ID_MIRROR, ID_MIRROR, "M&irror Horizontally", 0, [](V& v, unsigned) { v.OnMirror(); }, 0, Mark::Mirror, 0},
        {ID_FLIP, ID_FLIP, "Flip Vertically", 0, [](V& v, unsigned) { v.OnFlip(); }, 0, Mark::Flip, 0},
        {ID_MONOCHROME, ID_MONOCHROME, "&Monochrome", 0,
         [](V& v, unsigned) {
             // Monochrome and grayscale exclude each other, so switching one on clears the other.
             // Switching it off leaves both at 0, which is the state the Normal command marks.
             // From grayscale, for example, this command gives Monochrome 1 and Grayscale 0; run
             // again, it gives 0 and 0.
             theSettings.Monochrome = theSettings.Monochrome ? 0 : 1;
             if (theSettings.Monochrome)
                 theSettings.Grayscale = 0;
             v.RedrawDrawing();
         }, D, Mark::Monochrome, 0},
        {ID_GRAYSCALE, ID_GRAYSCALE, "Grayscale", 0,
         [](V& v, unsigned) {
             // The mirror image of the monochrome command: the other setting is cleared just when
             // this one has been switched on, which keeps the two from being on together.
             theSettings.Grayscale = theSettings.Grayscale ? 0 : 1;
             if (theSettings.Grayscale)
                 theSettings.Monochrome = 0;
             v.RedrawDrawing();
         }, D, Mark::Grayscale, 0},
        {ID_NORMAL, ID_NORMAL, "&Normal", 0,
         [](V& v, unsigned) {
             // Both settings must be cleared, since the Normal mark needs both to be 0.
             theSettings.Monochrome = 0;
             theSettings.Grayscale = 0;
             v.RedrawDrawing();
         }, D, Mark::NormalColors, 0},
        // The ribbon's button that opens the view-mode menu.
        {33105, 33105, "View Mode", 0, nullptr, D, Mark::None, 0},
        {ID_TOGGLE_BACKGROUND, ID_TOGGLE_BACKGROUND, "Toggle &Background Color", 0,
         [](V& v, unsigned) {
             // Steps through the values 0, 1, 2 and back to 0. A value outside that range also
             // lands on 0: a stored -1 or 7 fails the test and restarts the cycle instead of being
             // counted on.
             theSettings.BackColorIndex =
                 theSettings.BackColorIndex >= 0 && theSettings.BackColorIndex < 2 ? theSettings.BackColorIndex + 1 : 0;
             v.RedrawDrawing();
         }, kNeedVector, Mark::None, 0},
        {ID_MAGNIFIER_ZOOM_IN, ID_MAGNIFIER_DEFAULT, nullptr, 0, [](V&, unsigned id) { V::OnMagnifierScale(id); }, 0, Mark::None, 0},
        {ID_MAGNIFIER_HIDE, ID_MAGNIFIER_HIDE, "Hide Detail Magnifier", 0,
         [](V&, unsigned) {
             // There may be no frame around the view; the command then does nothing.
             if (auto* frame = Frame())
                 frame->HideDetailMagnifier();
         }, 0, Mark::None, 0},
        {ID_COPY_DRAWING, ID_COPY_DRAWING, "Copy &Drawing to Clipboard", 0, [](V& v, unsigned) { v.OnCopyDrawing(); }, D, Mark::None, 0},
        {ID_OPTIONS, ID_OPTIONS, "&Options...", 0,
         [](V&, unsigned) {
             if (auto* frame = Frame())
                 frame->OnOptions();
         }, 0, Mark::None, 0},
        {ID_TOGGLE_FULL_SCREEN, ID_TOGGLE_FULL_SCREEN, nullptr, 0, [](V& v, unsigned) { v.OnToggleFullScreen(); }, 0, Mark::None, 0},
        // The arrow keys.
        {ID_SCROLL_LEFT, ID_SCROLL_LEFT, "Scroll Left", Key(Qt::Key_Left), [](V& v, unsigned) { v.OnScrollLeft(); }, 0, Mark::None, 0},
        {ID_SCROLL_RIGHT, ID_SCROLL_RIGHT, "Scroll Right", Key(Qt::Key_Right), [](V& v, unsigned) { v.OnScrollRight(); }, 0, Mark::None, 0},
        {ID_SCROLL_UP, ID_SCROLL_UP, "Scroll Up", Key(Qt::Key_Up), [](V& v, unsigned) { v.OnScrollUp(); }, 0, Mark::None, 0},
        {ID_SCROLL_DOWN, ID_SCROLL_DOWN, "Scroll Down", Key(Qt::Key_Down), [](V& v, unsigned) { v.OnScrollDown(); }, 0, Mark::None, 0},
        // Pages.
        {ID_NEXT_PAGE, ID_NEXT_PAGE, "Ne&xt Page\tPgDn", 0,
         [](V& v, unsigned id) {
             // OnCommand does not look at a row's conditions, so the action asks for itself. On
             // the last of five pages m_nPage is 4, the test 4 < 4 fails and the page stays where
             // it is.
             if (v.IsCommandEnabled(id))
                 v.OnNextPage();
         }, kNeedNextPage, Mark::None, 0},
        {ID_PREVIOUS_PAGE, ID_PREVIOUS_PAGE, "&Previous Page\tPgUp", 0,
         [](V& v, unsigned id) {
             // The same guard at the other end: on page 0 the condition fails and no step to page
             // -1 is asked for.
             if (v.IsCommandEnabled(id))
                 v.OnPreviousPage();
         }, kNeedPreviousPage, Mark::None, 0},
        {ID_FIRST_PAGE, ID_FIRST_PAGE, "&First Page\tCtrl+Home", 0, [](V& v, unsigned) { v.GoToPage(0); }, 0, Mark::None, 0},
        {ID_LAST_PAGE, ID_LAST_PAGE, "&Last Page\tCtrl+End", 0,
         [](V& v, unsigned) {
             // Pages are counted from 0, so the last one is the count less one: page 11 in a
             // document of 12 pages. The row itself sets no condition, which is why the document
             // is tested here.
             if (v.m_pDocument)
                 v.GoToPage(v.m_pDocument->GetPageCount() - 1);
         }, 0, Mark::None, 0},
        {ID_GOTO_PAGE, ID_GOTO_PAGE, "Goto Page...", 0,
         [](V& v, unsigned id) {
             if (v.IsCommandEnabled(id))
                 v.OnGotoPageDialog();
         }, kNeedPages, Mark::None, 0},
        {ID_RELOAD_FILE, ID_RELOAD_FILE, "R&eload File", 0, [](V& v, unsigned) { v.OnReloadFile(); }, D, Mark::None, 0},
        {33064, 33064, "Crop Dialog...", 0, [](V& v, unsigned) { v.OnCropDialog(); }, D, Mark::None, 0},
        {33062, 33062, "Undo Crop", 0, [](V& v, unsigned) { v.OnUndoCrop(); }, D | kNeedCropped, Mark::None, 0},
        // Mouse tools.
        {ID_SELECT_AREA_COPY, ID_SELECT_AREA_COPY, "Select Area and &Copy to Clipboard\tCtrl+C", Key(Qt::Key_C, Qt::ControlModifier), [](V& v, unsigned) { v.OnCopy(); }, D, Mark::Tool, TOOLMODE_SELECTCOPY},
        {ID_SELECT_AREA_SAVE, ID_SELECT_AREA_SAVE, "Select &Area and Save to File", 0, [](V& v, unsigned id) { v.OnSelectArea(id); }, D | kNeedSave, Mark::Tool, TOOLMODE_SELECTSAVE},
        {33039, 33039, "&Select Area to Print", 0, [](V& v, unsigned) { v.OnSelectPrintRegion(); }, D, Mark::Tool, TOOLMODE_PRINTREGION},
        {33061, 33061, "Select Cro&p Area", 0,
         [](V& v, unsigned) {
             // Set, not toggled; a markup tool is not ended first.
             v.m_nToolMode = TOOLMODE_CROP;
             v.SetToolCursorResource(IDC_SELECT_AREA);
         }, D, Mark::Tool, TOOLMODE_CROP},
        {ID_QUERY, ID_QUERY, "&Query", 0, [](V& v, unsigned) { v.EnterTool(TOOLMODE_QUERY, IDC_QUERY, false); }, D, Mark::Tool, TOOLMODE_QUERY},
        {ID_MEASURE_LINE, ID_MEASURE_LINE, "Measure L&ine", 0, [](V& v, unsigned) { v.EnterTool(TOOLMODE_MEASURELINE, IDC_MEASURE, true); }, D, Mark::Tool, TOOLMODE_MEASURELINE},
        {ID_MEASURE_AREA, ID_MEASURE_AREA, "Measure &Polygon Area", 0, [](V& v, unsigned) { v.EnterTool(TOOLMODE_MEASUREAREA, IDC_MEASURE, true); }, D, Mark::Tool, TOOLMODE_MEASUREAREA},
        {ID_MEASURE_LENGTH, ID_MEASURE_LENGTH, "Measure &Length", 0, [](V& v, unsigned) { v.EnterTool(TOOLMODE_MEASURELENGTH, IDC_MEASURE, true); }, D, Mark::Tool, TOOLMODE_MEASURELENGTH},
        {ID_MEASURE_RECT, ID_MEASURE_RECT, "Measure &Rectangle", 0, [](V& v, unsigned) { v.EnterTool(TOOLMODE_MEASURERECT, IDC_MEASURE, true); }, D, Mark::Tool, TOOLMODE_MEASURERECT},
        {ID_SNAP_CENTER, ID_SNAP_CENTER, "Snap to &Center", 0, [](V&, unsigned) { theSettings.SnapModes ^= 1; }, 0, Mark::SnapKind, 1},
        {ID_SNAP_ENDPOINT, ID_SNAP_ENDPOINT, "Snap to &Endpoint", 0, [](V&, unsigned) { theSettings.SnapModes ^= 2; }, 0, Mark::SnapKind, 2},
        {ID_SNAP_MIDPOINT, ID_SNAP_MIDPOINT, "Snap to Midpoint", 0, [](V&, unsigned) { theSettings.SnapModes ^= 4; }, 0, Mark::SnapKind, 4},
        {ID_ENABLE_SNAP, ID_ENABLE_SNAP, "Enable Snap\tF9", Key(Qt::Key_F9),
         [](V&, unsigned) {
             // With a frame, the switch is passed on under a different id, ID_TOGGLE_SNAP; without
             // one the flag is toggled directly, so the key works in a view that stands alone.
             if (auto* frame = Frame())
                 frame->PostCommand(ID_TOGGLE_SNAP);
             else
                 qx::docview::ToggleSnapFlag();
         }, 0, Mark::SnapOn, 0},
        // Printing.
        {ID_FILE_PRINT, ID_FILE_PRINT, "&Print...\tCtrl+P", Key(Qt::Key_P, Qt::ControlModifier), [](V& v, unsigned) { v.OnFilePrint(); }, D, Mark::None, 0},
        {ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_PREVIEW, "Print Pre&view", 0, [](V& v, unsigned) { v.OnFilePrintPreview(); }, D, Mark::None, 0},
        {32826, 32826, "Print &Direct...", 0, [](V& v, unsigned) { v.OnPrintDirect(); }, D, Mark::None, 0},
        // Document features.
        {ID_PEN_TABLE, ID_PEN_TABLE, "Pen &Table...", Key(Qt::Key_T, Qt::ControlModifier), [](V& v, unsigned) { v.OnPenTable(); }, kNeedPens, Mark::None, 0},
        {32803, 32803, "Pen &Visibility Control...", 0, [](V& v, unsigned) { v.OnPenVisibility(); }, kNeedPens, Mark::None, 0},
        {ID_FIND_TEXT, ID_FIND_TEXT, "&Find Text...", Key(Qt::Key_F, Qt::ControlModifier),
         [](V& v, unsigned id) {
             // The key can bring the command here while the document has no text, so the row's own
             // condition is asked again before the search opens.
             if (v.IsCommandEnabled(id))
                 v.OnFindText();
         }, kNeedText, Mark::None, 0},
        {ID_EXTRACT_TEXT, ID_EXTRACT_TEXT, "E&xtract Text...", 0,
         [](V& v, unsigned id) {
             // The check also covers the pointer: the text condition fails without a document, so
             // the one passed on is not null.
             if (v.IsCommandEnabled(id))
                 qx::docview::MarkupDialogs().ExtractText(v.m_pDocument);
         }, kNeedText, Mark::None, 0},
        {32968, 32968, "Add &Overlay File...", 0, [](V& v, unsigned) { v.OnAddOverlay(); }, kNeedOverlaySlot, Mark::None, 0},
        {32969, 32969, "Overlay Settings...", 0, [](V& v, unsigned) { v.OnOverlaySettings(); }, kNeedOverlays, Mark::None, 0},
        {33085, 33085, "&Close All Overlay Files", 0, [](V& v, unsigned) { v.OnCloseAllOverlays(); }, kNeedOverlays, Mark::None, 0},
        {32956, 32956, "&Compare Files...", 0, [](V& v, unsigned) { v.OnCompareFiles(); }, 0, Mark::Compare, 0},
        {33076, 33076, "Close Compare File", 0, [](V& v, unsigned) { v.OnCloseCompareFile(); }, kNeedCompare, Mark::None, 0},
        {33077, 33077, "Save Comparison Result to File...", 0, [](V& v, unsigned) { v.OnSaveComparison(); }, kNeedCompare | kNeedSave, Mark::None, 0},
        {33113, 33113, "Comparison Options...", 0, [](V& v, unsigned) { v.OnCompareOptions(); }, kNeedCompare, Mark::None, 0},
        {ID_PAGE_EXTRACTOR, ID_PAGE_EXTRACTOR, "Page Extractor...", 0, [](V& v, unsigned) { v.OnPageExtractor(); }, kNeedPages | kNeedSave, Mark::None, 0},
        {32797, 32797, "File &Information...\tCtrl+I", Key(Qt::Key_I, Qt::ControlModifier), [](V& v, unsigned) { v.OnFileInformation(); }, 0, Mark::None, 0},
        {ID_ADD_PDF_SIGNATURE, ID_ADD_PDF_SIGNATURE, "Add PDF Signature...", 0, [](V& v, unsigned) { v.OnAddPdfSignature(); }, kNeedPdf | kNeedSave, Mark::None, 0},
        {ID_APPEND_FILE, ID_APPEND_FILE, "Append File as Pages...", 0, [](V& v, unsigned) { v.OnAppendFile(); }, 0, Mark::None, 0},
        {ID_PDF_PUBLISHER, ID_PDF_PUBLISHER, "PDF Publisher...", 0, [](V& v, unsigned) { v.OnPdfPublisher(); }, D | kNeedSave, Mark::None, 0},
        {33034, 33034, "Send as PDF by E-mail...", 0, [](V& v, unsigned) { v.OnSendAsPdf(); }, D, Mark::None, 0},
        {33065, 33065, "Send as JPEG by E-mail...", 0, [](V& v, unsigned) { v.OnSendAsJpeg(); }, D, Mark::None, 0},
        {33069, 33069, "Send as &ZIP by E-mail...", 0, [](V& v, unsigned) { v.OnSendAsZip(); }, D, Mark::None, 0},
        // Markup drawing tools; the parameter is the element type the tool draws.
        {32888, 32888, "Draw Line", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 0},
        {32903, 32903, "Freehand Drawing", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 1},
        {32886, 32886, "Draw Rectangle", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 2},
        {32885, 32885, "Draw Ellipse", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 3},
        {32904, 32904, "Draw Polygon", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 4},
        {32902, 32902, "Place Arrow", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 5},
        {32887, 32887, "Draw Text", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 6},
        {ID_INSERT_PICTURE, ID_INSERT_PICTURE, "Insert Picture", 0,
         [](V& v, unsigned) {
             // One command serves both sources of a picture. If the clipboard holds an image the
             // tool starts as "From Clipboard" does, otherwise as "From File" does; null clipboard
             // data counts as no image.
             const QMimeData* data = ClipboardData();
             v.EnterPictureTool(data && data->hasImage());
         }, kNeedE, Mark::DrawingTool, 7},
        {32953, 32953, "Place Arrowed Text", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 8},
        {32974, 32974, "Revision Cloud", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 9},
        {32989, 32989, "Add Note", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 10},
        {33095, 33095, "Sound File", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 11},
        {33088, 33088, "Eraser", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 13},
        {33089, 33089, "Erase Rectangle", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 14},
        {33090, 33090, "Erase Polygon", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 15},
        {33092, 33092, "Dimension Line", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 16},
        {33093, 33093, "Area Measurement", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 17},
        {33087, 33087, "Draw Polyline", 0, [](V& v, unsigned id) { v.OnMarkupTool(id); }, kNeedE, Mark::DrawingTool, 18},
        // Other markup commands.
        {ID_MARKUP_SELECT, ID_MARKUP_SELECT, "Select", 0, [](V& v, unsigned) { v.OnMarkupSelect(); }, kNeedE, Mark::Tool, TOOLMODE_MARKUPSELECT},
        {ID_HIGHLIGHT_PATH, ID_HIGHLIGHT_PATH, "Highlight Path", 0, [](V& v, unsigned) { v.OnHighlightPath(); }, kNeedE | kNeedVector, Mark::Tool, TOOLMODE_HIGHLIGHTPATH},
        {32890, 32890, "Line Width", 0, nullptr, kNeedE, Mark::None, 0},
        {32950, 32950, "Linestyle", 0, nullptr, kNeedE, Mark::None, 0},
        {ID_FILL_STYLE, ID_FILL_STYLE, "Fill Style", 0, [](V&, unsigned) {}, kNeedE, Mark::None, 0},
        {ID_LINEWIDTH_CUSTOM, ID_LINEWIDTH_CUSTOM, "Custom Line Width...", 0, [](V& v, unsigned) { v.OnCustomLineWidth(); }, kNeedE, Mark::None, 0},
        {ID_LAYERS, ID_LAYERS, "&Layers...", 0, [](V& v, unsigned) { v.OnLayers(); }, kNeedE, Mark::None, 0},
        {ID_HIGHLIGHT, ID_HIGHLIGHT, "Highlight Mode", 0, [](V& v, unsigned) { v.OnHighlightMode(); }, kNeedE, Mark::Highlight, 0},
        {ID_COLOR, ID_COLOR, "Color", 0, [](V& v, unsigned) { v.OnMarkupColor(); }, kNeedE | kNeedColorChange, Mark::None, 0},
        {ID_MARKUP_COLOR, ID_MARKUP_FILL_COLOR, nullptr, 0, nullptr, kNeedE | kNeedColorChange, Mark::None, 0},
        {32923, 32923, "&Add From File...", 0, [](V& v, unsigned) { dv::ImportMarkup(v); }, kNeedE, Mark::None, 0},
        {ID_SHOW_MARKUPS, ID_SHOW_MARKUPS, "&Show Markups", 0,
         [](V& v, unsigned) {
             // Besides the drawing, this flag drives the conditions: rows that carry kNeedShown
             // are disabled while markup is hidden. The row itself has no condition, so markup can
             // be shown again at any time.
             v.m_bShowMarkup = !v.m_bShowMarkup;
             v.viewport()->update();
         }, 0, Mark::ShowMarkups, 0},
        {ID_ORTHOGONAL, ID_ORTHOGONAL, "&Orthogonal Mode\tF8", 0, [](V& v, unsigned) { v.OnOrthogonalMode(); }, 0, Mark::Ortho, 0},
        {32889, 32889, "Save Markup\tCtrl+S", Key(Qt::Key_S, Qt::ControlModifier), [](V& v, unsigned) { dv::SaveMarkup(v); }, kNeedSave, Mark::None, 0},
        // Reading the markup file again replaces the markup: an edit.
        {33044, 33044, "R&eload Markup", 0, [](V& v, unsigned) { dv::ReloadMarkup(v); }, kNeedShown | kNeedEdit, Mark::None, 0},
        {33101, 33101, "Save Markup &As...", 0, [](V& v, unsigned) { dv::SaveMarkupAs(v); }, kNeedSave, Mark::None, 0},
        {33102, 33102, "Markup E&xport...", 0, [](V& v, unsigned) { dv::ExportMarkup(v); }, kNeedSave, Mark::None, 0},
        {33096, 33096, "Save View", 0, [](V& v, unsigned) { dv::SaveView(v); }, kNeedEdit, Mark::None, 0},
        {ID_PICTURE_FILE, ID_PICTURE_FILE, "From File...", 0, [](V& v, unsigned) { v.EnterPictureTool(false); }, kNeedEdit, Mark::None, 0},
        {ID_PICTURE_CLIPBOARD, ID_PICTURE_CLIPBOARD, "From Clipboard", 0, [](V& v, unsigned) { v.EnterPictureTool(true); }, kNeedEdit | kNeedClipboardImage, Mark::None, 0},
        {ID_PASTE_MARKUP, ID_PASTE_MARKUP, "&Paste Markup Element\tCtrl+V", Key(Qt::Key_V, Qt::ControlModifier), [](V& v, unsigned) { v.PasteMarkup(); }, kNeedEdit | kNeedClipboardMarkup, Mark::None, 0},
        {ID_UNDO_MARKUP, ID_UNDO_MARKUP, "&Undo\tCtrl+Z", Key(Qt::Key_Z, Qt::ControlModifier), [](V& v, unsigned) { v.UndoMarkup(); }, kNeedUndo, Mark::None, 0},
        {ID_INSERT_SYMBOL, ID_INSERT_SYMBOL, "Insert Symbol from Library...", 0, [](V& v, unsigned) { v.OnInsertSymbol(); }, kNeedEdit, Mark::None, 0},
        // The edits of the selected element; copying it changes nothing and needs no right to edit.
        {ID_COPY_ELEMENT, ID_COPY_ELEMENT, "&Copy", 0, [](V& v, unsigned) { v.OnCopy(); }, kNeedSelection, Mark::None, 0},
        {ID_BRING_TO_FRONT, ID_BRING_TO_FRONT, "Bring to Front", 0, [](V& v, unsigned id) { v.OnElementOrder(id); }, kNeedSelection | kNeedEdit, Mark::None, 0},
        {ID_SEND_TO_BACK, ID_SEND_TO_BACK, "Send to Back", 0, [](V& v, unsigned id) { v.OnElementOrder(id); }, kNeedSelection | kNeedEdit, Mark::None, 0},
        {ID_DELETE, ID_DELETE, "&Delete", Key(Qt::Key_Delete), [](V& v, unsigned) { v.OnDeleteSelected(); }, kNeedSelection | kNeedEdit, Mark::None, 0},
        {ID_ELEMENT_PROPERTIES, ID_ELEMENT_PROPERTIES, "&Properties...", 0, [](V& v, unsigned) { v.OnElementProperties(); }, kNeedSelection | kNeedE, Mark::None, 0},
        {ID_CHANGE_LAYER, ID_CHANGE_LAYER, "Change Layer...", 0, [](V& v, unsigned) { v.OnChangeElementLayer(); }, kNeedSelection | kNeedLayers | kNeedE, Mark::None, 0},
        {32977, 32977, "Show &Next Markup Element", 0,
         [](V& v, unsigned) {
             // The count is asked for on each run, because elements may have been added or deleted
             // since the last one.
             int count = 0;
             // The row's conditions are not tested on the way here, so a missing markup, a failed
             // call and an empty markup are each caught before an index is worked out.
             if (const CAnnotate* markup = v.GetMarkup(); markup && SUCCEEDED(markup->GetElementCount(&count)) && count > 0) {
                 // The position is kept in the view, so that repeating the command walks on
                 // through the elements. It is stored before the zoom, which then uses the new
                 // index.
                 v.m_nNextElement = dv::NextElementIndex(v.m_nNextElement, count);
                 v.ZoomToElement(v.m_nNextElement);
             }
         }, kNeedElements | kNeedShown, Mark::None, 0},
        {32980, 32980, "&Find Markup Element...", 0, [](V& v, unsigned) { dv::FindMarkupElement(v); }, kNeedElements | kNeedShown, Mark::None, 0},
        {33097, 33097, "&Views...", 0, [](V& v, unsigned) { dv::RestoreView(v); }, kNeedViews | kNeedShown, Mark::None, 0},
        // The markup element list's context menu: its commands act on the list's selected row.
        {ID_GOTO_ELEMENT, ID_GOTO_ELEMENT, "&Goto Element", 0, [](V& v, unsigned) { v.OnGotoElement(); }, kNeedE | kNeedListRow, Mark::None, 0},
        {ID_LIST_PROPERTIES, ID_LIST_PROPERTIES, "Properties...", 0, [](V& v, unsigned) { v.OnMarkupListProperties(); }, kNeedListRow | kNeedEdit, Mark::None, 0},
        {ID_LIST_DELETE, ID_LIST_DELETE, "&Delete", 0, [](V& v, unsigned) { v.OnMarkupListDelete(); }, kNeedListRow | kNeedEdit, Mark::None, 0},
        {ID_LIST_CHANGE_LAYER, ID_LIST_CHANGE_LAYER, "Change Layer...", 0, [](V& v, unsigned) { v.OnMarkupListChangeLayer(); }, kNeedListRow | kNeedLayers | kNeedE, Mark::None, 0},
        {ID_STATUS_FIRST, ID_STATUS_LAST, nullptr, 0, [](V& v, unsigned id) { v.OnSetElementStatus(static_cast<int>(id - ID_STATUS_FIRST)); }, kNeedE | kNeedListRow, Mark::ReviewStatus, 0},
        {ID_LIST_OPTIONS, ID_LIST_OPTIONS, "&Options...", 0, [](V& v, unsigned) { v.OnListOptions(); }, 0, Mark::None, 0},
        {ID_LIST_EXPORT, ID_LIST_EXPORT, "&Export...", 0, [](V& v, unsigned) { v.OnMarkupListExport(); }, kNeedSave, Mark::None, 0},
        // The defaults of new elements: each range reads the command's own id.
        {ID_LINEWIDTH_FIRST, ID_LINEWIDTH_LAST, nullptr, 0, [](V&, unsigned id) { V::OnLineWidth(id); }, 0, Mark::LineWidth, 0},
        {ID_LINEWIDTH_CUSTOM_FIRST, ID_LINEWIDTH_CUSTOM_LAST, nullptr, 0, [](V& v, unsigned) { v.OnCustomLineWidth(); }, 0, Mark::CustomWidth, 0},
        {ID_LINESTYLE_FIRST, ID_LINESTYLE_LAST, nullptr, 0, [](V&, unsigned id) { theMarkupDefaults.LineStyle = static_cast<int>(id - ID_LINESTYLE_FIRST); }, 0, Mark::LineStyle, 0},
        {ID_FILL_FIRST, ID_FILL_LAST, nullptr, 0, [](V& v, unsigned id) { v.OnFillType(id); }, 0, Mark::FillType, 0},
    };
    // The span points into the static array, so it and pointers to its rows stay valid until the
    // program ends.
    return rows;
}
// clang-format on

namespace qx::docview {

// Gives code outside the view the same rows that the view runs from, so a menu built from them
// cannot drift from what the commands do.
std::span<const ViewCommand> ViewCommands()
{
    return CQuorvexView::CommandTable();
}

// Searches the rows in order and includes both ends of each range. A status id two above
// ID_STATUS_FIRST, for instance, finds the single row that serves all statuses; the caller then
// subtracts the first id to learn which one is meant. An id that no row covers gives null.
const ViewCommand* FindViewCommand(unsigned id)
{
    for (const ViewCommand& row : ViewCommands())
        if (id >= row.first && id <= row.last)
            return &row;
    return nullptr;
}

// Rows that serve a range have no text of their own, so the ranges are handled first and the table
// is asked last. The result can contain an & for the access key and a tab before the shortcut; an
// id without text gives an empty string.
QString ViewCommandText(unsigned id)
{
    // These lists are indexed by the distance of an id from the start of its range. Each must have
    // an entry for every id in that range and in the same order; widening a range without adding
    // its text would read past the end of the list.
    static const char* const kLineStyles[] = {"Solid", "Dashed", "Dotted", "Dash-Dot", "Dash-Dot-Dot"};
    static const char* const kFills[] = {"&Outlined",           "&Solid",       "&Horizontal Hatch",
                                         "&Vertical Hatch",     "&Cross Hatch", "Diagonal Hatch",
                                         "Diagonal Cross Hatch"};
    static const char* const kStatus[] = {"&None", "&Accepted", "&Completed", "&Rejected"};
    static const char* const kMagnifier[] = {"Zoom In", "Zoom Out", "Default"};
    // The range is tested before the subtraction. Ids are unsigned, so an id below the first would
    // otherwise wrap round to a huge index. The table of widths has to cover the whole range, as
    // the lists above do.
    if (id >= ID_LINEWIDTH_FIRST && id <= ID_LINEWIDTH_LAST)
        return QStringLiteral("%1 mm").arg(LineWidthTable[id - ID_LINEWIDTH_FIRST]);
    // All ids in this range open the same custom width dialog, so they share one text.
    if (id >= ID_LINEWIDTH_CUSTOM_FIRST && id <= ID_LINEWIDTH_CUSTOM_LAST)
        return QStringLiteral("More widths...");
    if (id >= ID_LINESTYLE_FIRST && id <= ID_LINESTYLE_LAST)
        return QString::fromLatin1(kLineStyles[id - ID_LINESTYLE_FIRST]);
    if (id >= ID_FILL_FIRST && id <= ID_FILL_LAST)
        return QString::fromLatin1(kFills[id - ID_FILL_FIRST]);
    if (id >= ID_STATUS_FIRST && id <= ID_STATUS_LAST)
        return QString::fromLatin1(kStatus[id - ID_STATUS_FIRST]);
    if (id >= ID_MAGNIFIER_ZOOM_IN && id <= ID_MAGNIFIER_DEFAULT)
        return QString::fromLatin1(kMagnifier[id - ID_MAGNIFIER_ZOOM_IN]);
    // One row covers both ids but can hold no text for two, so the choice is made here. It names
    // exactly the two ends of the range.
    if (id == ID_MARKUP_COLOR || id == ID_MARKUP_FILL_COLOR)
        return id == ID_MARKUP_COLOR ? QStringLiteral("Markup Color") : QStringLiteral("Markup Fill Color");
    // Commands with a row of their own end up here. Both the row and its text are tested, since a
    // row such as the one for ID_TOGGLE_FULL_SCREEN exists but has a null text.
    const ViewCommand* row = FindViewCommand(id);
    return row && row->text ? QString::fromUtf8(row->text) : QString();
}

} // namespace qx::docview

// ---- running and states ------------------------------------------------------------------------

BOOL CQuorvexView::OnCommand(unsigned id)
{
    // FALSE tells the caller that the view did not handle the id: either there is no row, or the
    // row has no action, as with "Line Width". The conditions of the row are not tested here; an
    // action that must refuse asks IsCommandEnabled itself.
    const ViewCommand* row = qx::docview::FindViewCommand(id);
    if (!row || !row->run)
        return FALSE;
    // The id is passed along because a row can serve many. The line style action, for example,
    // gets its value by subtracting ID_LINESTYLE_FIRST from it.
    row->run(*this, id);
    return TRUE;
}

// Tests each condition whose bit is set in needs and stops at the first that fails, so the
// conditions are joined by "and". Zoom Previous, for instance, needs a document and at least one
// entry in the zoom history. Nothing is cached: document, markup, frame and clipboard are asked on
// each call, so the answer fits the moment.
bool CQuorvexView::NeedsHold(std::uint32_t needs) const
{
    using namespace qx::docview;
    // Document and markup may both be null. Each test below allows for that and treats the missing
    // object as a failed condition.
    const CQuorvexDoc* doc = m_pDocument;
    const CAnnotate* markup = GetMarkup();
    // Without a document the count is 0, which makes the page conditions below fail without a null
    // test of their own.
    const int pages = doc ? doc->GetPageCount() : 0;
    const auto need = [needs](std::uint32_t flag) { return (needs & flag) != 0; };
    if (need(kNeedDocument) && !doc)
        return false;
    if (need(kNeedEdit) && !(markup && markup->CanEdit()))
        return false;
    if (need(kNeedShown) && !m_bShowMarkup)
        return false;
    // The right to save is held by the markup object and is separate from the right to edit.
    // Without a markup object nothing that needs saving is enabled, even if the command does not
    // write markup.
    if (need(kNeedSave) && !(markup && markup->CanSave()))
        return false;
    if (need(kNeedVector) && !(doc && doc->IsVectorFile()))
        return false;
    if (need(kNeedPdf) && !(doc && doc->IsPdfFile()))
        return false;
    if (need(kNeedPens) && !(doc && doc->GetPenCount() > 0))
        return false;
    if (need(kNeedText) && !(doc && doc->HasText()))
        return false;
    // A single page leaves nothing to choose from, so page selection and extraction need two or
    // more.
    if (need(kNeedPages) && pages <= 1)
        return false;
    // m_nPage counts from 0. With three pages, page 1 passes because 1 < 2, and page 2 fails as
    // the last one.
    if (need(kNeedNextPage) && !(pages >= 2 && m_nPage < pages - 1))
        return false;
    if (need(kNeedPreviousPage) && m_nPage <= 0)
        return false;
    if (need(kNeedZoomHistory) && m_ZoomHistory.count <= 0)
        return false;
    if (need(kNeedCropped) && !(doc && doc->IsPageCropped()))
        return false;
    if (need(kNeedOverlaySlot) && !(doc && doc->CanAddOverlay()))
        return false;
    if (need(kNeedOverlays) && !(doc && doc->HasOverlays()))
        return false;
    if (need(kNeedCompare) && !(doc && doc->IsCompareActive()))
        return false;
    // The answer comes back through the argument and the call can fail. The variable starts at 0
    // and a failure counts as no selection. The conditions below that ask the markup follow the
    // same pattern.
    if (need(kNeedSelection)) {
        int selected = 0;
        if (!markup || FAILED(markup->HasSelection(&selected)) || !selected)
            return false;
    }
    // The selected row belongs to the element list, which the frame knows about, so this needs a
    // frame as well as markup. It is independent of an element selected in the drawing, which
    // kNeedSelection tests.
    if (need(kNeedListRow)) {
        int row = -1;
        auto* frame = Frame();
        if (!markup || !frame || !frame->GetSelectedMarkupElement(&row))
            return false;
    }
    // Moving an element to another layer makes sense from two layers up; with one there is no
    // other layer to choose.
    if (need(kNeedLayers)) {
        int layers = 0;
        if (!markup || FAILED(markup->GetLayerCount(&layers)) || layers < 2)
            return false;
    }
    if (need(kNeedElements)) {
        int elements = 0;
        if (!markup || FAILED(markup->GetElementCount(&elements)) || elements <= 0)
            return false;
    }
    if (need(kNeedViews)) {
        int views = 0;
        if (!markup || FAILED(markup->GetNumberOfViews(&views)) || views <= 0)
            return false;
    }
    if (need(kNeedColorChange)) {
        int allowed = 0;
        if (!markup || FAILED(markup->CanChangeMarkupColor(&allowed)) || !allowed)
            return false;
    }
    if (need(kNeedClipboardImage)) {
        // A clipboard that cannot be read at all says nothing against the command: its state is
        // left as the other conditions make it (the tool then finds no picture to place).
        const QMimeData* data = ClipboardData();
        // Null data passes here, and data without an image fails.
        if (data && !data->hasImage())
            return false;
    }
    // Unlike the image condition above, a clipboard that gives no data fails this one: pasting
    // needs data in the markup's own format. The MIME type is the one OnCopy stores the selected
    // element under, so the two must stay the same.
    if (need(kNeedClipboardMarkup)) {
        const QMimeData* data = ClipboardData();
        if (!markup || !data || !data->hasFormat(QString::fromLatin1(CAnnotate::kClipboardMimeType)))
            return false;
    }
    if (need(kNeedUndo)) {
        // A crop is taken back by Undo also under the no-edit restriction: it changes no markup.
        const bool cropped = doc && doc->IsPageCropped();
        // Markup has to exist in either case. With a cropped page that is enough; without a crop,
        // the markup must both allow editing and have a step to undo.
        if (!markup || !(cropped || (markup->CanEdit() && markup->CanUndo())))
            return false;
    }
    // Panning is possible as soon as the page is larger than the window in one direction.
    if (need(kNeedPanRoom) && !PageExceedsWindow())
        return false;
    // Reached when each requested condition held, and also when needs is 0. A bit that has no test
    // above would be ignored and leave its commands enabled, so a new condition must get a test
    // here.
    return true;
}

// Compares the page at the current zoom with the visible area in pixels. A page that fits exactly
// does not exceed it: in a window of 800 by 600, a page of 800 by 600 gives false, while 800 by
// 601 gives true because of its height.
bool CQuorvexView::PageExceedsWindow() const
{
    int cx = 0, cy = 0;
    GetTransform().ZoomedPageSize(cx, cy);
    return cx > viewport()->width() || cy > viewport()->height();
}

// Works out the check mark: -1 for a command that has none, 0 for unchecked and 1 for checked.
// Enabling plays no part here, so a disabled command can still show its mark.
int CQuorvexView::CommandMark(const ViewCommand& row, unsigned id) const
{
    const CAnnotate* markup = GetMarkup();
    const MARKUPDEFAULTS& defaults = theMarkupDefaults;
    switch (row.mark) {
    case Mark::None:
        return -1;
    case Mark::Tool:
        // The row's parameter is the tool mode the command enters. The view has one mode at a
        // time, so entering another tool moves the mark without extra work.
        return m_nToolMode == row.param;
    case Mark::DrawingTool: {
        // Drawing tools share one mode, so the mode alone cannot tell them apart; the markup knows
        // which is active. With the ellipse tool in use it reports 3, and just the row with
        // parameter 3 is marked. The start value -1 matches no row.
        int tool = -1;
        return m_nToolMode == TOOLMODE_MARKUPDRAW && markup && SUCCEEDED(markup->GetTool(&tool)) &&
               tool == row.param;
    }
    case Mark::NoFill:
        return !m_bFill;
    case Mark::Mirror:
        return m_bMirror;
    case Mark::Flip:
        return m_bFlip;
    case Mark::Monochrome:
        return theSettings.Monochrome != 0;
    case Mark::Grayscale:
        return theSettings.Grayscale != 0;
    case Mark::NormalColors:
        // Derived from the two settings instead of being stored, so it cannot contradict the marks
        // of the monochrome and grayscale commands.
        return !theSettings.Monochrome && !theSettings.Grayscale;
    case Mark::SnapKind:
        // Each kind of snap is one bit, the same one its action toggles with ^=. With SnapModes at
        // 5, centre (1) and midpoint (4) are marked, and endpoint is not, because 5 & 2 is 0.
        return (theSettings.SnapModes & row.param) != 0;
    case Mark::SnapOn:
        return theSettings.SnapEnabled != 0;
    case Mark::Highlight:
        return defaults.Transp != 0;
    case Mark::ShowMarkups:
        return m_bShowMarkup;
    case Mark::Ortho:
        return IsOrthogonalMode();
    case Mark::Compare:
        return m_pDocument && m_pDocument->IsCompareActive();
    case Mark::LineWidth:
        // One row serves the whole range, so the id says which preset to compare with: its
        // distance from the first id is the preset's index.
        return defaults.LineWidth == qx::markup::PresetLineWidth(static_cast<int>(id - ID_LINEWIDTH_FIRST));
    case Mark::CustomWidth:
        // A width of exactly 80 is still left to the presets; 81 sets this mark. Every id in the
        // custom range gets the same answer, because the id is not used.
        return defaults.LineWidth > kLargestPresetWidth;
    case Mark::LineStyle:
        return defaults.LineStyle == static_cast<int>(id - ID_LINESTYLE_FIRST);
    case Mark::FillType:
        return defaults.FillType == static_cast<int>(id - ID_FILL_FIRST);
    case Mark::ReviewStatus: {
        auto* frame = Frame();
        // This row is the selected line of the element list and hides the parameter of the same
        // name for the rest of the case. The table row is not needed here, since the status wanted
        // comes from the id.
        int row = -1, status = -1;
        // Without a selected element or a readable status the answer is 0 and not -1: the status
        // entries keep their kind of mark, with none of them checked.
        if (!markup || !frame || !frame->GetSelectedMarkupElement(&row) ||
            FAILED(markup->GetElementStatus(row, &status)))
            return 0;
        return status == static_cast<int>(id - ID_STATUS_FIRST);
    }
    }
    // Each case returns, so this is reached just for a value the switch does not list. With no
    // default case, a compiler can warn when a new kind of mark is added without being handled.
    return -1;
}

// The one place where a row's conditions and its mark are put together; the yes-or-no questions
// below all go through it. It is const and changes nothing in the view, so it can be asked at any
// time.
ViewCommandState CQuorvexView::QueryCommandState(unsigned id) const
{
    const ViewCommand* row = qx::docview::FindViewCommand(id);
    // An id that is not in the table counts as disabled and without a check mark.
    if (!row)
        return {false, -1};
    return {NeedsHold(row->needs), CommandMark(*row, id)};
}

// Answers as QueryCommandState does but may first change the view, which is why it is not const.
// Callers that need an answer without side effects use the const function.
ViewCommandState CQuorvexView::GetCommandState(unsigned id)
{
    // The pan tool has nothing left to move once the whole page fits: asking for its state ends it.
    if (id == ID_PAN && m_nToolMode == TOOLMODE_PAN && !PageExceedsWindow()) {
        // The mode is reset before the state is read. The answer for Pan is then disabled and
        // unchecked, in agreement with the tool that is now active.
        m_nToolMode = TOOLMODE_NONE;
        SetToolCursor(0);
    }
    return QueryCommandState(id);
}

// Goes through the const query, so that asking from inside an action, as the page commands do,
// never ends the pan tool.
BOOL CQuorvexView::IsCommandEnabled(unsigned id) const
{
    return QueryCommandState(id).enabled ? TRUE : FALSE;
}

// Gives the same answer as IsCommandEnabled for any id; it is not limited to markup commands and
// makes no extra test.
BOOL CQuorvexView::IsMarkupCommandEnabled(unsigned id) const
{
    return QueryCommandState(id).enabled ? TRUE : FALSE;
}

// Borrows the condition of the Pen Table command, which is a document with at least one pen.
// Changing the conditions of that row therefore changes this answer too.
bool CQuorvexView::HasPens() const
{
    return QueryCommandState(ID_PEN_TABLE).enabled;
}

// Follows the publisher's row in the table: there must be a document, and markup that permits
// saving.
BOOL CQuorvexView::OnUpdatePdfPublisher() const
{
    return QueryCommandState(ID_PDF_PUBLISHER).enabled ? TRUE : FALSE;
}

void CQuorvexView::OnToggleFullScreen()
{
    // Full screen belongs to the frame, so the view passes the request on under the frame's id,
    // ID_FULL_SCREEN, which differs from the id of its own row. A view without a frame ignores the
    // command.
    if (auto* frame = Frame())
        frame->PostCommand(ID_FULL_SCREEN);
}
