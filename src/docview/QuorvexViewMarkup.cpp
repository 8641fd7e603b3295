// The view's markup commands: the drawing tools, the defaults of new elements, the edits of the
// selected element, paste and undo, the markup list's commands and the element property sheet,
// and the view's answers to what the markup reports.
#include "docview/QuorvexView.h"

#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/MarkupDialogs.h"
#include "docview/QuorvexDoc.h"
#include "docview/ViewMarkupFiles.h"
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/SymbolLibraries.h"
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "util/Geometry.h"
#include "util/PathHelpers.h"
#include "util/SystemHelpers.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cmath>
#include <cstdlib>
#include <vector>

using qx::docview::ElementPage;
using qx::docview::Frame;
using qx::docview::MarkupDialogs;

namespace {

// Cursor resources of the markup tools.
enum : int {
    IDC_MARKUP_PEN = 236,
    // The same cursor resource as IDC_MARKUP_PEN, under the name OnHighlightPath uses. The two
    // numbers are independent, so changing one leaves the other tool's cursor as it was.
    IDC_HIGHLIGHT_PATH = 236,
    IDC_NOTE = 247,
    IDC_FREEHAND = 252,
    IDC_SOUND = 254,
    IDC_STAMP = 255,
    IDC_ERASER = 268,
    IDC_ERASE_AREA = 270,
    IDC_MEASURE_TOOL = 201,
};

// The cursor of each drawing tool by the element type it draws.
int MarkupToolCursor(int type)
{
    // Types without a case of their own, such as kArrow, get the pen. kStamp would get it here
    // too, so StartStampTool passes IDC_STAMP itself.
    switch (type) {
    case qx::markup::kFreeHand:
        return IDC_FREEHAND;
    case qx::markup::kText:
        return IDC_IBEAM;
    case qx::markup::kNote:
        return IDC_NOTE;
    case qx::markup::kSound:
        return IDC_SOUND;
    case qx::markup::kEraser:
        return IDC_ERASER;
    case qx::markup::kRectangleEraser:
    case qx::markup::kPolygonEraser:
        return IDC_ERASE_AREA;
    case qx::markup::kDimensionLine:
    case qx::markup::kArea:
        return IDC_MEASURE_TOOL;
    default:
        return IDC_MARKUP_PEN;
    }
}

// A stamp text keeps what the container's pending stamp text holds.
constexpr qsizetype kStampTextLength = CAnnotate::kStampTextSize - 1;

// The tool starts at -1 because 0 has a meaning of its own: ReleaseMarkupToolButton takes it as no
// tool to release.
int RawTool(const CAnnotate& markup)
{
    int tool = -1;
    markup.GetTool(&tool);
    return tool;
}

// The flag starts at 0, so if the call leaves it unwritten, that counts as no selection and the
// callers keep their hands off the markup.
bool HasSelection(const CAnnotate& markup)
{
    int selected = 0;
    markup.HasSelection(&selected);
    return selected != 0;
}

// The pointer borrows the string's own buffer and is good only while that string lives unchanged.
// A temporary may be passed inside one call expression, as StartStampTool does, but the result
// must not be kept beyond it.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The fallback is decoded as UTF-8, which matters for the superscript two in the metric area unit.
QString OrDefault(const QString& name, const char* fallback)
{
    return name.isEmpty() ? QString::fromUtf8(fallback) : name;
}

// True also tells the caller that the clipboard and its MIME data exist; PasteMarkup relies on
// that and reads them without testing again.
bool ClipboardHasMarkup()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasFormat(QString::fromLatin1(CAnnotate::kClipboardMimeType));
}

// The pages of the property sheet for an element type.
std::vector<ElementPage> PagesFor(int type)
{
    std::vector<ElementPage> pages;
    switch (type) {
    case qx::markup::kText:
        pages.push_back(ElementPage::Text);
        break;
    case qx::markup::kArrowText:
        pages.push_back(ElementPage::ArrowText);
        break;
    case qx::markup::kArrow:
        pages.push_back(ElementPage::ArrowElement);
        break;
    case qx::markup::kNote:
        pages.push_back(ElementPage::Note);
        break;
    case qx::markup::kStamp:
        pages.push_back(ElementPage::Stamp);
        break;
    case qx::markup::kDimensionLine:
        pages.push_back(ElementPage::DimensionLine);
        break;
    case qx::markup::kArea:
        pages.push_back(ElementPage::Area);
        break;
    // The erasers have no page of their own and show just the shared pages added below.
    case qx::markup::kEraser:
    case qx::markup::kRectangleEraser:
    case qx::markup::kPolygonEraser:
        break;
    default:
        pages.push_back(ElementPage::Properties);
        break;
    }
    // The shared pages follow the type's own page, so a note gives Note, Hyperlink, State, Xml and
    // an eraser starts with Hyperlink.
    pages.insert(pages.end(), {ElementPage::Hyperlink, ElementPage::State, ElementPage::Xml});
    return pages;
}

} // namespace

