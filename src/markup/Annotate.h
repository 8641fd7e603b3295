// The markup of one document: its elements of all pages in drawing order, the layer table, the
// saved views, the view state handed over by the window and the selection. The document embeds
// one; each batch conversion makes one of its own.
#pragma once

#include "markup/AnnotateElement.h"
#include "markup/AnnotateEvents.h"
#include "markup/AnnotateUndo.h"
#include "markup/AnnotateView.h"
#include "markup/MarkupTypes.h"
#include "model/PageMarkup.h"
#include "platform/ZeroPages.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <span>
#include <unordered_set>
#include <vector>

class CXmlNode;
namespace qx::markup {
class CXmlMarkupText;
}

class CAnnotate : public CPageMarkup {
public:
    static constexpr int kLayerSlots = 256;
    static constexpr int kMaxLayers = 255;
    static constexpr int kViewSlots = 32;
    static constexpr int kMaxViews = 31;
    static constexpr int kInitialCapacity = 100;
    static constexpr int kCapacityStep = 200;
    static constexpr int kFirstId = 4096;
    static constexpr int kGesturePoints = 1024;
    static constexpr std::size_t kStampTextSize = 64;
    static constexpr std::size_t kUserNameSize = 128;

    CAnnotate();
    ~CAnnotate() override;
    CAnnotate(const CAnnotate&) = delete;
    CAnnotate& operator=(const CAnnotate&) = delete;

    // ---- binding and owner's settings -----------------------------------------------------
    // Binds the window and makes its note bubble.
    void SetView(CAnnotateView* view);
    void SetEvents(CAnnotateEvents* events) { m_pEvents = events; }
    CAnnotateView* GetView() const { return m_pView; }
    CAnnotateEvents* GetEvents() const { return m_pEvents; }
    void SetUserName(const char16_t* name);
    HRESULT GetUserName(QString& name) const;
    void SetPageSize(int width, int height);
    void SetPage(int page) { m_nPage = page; }
    int GetPage() const { return m_nPage; }
    // Unit, unit label and scale of new dimension lines and areas.
    void SetDrawingScale(int unit, const char16_t* unitName, double scale);
    // The restrictions only report; whoever saves or changes markup asks them.
    void SetNoSave(BOOL noSave) { m_bNoSave = noSave; }
    void SetNoEdit(BOOL noEdit) { m_bNoEdit = noEdit; }
    BOOL CanSave() const { return !m_bNoSave; }
    BOOL CanEdit() const { return !m_bNoEdit; }
    void GetModified(int* modified) const;

    // ---- view state -----------------------------------------------------------------------
    // A different zoom drops the selection.
    void SetZoom(double zoom);
    // The view rotation (degrees) with its mirror flags; any change drops the selection.
    void SetRotation(double rotation, BOOL mirrorX, BOOL mirrorY);
    // Scroll position minus the page's position in the window, in device pixels.
    void SetOffset(int x, int y);
    // Degrees added to the rotation of new texts, arrowed texts and stamps; 360 and above is 0.
    void SetTextAngle(double angle);
    double GetTextAngle() const { return m_dTextAngle; }
    // A device position plus the offsets (a point of the whole zoomed page) to model units.
    void DeviceToModel(double* x, double* y) const;
    // A model point to the client point where the elements are drawn for the window (the
    // elements are drawn at the negated view rotation, shifted back by the offsets).
    DPOINT ModelToClient(double x, double y) const;

