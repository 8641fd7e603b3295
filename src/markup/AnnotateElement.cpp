/*
 * Holds the state that markup elements share, the table of element kinds, and the geometry that
 * maps model points to the screen or a page. SetKind comes first: it copies a kind's flags, and
 * SetAttributes later obeys them. The element then travels in two forms: Pack and UnpackCommon use
 * a fixed-layout memory record, while SaveCommon and LoadCommon use a versioned byte stream. In
 * the stream, the bits of m_dwFlags decide which optional parts are present, so writer and reader
 * must test the same bits in the same order. Loading also clears m_bNew, which switches on the
 * change tracking in SetModifiedBy.
 */
#include "markup/AnnotateElement.h"

#include "app/Settings.h"
#include "markup/MarkupDefaults.h"
#include "platform/CodePage.h"
#include "util/Geometry.h"
#include "util/SystemHelpers.h"

#include <QPen>
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace qx::markup {

namespace {

// The position in this table is the type number, so a new kind goes at the end; inserting one
// would renumber those after it. Names must stay unique, because GetInfoHeader finds the row by
// name. The last number is the text GetInfoHeader fetches from string group 3.
constexpr MarkupKind kKinds[kKindCount] = {
    {u"Line", false, true, false, 16},
    {u"Freehand", false, true, false, 17},
    {u"Rectangle", true, false, true, 13},
    {u"Ellipse", true, false, true, 11},
    {u"Polygon", true, false, false, 18},
    {u"Arrow", false, false, false, 19},
    {u"Text", false, false, true, 12},
    {u"Picture", true, false, true, 21},
    {u"Arrowed Text", false, false, false, 20},
    {u"Revision Cloud", true, false, true, 10},
    {u"Note", false, false, true, 22},
    {u"Sound", false, false, true, 15},
    {u"Rubber Stamp", true, false, true, 14},
    {u"Eraser", false, true, false, 27},
    {u"Erase Rectangular Area", true, false, true, 26},
    {u"Erase Polygonal Area", true, false, false, 25},
    {u"Dimension Line", false, false, false, 28},
    {u"Area", true, false, false, 29},
    {u"Polyline", false, true, false, 23},
    {u"Symbol", true, false, true, 24},
};

} // namespace

// The result points into the static table, so nobody frees it. Type 2 gives the Rectangle row; a
// negative number or one from kKindCount up gives null, which SetKind relies on.
const MarkupKind* FindKind(int type)
{
    return type >= 0 && type < kKindCount ? &kKinds[type] : nullptr;
}

// Shoelace sum over each edge j to i, starting with the closing edge from the last point to the
// first, so the first point need not be repeated. The square (0,0), (2,0), (2,2), (0,2) sums to 0
// + 0 + 4 + 4 = 8, giving 4. The absolute value makes the winding direction irrelevant. Fewer than
// three points give 0, and parts of a self-crossing outline wound in opposite directions cancel.
double PolygonArea(std::span<const DPOINT> points)
{
    const std::size_t n = points.size();
    double sum = 0.0;
    for (std::size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++)
        sum += points[j].x * points[i].y - points[i].x * points[j].y;
    return std::fabs(sum / 2.0);
}

// Sums the open path only: unlike PolygonArea it adds no edge from the last point back to the
// first. No points or a single point give 0.
double PolylineLength(std::span<const DPOINT> points)
{
    double length = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return length;
}

// Even-odd test: each edge crossed to the right of the point flips the result. For the square from
// (0,0) to (2,2) and the point (1,1), the edge at x = 2 flips it and the edge at x = 0 does not,
// so the point is inside. An empty outline contains nothing.
BOOL PointInPolygon(std::span<const DPOINT> points, double x, double y)
{
    const std::size_t n = points.size();
    BOOL inside = FALSE;
    for (std::size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
        const DPOINT& pi = points[i];
        const DPOINT& pj = points[j];
        // Comparing cross products avoids dividing by the edge's height. For a falling edge that
        // height is negative, which is why the second case below uses the opposite comparison.
        const double lhs = (pj.x - pi.x) * (y - pi.y);
        const double rhs = (pj.y - pi.y) * (x - pi.x);
        // Each edge includes its lower end and excludes its upper one. A vertex level with the
        // point is therefore not counted twice where the outline passes through it, and horizontal
        // edges are never counted.
        if ((y >= pi.y && y < pj.y && lhs > rhs) || (y >= pj.y && y < pi.y && lhs < rhs))
            inside = !inside;
    }
    return inside;
}

namespace {

// The page turned about its centre and re-centred in its turned box; integer halves as the
// drawing has always used them, so screen, print and export agree to the pixel.
DPOINT TurnOnPage(double u, double v, double rotation, int pageWidth, int pageHeight)
{
    int w = pageWidth;
    int h = pageHeight;
    // Replaces w and h with the extent of the turned page; pageWidth and pageHeight keep the
    // unturned size, which the centring below still needs.
    util::GetRotatedExtentInt(rotation, w, h);
    const double a = rotation * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // Coordinates are taken from the old centre, turned, then moved to the new one. With a 200 by
    // 100 page at 90 degrees and a turned box of 100 by 200, the point (200, 50) becomes (100, 0)
    // from the centre, turns to (0, 100) and lands on (50, 200).
    const double uu = u - pageWidth / 2;
    const double vv = v - pageHeight / 2;
    return {w / 2 + uu * c - vv * s, h / 2 + uu * s + vv * c};
}

} // namespace

// Model y grows upwards and device y downwards, so the unmirrored case is the one that flips y.
// With a page height of 100, y = 30, zoom 2 and offset 10, v is 70 and the result 150; with
// mirrorY v stays 30 and the result is 70.
DPOINT ModelToDevice(double x, double y, double zoom, double xOffset, double yOffset, double rotation,
                     int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY)
{
    const double u = mirrorX ? pageWidth - x : x;
    const double v = mirrorY ? y : pageHeight - y;
    // Only an exact 0 takes the short way; 360 degrees still goes through TurnOnPage.
    if (rotation == 0.0)
        return {u * zoom + xOffset, v * zoom + yOffset};
    const DPOINT t = TurnOnPage(u, v, rotation, pageWidth, pageHeight);
    return {t.x * zoom + xOffset, t.y * zoom + yOffset};
}

// Same steps as ModelToDevice, but y keeps its upward direction unless mirrorY is set. With a
// height of 100, y = 30, scale 2 and offset 10, the result is 70. Mirroring comes before turning
// in both functions, and swapping the two would move the point.
DPOINT ModelToPage(double x, double y, double scale, double xOffset, double yOffset, double rotation,
                   int pageWidth, int pageHeight, BOOL mirrorX, BOOL mirrorY)
{
    const double u = mirrorX ? pageWidth - x : x;
    const double v = mirrorY ? pageHeight - y : y;
    if (rotation == 0.0)
        return {xOffset + u * scale, yOffset + v * scale};
    const DPOINT t = TurnOnPage(u, v, rotation, pageWidth, pageHeight);
    return {xOffset + t.x * scale, yOffset + t.y * scale};
}

} // namespace qx::markup

