// Reading XML markup into the container: layers, saved views and elements, from our own files
// and from the simpler files of other producers.
#include "markup/Annotate.h"
#include "markup/MarkupDefaults.h"
#include "markup/MarkupXml.h"

#include "markup/Base64.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace qx::markup {

// Null, blank or non-numeric text gives 0, and reading stops at the first character that is not a
// digit, so " 12.7mm" gives 12. The result fits 32 bits for any input, which is why callers cast
// it straight to int.
long long XmlInt(const QString* text)
{
    if (!text)
        return 0;
    // The leading decimal, as a C reader takes it; out-of-range values clamp.
    qsizetype i = 0;
    while (i < text->size() && (*text)[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text->size() && ((*text)[i] == u'-' || (*text)[i] == u'+'))
        negative = (*text)[i++] == u'-';
    long long v = 0;
    for (; i < text->size() && (*text)[i] >= u'0' && (*text)[i] <= u'9'; ++i) {
        v = v * 10 + ((*text)[i].unicode() - u'0');
        // Holding v at 2147483648 keeps the next step, at most 21474836489, far inside long long,
        // so a digit string of any length cannot overflow. The held value is one above the
        // positive limit so that "-2147483648" still comes out exactly after negation; the final
        // clamp brings a positive one down to 2147483647.
        if (v > std::numeric_limits<std::int32_t>::max())
            v = std::numeric_limits<std::int32_t>::max() + 1LL;
    }
    v = negative ? -v : v;
    return std::clamp<long long>(v, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
}

// Missing, empty and non-finite values all end as 0, so a caller cannot tell them from a written
// 0. Where that difference matters, XmlElementEntry::Real tests the text first and applies its
// fallback.
double XmlReal(const QString* text)
{
    if (!text || text->isEmpty())
        return 0.0;
    const double v = qx::CParseDouble(text->toLatin1().constData());
    // No coordinate of a drawing is infinite or not a number.
    return std::isfinite(v) ? v : 0.0;
}

// Null means there is no node or no such key; Real and Int turn that into their fallback.
const QString* XmlElementEntry::Child(const char* name) const
{
    return node ? node->GetChildValue(QString::fromLatin1(name)) : nullptr;
}

// The value comes back in the unit of the file. It is not multiplied by factor, unlike the
// coordinates ReadPoints stores, so a length read this way still has to be scaled.
double XmlElementEntry::Real(const char* name, double fallback) const
{
    const QString* t = Child(name);
    return t && !t->isEmpty() ? XmlReal(t) : fallback;
}

// The fallback covers a missing or empty entry only. An entry with text that is no number, such as
// "abc", gives 0.
long long XmlElementEntry::Int(const char* name, long long fallback) const
{
    const QString* t = Child(name);
    return t && !t->isEmpty() ? XmlInt(t) : fallback;
}

// Appends to the vector without clearing it first. False means there is no points list or no
// memory for it; a list without children is a success that adds nothing.
bool XmlElementEntry::ReadPoints(std::vector<DPOINT>* points) const
{
    const CXmlNode* list = node ? node->FindChild(QStringLiteral("points")) : nullptr;
    if (!list)
        return false;
    // The reserve makes the large allocation inside the try, so a list too long for memory ends as
    // false and not as an exception.
    try {
        points->reserve(static_cast<std::size_t>(list->GetChildCount()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const QString x = QStringLiteral("x"), y = QStringLiteral("y");
    // Each child counts as a point whatever its name, and a missing x or y reads as 0. In a file
    // in mm the factor is 40, so x='2.5' is stored as 100.
    for (const auto& p : list->m_children)
        points->push_back(
            {XmlReal(p->GetAttributeValue(x)) * factor, XmlReal(p->GetAttributeValue(y)) * factor});
    return true;
}

// Decodes the base64 text of a named entry, inflates it if it is marked as compressed, and hands
// back exactly the number of bytes the uncompressed attribute declares. True does not mean that
// all of them were in the file: short or damaged data are filled up with zeros.
bool ReadXmlData(const CXmlNode& element, const char* name, std::vector<BYTE>* data)
{
    const CXmlNode* entry = element.FindChild(QString::fromLatin1(name));
    // The base64 text is the value of the entry's first child node, not of the entry itself. An
    // entry without a child leaves the caller's vector as it was.
    const CXmlNode* content = entry ? entry->GetChild(0) : nullptr;
    if (!content)
        return false;
    const QString& text = content->m_strValue;
    const QString* compressedText = entry->GetAttributeValue(QStringLiteral("compressed"));
    const long long uncompressed = XmlInt(entry->GetAttributeValue(QStringLiteral("uncompressed")));
    const long long compressed = XmlInt(compressedText);
    // zlib never inflates a byte to more than 1032: a larger declared size is not these data.
    constexpr long long kMaxRatio = 1032;
    // This bounds the allocation below by the length of the text: 100 characters allow at most
    // 103200 bytes. Counting characters instead of decoded bytes makes the bound generous, as
    // base64 needs more characters than it carries bytes.
    const long long limit = static_cast<long long>(text.size()) * kMaxRatio;
    if (uncompressed < 0 || compressed < 0 || uncompressed > limit)
        return false;
    try {
        // The buffer has the size of the largest possible result; length receives the number of
        // bytes really decoded, and only those may be used.
        std::vector<BYTE> decoded(Base64DecodedCapacity(static_cast<std::size_t>(text.size())));
        std::size_t length = 0;
        Base64Decode(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()),
                     decoded.data(), &length);
        // Sized and zeroed before decoding, so whatever the stream does not deliver reads as 0 and
        // the size matches the declaration.
        data->assign(static_cast<std::size_t>(uncompressed), 0);
        // The compressed attribute only chooses the path. A missing attribute reads as 0 and means
        // plain bytes, which is how CXmlMarkupText::Data marks data it did not pack.
        if (compressed >= 1) {
            // A damaged stream leaves what was inflated before the damage.
            uLongf out = static_cast<uLongf>(uncompressed);
            // The input length given to zlib is that of the decoded bytes, not the figure in the
            // attribute, so a wrong figure cannot make it read past the buffer.
            uLong in = static_cast<uLong>(length);
            uncompress2(data->data(), &out, decoded.data(), &in);
        } else {
            // The shorter length wins: 10 decoded bytes for a declared 16 leave six zeros at the
            // end, while 20 decoded bytes for 16 lose the last four.
            std::copy_n(decoded.begin(), std::min<std::size_t>(length, data->size()), data->begin());
        }
    } catch (const std::bad_alloc&) {
        // Out of memory leaves an empty vector, not a half-filled one.
        data->clear();
        return false;
    }
    return true;
}

// Turns a file name found in markup into a canonical path. A file below the markup's own folder is
// accepted at once, any other needs the user's consent. The output path is written only when the
// result is true.
bool ResolveMarkupFile(const QString& folder, const QString& name, QString* path)
{
    if (name.isEmpty())
        return false;
    // filePath returns an absolute name unchanged, so such a name can point anywhere and is judged
    // by the folder test below.
    const QString candidate = folder.isEmpty() ? name : QDir(folder).filePath(name);
    // The canonical form has links and ".." resolved, so the comparison looks at the real
    // location: "sub/../../x" cannot pass as a file inside. It is empty for a file that does not
    // exist, which ends the call without a question.
    const QString target = QFileInfo(candidate).canonicalFilePath();
    if (target.isEmpty())
        return false;
    // Without a folder, as for markup given as plain text, home stays empty. No file then counts
    // as inside, and the user is asked about each one.
    const QString home = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    // The folder needs the same canonical form as the target for the prefix to match. The added
    // slash keeps "/data/job2/a.png" from counting as inside "/data/job".
    bool inside = !home.isEmpty() && target.startsWith(home + u'/');
    if (!inside) {
        const QString question =
            QStringLiteral("The markup names a file outside its own folder:\n%1\nRead this file?")
                .arg(target);
        // No is handed over as the default answer, and any result other than Yes refuses the file.
        inside =
            qx::CurrentPrompt().Ask(question, QStringLiteral("Quorvex"), qx::PromptButtons::YesNo,
                                    qx::PromptIcon::Question, qx::PromptAnswer::No) == qx::PromptAnswer::Yes;
    }
    if (inside)
        *path = target;
    return inside;
}

namespace {

// A text #RRGGBB to a colour; the first character is not looked at, a missing or wrong digit
// counts as 0.
COLORREF ParseXmlColor(const QString* text)
{
    if (!text)
        return 0;
    // Each pair is converted as a whole: "1G" gives 0, not 16. Past the end of the text mid
    // returns what is left, so "#FF8" reads as 255, 8 and 0, and an empty text as black.
    const auto pair = [text](qsizetype at) {
        bool ok = false;
        const int v = text->mid(at, 2).toInt(&ok, 16);
        return ok ? v : 0;
    };
    return RGB(pair(1), pair(3), pair(5));
}

// Milliseconds are not part of the markup and are not read. A missing attribute gives 0 in its
// field.
SYSTEMTIME ReadXmlDate(const CXmlNode* node)
{
    SYSTEMTIME t;
    if (!node)
        return t;
    const auto field = [node](const char* name) {
        // Clamped to the range of WORD before the cast, so -3 becomes 0 and does not wrap to
        // 65533.
        return static_cast<WORD>(
            std::clamp<long long>(XmlInt(node->GetAttributeValue(QString::fromLatin1(name))), 0, 0xFFFF));
    };
    t.wYear = field("year");
    t.wMonth = field("month");
    t.wDayOfWeek = field("dayofweek");
    t.wDay = field("day");
    t.wHour = field("hour");
    t.wMinute = field("minute");
    t.wSecond = field("second");
    return t;
}

// Converting a double outside the range of int is undefined in C++, so the limits are tested
// first. Values in range lose their fraction towards zero: 2.9 gives 2.
int ClampToInt(double v)
{
    // The comparison is negated so that NaN, for which every ordering is false, enters this branch
    // too; v != v then picks it out and gives 0.
    if (!(v > std::numeric_limits<int>::min()))
        return v != v ? 0 : std::numeric_limits<int>::min();
    if (!(v < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

// Case is ignored because the spelling of keys is mixed: our own writer puts out "Linestyle" and
// "Font", while the names compared here are lower case.
bool Is(const CXmlNode& n, const char16_t* name)
{
    return n.m_strName.compare(QStringView(name), Qt::CaseInsensitive) == 0;
}

// A named empty string lets expressions such as "user ? *user : kEmpty" yield a reference on both
// sides, so no text is copied.
const QString kEmpty;

const QString& Value(const CXmlNode& n)
{
    return n.m_strValue;
}

// A missing attribute reads as 0. The unit factor is not applied here; ReadEntry does that.
double Attr(const CXmlNode& n, const char* name)
{
    return XmlReal(n.GetAttributeValue(QString::fromLatin1(name)));
}

// The keys every kind shares, with the defaults of an entry that lacks them.
struct XmlCommon {
    QString user, hyperlink, description, name, modifier;
    bool transparent = false;
    // Black is 0 as well, so the value alone cannot tell a given colour from a missing one.
    // LoadXmlElement sets the colours of an element by these marks.
    bool colorGiven = false, fillGiven = false;
    COLORREF color = 0, fillColor = 0;
    int layer = 0, page = 0, fillStyle = 1, lineStyle = 0, state = 0;
    bool idGiven = false;
    long long id = 0;
    std::uint32_t flags = 0;
    double lineWidth = 0, hatchSpacing = 0;
    // An entry without a creation date counts as created at the moment it is loaded.
    SYSTEMTIME created = UtcTimeNow();
    SYSTEMTIME modified;
    std::vector<CAnnotateHistory> history;
};

// Overwrites every field it knows, so a font entry replaces the default font as a whole: an
// attribute left out becomes 0 and does not keep the default. Height and width are stored as
// written, without the unit factor.
void ReadFont(const CXmlNode& n, LOGFONTW* f)
{
    const auto i = [&n](const char* name) { return XmlInt(n.GetAttributeValue(QString::fromLatin1(name))); };
    const auto b = [&i](const char* name) { return static_cast<BYTE>(i(name)); };
    f->lfHeight = static_cast<std::int32_t>(i("height"));
    f->lfWidth = static_cast<std::int32_t>(i("width"));
    f->lfEscapement = static_cast<std::int32_t>(i("escapement"));
    f->lfOrientation = static_cast<std::int32_t>(i("orientation"));
    f->lfWeight = static_cast<std::int32_t>(i("weight"));
    f->lfItalic = b("italic");
    f->lfUnderline = b("underline");
    f->lfStrikeOut = b("strikeout");
    f->lfCharSet = b("charset");
    f->lfOutPrecision = b("outprecision");
    f->lfClipPrecision = b("clipprecision");
    f->lfQuality = b("quality");
    f->lfPitchAndFamily = b("pitch");
    const QString* face = n.GetAttributeValue(QStringLiteral("facename"));
    f->SetFaceName(face ? *face : QString());
}

// Fills the working record from the children of one Element entry; a later duplicate key
// overrides an earlier one, unknown keys are passed over.
void ReadEntry(const CXmlNode& element, XmlElementEntry* e, XmlCommon* c)
{
    // Set before the children are read, so that an entry without a font keeps this default.
    e->font = theMarkupDefaults.tf;
    // The transparent key works by being there: its text is not looked at. The other keys take
    // effect through their value or attributes.
    for (const auto& child : element.m_children) {
        const CXmlNode& n = *child;
        const QString& v = Value(n);
        if (Is(n, u"type"))
            e->type = v;
        else if (Is(n, u"user"))
            c->user = v;
        else if (Is(n, u"text"))
            e->text = v;
        else if (Is(n, u"filename"))
            e->fileName = v;
        else if (Is(n, u"hyperlink"))
            c->hyperlink = v;
        else if (Is(n, u"description"))
            c->description = v;
        else if (Is(n, u"elementname"))
            c->name = v;
        else if (Is(n, u"transparent"))
            c->transparent = true;
        else if (Is(n, u"color")) {
            c->color = ParseXmlColor(&v);
            c->colorGiven = true;
        } else if (Is(n, u"fillcolor")) {
            c->fillColor = ParseXmlColor(&v);
            c->fillGiven = true;
        } else if (Is(n, u"textcolor")) {
            e->textColor = ParseXmlColor(&v);
            e->textColorGiven = true;
        } else if (Is(n, u"backcolor")) {
            e->backColor = ParseXmlColor(&v);
            e->backColorGiven = true;
        } else if (Is(n, u"layer"))
            c->layer = static_cast<int>(XmlInt(&v));
        else if (Is(n, u"page"))
            c->page = static_cast<int>(XmlInt(&v));
        else if (Is(n, u"handle")) {
            // A number too large for 32 bits is clamped to 2147483647, which LoadXmlElement does
            // not take as an id.
            c->id = XmlInt(&v);
            c->idGiven = true;
        } else if (Is(n, u"fillstyle"))
            c->fillStyle = static_cast<int>(XmlInt(&v));
        else if (Is(n, u"linestyle"))
            c->lineStyle = static_cast<int>(XmlInt(&v));
        else if (Is(n, u"flags"))
            c->flags = static_cast<std::uint32_t>(XmlInt(&v));
        else if (Is(n, u"state"))
            c->state = static_cast<int>(XmlInt(&v));
        else if (Is(n, u"insertx"))
            e->insertX = XmlReal(&v);
        else if (Is(n, u"inserty"))
            e->insertY = XmlReal(&v);
        else if (Is(n, u"rotation"))
            e->rotation = XmlReal(&v);
        else if (Is(n, u"linewidth"))
            c->lineWidth = XmlReal(&v);
        else if (Is(n, u"hatchspace"))
            c->hatchSpacing = XmlReal(&v);
        else if (Is(n, u"boundary")) {
            // Kept in the unit of the file here; the factor follows once, after the loop.
            e->x1 = Attr(n, "x1");
            e->y1 = Attr(n, "y1");
            e->x2 = Attr(n, "x2");
            e->y2 = Attr(n, "y2");
        } else if (Is(n, u"insertrect")) {
            // This rectangle is scaled on the spot and must stay out of the scaling after the
            // loop, or the factor would be applied twice.
            e->cx1 = Attr(n, "x1") * e->factor;
            e->cy1 = Attr(n, "y1") * e->factor;
            e->cx2 = Attr(n, "x2") * e->factor;
            e->cy2 = Attr(n, "y2") * e->factor;
        } else if (Is(n, u"font"))
            ReadFont(n, &e->font);
        else if (Is(n, u"created"))
            c->created = ReadXmlDate(&n);
        else if (Is(n, u"lastmodified")) {
            c->modified = ReadXmlDate(&n);
            const QString* who = n.GetAttributeValue(QStringLiteral("name"));
            // Without a name the modifier is empty, and LoadXmlElement then takes over neither the
            // modifier nor the date.
            c->modifier = who ? *who : QString();
        } else if (Is(n, u"history")) {
            // Each child of the history is one record, whatever its name, and the order of the
            // file is kept. Missing user or comment texts become empty ones, a missing state
            // becomes 0.
            for (const auto& h : n.m_children) {
                CAnnotateHistory record;
                const QString* user = h->GetChildValue(QStringLiteral("user"));
                const QString* comment = h->GetChildValue(QStringLiteral("comment"));
                const SYSTEMTIME changed = ReadXmlDate(h->FindChild(QStringLiteral("changed")));
                record.Set(user ? *user : kEmpty, comment ? *comment : kEmpty,
                           static_cast<int>(XmlInt(h->GetChildValue(QStringLiteral("state")))), &changed);
                c->history.push_back(std::move(record));
            }
        }
    }
    // Scaling waits until all children are read, so a duplicate key replaces an unscaled value and
    // the factor acts exactly once: a boundary x1 of 10 in mm becomes 400. Rotation is an angle
    // and stays as it is; the hatch spacing is not scaled either, as the writer puts it out
    // undivided.
    const double f = e->factor;
    e->x1 *= f;
    e->y1 *= f;
    e->x2 *= f;
    e->y2 *= f;
    e->insertX *= f;
    e->insertY *= f;
    c->lineWidth *= f;
}

// A linear search over the kind table, ignoring case; numbers without a kind are stepped over.
// Null for an unknown name makes LoadXmlElement pass over the entry.
const XmlKind* FindXmlKindByName(const QString& name)
{
    for (int type = 0; type < kKindCount; ++type) {
        const MarkupKind* kind = FindKind(type);
        if (kind && name.compare(QStringView(kind->typeName), Qt::CaseInsensitive) == 0)
            return FindXmlKind(type);
    }
    return nullptr;
}

} // namespace

} // namespace qx::markup

using namespace qx::markup;

HRESULT CAnnotate::LoadXmlFile(const QString& path)
{
    QFile file(path);
    // isFile turns down folders and paths that do not exist before anything is opened.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return E_FAIL;
    QByteArray bytes = file.readAll();
    // readAll returns what it got before a failure, so only the error state shows that the text is
    // cut short.
    if (file.error() != QFileDevice::NoError)
        return E_FAIL;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Undoes the writer, which puts a CR before every line feed, inside texts too. Without this
    // each round of saving and loading would add another CR to a text of several lines.
    bytes.replace("\r\n", "\n");
    // The folder travels with each element entry, so that file names in the markup can be resolved
    // against it.
    return LoadXmlText(QString::fromUtf8(bytes), QFileInfo(path).absolutePath());
}

// Text without a file has no folder, and its line ends are taken as they are.
HRESULT CAnnotate::LoadXml(const QString& text)
{
    return LoadXmlText(text, QString());
}

HRESULT CAnnotate::LoadXmlText(const QString& text, const QString& folder)
{
    double factor = 1.0;
    bool producer = false;
    // Entities are translated, white space kept, and a backslash is an ordinary character:
    // paths and texts that end in one read back as written.
    XMLPARSEINFO options;
    // Has to be set before Load, which takes the options along with the text.
    options.escape = 0;
    CXmlDocument doc;
    const CXmlNode* root = doc.Load(text, &options) ? doc.GetRoot() : nullptr;
    if (root) {
        const CXmlNode* header = root->FindChild(QStringLiteral("Header"));
        // The refusal comes before EmptyUndo, so a document without a header leaves the container
        // and its undo steps as they were.
        if (!header)
            return E_FAIL;
        EmptyUndo();
        // The header is read first because views and elements need the factor. An Application
        // entry marks the file as one that names its producer, and that mark is passed on with
        // each element.
        for (const auto& n : header->m_children) {
            if (Is(*n, u"Application")) {
                producer = true;
            } else if (Is(*n, u"Unit")) {
                const QString& unit = n->m_strValue;
                // Factors from the unit of the file to the native one: an inch is 25.4 mm of 40
                // units each, hence 1016, and a mil a thousandth of that. Without a unit, or with
                // an unknown one, the factor stays 1.
                struct {
                    const char16_t* name;
                    double factor;
                } const units[] = {{u"mm", 40.0}, {u"inch", 1016.0}, {u"mil", 1.016}, {u"native", 1.0}};
                for (const auto& u : units)
                    if (unit.compare(QStringView(u.name), Qt::CaseInsensitive) == 0)
                        factor = u.factor;
            }
        }
        // An empty section is passed over, since LoadXmlLayers would take it as an order to drop
        // every layer that is not locked.
        if (const CXmlNode* layers = root->FindChild(QStringLiteral("Layers"));
            layers && layers->GetChildCount() > 0)
            LoadXmlLayers(*layers);
        // The same holds here: LoadXmlViews starts by discarding the saved views, so an empty
        // section must not reach it.
        if (const CXmlNode* views = root->FindChild(QStringLiteral("Views"));
            views && views->GetChildCount() > 0)
            LoadXmlViews(*views, factor);
        if (const CXmlNode* elements = root->FindChild(QStringLiteral("Elements"))) {
            // Elements are added to those already in the container, so the ids in use are gathered
            // first. LoadXmlElement keeps the set up to date, which also catches duplicates within
            // one file.
            std::unordered_set<int> ids;
            for (const auto& e : m_elements)
                if (e)
                    ids.insert(e->GetId());
            for (const auto& n : elements->m_children)
                LoadXmlElement(*n, factor, producer, folder, &ids);
        }
    }
    // Cleared after the elements are in, so that freshly loaded markup does not count as changed;
    // the listener is told last, when everything is in place.
    m_bModified = FALSE;
    if (m_pEvents)
        m_pEvents->OnMarkupLoaded();
    return S_OK;
}

void CAnnotate::LoadXmlLayers(const CXmlNode& layers)
{
    // A layer locked by a password keeps its slot and stays locked; the file's layers fill the
    // other slots from the first on.
    std::array<bool, kLayerSlots> locked{};
    // One past the last locked slot: the layer count may not fall below it.
    int lockedEnd = 0;
    for (int i = 0; i < m_nLayerCount; ++i) {
        const MARKUPLAYER& l = m_layers[static_cast<std::size_t>(i)];
        if (l.viewPassword[0] != 0 || l.modifyPassword[0] != 0) {
            locked[static_cast<std::size_t>(i)] = true;
            lockedEnd = i + 1;
        }
    }
    int slot = 0;
    int filledEnd = 0;
    for (const auto& n : layers.m_children) {
        // With slot 1 locked, three layers from the file go to slots 0, 2 and 3. When no slot is
        // free, the remaining layers are dropped.
        while (slot < kMaxLayers && locked[static_cast<std::size_t>(slot)])
            ++slot;
        if (slot >= kMaxLayers)
            break;
        const QString* name = n->GetAttributeValue(QStringLiteral("name"));
        // A layer without attributes gets an empty name, black, and is switched off, as a missing
        // enabled reads as 0.
        FillLayer(m_layers[static_cast<std::size_t>(slot)],
                  reinterpret_cast<const char16_t*>((name ? *name : kEmpty).utf16()),
                  ParseXmlColor(n->GetAttributeValue(QStringLiteral("color"))),
                  XmlInt(n->GetAttributeValue(QStringLiteral("enabled"))) != 0 ? 1 : 0);
        filledEnd = ++slot;
    }
    // One layer from the file in slot 0 and a lock on slot 1 give a count of 2. Unlocked layers of
    // before that lie past the count are gone.
    m_nLayerCount = std::max(filledEnd, lockedEnd);
    // The current layer must be a valid index, so it goes back to the first when its slot is no
    // longer counted.
    if (m_nCurrentLayer >= m_nLayerCount)
        m_nCurrentLayer = 0;
}

void CAnnotate::LoadXmlViews(const CXmlNode& views, double factor)
{
    // Saved views are replaced, not added to.
    m_nViewCount = 0;
    for (const auto& n : views.m_children) {
        // The table holds 31 saved views; the rest of the file's are left out.
        if (m_nViewCount >= kMaxViews)
            break;
        MARKUPVIEW& v = m_views[static_cast<std::size_t>(m_nViewCount)];
        // The slot may still hold an earlier view, so it is reset before it is filled.
        v = MARKUPVIEW{};
        const QString* name = n->GetChildValue(QStringLiteral("name"));
        const QString* user = n->GetChildValue(QStringLiteral("user"));
        StoreField(v.name, name ? *name : kEmpty);
        StoreField(v.user, user ? *user : kEmpty);
        v.page = static_cast<std::int32_t>(XmlInt(n->GetChildValue(QStringLiteral("page"))));
        v.rotation = XmlReal(n->GetChildValue(QStringLiteral("rotation")));
        const auto length = [&n, factor](const char* key) {
            // The product can leave the range of int, as 3000000 inches times 1016 do, and is then
            // held at the limit.
            return ClampToInt(static_cast<double>(XmlInt(n->GetChildValue(QString::fromLatin1(key)))) *
                              factor);
        };
        v.left = length("left");
        v.bottom = length("bottom");
        v.width = length("width");
        v.height = length("height");
        v.created = ReadXmlDate(n->FindChild(QStringLiteral("created")));
        ++m_nViewCount;
    }
}

// Builds one element in two steps: the reader of its kind makes the object from the specific keys,
// then the shared keys are applied once the container has taken it. An entry that cannot be built
// is left out without failing the load.
void CAnnotate::LoadXmlElement(const CXmlNode& node, double factor, bool producer, const QString& folder,
                               std::unordered_set<int>* ids)
{
    XmlElementEntry e;
    e.folder = folder;
    e.textAngle = m_dTextAngle;
    e.node = &node;
    e.factor = factor;
    e.producer = producer;
    XmlCommon c;
    ReadEntry(node, &e, &c);
    const XmlKind* kind = FindXmlKindByName(e.type);
    if (!kind || !kind->read)
        return;
    std::unique_ptr<CAnnotateElement> built;
    try {
        // Running out of memory for one element, a huge picture for example, costs that element
        // only.
        built = kind->read(e);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!built)
        return;
    // The plain pointer is taken before the move, because built is empty afterwards while the
    // properties below still have to be set.
    CAnnotateElement* el = built.get();
    if (FAILED(AddElement(std::move(built), TRUE, FALSE)))
        return;
    // The shared values follow AddElement, so those from the file win over anything set while
    // adding.
    for (const CAnnotateHistory& h : c.history)
        el->m_history.push_back(h);
    if (c.colorGiven)
        el->SetColor(c.color);
    if (c.fillGiven)
        el->SetFillColor(c.fillColor);
    // A text is filled in its colour: the text colour of files that give no colour of their own.
    if (el->GetType() == kText) {
        if (!c.colorGiven)
            el->SetColor(e.textColor);
        // With a textcolor of blue and no color, both colour and fill become blue. With a color
        // given, the fill takes that colour, even over a fillcolor set just above.
        el->SetFillColor(c.colorGiven ? c.color : e.textColor);
    }
    if (c.hatchSpacing != 0.0) {
        // The writer puts out the spacing only when this flag is set. It goes into c.flags because
        // the flags of the element are overwritten from there further down.
        el->SetHatchSpacing(c.hatchSpacing);
        c.flags |= kFlagHatchSpacing;
    }
    // The width was scaled as a double and loses its fraction only here: 0.5 mm becomes 20.
    el->SetLineWidth(ClampToInt(c.lineWidth));
    el->SetTransparent(c.transparent ? TRUE : FALSE);
    el->SetFillStyle(c.fillStyle);
    el->SetLineStyle(c.lineStyle);
    // An empty text is no statement about the user, so the element keeps the one it has; the same
    // goes for the other texts below.
    if (!c.user.isEmpty())
        el->m_szUser.Set(c.user);
    el->m_nLayer = c.layer;
    el->m_nPage = c.page;
    // A stored id is kept unless another element has it already; later elements are numbered
    // past it, so ids stay unique however often files are read.
    if (c.idGiven && c.id > 0 && c.id < std::numeric_limits<int>::max() &&
        !ids->contains(static_cast<int>(c.id))) {
        el->SetId(static_cast<int>(c.id));
        // With handle 57 the next number is at least 58. The maximum keeps the counter from going
        // back when a file holds small ids, and the upper bound in the test above keeps the sum
        // from overflowing.
        m_nNextId = std::max(m_nNextId, static_cast<int>(c.id) + 1);
    }
    // Whichever id the element ended up with is recorded, stored or newly numbered, so that a
    // later handle cannot claim it.
    ids->insert(el->GetId());
    el->SetCreated(&c.created);
    el->m_dwFlags = c.flags;
    el->m_nState = c.state;
    if (!c.hyperlink.isEmpty())
        el->m_szHyperlink.Set(c.hyperlink);
    if (!c.description.isEmpty())
        el->m_szDescription.Set(c.description);
    if (!c.name.isEmpty())
        el->m_szName.Set(c.name);
    // Modifier and date belong together: without a name the date in the file is ignored.
    if (!c.modifier.isEmpty()) {
        el->m_szModifier.Set(c.modifier);
        el->m_stModified = c.modified;
    }
}