// ---- commands ----------------------------------------------------------------------------------

void CQuorvexView::OnMarkupTool(unsigned id)
{
    // The row's param is the element type, which picks both the tool and its cursor. An id without
    // a row does nothing.
    if (const qx::docview::ViewCommand* row = qx::docview::FindViewCommand(id))
        ToggleMarkupTool(row->param, MarkupToolCursor(row->param));
}

void CQuorvexView::OnLineWidth(unsigned id)
{
    // The preset is the distance of the id from ID_LINEWIDTH_FIRST, so these command ids must stay
    // consecutive and in the order of the presets: ID_LINEWIDTH_FIRST + 2 asks for preset 2. Only
    // the default for new elements changes, not the selected one.
    theMarkupDefaults.LineWidth = qx::markup::PresetLineWidth(static_cast<int>(id - ID_LINEWIDTH_FIRST));
}

void CQuorvexView::OnCustomLineWidth()
{
    // The dialog works on a copy, so cancelling leaves the default width alone.
    int width = theMarkupDefaults.LineWidth;
    if (MarkupDialogs().AskLineWidth(&width))
        theMarkupDefaults.LineWidth = width;
}

void CQuorvexView::OnFillType(unsigned id)
{
    CAnnotate* markup = GetMarkup();
    // The default follows the command even when there is no markup or no right to edit; the
    // selected element follows only if it can be filled. The ids count up from ID_FILL_FIRST, so
    // their order must match the fill type values.
    theMarkupDefaults.FillType = static_cast<int>(id - ID_FILL_FIRST);
    int fillable = 0;
    if (markup && markup->CanEdit() && HasSelection(*markup) &&
        SUCCEEDED(markup->GetSelectedFillable(&fillable)) && fillable) {
        // The undo copy has to be taken before the style is set, or undo would bring back the new
        // style.
        markup->RecordUndoSelected();
        markup->SetSelectedFillStyle(theMarkupDefaults.FillType);
        viewport()->update();
    }
}

void CQuorvexView::OnMarkupColor()
{
    // -1: the colour button has no choice yet, and the colours stay.
    if (auto* frame = Frame()) {
        const int color = frame->GetColorButtonColor(ID_COLOR);
        if (color != -1) {
            // One choice sets line and fill colour alike for new elements. The selected element is
            // not recoloured here.
            theMarkupDefaults.Color = static_cast<COLORREF>(color);
            theMarkupDefaults.FillColor = static_cast<COLORREF>(color);
        }
    }
}

void CQuorvexView::OnHighlightMode()
{
    CAnnotate* markup = GetMarkup();
    // The default is flipped first and the selected element then takes the default's new value;
    // its own state is not inverted. With the default at 0 and a selected element that is already
    // transparent, the command sets 1 and the element stays as it was.
    theMarkupDefaults.Transp = theMarkupDefaults.Transp ? 0 : 1;
    if (markup && markup->CanEdit() && HasSelection(*markup)) {
        markup->RecordUndoSelected();
        markup->SetSelectedTransparent(theMarkupDefaults.Transp);
        viewport()->update();
    }
}

void CQuorvexView::OnMarkupSelect()
{
    // A measuring figure left unfinished does not survive the markup tools.
    EraseMeasuring();
    CAnnotate* markup = GetMarkup();
    // The command is a toggle. The new mode is worked out from the old one before EndMarkupMode
    // and stored after it, so nothing that call does to m_nToolMode can upset the result.
    const int mode = m_nToolMode == TOOLMODE_MARKUPSELECT ? TOOLMODE_NONE : TOOLMODE_MARKUPSELECT;
    EndMarkupMode();
    m_nToolMode = mode;
    if (mode == TOOLMODE_MARKUPSELECT)
        SetToolCursorResource(0);
    // The markup is told in both directions: 1 on entering the select tool, 0 on leaving it.
    if (markup)
        markup->SetMode(mode == TOOLMODE_MARKUPSELECT ? 1 : 0);
}

void CQuorvexView::OnDeleteSelected()
{
    CAnnotate* markup = GetMarkup();
    if (markup && markup->CanEdit()) {
        markup->DeleteSelected();
        viewport()->update();
    }
}

void CQuorvexView::OnElementOrder(unsigned id)
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !markup->CanEdit())
        return;
    // Any id other than ID_SEND_TO_BACK brings the element to the front, so a further order
    // command needs a branch of its own.
    const HRESULT hr = id == ID_SEND_TO_BACK ? markup->SendSelectedToBack() : markup->BringSelectedToFront();
    if (SUCCEEDED(hr)) {
        // The order of the rows is the element order: the list is made anew.
        if (auto* frame = Frame())
            frame->RebuildMarkupList(this, markup);
        viewport()->update();
    }
}