    // ---- layers ---------------------------------------------------------------------------
    HRESULT GetLayerCount(int* count) const;
    // Names are 64 units, passwords 24 units, NUL included.
    HRESULT GetLayer(int index, char16_t* name, int* enabled, char16_t* viewPassword,
                     char16_t* modifyPassword) const;
    HRESULT SetLayer(int index, const char16_t* name, int enabled, const char16_t* viewPassword,
                     const char16_t* modifyPassword);
    HRESULT GetLayerEx(int index, char16_t* name, int* enabled, int* viewUnlocked, int* modifyUnlocked,
                       char16_t* viewPassword, char16_t* modifyPassword) const;
    HRESULT SetLayerEx(int index, const char16_t* name, int enabled, int viewUnlocked, int modifyUnlocked,
                       const char16_t* viewPassword, const char16_t* modifyPassword);
    HRESULT GetLayerName(int index, QString* name) const;
    HRESULT GetLayerColor(int index, COLORREF* color, int* changeable) const;
    HRESULT SetLayerColor(int index, COLORREF color, int changeable);
    HRESULT AddLayer(const char16_t* name, const char16_t* viewPassword, const char16_t* modifyPassword);
    HRESULT AddLayerWithColor(const char16_t* name, COLORREF color, int enabled);
    HRESULT DeleteLayer(const char16_t* name);
    HRESULT SetCurrentLayer(int index);
    HRESULT GetCurrentLayer(int* index) const;
    // The current layer's "User can change markup color" flag into `changeable`.
    HRESULT CanChangeMarkupColor(int* changeable) const;
    // Moves one element to another layer: marks the markup modified and tells the events
    // receiver, records no undo step and looks at no lock. E_FAIL for an unknown id,
    // E_INVALIDARG for a layer outside the table.
    HRESULT SetElementLayer(int id, int layer);

    // ---- saved views ----------------------------------------------------------------------
    HRESULT GetNumberOfViews(int* count) const;
    HRESULT AddView(const char16_t* name, int page, double rotation, int left, int bottom, int width,
                    int height);
    HRESULT FindView(const char16_t* name, int* page, double* rotation, int* left, int* bottom, int* width,
                     int* height) const;
    // user: 128 units; name: 64 units.
    HRESULT GetViewInfo(int index, char16_t* user, SYSTEMTIME* created) const;
    HRESULT GetViewName(int index, char16_t* name) const;

    // ---- elements -------------------------------------------------------------------------
    // Takes the element on success; on failure it stays with the caller.
    HRESULT AddElement(std::unique_ptr<CAnnotateElement>&& element, BOOL applyCurrent, BOOL notify);
    HRESULT DeleteElement(CAnnotateElement* element);
    HRESULT DeleteSelected();
    HRESULT RecordUndo(CAnnotateElement* element);
    HRESULT SendSelectedToBack();
    HRESULT BringSelectedToFront();
    // The current layer's elements first, then those of enabled layers; last drawn first.
    CAnnotateElement* HitTest(double x, double y, int page, int tolerance) const;
    BOOL GetElementTypeAt(int* type, int x, int y, int page) const;
    HRESULT FindElementIndex(int id, int* index) const;
    HRESULT GetElementCount(int* count) const;
    HRESULT GetElementAt(int index, CAnnotateElement** element) const;
    HRESULT GetElementType(int index, int* type) const;
    HRESULT GetElementName(int index, QString* name) const;
    HRESULT GetElementTypeName(int index, QString* name) const;
    HRESULT GetElementStatus(int index, int* state) const;
    HRESULT GetElementListInfo(int index, int* id, int* type, SYSTEMTIME* created, QString* author,
                               SYSTEMTIME* modified, QString* modifier, int* layer, int* page,
                               QString* text) const;
    int GetElementInfoText(CAnnotateElement* element, QString* text, BOOL metric, double scale,
                           const char16_t* unitName) const;
    int GetCapacity() const { return m_nCapacity; }

    // ---- element kinds --------------------------------------------------------------------
    // A new element from a packed record, not yet added. E_OUTOFMEMORY (and no element) for a
    // kind without a packed form, an unknown type code, a record too short for its kind's part,
    // or no memory.
    static HRESULT CreateElementFromRecord(const MARKUPELEMENTRECORD* record,
                                           std::unique_ptr<CAnnotateElement>* element);
    // Adds a copy of the element (its attributes and geometry, nothing of its identity) and
    // returns it; null for kinds that cannot be copied.
    CAnnotateElement* DuplicateElement(const CAnnotateElement* element);