// ---- construction ------------------------------------------------------------------------

CAnnotateElement::CAnnotateElement() : m_stCreated(qx::markup::LocalTimeNow())
{
    // Stands until SetKind receives a known type. The name is in no table row, so GetInfoHeader
    // shows an empty kind text for it.
    qx::markup::StoreField(m_szTypeName, u"Unknown");
}

CAnnotateElement::~CAnnotateElement() = default;

// Call this before SetAttributes, which consults the flags set here. An unknown type number is
// still stored, but the name and flags keep their previous values.
void CAnnotateElement::SetKind(int type)
{
    const qx::markup::MarkupKind* kind = qx::markup::FindKind(type);
    m_nType = type;
    if (!kind)
        return;
    qx::markup::StoreField(m_szTypeName, kind->typeName);
    m_bFillable = kind->fillable;
    m_bHasLineStyle = kind->hasLineStyle;
    m_bResizable = kind->resizable;
}

// Copies the fields directly, without the kind checks of SetAttributes, so a fill or line style
// arrives even where this kind would refuse it. Position, boundary, texts, flags and history stay
// this element's own.
void CAnnotateElement::TakeAttributes(const CAnnotateElement& source)
{
    m_crColor = source.m_crColor;
    m_crFillColor = source.m_crFillColor;
    m_nFillStyle = source.m_nFillStyle;
    m_nLineWidth = source.m_nLineWidth;
    m_nLineStyle = source.m_nLineStyle;
    m_bTransparent = source.m_bTransparent;
    m_nLayer = source.m_nLayer;
    m_nPage = source.m_nPage;
}

// ---- base slots --------------------------------------------------------------------------