void CQuorvexView::OnLayers()
{
    // The layer table is markup as well: without the right to edit it is not offered.
    CAnnotate* markup = GetMarkup();
    if (markup && markup->CanEdit() && MarkupDialogs().EditLayers(markup))
        viewport()->update();
}

void CQuorvexView::OnHighlightPath()
{
    // A second call while the mode is on switches it off and resets the cursor to 0.
    if (m_nToolMode == TOOLMODE_HIGHLIGHTPATH) {
        m_nToolMode = TOOLMODE_NONE;
        SetToolCursorResource(0);
    } else {
        m_nToolMode = TOOLMODE_HIGHLIGHTPATH;
        SetToolCursorResource(IDC_HIGHLIGHT_PATH);
    }
    EndMarkupMode();
}

void CQuorvexView::OnInsertSymbol()
{
    // The folder is scanned only while the catalogue is empty. Once libraries are there, a changed
    // SymbolFolder is not picked up here; a folder that yielded none is scanned again next time.
    if (qx::markup::SymbolCatalogue().GetSymbolLibraryCount() == 0)
        qx::markup::SymbolCatalogue().ScanFolder(theSettings.SymbolFolder);
    MarkupDialogs().InsertSymbol(this);
}

void CQuorvexView::OnListOptions()
{
    // The dialog edits copies. The settings are written and the list rebuilt only after OK with at
    // least one value changed, so confirming unchanged options costs no rebuild.
    int columns = theSettings.MarkupListColumns;
    int hide = theSettings.MarkupListExclude;
    if (MarkupDialogs().EditListOptions(&columns, &hide) &&
        (columns != theSettings.MarkupListColumns || hide != theSettings.MarkupListExclude)) {
        theSettings.MarkupListColumns = columns;
        theSettings.MarkupListExclude = hide;
        if (auto* frame = Frame())
            frame->RebuildMarkupList(this, GetMarkup());
    }
}

void CQuorvexView::ReleaseMarkupToolButton()
{
    const CAnnotate* markup = GetMarkup();
    // The tool is read from the markup at this moment, so callers must call this before SetTool;
    // afterwards the new tool's button would be released and the old one would stay down.
    const int tool = markup ? RawTool(*markup) : 0;
    if (tool != 0)
        if (auto* frame = Frame())
            frame->ReleaseToolboxButton(tool);
}

void CQuorvexView::ToggleMarkupTool(int type, int cursor)
{
    EraseMeasuring();
    CAnnotate* markup = GetMarkup();
    if (!markup)
        return;
    // The old tool is remembered before anything changes, since the toggle test below compares
    // against it.
    const int current = RawTool(*markup);
    ReleaseMarkupToolButton();
    // Both parts are needed: the markup may still hold this tool from earlier while the view is in
    // another mode, and then the command must start the tool, not end it. Asking for a different
    // type while drawing falls through and simply swaps tools.
    if (m_nToolMode == TOOLMODE_MARKUPDRAW && current == type) {
        EndMarkupMode();
        return;
    }
    markup->SetTool(type);
    if (type == qx::markup::kDimensionLine || type == qx::markup::kArea) {
        const bool metric = theSettings.Metric != 0;
        // The measuring tools label their results, so they need a unit: a length unit for a
        // dimension line, a square unit for an area. A name left empty in the settings falls back
        // to the built-in one, for example "mm" for a metric dimension line.
        const QString unit = type == qx::markup::kDimensionLine
                                 ? (metric ? OrDefault(theSettings.UnitNameMm, "mm")
                                           : OrDefault(theSettings.UnitNameInch, "in"))
                                 : (metric ? OrDefault(theSettings.AreaUnitNameMm, "mm\u00b2")
                                           : OrDefault(theSettings.AreaUnitNameInch, "sq.in"));
        // The unit and the scale factor are handed over here when the tool is picked. The local
        // string outlives the call, which keeps the pointer valid during it.
        markup->SetDrawingScale(theSettings.Metric, Utf16(unit), GetDrawingScaleFactor());
    }
    m_nToolMode = TOOLMODE_MARKUPDRAW;
    SetToolCursorResource(cursor);
}

void CQuorvexView::StartStampTool(const QString& text, COLORREF color, COLORREF fillColor)
{
    EraseMeasuring();
    CAnnotate* markup = GetMarkup();
    if (!markup)
        return;
    const int current = RawTool(*markup);
    ReleaseMarkupToolButton();
    // While the stamp tool is active a further call ends it, even with another text or other
    // colours; those arguments are then dropped, and a second call is needed to start the new
    // stamp.
    if (m_nToolMode == TOOLMODE_MARKUPDRAW && current == qx::markup::kStamp) {
        EndMarkupMode();
        return;
    }
    markup->SetTool(qx::markup::kStamp);
    // Longer text is cut to kStampTextLength UTF-16 units, leaving room for the terminator in the
    // container's buffer. The shortened temporary lives until the call returns.
    markup->SetStampText(Utf16(text.left(kStampTextLength)));
    markup->SetStampColors(color, fillColor);
    m_nToolMode = TOOLMODE_MARKUPDRAW;
    SetToolCursorResource(IDC_STAMP);
}

