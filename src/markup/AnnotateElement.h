// The base of every markup element kind: the attributes, texts, times, history and geometry all
// kinds share, the kind table, the packed element record and the common part of the binary
// markup file. Model coordinates are plotter units (1016 per inch), y growing upwards.
#pragma once

#include "export/Export.h"
#include "markup/AnnotateHistory.h"
#include "markup/MarkupStream.h"
#include "markup/MarkupTypes.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

class QPen;

// The packed element record: the byte image of one element (its size at offset 0, the type code,
// the common part up to offset 1404, the kind's class part from 1405). It travels between
// running copies of the program on the clipboard, so the offsets never change.
struct MARKUPELEMENTRECORD {
    static constexpr std::size_t kCommonSize = 1405;
    // Offsets of the common part.
    static constexpr std::size_t kTypeOffset = 4;
    static constexpr std::size_t kLayerOffset = 12;
    static constexpr std::size_t kPageOffset = 24;
    static constexpr std::size_t kIdOffset = 88;
    static constexpr std::size_t kFlagsOffset = 92;
    static constexpr std::size_t kHatchOffset = 100;
    static constexpr std::size_t kModifierOffset = 108;
    static constexpr std::size_t kModifiedOffset = 364;
    static constexpr std::size_t kHyperlinkOffset = 380;
    static constexpr std::size_t kDescriptionOffset = 892;

    explicit MARKUPELEMENTRECORD(std::size_t size) : bytes(size, 0) {}
    std::vector<BYTE> bytes;
};
using MarkupRecordPtr = std::unique_ptr<MARKUPELEMENTRECORD>;

namespace qx::markup {

// Element type codes.
enum : int {
    kLine = 0,
    kFreeHand,
    kRectangle,
    kEllipse,
    kPolygon,
    kArrow,
    kText,
    kPicture,
    kArrowText,
    kRevisionCloud,
    kNote,
    kSound,
    kStamp,
    kEraser,
    kRectangleEraser,
    kPolygonEraser,
    kDimensionLine,
    kArea,
    kPolyline,
    kSymbol,
    kKindCount
};

// Flag word bits.
enum : std::uint32_t {
    kFlagLinkShell = 0x1,    // a click opens the target with the desktop
    kFlagLinkDocument = 0x2, // a click hands the target to the view
    kFlagLinkMask = 0x3,
    kFlagDescription = 0x4,
    kFlagHatchSpacing = 0x8,
    kFlagOpaqueText = 0x10,
    kFlagName = 0x20,
    kFlagModified = 0x40,
    kFlagState = 0x80,
    kFlagFillColor = 0x100,
    kFlagHistory = 0x200,
    kFlagPathHighlight = 0x400,
};

// The fixed properties of one element kind.
struct MarkupKind {
    const char16_t* typeName;
    bool fillable;
    bool hasLineStyle;
    bool resizable;
    int infoText; // entry of translated-text group 3 naming the kind
};
// The kind of a type code, or null outside 0 to 19.
const MarkupKind* FindKind(int type);

// Shoelace area of the closed polygon (closing edge included), always positive.
double PolygonArea(std::span<const DPOINT> points);
// Length of the open polyline.
double PolylineLength(std::span<const DPOINT> points);
// Even-odd crossing test.
BOOL PointInPolygon(std::span<const DPOINT> points, double x, double y);

// Model point to device pixels (Draw, DrawImage): y turned upside down unless mirrorY, the page
// turned about its centre by the rotation and re-centred in the turned page's box, then scaled
// by the zoom and shifted by the offsets.
DPOINT ModelToDevice(double x, double y, double zoom, double xOffset, double yOffset, double rotation,
                     int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY);
inline DPOINT ModelToDevice(const MARKUPDRAWCONTEXT& c, double x, double y)
{
    return ModelToDevice(x, y, c.zoom, c.xOffset, c.yOffset, c.rotation, c.pageWidth, c.pageHeight, c.mirrorX,
                         c.mirrorY);
}
// Model point to output units (Export): the same turn, y staying upwards.
DPOINT ModelToPage(double x, double y, double scale, double xOffset, double yOffset, double rotation,
                   int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY);

} // namespace qx::markup

class CAnnotateElement {
public:
    static constexpr std::size_t kUserSize = 128;
    static constexpr std::size_t kDateTextSize = 40;
    static constexpr std::size_t kLinkSize = 256;
    static constexpr std::size_t kNameSize = 64;
    static constexpr std::size_t kTypeNameSize = 64;
    static constexpr double kDefaultHatchSpacing = 100.0;
    // Sizes of the common record of the binary markup file by version.
    static constexpr std::size_t kCommonSizeV10 = 356;
    static constexpr std::size_t kCommonSizeV4 = 228;
    static constexpr std::size_t kCommonSizeV2 = 220;
    static constexpr std::size_t kCommonSizeV1 = 216;

    CAnnotateElement();
    virtual ~CAnnotateElement();
    CAnnotateElement(const CAnnotateElement&) = delete;
    CAnnotateElement& operator=(const CAnnotateElement&) = delete;