void CAnnotateElement::MoveTo(double x, double y)
{
    // The shift has to be worked out before m_dX and m_dY are overwritten. Moving x from 10 to 15
    // takes a left edge at 8 to 13, so the box keeps its size and its distance from the position.
    const double dx = x - m_dX;
    const double dy = y - m_dY;
    m_dLeft += dx;
    m_dRight += dx;
    m_dTop += dy;
    m_dBottom += dy;
    m_dX = x;
    m_dY = y;
}

// The base ignores the new box, so GetBoundary goes on returning the old one.
void CAnnotateElement::SetBoundary(double, double, double, double) {}

int CAnnotateElement::RotateStep()
{
    return 0;
}

int CAnnotateElement::Draw(MARKUPDRAWCONTEXT*)
{
    return 0;
}

// Draws nothing, yet answers 1 where the other base slots that return a value answer 0.
int CAnnotateElement::DrawImage(qx::CDeviceContext*, double, int, int, double, int, int, const RECT*, BOOL,
                                BOOL, COLORREF)
{
    return 1;
}

int CAnnotateElement::Export(CExport*, double, double, double, double, int, int, BOOL, BOOL) const
{
    return 0;
}

int CAnnotateElement::GetInfoText(QString*, BOOL, double, const char16_t*)
{
    return 0;
}

// Tests the bounding box, not the drawn shape. Bottom is the smaller y here, as model y grows
// upwards, and the edges count as hits.
BOOL CAnnotateElement::HitTest(double x, double y, int tolerance) const
{
    // The margin is the larger of the tolerance and half the line width, so a thick line can be
    // hit across its whole stroke. The half is an integer: width 7 with tolerance 2 gives 3.
    const double t = std::max(tolerance, m_nLineWidth / 2);
    return x >= m_dLeft - t && x <= m_dRight + t && y >= m_dBottom - t && y <= m_dTop + t;
}

// ---- accessors ---------------------------------------------------------------------------

void CAnnotateElement::GetAttributes(COLORREF* color, COLORREF* fillColor, int* fillStyle, int* lineWidth,
                                     int* lineStyle, BOOL* transparent, int* layer, int* page) const
{
    // Each output is optional; a caller passes null for what it does not want.
    if (color)
        *color = m_crColor;
    if (fillColor)
        *fillColor = m_crFillColor;
    if (fillStyle)
        *fillStyle = m_nFillStyle;
    if (lineWidth)
        *lineWidth = m_nLineWidth;
    if (lineStyle)
        *lineStyle = m_nLineStyle;
    if (transparent)
        *transparent = m_bTransparent;
    if (layer)
        *layer = m_nLayer;
    if (page)
        *page = m_nPage;
}

// Fill style and line style are dropped silently when the kind does not support them, and the old
// values remain. The colours, including the fill colour, are stored for every kind.
void CAnnotateElement::SetAttributes(COLORREF color, COLORREF fillColor, int fillStyle, int lineWidth,
                                     int lineStyle, BOOL transparent, int layer, int page)
{
    m_crColor = color;
    m_crFillColor = fillColor;
    if (m_bFillable)
        m_nFillStyle = fillStyle;
    m_nLineWidth = lineWidth;
    if (m_bHasLineStyle)
        m_nLineStyle = lineStyle;
    m_bTransparent = transparent;
    m_nLayer = layer;
    m_nPage = page;
}

// The arguments run left, bottom, right, top, whereas the record and the file store left, top,
// right, bottom.
void CAnnotateElement::GetBoundary(double* left, double* bottom, double* right, double* top) const
{
    if (left)
        *left = m_dLeft;
    if (bottom)
        *bottom = m_dBottom;
    if (right)
        *right = m_dRight;
    if (top)
        *top = m_dTop;
}

void CAnnotateElement::GetPosition(double* x, double* y) const
{
    if (x)
        *x = m_dX;
    if (y)
        *y = m_dY;
}

void CAnnotateElement::SetUser(const char16_t* user)
{
    qx::markup::StoreField(m_szUser, user);
}

void CAnnotateElement::SetCreated(const SYSTEMTIME* created)
{
    if (created)
        m_stCreated = *created;
}

// Null means no change, as in SetCreated, SetHyperlink and SetDescription. Only the text changes
// here: whether SaveCommon writes it depends on the matching bit in m_dwFlags.
void CAnnotateElement::SetElementName(const char16_t* name)
{
    if (name)
        qx::markup::StoreField(m_szName, name);
}