    // ---- undo -----------------------------------------------------------------------------
    // The editing code pushes moves and resizes here before it makes them.
    CAnnotateUndo& GetUndo() { return m_undo; }
    BOOL CanUndo() const { return m_undo.CanUndo(); }
    // Undoes the newest record: 0 when there was none, else 1 whatever the record led to.
    int Undo();
    // Every path that loads, reloads or imports markup calls this first.
    void EmptyUndo() { m_undo.Empty(); }

    // ---- clipboard ------------------------------------------------------------------------
    // The clipboard type that carries CopySelected blocks.
    static constexpr const char* kClipboardMimeType = "application/x-quorvex-markup";
    // The selected element as a clipboard block (version 2, one record, the window's id). S_OK
    // and the block untouched for a kind without a packed form; E_FAIL without a selection.
    HRESULT CopySelected(std::vector<BYTE>* block) const;
    // Adds the block's elements to the current page, at their stored coordinates. The page and
    // layer fields of the block's records are rewritten in place. E_FAIL, and nothing added, for
    // another version or a block whose counts and sizes do not fit it.
    HRESULT Paste(std::span<BYTE> block);

    // ---- markup files ---------------------------------------------------------------------
    // Writes the binary markup file: the version-10 layout (UTF-16 texts) for 10 and above,
    // the version-9 layout (Windows-1252 texts) below; the header names the layout written.
    // The old file is replaced only by a completely written one: E_FAIL, with the file, the
    // save count and the modified flag as they were, when that did not happen.
    HRESULT SaveMarkupFile(const QString& path, int version);
    // Replaces elements and layers (and, from version 7, the saved views) by the file's; a file
    // without the binary magic is XML markup. The file is read and checked whole before the
    // markup takes any of it: on failure the markup stays as it was, undo included.
    HRESULT LoadMarkupFile(const QString& path);
    // Adds the file's elements under new ids, and the file's layers beyond this markup's count.
    HRESULT ImportMarkupFile(const QString& path);
    // An existing markup file that the last load or import refused; the document never saves
    // over it. Empty once a load or save of the path succeeded.
    const QString& GetFailedPath() const { return m_strFailedPath; }
    // The empty element of a kind that a markup file entry is loaded into. E_FAIL for a type
    // code without such a kind.
    static HRESULT CreateEmptyElement(int type, std::unique_ptr<CAnnotateElement>* element);

    // ---- XML markup files -------------------------------------------------------------------
    // The whole markup (header, layers, every element, saved views) in native units. E_FAIL
    // when the file could not be written completely; an older file of that name stays as it was.
    HRESULT SaveXmlFile(const QString& path);
    // The header, every layer and the one element, no views; unit 0 native, 1 mm, 2 inch, any
    // other value native lengths without a Unit entry.
    HRESULT SaveElementXmlFile(const QString& path, CAnnotateElement* element, int unit);
    // Appends the element's entry, lengths divided by the divisor. Writing sets the element's
    // flag bits for a state (0x80), a fill colour of its own (0x100) and a history (0x200).
    HRESULT FormatElementXml(CAnnotateElement* element, QString* text, double divisor);
    // The element's entry with CR LF line ends, for an edit field; nothing for a null element.
    HRESULT GetElementXml(CAnnotateElement* element, QString* text, double unitDivisor);
    // Reads an XML markup file (UTF-8, a byte-order mark skipped); E_FAIL when it cannot be read.
    HRESULT LoadXmlFile(const QString& path);
    // Adds the elements of XML markup text; a non-empty Layers or Views entry replaces the layers
    // or saved views. S_OK also for text that is not XML; E_FAIL, and nothing changed, when the
    // root has no Header entry.
    HRESULT LoadXml(const QString& text);

    // ---- selection ------------------------------------------------------------------------
    HRESULT HasSelection(int* selected) const;
    // 1 (and no selection) for an index outside the elements.
    int SelectElementByIndex(int index);
    void GetSelectedElement(CAnnotateElement** element) const;