void CQuorvexView::EnterPictureTool(bool fromClipboard)
{
    EraseMeasuring();
    CAnnotate* markup = GetMarkup();
    if (!markup)
        return;
    // Unlike the other tools this one is no toggle: calling it again enters it anew, with the
    // picture source given by this call.
    markup->SetTool(qx::markup::kPicture);
    markup->SetPictureFromClipboard(fromClipboard ? TRUE : FALSE);
    m_nToolMode = TOOLMODE_MARKUPDRAW;
    SetToolCursorResource(IDC_MARKUP_PEN);
}

void CQuorvexView::PasteMarkup()
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !markup->CanEdit() || !ClipboardHasMarkup())
        return;
    const QByteArray bytes =
        QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(CAnnotate::kClipboardMimeType));
    // Paste rewrites the records' page and layer in place: it gets a copy of its own.
    std::vector<BYTE> block(bytes.begin(), bytes.end());
    // An empty block is not handed to Paste, and the drawing is redrawn only after a paste that
    // succeeded.
    if (!block.empty() && SUCCEEDED(markup->Paste(block)))
        RedrawDrawing();
}

void CQuorvexView::UndoMarkup()
{
    CAnnotate* markup = GetMarkup();
    if (!markup)
        return;
    // Markup steps go first; the page crop is taken back only once the markup has nothing left to
    // undo. When there are markup steps but no right to edit, nothing happens and the crop stays
    // too.
    if (markup->CanUndo()) {
        if (markup->CanEdit() && markup->Undo()) {
            viewport()->update();
            // A change or move taken back says nothing to the view: the list would go on showing
            // the element's text, layer or name from before the undo.
            RefillMarkupList();
        }
    } else if (m_pDocument && m_pDocument->IsPageCropped()) {
        m_pDocument->UncropPage();
        // Uncropping changes the page, so the layout is renewed before the drawing is redrawn.
        UpdateLayout(TRUE);
        RedrawDrawing();
    }
}

// The common guard of the list commands that change markup. The row is valid only when the result
// is not null; on null the caller must leave it unused.
CAnnotate* CQuorvexView::ListRowToEdit(int* row) const
{
    CAnnotate* markup = GetMarkup();
    auto* frame = Frame();
    if (!markup || !markup->CanEdit() || !frame || !frame->GetSelectedMarkupElement(row))
        return nullptr;
    return markup;
}

void CQuorvexView::OnSetElementStatus(int status)
{
    int row = -1;
    CAnnotate* markup = ListRowToEdit(&row);
    if (!markup)
        return;
    const SYSTEMTIME now = qx::markup::UtcTimeNow();
    markup->SetElementStatus(row, u"", status, &now);
}

void CQuorvexView::OnOrthogonalMode()
{
    theMarkupDefaults.Ortho = theMarkupDefaults.Ortho ? 0 : 1;
}

BOOL CQuorvexView::IsOrthogonalMode() const
{
    return theMarkupDefaults.Ortho != 0;
}

// ---- the markup list's commands ----------------------------------------------------------------

void CQuorvexView::OnMarkupListProperties()
{
    CAnnotate* markup = GetMarkup();
    auto* frame = Frame();
    int row = -1;
    if (!markup || !frame || !frame->GetSelectedMarkupElement(&row))
        return;
    int before = -1;
    // The property sheet works on the selection, so the list's row is selected for its duration
    // and the earlier selection put back afterwards. Without an earlier selection the row's
    // element stays selected.
    const bool hadSelection = SUCCEEDED(markup->GetSelectedIndex(&before));
    markup->SelectElementByIndex(row);
    // The right to edit is tested in there, so without it no sheet opens but the selection is
    // still restored.
    OnElementProperties();
    if (hadSelection)
        markup->SelectElementByIndex(before);
}

void CQuorvexView::OnMarkupListDelete()
{
    int row = -1;
    CAnnotate* markup = ListRowToEdit(&row);
    CAnnotateElement* element = nullptr;
    if (!markup || FAILED(markup->GetElementAt(row, &element)))
        return;
    markup->DeleteElement(element);
    viewport()->update();
}

void CQuorvexView::OnMarkupListExport()
{
    CAnnotate* markup = GetMarkup();
    auto* frame = Frame();
    if (!markup || !frame || !m_pDocument || !markup->CanSave())
        return;
    QString name = qx::util::FindFileName(m_pDocument->GetPathName());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is replaced: "plan.v2.plt" becomes "plan.v2.csv", and a name without
    // a dot just gets ".csv" added.
    name = (dot >= 0 ? name.left(dot) : name) + QStringLiteral(".csv");
    const QString proposed = qx::util::JoinPath(theSettings.LastExportPath, name);
    QString path;
    if (!qx::docview::AskOutputFile(theSettings.GetUIText(18), proposed, QStringLiteral("csv"), &path))
        return;
    // The list writes its own CR LF line ends: no translation on the way.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    frame->ExportMarkupList(file);
}