void CAnnotateElement::SetHyperlink(const char16_t* link)
{
    if (link)
        qx::markup::StoreField(m_szHyperlink, link);
}

void CAnnotateElement::SetDescription(const char16_t* text)
{
    if (text)
        qx::markup::StoreField(m_szDescription, text);
}

// ---- change tracking ---------------------------------------------------------------------

void CAnnotateElement::SetModifiedBy(const char16_t* user)
{
    // An element made in this session has its author; only elements read from a file record
    // who changed them.
    if (m_bNew)
        return;
    // This bit makes SaveCommon write the modifier and the time below.
    m_dwFlags |= qx::markup::kFlagModified;
    qx::markup::StoreField(m_szModifier, user);
    // The change time is in UTC, while the constructor stamps the creation time in local time.
    m_stModified = qx::markup::UtcTimeNow();
}

// The newest entry's state becomes the element's current state. Null texts are stored as empty
// ones.
int CAnnotateElement::AddHistoryEntry(const char16_t* user, const char16_t* comment, int state,
                                      const SYSTEMTIME* time)
{
    CAnnotateHistory entry;
    entry.Set(user ? QString::fromUtf16(user) : QString(), comment ? QString::fromUtf16(comment) : QString(),
              state, time);
    m_history.push_back(std::move(entry));
    m_nState = state;
    return 0;
}

// Positions count from 1, so that 0 can mean the end. With three entries, 1 leads to 2, 2 to 3,
// and 3 to 0.
POSITION CAnnotateElement::GetNextHistoryPosition(POSITION position) const
{
    return position != 0 && position < m_history.size() ? position + 1 : 0;
}

int CAnnotateElement::GetHistoryEntry(POSITION position, QString* user, QString* comment, int* state,
                                      SYSTEMTIME* time) const
{
    // A position outside 1 to the number of entries leaves the outputs untouched. Testing for 0
    // first also keeps the subtraction below from wrapping.
    if (position == 0 || position > m_history.size())
        return 0;
    m_history[position - 1].Get(user, comment, state, time);
    return 0;
}

// ---- information texts -------------------------------------------------------------------

void CAnnotateElement::FormatCreated()
{
    // The texts of the markup element list: an element queried reads as it is listed, to the
    // second.
    qx::markup::StoreField(m_szCreatedTime, qx::util::LocaleTimeText(m_stCreated));
    qx::markup::StoreField(m_szCreatedDate, qx::util::LocaleDateText(m_stCreated));
}

QString CAnnotateElement::InfoLayerLine(const QString& layer)
{
    return theSettings.GetTranslatedString(3, 3) + QStringLiteral(": ") + layer;
}

// Not const, because it refreshes the created date and time texts before using them.
void CAnnotateElement::GetInfoHeader(QString* text)
{
    if (!text)
        return;
    FormatCreated();
    auto T = [](int n) { return theSettings.GetTranslatedString(3, n); };
    int info = -1;
    for (int k = 0; k < qx::markup::kKindCount; ++k) {
        // The kind is found by its stored name rather than by m_nType. After SetKind with an
        // unknown number, the text therefore still follows the previous name.
        if (std::u16string_view(m_szTypeName.c_str()) == qx::markup::FindKind(k)->typeName) {
            info = qx::markup::FindKind(k)->infoText;
            break;
        }
    }
    const QString kindText = info < 0 ? QString() : T(info);
    *text = T(0) + u'\n' + T(1) + QStringLiteral(" : ") + kindText + u'\n' + T(2) + QStringLiteral(" : ") +
            qx::markup::FieldText(m_szUser) + u'\n' + InfoLayerLine(QString::number(m_nLayer)) + u'\n' +
            T(4) + QStringLiteral(" : ") + qx::markup::FieldText(m_szCreatedTime) + u'\n' + T(5) +
            QStringLiteral(" : ") + qx::markup::FieldText(m_szCreatedDate) + u'\n';
}

// Sets only style, caps and joins; width and colour stay as the caller set them. Style 0 and any
// unknown number draw solid.
void CAnnotateElement::ApplyLineStyle(QPen* pen) const
{
    if (!pen)
        return;
    pen->setJoinStyle(Qt::RoundJoin);
    pen->setCapStyle(Qt::RoundCap);
    switch (m_nLineStyle) {
    case 1:
        pen->setStyle(Qt::DashLine);
        break;
    case 2:
        pen->setStyle(Qt::DotLine);
        break;
    case 3:
        pen->setStyle(Qt::DashDotLine);
        break;
    case 4:
        pen->setStyle(Qt::DashDotDotLine);
        break;
    default:
        pen->setStyle(Qt::SolidLine);
        break;
    }
}