    // ---- the selected element: every call does nothing without one (outputs stay as they
    // were). The setters but SetSelectedModifiedBy end with OnElementChanged and the modified flag.
    HRESULT GetSelectedIndex(int* index) const;
    void RecordUndoSelected();
    HRESULT GetSelectedType(int* type) const;
    HRESULT GetSelectedFillable(int* fillable) const;
    HRESULT GetSelectedHasLineStyle(int* hasLineStyle) const;
    // Texts, arrowed texts and stamps also give their font; other kinds leave it untouched.
    void GetSelectedAttributes(int* color, int* fillColor, int* fillStyle, int* lineWidth, int* lineStyle,
                               int* transparent, int* layer, int* page, LOGFONTW* font) const;
    void SetSelectedAttributes(int color, int fillColor, int fillStyle, int lineWidth, int lineStyle,
                               int transparent, int layer, int page, const LOGFONTW* font);
    // Texts, arrowed texts, dimension lines and areas: their text; notes: the note text.
    void GetSelectedText(QString& text) const;
    void SetSelectedText(const QString& text);
    // 0 none, 1 open with the desktop, 2 open as a document.
    void GetSelectedLinkType(int* type) const;
    void SetSelectedLinkType(int type);
    void GetSelectedHyperlink(QString& link) const;
    void SetSelectedHyperlink(const QString& link);
    void GetSelectedDescription(QString& text) const;
    void SetSelectedDescription(const QString& text);
    void GetSelectedElementName(QString& name) const;
    void SetSelectedElementName(const QString& name);
    void GetSelectedHatchSpacing(double* spacing) const;
    void SetSelectedHatchSpacing(double spacing);
    // 1 for a transparent text background (flag 0x10 clear).
    void GetSelectedTransparentBackground(int* transparent) const;
    void SetSelectedTransparentBackground(int transparent);
    // Texts, arrowed texts and stamps, whole degrees; the tracker follows a new rotation.
    void GetSelectedRotation(int* degrees) const;
    void SetSelectedRotation(int degrees);
    // Pictures and symbols; 1 for every other kind.
    void GetSelectedKeepAspect(int* keep) const;
    void SetSelectedKeepAspect(int keep);
    void SetSelectedModifiedBy(const char16_t* user);
    // The fill and highlight commands on the selection.
    void SetSelectedFillStyle(int style);
    void SetSelectedTransparent(BOOL transparent);

    // ---- elements by index (an index outside the elements does nothing) -------------------
    // Appends a history entry under the markup's user name; the status becomes the state.
    void SetElementStatus(int index, const char16_t* comment, int status, const SYSTEMTIME* time);
    HRESULT GetElementBoundary(int index, double* x1, double* y1, double* x2, double* y2) const;
    HRESULT GetElementPage(int index, int* page) const;
    // Texts and measures their text, notes their note, other linked elements their description
    // or else their link.
    HRESULT GetElementNoteText(int index, QString* text) const;
    // A sound element's wave data, copied.
    HRESULT GetSoundData(int index, QByteArray* wave) const;

    // ---- drawing and export --------------------------------------------------------------
    // Paints the page's elements over the drawing. Zoom, offsets and clip are device pixels (the
    // offsets place the page's corner in the painted coordinates); rotation is the negative of
    // the view rotation given to SetRotation. noGdiPlus keeps anti-aliasing off (printing);
    // monochrome draws everything in the colour that contrasts with the background; grey turns
    // colours into grey levels. Remembers the background for exporting erasers. Returns 1.
    //
    // Transparent elements (highlights) combine with what lies below them. A device without
    // raster operations (a printer, a PDF file) cannot read back what it was given, so there a
    // caller paints the opaque elements as they are and the transparent ones through a picture
    // of the drawing below them (HasTransparentElements); `part` picks which elements a call
    // paints.
    enum class Part { All, Opaque, Transparent };
    int Draw(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation, const RECT* clip,
             BOOL noGdiPlus, BOOL mirrorX, BOOL mirrorY, BOOL monochrome, BOOL grey, COLORREF background,
             int page, Part part = Part::All);
    // The page has shown elements that combine with the drawing below them.
    bool HasTransparentElements(int page) const;
    int Export(CExport* exporter, int page, double scale, double xOffset, double yOffset, double rotation,
               int mirrorX, int mirrorY) const override;
    COLORREF GetBackground() const { return m_crBackground; }

