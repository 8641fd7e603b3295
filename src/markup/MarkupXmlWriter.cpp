// Writing XML markup: the whole markup or one element, as UTF-8 text with CR LF line ends.
#include "markup/Annotate.h"
#include "markup/Base64.h"
#include "markup/MarkupXml.h"

#include "export/OutputFile.h"
#include "platform/Format.h"

#include <zlib.h>

#include <limits>

namespace qx::markup {

namespace {

void AppendUtf8(std::string& out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Takes a copy on purpose, since EscapeXmlText changes its argument in place.
QString Escaped(QString text)
{
    EscapeXmlText(text);
    return text;
}

} // namespace

// Works in place and must run once per text: a second run would turn "&lt;" into "&amp;lt;".
void EscapeXmlText(QString& text)
{
    // Control characters other than tab and line ends, the two non-characters U+FFFE and U+FFFF
    // and halves of surrogate pairs have no place in an XML document, not even as references: a
    // file holding one is refused by every XML reader, so they are left out.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A high half counts only with its low half right behind it. The bound on i keeps a high
        // half at the end of the text from looking past it.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) {
            text[kept++] = text[i];
            // The low half is consumed here as well, otherwise the next round would meet it alone
            // and drop it. kept never runs ahead of i, so no character is overwritten before it is
            // read.
            text[kept++] = text[++i];
        } else if ((c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && !QChar::isSurrogate(c) &&
                   c != 0xFFFE && c != 0xFFFF) {
            text[kept++] = text[i];
        }
    }
    text.truncate(kept);
    // The ampersand first, so the references put in afterwards are not escaped again.
    text.replace(QChar(u'&'), QStringLiteral("&amp;"));
    text.replace(QChar(u'<'), QStringLiteral("&lt;"));
    text.replace(QChar(u'>'), QStringLiteral("&gt;"));
    // Quotes are escaped too because the same text also goes into attributes, which stand in
    // single quotes here.
    text.replace(QChar(u'"'), QStringLiteral("&quot;"));
    text.replace(QChar(u'\''), QStringLiteral("&apos;"));
}

// Names are written as they are, without escaping, so they have to be valid XML names. Each Open
// needs its Close; nothing here keeps track of the nesting.
void CXmlMarkupText::Open(const char* name)
{
    m_out.append("<").append(name).append(">\n");
}

void CXmlMarkupText::Close(const char* name)
{
    m_out.append("</").append(name).append(">\n");
}

void CXmlMarkupText::Text(const char* name, const QString& value)
{
    m_out.append("<").append(name).append(">");
    AppendEscaped(value);
    m_out.append("</").append(name).append(">\n");
}

void CXmlMarkupText::Int(const char* name, long long value)
{
    m_out.append("<").append(name).append(">");
    AppendInt(value);
    m_out.append("</").append(name).append(">\n");
}

void CXmlMarkupText::Real(const char* name, double value)
{
    m_out.append("<").append(name).append(">");
    AppendReal(value);
    m_out.append("</").append(name).append(">\n");
}

// Red first, as ParseXmlColor expects it: RGB(255, 128, 0) gives #FF8000.
void CXmlMarkupText::Color(const char* name, COLORREF c)
{
    m_out.append("<").append(name).append(">");
    m_out.append(qx::CFormat("#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c)));
    m_out.append("</").append(name).append(">\n");
}

// A null modifier leaves the name attribute out, an empty one writes name=''. The attribute names
// are those ReadXmlDate looks for; milliseconds are not kept.
void CXmlMarkupText::Date(const char* name, const SYSTEMTIME& t, const QString* modifier)
{
    m_out.append("<").append(name);
    if (modifier) {
        m_out.append(" name='");
        AppendEscaped(*modifier);
        m_out.append("'");
    }
    m_out.append(
        qx::CFormat(" year='%d' month='%d' dayofweek='%d' day='%d' hour='%d' minute='%d' second='%d'/>\n",
                    t.wYear, t.wMonth, t.wDayOfWeek, t.wDay, t.wHour, t.wMinute, t.wSecond));
}

// Native units are divided by the divisor of the file, the reverse of the factor used on reading:
// 400 becomes 10 in mm. The divisor must not be 0.
void CXmlMarkupText::Rect(const char* name, double x1, double y1, double x2, double y2)
{
    m_out.append("<").append(name).append(" x1='");
    AppendReal(x1 / m_dDivisor);
    m_out.append("' y1='");
    AppendReal(y1 / m_dDivisor);
    m_out.append("' x2='");
    AppendReal(x2 / m_dDivisor);
    m_out.append("' y2='");
    AppendReal(y2 / m_dDivisor);
    m_out.append("'/>\n");
}

// The offset is in native units and is added before the division: x 100 with dx 20 gives 3 in mm.
// A count of 0 still writes the empty list.
void CXmlMarkupText::Points(const DPOINT* points, std::size_t count, double dx, double dy)
{
    m_out.append("<points>\n");
    for (std::size_t i = 0; i < count; ++i) {
        m_out.append("<point x='");
        AppendReal((points[i].x + dx) / m_dDivisor);
        m_out.append("' y='");
        AppendReal((points[i].y + dy) / m_dDivisor);
        m_out.append("'/>\n");
    }
    m_out.append("</points>\n");
}

// Writes bytes as base64, deflated where that pays, with the sizes ReadXmlData needs to undo it.
// Null data with a size above 0 write no entry at all, while a size of 0 writes an empty one.
void CXmlMarkupText::Data(const char* name, const BYTE* data, std::size_t size)
{
    if (!data && size > 0)
        return;
    // The compressed form only when it is smaller: tiny or noisy data stay as they are.
    std::vector<BYTE> packed;
    uLongf packedSize = 0;
    bool compressed = false;
    // compressBound returns somewhat more than it is given; staying below half the range keeps
    // that sum from overflowing uLong, which has only 32 bits on some platforms.
    if (size > 0 && size <= std::numeric_limits<uLong>::max() / 2) {
        try {
            packedSize = compressBound(static_cast<uLong>(size));
            packed.resize(packedSize);
            // packedSize goes in as the room in the buffer and comes back as the length of the
            // stream, so the size comparison has to follow the call.
            compressed = compress2(packed.data(), &packedSize, data, static_cast<uLong>(size),
                                   Z_DEFAULT_COMPRESSION) == Z_OK &&
                         packedSize < size;
        } catch (const std::bad_alloc&) {
            // Compression is only a saving: without memory for it the data are written plain.
            compressed = false;
        }
    }
    m_out.append("<").append(name).append(" uncompressed='");
    AppendInt(static_cast<long long>(size));
    // The attribute is what tells the reader to inflate, so it must be missing for plain data.
    // Each piece leaves its last quote open, and the encoding piece below closes it.
    if (compressed) {
        m_out.append("' compressed='");
        AppendInt(static_cast<long long>(packedSize));
        m_out.append("' compression='inflate");
    }
    m_out.append("' encoding='base64'>\n<![CDATA[");
    const BYTE* bytes = compressed ? packed.data() : data;
    const std::size_t count = compressed ? packedSize : size;
    // The text is encoded straight into the output: grown by the room needed, then cut back to
    // what was really written.
    const std::size_t room = Base64EncodedLength(count, 0);
    const std::size_t at = m_out.size();
    m_out.resize(at + room);
    std::size_t written = 0;
    static const BYTE kNone = 0;
    // With no bytes the data pointer may be null, so the encoder gets the address of a dummy byte
    // that is not counted.
    Base64Encode(count ? bytes : &kNone, count, m_out.data() + at, &written, 0);
    m_out.resize(at + written);
    m_out.append("]]></").append(name).append(">\n");
}

void CXmlMarkupText::AppendEscaped(const QString& value)
{
    AppendUtf8(m_out, Escaped(value));
}

void CXmlMarkupText::AppendInt(long long value)
{
    // The qualifier is needed, as inside the class the plain name finds this method and hides the
    // free function.
    qx::AppendInt(m_out, value);
}
void CXmlMarkupText::AppendReal(double value)
{
    qx::AppendFixed(m_out, value, 4);
}

namespace {

// The unit name and divisor of the single-element file; no name for a unit we do not know.
struct XmlUnit {
    const char* name;
    double divisor;
};
// SaveElementXmlFile uses its unit argument as an index: 0 native, 1 mm, 2 inch, so the order must
// not change. Names and divisors have to agree with the table in LoadXmlText, or a file reads back
// at another scale.
constexpr XmlUnit kUnits[] = {{"native", 1.0}, {"mm", 40.0}, {"inch", 1016.0}};

// Leaves the root element open: the caller adds its sections and closes OLMarkupFormat. The header
// is not optional, as LoadXmlText refuses a document without one.
void BeginFile(CXmlMarkupText& out, const char* unit)
{
    out.AppendRaw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out.Open("OLMarkupFormat");
    out.Open("Header");
    out.Int("Version", 10);
    // Without a unit the reader takes a factor of 1, which fits the divisor of 1 used in that
    // case.
    if (unit)
        out.Text("Unit", QString::fromLatin1(unit));
    out.Text("Application", QStringLiteral("Quorvex"));
    out.Close("Header");
}

// The file is UTF-8 with CR LF line ends: every line feed, inside texts and base64 data too.
HRESULT WriteFile(const QString& path, const std::string& text)
{
    std::string bytes;
    // Room for one line end per 32 characters, a guess that only saves reallocations; more line
    // ends still fit.
    bytes.reserve(text.size() + text.size() / 32);
    for (char c : text) {
        // A CR already in a text is kept, so CR LF becomes CR CR LF, which LoadXmlFile turns back
        // into CR LF.
        if (c == '\n')
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    COutputFile file;
    if (FAILED(file.Open(path)))
        return E_FAIL;
    if (!file.Write(bytes.data(), bytes.size()))
        return E_FAIL;
    // Commit comes only after all bytes are written, and its result is the result of the save.
    return file.Commit();
}

} // namespace

} // namespace qx::markup

using qx::markup::CXmlMarkupText;

// Appends the entry to the text with plain line feeds. A null argument is not an error and changes
// nothing.
HRESULT CAnnotate::FormatElementXml(CAnnotateElement* element, QString* text, double divisor)
{
    if (!element || !text)
        return S_OK;
    CXmlMarkupText out(divisor);
    AppendElementXml(out, *element);
    text->append(QString::fromUtf8(out.Out().data(), static_cast<qsizetype>(out.Out().size())));
    return S_OK;
}

// The entry is built in a string of its own so that the line ends are changed in the new part
// only, not in what the caller's text held before.
HRESULT CAnnotate::GetElementXml(CAnnotateElement* element, QString* text, double unitDivisor)
{
    if (!element || !text)
        return S_OK;
    QString entry;
    FormatElementXml(element, &entry, unitDivisor);
    entry.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    text->append(entry);
    return S_OK;
}

// Writes the shared keys, then those of the kind, then the optional tail chosen by the flags. The
// element is not const because its flags are updated on the way.
void CAnnotate::AppendElementXml(CXmlMarkupText& out, CAnnotateElement& e)
{
    using namespace qx::markup;
    out.Open("Element");
    out.Text("type", e.GetTypeName());
    out.Text("user", e.GetUser());
    out.Int("layer", e.m_nLayer);
    out.Int("page", e.m_nPage);
    out.Length("linewidth", e.m_nLineWidth);
    out.Int("Linestyle", e.m_nLineStyle);
    out.Int("fillstyle", e.m_nFillStyle);
    out.Color("color", e.m_crColor);
    out.Color("fillcolor", e.m_crFillColor);
    out.Int("handle", e.m_nId);
    if (e.m_bTransparent)
        out.AppendRaw("<transparent/>\n");
    out.Date("created", e.m_stCreated);
    out.Rect("boundary", e.m_dLeft, e.m_dBottom, e.m_dRight, e.m_dTop);
    out.Length("origox", e.m_dX);
    out.Length("origoy", e.m_dY);

    // The flags say what the tail holds; they are only ever set here, never cleared.
    if (e.m_nState != 0)
        e.m_dwFlags |= kFlagState;
    // A fill that equals the line colour does not set the flag, though the fillcolor key is
    // written above in either case.
    if (e.m_crFillColor != e.m_crColor)
        e.m_dwFlags |= kFlagFillColor;
    if (!e.m_history.empty())
        e.m_dwFlags |= kFlagHistory;

    // A type without an XML kind still gets its shared keys and its tail.
    if (const XmlKind* kind = FindXmlKind(e.GetType()))
        kind->write(out, e);

    // Read only now, so that the bits set above, and any the writer of the kind sets, already
    // count for this file.
    const std::uint32_t flags = e.m_dwFlags;
    out.Int("flags", flags);
    if (flags & kFlagLinkMask)
        out.Text("hyperlink", e.GetHyperlink());
    if (flags & kFlagDescription)
        out.Text("description", e.GetDescription());
    if (flags & kFlagName)
        out.Text("elementname", e.GetElementName());
    // The name goes into an attribute of the date, where ReadEntry picks up both together.
    if (flags & kFlagModified) {
        const QString modifier = QString::fromUtf16(e.GetModifier());
        out.Date("lastmodified", e.m_stModified, &modifier);
    }
    if (flags & kFlagHatchSpacing)
        out.Real("hatchspace", e.m_dHatchSpacing);
    out.Int("state", e.m_nState);
    if (flags & kFlagHistory) {
        out.AppendRaw("<history>\n");
        for (const CAnnotateHistory& h : e.m_history) {
            out.AppendRaw("<history_entry>\n");
            out.Text("user", h.m_strUser);
            out.Text("comment", h.m_strComment);
            out.Int("state", h.m_nState);
            out.Date("changed", h.m_stTime);
            out.AppendRaw("</history_entry>\n");
        }
        out.AppendRaw("</history>\n");
    }
    out.Close("Element");
}

// Writes what LoadXmlLayers reads back: name, colour and enabled. The order matters, since
// elements name their layer by number and entries carry no index.
void CAnnotate::AppendLayersXml(CXmlMarkupText& out) const
{
    out.Open("Layers");
    for (int i = 0; i < m_nLayerCount; ++i) {
        const MARKUPLAYER& l = m_layers[static_cast<std::size_t>(i)];
        // All layer entries stand on one line with the close tag.
        out.AppendRaw("<layer name='");
        out.AppendEscaped(qx::markup::FieldText(l.name));
        // The lower-case digits read back like the upper-case ones of Color. Any non-zero enabled
        // value is written as 1.
        out.AppendRaw(qx::CFormat("' color='#%02x%02x%02x' enabled='%d'/>", GetRValue(l.color),
                                  GetGValue(l.color), GetBValue(l.color), l.enabled ? 1 : 0)
                          .c_str());
    }
    out.Close("Layers");
}

// The whole text is built in memory before the file is opened, in native units, so lengths need no
// conversion on loading.
HRESULT CAnnotate::SaveXmlFile(const QString& path)
{
    CXmlMarkupText out(1.0);
    qx::markup::BeginFile(out, "native");
    AppendLayersXml(out);
    out.Open("Elements");
    // The list can hold empty places, which are passed over.
    for (const auto& e : m_elements)
        if (e)
            AppendElementXml(out, *e);
    out.Close("Elements");
    out.Open("Views");
    for (int i = 0; i < m_nViewCount && i < kViewSlots; ++i) {
        const MARKUPVIEW& v = m_views[static_cast<std::size_t>(i)];
        out.Open("View");
        out.Text("name", qx::markup::FieldText(v.name));
        out.Text("user", qx::markup::FieldText(v.user));
        out.Int("page", v.page);
        out.Real("rotation", v.rotation);
        out.Length("left", v.left);
        out.Length("bottom", v.bottom);
        out.Length("width", v.width);
        out.Length("height", v.height);
        out.Date("created", v.created);
        out.Close("View");
    }
    out.Close("Views");
    out.Close("OLMarkupFormat");
    return qx::markup::WriteFile(path, out.Out());
}

// Writes a complete file with the layers and a single element, but no views. A null element gives
// a file whose Elements section is empty.
HRESULT CAnnotate::SaveElementXmlFile(const QString& path, CAnnotateElement* element, int unit)
{
    // A number outside the table is no error: the file names no unit and its values stay native.
    const bool known = unit >= 0 && unit < static_cast<int>(std::size(qx::markup::kUnits));
    const qx::markup::XmlUnit u = known ? qx::markup::kUnits[unit] : qx::markup::XmlUnit{nullptr, 1.0};
    CXmlMarkupText out(u.divisor);
    qx::markup::BeginFile(out, u.name);
    AppendLayersXml(out);
    out.Open("Elements");
    if (element)
        AppendElementXml(out, *element);
    out.Close("Elements");
    out.Close("OLMarkupFormat");
    return qx::markup::WriteFile(path, out.Out());
}

void qx::markup::CXmlMarkupText::Font(const LOGFONTW& f)
{
    // Only height and width are lengths and follow the divisor. The fraction is dropped towards
    // zero: a height of -100 in mm gives -2.
    const auto scaled = [this](std::int32_t v) { return static_cast<long long>(v / m_dDivisor); };
    m_out.append(qx::CFormat("<Font height='%lld' width='%lld' escapement='%d' orientation='%d' weight='%d' "
                             "italic='%d' underline='%d' strikeout='%d' charset='%d' outprecision='%d' "
                             "clipprecision='%d' quality='%d' pitch='%d' facename='",
                             scaled(f.lfHeight), scaled(f.lfWidth), f.lfEscapement, f.lfOrientation,
                             f.lfWeight, f.lfItalic, f.lfUnderline, f.lfStrikeOut, f.lfCharSet,
                             f.lfOutPrecision, f.lfClipPrecision, f.lfQuality, f.lfPitchAndFamily));
    // The face name may hold quotes or ampersands, so it is escaped apart from the format; the
    // last piece closes its attribute.
    AppendEscaped(f.FaceName());
    m_out.append("'/>\n");
}