void CQuorvexView::OnGotoElement()
{
    int element = -1;
    auto* frame = Frame();
    if (frame && frame->GetSelectedMarkupElement(&element))
        ZoomToElement(element);
}

void CQuorvexView::ZoomToElement(int index)
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !m_pDocument)
        return;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int page = 0;
    // Both values are needed before anything of the view changes, so a row that no longer fits an
    // element leaves zoom, page and history untouched.
    if (FAILED(markup->GetElementBoundary(index, &x1, &y1, &x2, &y2)) ||
        FAILED(markup->GetElementPage(index, &page)))
        return;
    const SIZE pageSize = m_pDocument->GetPageSize();
    const double pw = pageSize.cx;
    const double ph = pageSize.cy;
    double w = x2 - x1;
    double h = y2 - y1;
    // A turn swaps which corner is the smaller one, so the corners are sorted again to keep x1 <=
    // x2 and y1 <= y2. The arguments are taken by value, since the body overwrites the variables
    // they come from.
    const auto normalise = [&](double ax, double ay, double bx, double by) {
        x1 = std::min(ax, bx);
        x2 = std::max(ax, bx);
        y1 = std::min(ay, by);
        y2 = std::max(ay, by);
        w = x2 - x1;
        h = y2 - y1;
    };
    // The part is added on each side: a width of 40 grown by 0.25 gains 10 left and right and
    // becomes 60. Only the edges move; w and h keep their old values until they are computed again
    // below.
    const auto grow = [&](double part) {
        const double dx = w * part;
        const double dy = h * part;
        x1 -= dx;
        x2 += dx;
        y1 -= dy;
        y2 += dy;
    };
    // The box in the turned view's coordinates, with a margin round it; the quarter turns get a
    // wider margin than the upright view.
    const int rotation = static_cast<int>(std::lround(m_dRotation));
    // Only exact quarter turns are mapped. At any other angle, 45 or 90.5 for instance, the box
    // stays in unturned page coordinates and gets no margin.
    if (m_dRotation == rotation && (rotation == 0 || rotation == 90 || rotation == 180 || rotation == 270)) {
        switch (rotation) {
        case 0:
            grow(0.25);
            break;
        case 90:
            // With a page height of 100, the box (10,20)-(30,50) turns into x 50 to 80 and y 10 to
            // 30: width and height change places.
            normalise(ph - y1, x1, ph - y2, x2);
            grow(0.30);
            break;
        case 180:
            normalise(pw - x1, ph - y1, pw - x2, ph - y2);
            grow(0.30);
            break;
        // The condition above leaves only 270 for this case. With a page width of 200, the box
        // (10,20)-(30,50) turns into x 20 to 50 and y 170 to 190.
        default:
            normalise(y1, pw - x1, y2, pw - x2);
            grow(0.30);
            break;
        }
    }
    // Taken again from the edges, because grow moved them without updating w and h.
    w = x2 - x1;
    h = y2 - y1;
    // A point element has no extent to zoom to.
    if (w == 0 && h == 0)
        return;
    // An exactly vertical or horizontal line still has one zero extent, as a share of 0 adds no
    // margin. One page unit stands in for it, so neither division for the zoom has a zero divisor.
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;

    // Pushed while page and zoom are still the old ones, so the history holds the view being left.
    PushZoomHistory();
    if (page != m_nPage) {
        int loaded = 0;
        m_nPage = page;
        m_pDocument->SetPage(page, loaded);
        if (auto* frame = Frame())
            frame->UpdatePageCombo(m_nPage, m_pDocument->GetPageCount());
        // A change of page empties the zoom history, so no entry from the page being left remains.
        m_ZoomHistory.Clear();
    }
    const double cw = viewport()->width();
    const double ch = viewport()->height();
    // The smaller ratio lets the whole box fit. A viewport of 800 by 600 and a box of 60 by 30
    // give 13.3 and 20, so the zoom is 13.3 and the width fills the view.
    m_dZoom = std::min(cw / w, ch / h);
    double ex = 0, ey = 0;
    GetRotatedPageSize(ex, ey);
    // The viewport's width in page units at this zoom. It equals w when the width decided the
    // zoom; when the height did, the surplus is split to both sides below.
    const double visible = cw / m_dZoom;
    // A mirrored view shows the box from EX - x2 on, a flipped one with y1 at its top: centre it
    // where it is shown, not where it would be unmirrored.
    const double shownLeft = m_bMirror ? ex - x2 : x1;
    // Page y runs upwards and the scroll position downwards, hence ey - y2 for the top: with ey
    // 100 and y2 50 the box begins 50 units down.
    const double shownTop = m_bFlip ? y1 : ey - y2;
    // Centring is horizontal only: a box starting at 100, 60 wide in a visible width of 80, gives
    // 90. Vertically the box starts at the top of the view.
    const int left = qx::util::TruncToInt(shownLeft - (visible - w) / 2);
    LimitZoom();
    UpdateLayout(TRUE);
    // Scroll positions are page units times the zoom. m_dZoom is read here after LimitZoom, so the
    // position agrees with the zoom really in force.
    SetScrollPosition(qx::util::TruncToInt(left * m_dZoom), qx::util::TruncToInt(shownTop * m_dZoom));
    UpdateLayout(FALSE);
    RedrawDrawing();
    viewport()->update();

    int layer = 0;
    SYSTEMTIME created{};
    QString author, typeName, layerName;
    // Null is passed for the details the bubble does not show.
    markup->GetElementListInfo(index, nullptr, nullptr, &created, &author, nullptr, nullptr, &layer, nullptr,
                               nullptr);
    markup->GetElementTypeName(index, &typeName);
    markup->GetLayerName(layer, &layerName);
    const QString info = QStringLiteral("Type  : ") + typeName + QStringLiteral("\r\nUser  : ") + author +
                         QStringLiteral("\r\nLayer : ") + layerName + QStringLiteral("\r\nCreated : ") +
                         qx::util::LocaleDateText(created) + QLatin1Char(' ') +
                         qx::util::LocaleTimeText(created);
    m_wndInfoBubble.Show(viewport()->mapToGlobal(QPoint(0, 0)), info, kInfoBubbleTimeout);
    if (auto* frame = Frame())
        frame->SelectMarkupListElement(index);
}