    // ---- editing: the window's mouse and keys (flags: the mouse message's key flags; device:
    // client pixels; model: plotter units as the window computed them) ------------------------
    static constexpr int kMaxCollected = kGesturePoints - 1;
    void SetTool(int tool);
    HRESULT GetTool(int* tool) const;
    void SetMode(int mode);
    HRESULT GetMode(int* mode) const;
    void SetPictureFromClipboard(BOOL fromClipboard) { m_bPictureFromClipboard = fromClipboard; }
    void OnMouseMove(UINT flags, POINT device, POINT model);
    void OnLButtonDown(UINT flags, POINT device, POINT model);
    void OnLButtonUp(UINT flags, POINT device, POINT model);
    void OnLButtonDblClk(UINT flags, POINT device);
    void OnRButtonDown(UINT flags, POINT device, POINT model);
    // key: a virtual-key code.
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    BOOL OnSetCursor();
    // FALSE, storing nothing, when the gesture holds its most points already.
    BOOL AddCollectedPoint(const POINT* device, const POINT* model);
    // FALSE, keeping it, for the only point.
    BOOL RemoveLastCollectedPoint();
    int GetCollectedCount() const { return m_nPoints; }
    BOOL IsCollecting() const { return m_bCollecting; }
    // Ends a polygon, arrow, polygon eraser, area or polyline gesture, making the element from
    // two points on.
    void FinishMultiPoint();
    // A measured area from a closed or open outline (closed here); the measure report uses it.
    void AddAreaElement(int count, const POINT* points, int unit, double scale, int decimals);
    // A highlighted path from the view's path tool.
    void AddPathElement(int count, const POINT* points, COLORREF color, int width, BOOL transparent,
                        BOOL notify);
    void SetStampText(const char16_t* text);
    void SetStampColors(COLORREF color, COLORREF fillColor);
    // The text and colours the next stamp gets.
    const char16_t* GetStampText() const { return m_szStampText; }
    COLORREF GetStampColor() const { return m_crStampColor; }
    COLORREF GetStampFillColor() const { return m_crStampFillColor; }

protected:
    // Editing helpers.
    bool Ortho(UINT flags) const;
    bool CurrentLayerWritable() const;
    void Invalidate();
    // Gives up a gesture in progress and wipes its rubber lines.
    void DropGesture();
    void MakeFromGesture(std::unique_ptr<CAnnotateElement> element);
    void XorLine(POINT from, POINT to, int width);
    void XorRect(POINT from, POINT to, int width);
    void DrawFeedbackSegment(POINT from, POINT to, COLORREF color, int style, int width);
    void DrawFeedbackRectOutline(POINT from, POINT to);
    // Where strokes in their own colour go: the window's overlay, else its feedback picture.
    QImage* StrokeImage() const;
    // Tells the window that a figure between the two points, drawn with a pen this wide, went
    // into the feedback picture.
    void ShowFeedback(POINT from, POINT to, int width);
    int GetFeedbackWidth() const;
    RECT ElementClientRect(const CAnnotateElement& element, bool widen) const;
    void SelectPress(UINT flags, POINT device, POINT model);
    void Hover(POINT device, POINT model);
    void ClickElement(POINT model);
    void OpenLink(const CAnnotateElement& element);
    void ReleasePicture(double left, double bottom, double right, double top);
    void PressTool(UINT flags, POINT& device, POINT model);
    // On the page and on an enabled layer.
    bool IsShown(const CAnnotateElement& element, int page) const;
    void DrawElements(MARKUPDRAWCONTEXT& context, int page, BOOL monochrome, BOOL grey,
                      Part part = Part::All);
    // For devices without raster operations.
    void DrawThroughImage(qx::CDeviceContext& target, MARKUPDRAWCONTEXT context, int page, BOOL monochrome,
                          BOOL grey, bool antialiased);
    void DrawTracker(qx::CDeviceContext& dc) const;
    // Reads the file and hands it to the binary or the XML reader; remembers a refused file.
    HRESULT ReadMarkupFile(const QString& path, BOOL import);
    // The binary markup file held in memory (magic included), loaded or imported.
    HRESULT ReadMarkupData(std::span<const BYTE> data, BOOL import);
    // Reads count element entries of a file of the given version and gives them ids from
    // *nextId (which they advance). E_FAIL for an unknown type code or an entry the data does
    // not hold; E_OUTOFMEMORY when an element cannot be made.
    HRESULT ReadElements(qx::markup::CMarkupReader& file,
                         std::vector<std::unique_ptr<CAnnotateElement>>* elements, int count, BOOL import,
                         int version, int* nextId);
    // Loads or imports a file without the binary magic.
    HRESULT ReadXmlMarkupFile(const QString& path, BOOL import);