// ---- packed record -----------------------------------------------------------------------

MarkupRecordPtr CAnnotateElement::NewRecord(std::size_t tailSize)
{
    const std::size_t size = MARKUPELEMENTRECORD::kCommonSize + tailSize;
    // The limit keeps the total within the signed 32-bit size field. Subtracting on the constant
    // side avoids a sum that could wrap; a size that wrapped above is never used, since this test
    // returns first.
    if (tailSize > static_cast<std::size_t>(INT32_MAX) - MARKUPELEMENTRECORD::kCommonSize)
        return nullptr;
    try {
        auto record = std::make_unique<MARKUPELEMENTRECORD>(size);
        // The record opens with its own total size, tail included. Pack starts at the type field
        // and leaves this value alone.
        CMarkupWriter(record->bytes, 0).WriteI32(static_cast<std::int32_t>(size));
        return record;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Fills the common part of a record that must already exist, normally from NewRecord, and leaves
// the tail to others. User, name, creation time and history are not part of the record. The order
// of the writes is the layout, so any change here needs the same change in UnpackCommon.
HRESULT CAnnotateElement::Pack(MarkupRecordPtr* record) const
{
    if (!record || !*record || (*record)->bytes.size() < MARKUPELEMENTRECORD::kCommonSize)
        return E_FAIL;
    CMarkupWriter w((*record)->bytes, MARKUPELEMENTRECORD::kTypeOffset);
    w.WriteI32(m_nType);
    w.WriteI32(m_nFillStyle);
    w.WriteI32(m_nLayer);
    w.WriteU32(m_crColor);
    w.WriteU32(m_crFillColor);
    w.WriteI32(m_nPage);
    w.WriteI32(m_nLineWidth);
    w.WriteI32(m_nLineStyle);
    w.WriteI32(m_bTransparent);
    for (double d : {m_dX, m_dY, m_dLeft, m_dTop, m_dRight, m_dBottom})
        w.WriteDouble(d);
    w.WriteI32(m_nId);
    w.WriteU32(m_dwFlags);
    w.WriteI32(m_nState);
    w.WriteDouble(m_dHatchSpacing);
    w.WriteFixedW(m_szModifier.c_str(), kUserSize);
    w.WriteTime(m_stModified);
    w.WriteFixedW(m_szHyperlink.c_str(), kLinkSize);
    w.WriteFixedW(m_szDescription.c_str(), kLinkSize);
    w.WriteByte(0);
    return S_OK;
}

HRESULT CAnnotateElement::UnpackCommon(const MARKUPELEMENTRECORD* record)
{
    // The length is checked once here; the individual reads below are not tested.
    if (!record || record->bytes.size() < MARKUPELEMENTRECORD::kCommonSize)
        return E_INVALIDARG;
    CMarkupReader r(record->bytes);
    // Starts at the fill style, past the size and the type. The type is not restored from the
    // record, so it has to be set separately.
    r.Seek(8);
    m_nFillStyle = r.ReadI32();
    m_nLayer = r.ReadI32();
    m_crColor = r.ReadU32();
    m_crFillColor = r.ReadU32();
    m_nPage = r.ReadI32();
    m_nLineWidth = r.ReadI32();
    m_nLineStyle = r.ReadI32();
    m_bTransparent = r.ReadI32();
    m_dX = r.ReadDouble();
    m_dY = r.ReadDouble();
    m_dLeft = r.ReadDouble();
    m_dTop = r.ReadDouble();
    m_dRight = r.ReadDouble();
    m_dBottom = r.ReadDouble();
    r.Skip(4); // the id: the container gives the element its own
    m_dwFlags = r.ReadU32();
    m_nState = r.ReadI32();
    m_dHatchSpacing = r.ReadDouble();
    r.ReadFixedW(m_szModifier, kUserSize);
    m_stModified = r.ReadTime();
    r.ReadFixedW(m_szHyperlink, kLinkSize);
    r.ReadFixedW(m_szDescription, kLinkSize);
    return S_OK;
}

// ---- counted strings ---------------------------------------------------------------------

void CAnnotateElement::ScrambleTextA(char* text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<char>(static_cast<BYTE>(text[i]) ^ theMarkupDefaults.StringMaskA);
}

void CAnnotateElement::ScrambleTextW(char16_t* text, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(text[i] ^ theMarkupDefaults.StringMaskW);
}

namespace {

// The top bit of a stored count marks scrambled text and the lower 31 bits hold the number of
// units. A count of 0x80000003 means three scrambled units.
constexpr std::uint32_t kScrambledBit = 0x80000000u;

// Reads a count and its units (unit bytes each); false, with nothing read beyond the count,
// when the units are not all there.
bool TakeCounted(CMarkupReader& file, std::size_t unit, std::span<const BYTE>* units, bool* scrambled)
{
    const std::uint32_t count = file.ReadU32();
    if (file.Failed())
        return false;
    *scrambled = (count & kScrambledBit) != 0;
    const std::size_t n = count & ~kScrambledBit;
    // Dividing the remaining bytes avoids an overflow in n * unit. With 9 bytes left and 2-byte
    // units, 4 units fit and a count of 5 fails.
    if (n > file.Left() / unit) {
        // Marks the reader itself as failed, so LoadCommon can check once at its end instead of
        // after every string.
        file.Fail();
        return false;
    }
    *units = file.Take(n * unit);
    return !file.Failed();
}

std::u16string DecodeW(std::span<const BYTE> bytes, bool scrambled)
{
    std::u16string text(bytes.size() / 2, u'\0');
    // Units are stored low byte first; joining the bytes by hand works at any alignment and on any
    // byte order. The bytes 0x41 0x00 give 0x0041.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (scrambled)
        CAnnotateElement::ScrambleTextW(text.data(), text.size());
    // The stored count includes the closing NUL, which is cut off here. The search must follow the
    // unscrambling, because before that the NUL is masked too.
    const auto nul = text.find(u'\0');
    if (nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

QString DecodeA(std::span<const BYTE> bytes, bool scrambled)
{
    // QByteArray copies the bytes, so unscrambling does not alter the reader's buffer. The cut at
    // the first NUL below also serves fixed-size fields, where LoadCommon passes the whole field.
    QByteArray text(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (scrambled)
        CAnnotateElement::ScrambleTextA(text.data(), static_cast<std::size_t>(text.size()));
    const auto nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return qx::AnsiToUnicode(text);
}

} // namespace

// On failure the caller's text is left as it was.
bool CAnnotateElement::ReadStringW(CMarkupReader& file, QString* text)
{
    std::span<const BYTE> units;
    bool scrambled = false;
    if (!TakeCounted(file, 2, &units, &scrambled))
        return false;
    const std::u16string s = DecodeW(units, scrambled);
    *text = QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
    return true;
}

bool CAnnotateElement::ReadStringA(CMarkupReader& file, QString* text)
{
    std::span<const BYTE> units;
    bool scrambled = false;
    if (!TakeCounted(file, 1, &units, &scrambled))
        return false;
    *text = DecodeA(units, scrambled);
    return true;
}

// Null is written like an empty text: a count of 1 and a lone NUL. The text \"ab\" gets a count of
// 3, or 0x80000003 when scrambled. The NUL is added before scrambling so that it is masked with
// the rest, as DecodeW expects.
void CAnnotateElement::WriteStringW(CMarkupWriter& file, const char16_t* text, BOOL scrambled)
{
    std::u16string units = text ? std::u16string(text) : std::u16string();
    units.push_back(u'\0');
    if (scrambled)
        ScrambleTextW(units.data(), units.size());
    file.WriteU32(static_cast<std::uint32_t>(units.size()) | (scrambled ? kScrambledBit : 0));
    for (char16_t c : units)
        file.WriteU16(c);
}

void CAnnotateElement::WriteStringA(CMarkupWriter& file, const char16_t* text, BOOL scrambled)
{
    QByteArray bytes = qx::UnicodeToAnsi(text ? QString::fromUtf16(text) : QString());
    bytes.append('\0');
    if (scrambled)
        ScrambleTextA(bytes.data(), static_cast<std::size_t>(bytes.size()));
    // The count is in bytes after conversion to the ANSI code page, which can exceed the number of
    // characters.
    file.WriteU32(static_cast<std::uint32_t>(bytes.size()) | (scrambled ? kScrambledBit : 0));
    file.WriteBytes(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// ---- binary markup file ------------------------------------------------------------------

HRESULT CAnnotateElement::SaveCommon(CMarkupWriter& file, int version)
{
    using namespace qx::markup;
    // The reader learns from these bits which optional parts follow.
    if (m_nState != 0)
        m_dwFlags |= kFlagState;
    // An equal fill colour can be left out, since LoadCommon then takes the line colour. These
    // bits are only ever added: a state that has returned to 0 keeps its bit and is still written,
    // which stays readable.
    if (m_crFillColor != m_crColor)
        m_dwFlags |= kFlagFillColor;
    if (!m_history.empty())
        m_dwFlags |= kFlagHistory;

    // From version 10 text is stored as 16-bit units, before that as ANSI bytes. LoadCommon draws
    // the same border.
    const bool wide = version >= 10;
    file.WriteI32(m_nFillStyle);
    file.WriteI32(m_nLayer);
    file.WriteU32(m_crColor);
    file.WriteI32(m_nPage);
    file.WriteI32(m_nLineWidth);
    file.WriteI32(m_nLineStyle);
    file.WriteI32(m_bTransparent);
    for (double d : {m_dX, m_dY, m_dLeft, m_dTop, m_dRight, m_dBottom})
        file.WriteDouble(d);
    if (wide) {
        file.WriteFixedW(m_szUser.c_str(), kUserSize);
    } else {
        const QByteArray user = qx::UnicodeToAnsi(FieldText(m_szUser));
        file.WriteFixedA(std::span<const char>(user.constData(), static_cast<std::size_t>(user.size())),
                         kUserSize);
    }
    file.WriteTime(m_stCreated);
    file.WriteI32(m_nId);
    // Has to come after the bits are completed above and before the optional parts they announce.
    file.WriteU32(m_dwFlags);

    auto writeString = [&](const char16_t* text) {
        if (wide)
            WriteStringW(file, text, FALSE);
        else
            WriteStringA(file, text, FALSE);
    };
    // Bits for link, description, hatch spacing, name and modifier are taken as they stand, not
    // derived from the values. A text whose bit is clear is not saved.
    if (m_dwFlags & kFlagLinkMask)
        writeString(m_szHyperlink.c_str());
    if (m_dwFlags & kFlagDescription)
        writeString(m_szDescription.c_str());
    if (m_dwFlags & kFlagHatchSpacing)
        file.WriteDouble(m_dHatchSpacing);
    if (m_dwFlags & kFlagName)
        writeString(m_szName.c_str());
    if (m_dwFlags & kFlagModified) {
        writeString(m_szModifier.c_str());
        file.WriteTime(m_stModified);
    }
    if (m_dwFlags & kFlagState)
        file.WriteI32(m_nState);
    if (m_dwFlags & kFlagFillColor)
        file.WriteU32(m_crFillColor);
    if (m_dwFlags & kFlagHistory) {
        file.WriteI32(static_cast<std::int32_t>(m_history.size()));
        for (const CAnnotateHistory& h : m_history) {
            writeString(reinterpret_cast<const char16_t*>(h.m_strUser.utf16()));
            writeString(reinterpret_cast<const char16_t*>(h.m_strComment.utf16()));
            file.WriteI32(h.m_nState);
            file.WriteTime(h.m_stTime);
        }
    }
    return S_OK;
}

namespace {

// A history entry's user and comment pass through buffers of these sizes (units, NUL included).
constexpr std::size_t kHistoryUserSize = 104;
constexpr std::size_t kHistoryCommentSize = 1000;
// The smallest stored history entry: two empty counted strings, the state and the time.
constexpr std::size_t kMinHistoryEntry = 4 + 4 + 4 + 16;

// Capacity includes the NUL, so 104 leaves at most 103 units. It must be at least 1, or the
// subtraction wraps.
QString Truncated(QString text, std::size_t capacity)
{
    if (static_cast<std::size_t>(text.size()) > capacity - 1)
        text.truncate(static_cast<qsizetype>(capacity - 1));
    return text;
}

} // namespace

HRESULT CAnnotateElement::LoadCommon(CMarkupReader& file, int version)
{
    using namespace qx::markup;
    // Refused before anything is read, so neither the element nor the reader has moved.
    if (version < 0 || version > 10)
        return E_FAIL;
    const bool wide = version >= 10;

    m_nFillStyle = file.ReadI32();
    m_nLayer = file.ReadI32();
    m_crColor = file.ReadU32();
    m_nPage = file.ReadI32();
    m_nLineWidth = file.ReadI32();
    // Version 1 has no line style in the stream; reading one would shift every later field. The 0
    // used instead draws solid.
    m_nLineStyle = version == 1 ? 0 : file.ReadI32();
    m_bTransparent = file.ReadI32();
    m_dX = file.ReadDouble();
    m_dY = file.ReadDouble();
    m_dLeft = file.ReadDouble();
    m_dTop = file.ReadDouble();
    m_dRight = file.ReadDouble();
    m_dBottom = file.ReadDouble();
    if (wide) {
        file.ReadFixedW(m_szUser, kUserSize);
    } else {
        const auto bytes = file.Take(kUserSize);
        // An empty span means the bytes were not there, and the user text then keeps its value.
        if (!bytes.empty())
            StoreField(m_szUser, DecodeA(bytes, false));
    }
    m_stCreated = file.ReadTime();
    // Streams before version 4 carry neither id nor flags; with flags at 0, no optional part is
    // expected.
    m_nId = 0;
    m_dwFlags = 0;
    if (version >= 4) {
        m_nId = file.ReadI32();
        m_dwFlags = file.ReadU32();
    }

    if (version == 4 || version == 5) {
        // Fixed 256-byte narrow fields.
        if (m_dwFlags & kFlagLinkMask) {
            const auto bytes = file.Take(kLinkSize);
            if (!bytes.empty())
                StoreField(m_szHyperlink, DecodeA(bytes, false));
        }
        if (m_dwFlags & kFlagDescription) {
            const auto bytes = file.Take(kLinkSize);
            if (!bytes.empty())
                StoreField(m_szDescription, DecodeA(bytes, false));
        }
        if (m_dwFlags & kFlagHatchSpacing)
            m_dHatchSpacing = file.ReadDouble();
    } else if (version >= 6) {
        // The results are not checked at the calls below, because a failed read stays recorded in
        // the reader until the end.
        auto readField = [&](auto& field) {
            return wide ? ReadStringW(file, field) : ReadStringA(file, field);
        };
        auto readText = [&](QString* text) {
            return wide ? ReadStringW(file, text) : ReadStringA(file, text);
        };
        if (m_dwFlags & kFlagLinkMask)
            readField(m_szHyperlink);
        if (m_dwFlags & kFlagDescription)
            readField(m_szDescription);
        if (m_dwFlags & kFlagHatchSpacing)
            m_dHatchSpacing = file.ReadDouble();
        if (m_dwFlags & kFlagName)
            readField(m_szName);
        if (m_dwFlags & kFlagModified) {
            readField(m_szModifier);
            m_stModified = file.ReadTime();
        }
        if (m_dwFlags & kFlagState)
            m_nState = file.ReadI32();
        if (m_dwFlags & kFlagFillColor)
            m_crFillColor = file.ReadU32();
        if (m_dwFlags & kFlagHistory) {
            // A stored entry takes at least 28 bytes, so 100 remaining bytes allow no more than 3.
            // A larger or negative count fails the reader, and the loop below then never starts.
            const std::int32_t count = file.ReadI32();
            // Every entry takes at least its fixed bytes: a larger count cannot be in the file.
            if (count < 0 || static_cast<std::size_t>(count) > file.Left() / kMinHistoryEntry)
                file.Fail();
            try {
                for (std::int32_t i = 0; i < count && !file.Failed(); ++i) {
                    QString user, comment;
                    readText(&user);
                    readText(&comment);
                    const int state = file.ReadI32();
                    const SYSTEMTIME time = file.ReadTime();
                    // An entry cut off in the middle is dropped, while the complete ones before it
                    // stay in the history.
                    if (file.Failed())
                        break;
                    CAnnotateHistory entry;
                    entry.Set(Truncated(user, kHistoryUserSize), Truncated(comment, kHistoryCommentSize),
                              state, &time);
                    // Added directly rather than through AddHistoryEntry, so the element's state
                    // stays the one read above and is not replaced by that of the last entry.
                    m_history.push_back(std::move(entry));
                }
            } catch (const std::bad_alloc&) {
                return E_OUTOFMEMORY;
            }
        }
    }
    // Before version 6 no record carries a fill colour.
    if (version < 6 || !(m_dwFlags & kFlagFillColor))
        m_crFillColor = m_crColor;
    // Read from a file: from now on changes record who made them.
    m_bNew = FALSE;
    // The one check for all the reads above. On E_FAIL the element may already hold some of the
    // new values.
    return file.Failed() ? E_FAIL : S_OK;
}