void CQuorvexView::OnChangeElementLayer()
{
    CAnnotate* markup = GetMarkup();
    if (!markup || !markup->CanEdit())
        return;
    // Stays null when nothing is selected; the dialog is opened all the same and receives the
    // null.
    CAnnotateElement* element = nullptr;
    markup->GetSelectedElement(&element);
    if (MarkupDialogs().ChangeElementLayer(markup, element))
        viewport()->update();
}

void CQuorvexView::OnMarkupListChangeLayer()
{
    int row = -1;
    CAnnotate* markup = ListRowToEdit(&row);
    if (!markup)
        return;
    CAnnotateElement* element = nullptr;
    // Reset on failure so that the dialog gets either a real element or null, whatever the call
    // left in the pointer.
    if (FAILED(markup->GetElementAt(row, &element)))
        element = nullptr;
    if (MarkupDialogs().ChangeElementLayer(markup, element))
        viewport()->update();
}

// ---- element properties ------------------------------------------------------------------------

void CQuorvexView::OnElementProperties()
{
    CAnnotate* markup = GetMarkup();
    // RunElementSheet uses the markup and the selected element without testing them, so this check
    // must come before it.
    if (!markup || !markup->CanEdit() || !HasSelection(*markup))
        return;
    RunElementSheet();
}