    // ---- the operations every kind implements -------------------------------------------
    virtual void MoveTo(double x, double y);
    virtual void SetBoundary(double left, double bottom, double right, double top);
    // Turns the element one step of its kind; the container refreshes the selection only when
    // the result is not negative.
    virtual int RotateStep();
    // Nonzero when drawn; 0 lets the container draw the element through DrawImage.
    virtual int Draw(MARKUPDRAWCONTEXT* context);
    virtual int DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset, double rotation,
                          int pageWidth, int pageHeight, const RECT* clip, BOOL mirrorX, BOOL mirrorY,
                          COLORREF background);
    // Emits the element through the model-to-page mapping. Exporting never changes the element.
    virtual int Export(CExport* exporter, double scale, double xOffset, double yOffset, double rotation,
                       int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY) const;
    // The element's entry of a binary markup file: SaveCommon/LoadCommon, then the kind's data.
    virtual HRESULT Save(qx::markup::CMarkupWriter& file, int version) = 0;
    virtual HRESULT Load(qx::markup::CMarkupReader& file, int version) = 0;
    virtual int GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName);
    virtual BOOL HitTest(double x, double y, int tolerance) const;
    // A kind allocates its record (common part plus its tail), stores the size, lets the base
    // fill the common part and writes its tail. The base answers E_FAIL for a null record.
    virtual HRESULT Pack(MarkupRecordPtr* record) const;

    // ---- accessors ------------------------------------------------------------------------
    int GetType() const { return m_nType; }
    int GetId() const { return m_nId; }
    void SetId(int id) { m_nId = id; }
    int GetLayer() const { return m_nLayer; }
    void SetLayer(int layer) { m_nLayer = layer; }
    int GetPage() const { return m_nPage; }
    std::uint32_t GetFlags() const { return m_dwFlags; }
    void SetFlags(std::uint32_t flags) { m_dwFlags = flags; }
    BOOL IsFillable() const { return m_bFillable; }
    BOOL IsResizable() const { return m_bResizable; }
    BOOL HasLineStyle() const { return m_bHasLineStyle; }
    BOOL IsNew() const { return m_bNew; }
    void GetAttributes(COLORREF* color, COLORREF* fillColor, int* fillStyle, int* lineWidth, int* lineStyle,
                       BOOL* transparent, int* layer, int* page) const;
    void SetAttributes(COLORREF color, COLORREF fillColor, int fillStyle, int lineWidth, int lineStyle,
                       BOOL transparent, int layer, int page);
    void SetColor(COLORREF color) { m_crColor = color; }
    void SetLineWidth(int width) { m_nLineWidth = width; }
    void SetTransparent(BOOL transparent) { m_bTransparent = transparent; }
    // Unlike SetAttributes these store the value whatever the kind (the XML reader and the
    // fill-style command set them directly).
    void SetFillStyle(int style) { m_nFillStyle = style; }
    void SetLineStyle(int style) { m_nLineStyle = style; }
    void SetFillColor(COLORREF color) { m_crFillColor = color; }
    void GetBoundary(double* left, double* bottom, double* right, double* top) const;
    void GetPosition(double* x, double* y) const;
    const char16_t* GetUser() const { return m_szUser.c_str(); }
    void SetUser(const char16_t* user);
    const SYSTEMTIME* GetCreated() const { return &m_stCreated; }
    void SetCreated(const SYSTEMTIME* created);
    const char16_t* GetHyperlink() const { return m_szHyperlink.c_str(); }
    const char16_t* GetDescription() const { return m_szDescription.c_str(); }
    const char16_t* GetTypeName() const { return m_szTypeName.c_str(); }
    const char16_t* GetElementName() const { return m_szName.c_str(); }
    // A null name, link or description changes nothing.
    void SetElementName(const char16_t* name);
    void SetHyperlink(const char16_t* link);
    void SetDescription(const char16_t* text);
    const char16_t* GetModifier() const { return m_szModifier.c_str(); }
    const SYSTEMTIME* GetModifiedTime() const { return &m_stModified; }
    int GetState() const { return m_nState; }
    double GetHatchSpacing() const { return m_dHatchSpacing; }
    void SetHatchSpacing(double spacing) { m_dHatchSpacing = spacing; }

    // ---- change tracking ------------------------------------------------------------------
    // Records modifier and time (flag 0x40), except on an element made since the program started.
    void SetModifiedBy(const char16_t* user);
    int AddHistoryEntry(const char16_t* user, const char16_t* comment, int state, const SYSTEMTIME* time);
    int GetHistoryCount() const { return static_cast<int>(m_history.size()); }
    POSITION GetFirstHistoryPosition() const { return m_history.empty() ? 0 : 1; }
    POSITION GetNextHistoryPosition(POSITION position) const;
    int GetHistoryEntry(POSITION position, QString* user, QString* comment, int* state,
                        SYSTEMTIME* time) const;

    // ---- information texts ----------------------------------------------------------------
    void FormatCreated();
    const char16_t* GetCreatedDateText() const { return m_szCreatedDate.c_str(); }
    const char16_t* GetCreatedTimeText() const { return m_szCreatedTime.c_str(); }
    void GetInfoHeader(QString* text);
    // The header's layer line with the layer given as text (the element knows only its index;
    // its container knows the name).
    static QString InfoLayerLine(const QString& layer);

    // Round joins and caps and the dash style of the line style, for anti-aliased drawing.
    void ApplyLineStyle(QPen* pen) const;

    // ---- packed record ----------------------------------------------------------------------
    // Fill style, layer, colours, page, line, transparency, position, boundary, flags, state,
    // hatch spacing, modifier, modified time, hyperlink and description from the record.
    // E_INVALIDARG (nothing taken) for a record shorter than the common part.
    HRESULT UnpackCommon(const MARKUPELEMENTRECORD* record);
    // A record of the common part plus tailSize bytes with its size stored; null when out of memory.
    static MarkupRecordPtr NewRecord(std::size_t tailSize);

    // ---- binary markup file ---------------------------------------------------------------
    HRESULT SaveCommon(qx::markup::CMarkupWriter& file, int version);
    HRESULT LoadCommon(qx::markup::CMarkupReader& file, int version);
    // Counted strings: an int32 count of units including the NUL (high bit: scrambled), then the
    // units, UTF-16 (W) or Windows-1252 bytes (A). A reader keeps at most capacity - 1
    // characters; a count past the data fails the reader and reads nothing.
    static bool ReadStringW(qx::markup::CMarkupReader& file, QString* text);
    static bool ReadStringA(qx::markup::CMarkupReader& file, QString* text);
    template <std::size_t N>
    static bool ReadStringW(qx::markup::CMarkupReader& file, qx::markup::FixedText<N>& field)
    {
        return ReadStringInto(file, field, true);
    }
    template <std::size_t N>
    static bool ReadStringA(qx::markup::CMarkupReader& file, qx::markup::FixedText<N>& field)
    {
        return ReadStringInto(file, field, false);
    }
    static void WriteStringW(qx::markup::CMarkupWriter& file, const char16_t* text, BOOL scrambled);
    static void WriteStringA(qx::markup::CMarkupWriter& file, const char16_t* text, BOOL scrambled);
    // XOR with the counted-string masks; each is its own inverse.
    static void ScrambleTextA(char* text, std::size_t count);
    static void ScrambleTextW(char16_t* text, std::size_t count);