    int IndexOf(const CAnnotateElement* element) const;
    // The end of every selected-element setter.
    void SelectedChanged();
    bool LayerIndexValid(int index) const { return index >= 0 && index < m_nLayerCount; }
    void DropSelection();
    void DestroyAll();
    // An unlocked layer without passwords whose colour may be changed.
    static void FillLayer(MARKUPLAYER& layer, const char16_t* name, COLORREF color, int enabled);
    // XML markup: an element's entry and the layer table written; layers, saved views and one
    // element read (lengths times the unit factor; ids holds the ids in use).
    void AppendElementXml(qx::markup::CXmlMarkupText& out, CAnnotateElement& element);
    void AppendLayersXml(qx::markup::CXmlMarkupText& out) const;
    HRESULT LoadXmlText(const QString& text, const QString& folder);
    void LoadXmlLayers(const CXmlNode& layers);
    void LoadXmlViews(const CXmlNode& views, double factor);
    void LoadXmlElement(const CXmlNode& node, double factor, bool producer, const QString& folder,
                        std::unordered_set<int>* ids);

    COLORREF m_crStampColor = 0x0000FF;
    COLORREF m_crStampFillColor = 0xD0D0FF;
    char16_t m_szStampText[kStampTextSize] = {};
    int m_nPage = 0;
    int m_nCapacity = kInitialCapacity;
    std::vector<std::unique_ptr<CAnnotateElement>> m_elements;
    int m_nLayerCount = 1;
    qx::ZeroPages<MARKUPLAYER, kLayerSlots> m_layers;
    int m_nCurrentLayer = 0;
    int m_nViewCount = 0;
    qx::ZeroPages<MARKUPVIEW, kViewSlots> m_views;
    int m_nTool = -1;
    char16_t m_szUserName[kUserNameSize] = {};
    int m_nMode = 0;
    qx::ZeroPages<POINT, kGesturePoints> m_devicePoints;
    qx::ZeroPages<POINT, kGesturePoints> m_modelPoints;
    int m_nPoints = 0;
    POINT m_ptLast;
    POINT m_ptAnchor;
    BOOL m_bCollecting = FALSE;
    CAnnotateView* m_pView = nullptr;
    MARKUPTRACKER m_tracker;
    BOOL m_bBubbleShown = FALSE;
    CAnnotateElement* m_pHovered = nullptr;
    BOOL m_bCreatedKnown = FALSE;
    SYSTEMTIME m_stCreated;
    int m_nSaveCount = 0;
    BOOL m_bPictureFromClipboard = FALSE;
    BOOL m_bModified = FALSE;
    double m_dTextAngle = 0.0;
    double m_dZoom = 1.0;
    double m_dRotation = 0.0;
    int m_nXOffset = 0;
    int m_nYOffset = 0;
    int m_nPageWidth = 0;
    int m_nPageHeight = 0;
    BOOL m_bMirrorY = FALSE;
    BOOL m_bMirrorX = FALSE;
    BOOL m_bNoSave = FALSE;
    BOOL m_bNoEdit = FALSE;
    COLORREF m_crBackground = 0xFFFFFF;
    QString m_strUnitName;
    int m_nUnit = 0;
    double m_dDrawingScale = 1.0;
    HCURSOR m_hCursor = kNoCursor;
    CAnnotateElement* m_pSelection = nullptr;
    CAnnotateEvents* m_pEvents = nullptr;
    int m_nNextId = kFirstId;
    CAnnotateUndo m_undo;
    QString m_strFailedPath;
};