void CQuorvexView::RunElementSheet()
{
    CAnnotate* markup = GetMarkup();
    // The sheet's fields go both ways: filled from the element here, edited by the dialog, written
    // back below. The markup itself is not changed until the dialog returns with OK.
    qx::docview::ELEMENTSHEET s;
    s.markup = markup;
    markup->GetUserName(s.userName);
    // Layer and page are kept in locals outside the sheet: SetSelectedAttributes wants them, and
    // the values read here go back unchanged.
    int color = 0, fillColor = 0, transparent = 0, layer = 0, page = 0, fillable = 0, lines = 0;
    markup->GetSelectedAttributes(&color, &fillColor, &s.fillStyle, &s.lineWidth, &s.lineStyle, &transparent,
                                  &layer, &page, &s.font);
    markup->GetSelectedType(&s.type);
    markup->GetSelectedFillable(&fillable);
    markup->GetSelectedHasLineStyle(&lines);
    markup->GetSelectedLinkType(&s.linkMode);
    // Written back for every link type but 0, so read for them all: flags 0x1 and 0x2 together
    // would otherwise lose the destination on OK.
    if (s.linkMode != 0)
        markup->GetSelectedHyperlink(s.hyperlink);
    // The description goes to the page whether or not a link is set: it is written back for every
    // element, and an element described without a link keeps its description so.
    markup->GetSelectedDescription(s.description);
    markup->GetSelectedElementName(s.name);
    markup->GetSelectedElement(&s.element);
    CAnnotateElement* element = s.element;
    s.color = static_cast<COLORREF>(color);
    s.fillColor = static_cast<COLORREF>(fillColor);
    s.highlight = transparent;
    s.fillable = fillable;
    s.hasLineStyle = lines;
    s.pages = PagesFor(s.type);
    // The page shows a plain positive height, while a LOGFONT stores a character height as a
    // negative number. A font of -12 shows as 12 and is written back as -12.
    s.textHeight = std::abs(static_cast<int>(s.font.lfHeight));
    s.drawingScale = GetDrawingScaleFactor();
    switch (s.type) {
    case qx::markup::kText: {
        markup->GetSelectedText(s.text);
        int transparentBack = 1;
        markup->GetSelectedTransparentBackground(&transparentBack);
        // The page asks whether there is a background, the element whether it is transparent, so
        // the value is inverted here and again when written back.
        s.background = transparentBack ? 0 : 1;
        markup->GetSelectedRotation(&s.rotation);
        break;
    }
    case qx::markup::kArrowText: {
        markup->GetSelectedText(s.text);
        // The cast trusts the type read above: s.type and s.element must both describe the same
        // selected element, which is why the two are fetched together.
        const auto* arrowText = static_cast<const CAnnotateElementArrowText*>(element);
        s.terminatorType = arrowText->GetTerminatorType();
        s.terminatorSize = arrowText->GetTerminatorSize();
        break;
    }
    case qx::markup::kArrow: {
        const auto* arrow = static_cast<const CAnnotateElementArrow*>(element);
        s.terminatorType = arrow->GetTerminatorType();
        s.terminatorSize = arrow->GetTerminatorSize();
        break;
    }
    case qx::markup::kNote:
        markup->GetSelectedText(s.text);
        break;
    case qx::markup::kStamp: {
        const auto* stamp = static_cast<const CAnnotateElementStamp*>(element);
        stamp->GetText(&s.text);
        // A stamp has its own text and back colours, and they replace the general ones in the
        // sheet. The local color still holds the element's line colour for writing back.
        s.color = stamp->GetTextColor();
        s.fillColor = stamp->GetBackColor();
        markup->GetSelectedRotation(&s.rotation);
        break;
    }
    default:
        markup->GetSelectedKeepAspect(&s.keepAspect);
        markup->GetSelectedHatchSpacing(&s.hatchSpacing);
        break;
    }

    // Leaving here on cancel drops the sheet's copies and records no undo step.
    if (!MarkupDialogs().RunElementSheet(s))
        return;

    // One undo copy, taken before anything of the element changes.
    markup->RecordUndoSelected();
    // This points into the setting's own string, so UserName must not be changed before the last
    // use below.
    const char16_t* user = Utf16(theSettings.UserName);
    // The edited height goes into a copy. Text and arrow text are written with this font, while
    // the stamp case passes s.font with the height it came with.
    LOGFONTW font = s.font;
    font.lfHeight = -s.textHeight;
    const auto linkSteps = [&] {
        markup->SetSelectedLinkType(s.linkMode);
        // With link type 0 the stored hyperlink is left as it is and only the type is cleared;
        // description and name are written for every type.
        if (s.linkMode != 0)
            markup->SetSelectedHyperlink(s.hyperlink);
        markup->SetSelectedDescription(s.description);
        markup->SetSelectedElementName(s.name);
    };
    const int c = static_cast<int>(s.color);
    switch (s.type) {
    case qx::markup::kText:
        // Text has one colour on its page, so it goes in as both line and fill colour.
        markup->SetSelectedAttributes(c, c, s.fillStyle, s.lineWidth, s.lineStyle, s.highlight, layer, page,
                                      &font);
        markup->SetSelectedText(s.text);
        markup->SetSelectedTransparentBackground(s.background == 0 ? 1 : 0);
        markup->SetSelectedRotation(s.rotation);
        markup->SetSelectedModifiedBy(user);
        linkSteps();
        break;
    case qx::markup::kArrowText: {
        auto* arrowText = static_cast<CAnnotateElementArrowText*>(element);
        // The attributes call has no terminator parameters, so size and type are set on the
        // element directly; the undo copy above was taken before this and covers them.
        arrowText->SetTerminatorSize(s.terminatorSize);
        arrowText->SetTerminatorType(s.terminatorType);
        markup->SetSelectedAttributes(c, c, s.fillStyle, s.lineWidth, s.lineStyle, s.highlight, layer, page,
                                      &font);
        markup->SetSelectedText(s.text);
        markup->SetSelectedModifiedBy(user);
        linkSteps();
        break;
    }
    case qx::markup::kArrow: {
        auto* arrow = static_cast<CAnnotateElementArrow*>(element);
        arrow->SetTerminatorSize(s.terminatorSize);
        arrow->SetTerminatorType(s.terminatorType);
        markup->SetSelectedAttributes(c, c, s.fillStyle, s.lineWidth, s.lineStyle, s.highlight, layer, page,
                                      nullptr);
        markup->SetSelectedModifiedBy(user);
        linkSteps();
        break;
    }
    case qx::markup::kNote:
        markup->SetSelectedText(s.text);
        linkSteps();
        // A note draws as its icon alone: nothing to repaint.
        return;
    case qx::markup::kStamp: {
        auto* stamp = static_cast<CAnnotateElementStamp*>(element);
        stamp->SetColors(s.color, s.fillColor);
        stamp->SetText(Utf16(s.text));
        markup->SetSelectedRotation(s.rotation);
        // The attributes keep the element's own line colour; the page's colours went to the stamp.
        markup->SetSelectedAttributes(color, static_cast<int>(s.fillColor), s.fillStyle, s.lineWidth,
                                      s.lineStyle, s.highlight, layer, page, &s.font);
        linkSteps();
        break;
    }
    case qx::markup::kDimensionLine:
    case qx::markup::kArea:
    case qx::markup::kEraser:
    case qx::markup::kRectangleEraser:
    case qx::markup::kPolygonEraser:
        // For these types only link, description and name are written back. Colours, line settings
        // and font stay untouched, as the sheet showed no page for them under this list's erasers
        // and its own pages for the measuring types.
        linkSteps();
        break;
    default:
        // Here line and fill colour are separate choices, and null is passed because no font is
        // written.
        markup->SetSelectedAttributes(c, static_cast<int>(s.fillColor), s.fillStyle, s.lineWidth, s.lineStyle,
                                      s.highlight, layer, page, nullptr);
        linkSteps();
        markup->SetSelectedHatchSpacing(s.hatchSpacing);
        markup->SetSelectedKeepAspect(s.keepAspect);
        markup->SetSelectedModifiedBy(user);
        break;
    }
    viewport()->update();
}