protected:
    template <std::size_t N>
    static bool ReadStringInto(qx::markup::CMarkupReader& file, qx::markup::FixedText<N>& field, bool wide)
    {
        QString text;
        if (!(wide ? ReadStringW(file, &text) : ReadStringA(file, &text)))
            return false;
        field.Set(text);
        return true;
    }
    // Type, type name and kind properties from the kind table.
    void SetKind(int type);
    // What a copy takes of its source besides the geometry: colours, fill and line style, line
    // width, transparency, layer and page.
    void TakeAttributes(const CAnnotateElement& source);

    // What a hit test reads comes first, so scanning thousands of elements under the mouse
    // touches one cache line of each.
    int m_nType = -1;
    int m_nLayer = -1;
    int m_nPage = 0;
    int m_nLineWidth = 0;
    double m_dLeft = 0.0;
    double m_dTop = 0.0;
    double m_dRight = 0.0;
    double m_dBottom = 0.0;
    BOOL m_bFillable = FALSE;
    BOOL m_bResizable = FALSE;
    BOOL m_bHasLineStyle = FALSE;
    BOOL m_bNew = TRUE;
    int m_nFillStyle = 1;
    COLORREF m_crColor = 0;
    COLORREF m_crFillColor = 0;
    BOOL m_bTransparent = FALSE;
    int m_nLineStyle = 0;
    int m_nId = 0;
    std::uint32_t m_dwFlags = 0;
    int m_nState = 0;
    double m_dX = 0.0;
    double m_dY = 0.0;
    double m_dHatchSpacing = kDefaultHatchSpacing;
    // Points of the kinds that keep their list here (relative to the position).
    std::vector<DPOINT> m_points;
    int m_nArrowStyle = 0;
    double m_dArrowSize = 0.0;
    SYSTEMTIME m_stCreated;
    SYSTEMTIME m_stModified;
    std::vector<CAnnotateHistory> m_history;
    // The texts take only what they hold: with fixed arrays an element would be over 2 KB,
    // and thousands of them would no longer stay in the caches while they are hit-tested.
    qx::markup::FixedText<kUserSize> m_szUser;
    qx::markup::FixedText<kDateTextSize> m_szCreatedDate;
    qx::markup::FixedText<kDateTextSize> m_szCreatedTime;
    qx::markup::FixedText<kLinkSize> m_szHyperlink;
    qx::markup::FixedText<kLinkSize> m_szDescription;
    qx::markup::FixedText<kNameSize> m_szName;
    qx::markup::FixedText<kUserSize> m_szModifier;
    qx::markup::FixedText<kTypeNameSize> m_szTypeName;

    friend class CAnnotate;
};