// ---- what the markup reports -------------------------------------------------------------------

void CQuorvexView::RefillMarkupList()
{
    // Many reports in a row share one refill: deleting 50 elements queues a single call, which
    // runs once control is back in the event loop.
    if (m_bListRefillPending)
        return;
    m_bListRefillPending = true;
    // The view is the context object, so Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the list is filled, so a change reported during the filling queues a
            // further refill and is not lost.
            m_bListRefillPending = false;
            if (auto* frame = Frame())
                frame->FillMarkupList(this, GetMarkup());
        },
        Qt::QueuedConnection);
}

void CQuorvexView::OnElementAdded(int)
{
    RefillMarkupList();
    if (theSettings.EditAfterCreate) {
        EraseSnapMark();
        // After the mouse message that made the element: Select then ends the drawing tool. A copy
        // dragged off with Shift is added in the select tool, which Select would switch off.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The mode is tested when the queued call runs, not when it is queued. If two
                // elements were added meanwhile, the first call enters the select tool and the
                // second finds it on and does not toggle it off.
                if (m_nToolMode != TOOLMODE_MARKUPSELECT)
                    OnCommand(ID_MARKUP_SELECT);
            },
            Qt::QueuedConnection);
    }
}

void CQuorvexView::OnElementDeleted(int)
{
    RefillMarkupList();
}

void CQuorvexView::OnElementChanged(int)
{
    RefillMarkupList();
}

void CQuorvexView::OnMarkupLoaded()
{
    RefillMarkupList();
}

void CQuorvexView::OnShowNote(int id)
{
    const CAnnotate* markup = GetMarkup();
    int index = -1;
    // The report carries an element id, while the markup's getters want an index, so it is looked
    // up first; an id no longer found ends quietly.
    if (!markup || FAILED(markup->FindElementIndex(id, &index)))
        return;
    QString text;
    markup->GetElementNoteText(index, &text);
    // The text is a local copy, so whatever the dialog leaves in it does not reach the note.
    MarkupDialogs().AskNote(&text, true);
}

void CQuorvexView::OnOpenLink(const char16_t* target)
{
    if (!target)
        return;
    if (auto* frame = Frame())
        frame->OpenDocumentFile(QString::fromUtf16(target));
}

void CQuorvexView::OnStatusText(const char16_t* text)
{
    // A null text becomes an empty string, which clears the message.
    if (auto* frame = Frame())
        frame->SetStatusMessage(text ? QString::fromUtf16(text) : QString());
}

void CQuorvexView::OnPlaySound(int id)
{
    const CAnnotate* markup = GetMarkup();
    int index = -1;
    QByteArray wave;
    // The order matters: the sound is asked for only after the lookup has set the index.
    if (!markup || FAILED(markup->FindElementIndex(id, &index)) || FAILED(markup->GetSoundData(index, &wave)))
        return;
    PlayWave(wave);
}

void CQuorvexView::PlayWave(const QByteArray& wave)
{
    // The player keeps its own copy: deleting the element while it plays is harmless.
    qx::util::PlaySoundFromMemory(wave, qx::util::SND_ASYNC);
}

void CQuorvexView::OnColorsChanged(int)
{
    if (auto* frame = Frame())
        frame->UpdateColorButtons();
}
