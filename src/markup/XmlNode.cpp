/*
 * Reads XML text into a tree of nodes and writes the tree back as XML or as plain text. A document
 * has a root node load itself; an element reads its start tag, then lets a fresh child read from
 * the next '<' and keeps the child if it comes back with a name. One position travels through the
 * text: each step returns where the next goes on, or null to stop. Nodes own their children and
 * attributes, while the links to parent and document do not own and must be set before loading,
 * because comments and declarations are attached through them.
 */
#include "markup/XmlNode.h"

#include <algorithm>

namespace {

// Only these six characters are skipped between tokens; IsBlank uses QChar::isSpace, which also
// accepts others such as the no-break space.
bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

const char16_t* SkipSpace(const char16_t* p, const char16_t* end)
{
    while (p < end && IsSpace(*p))
        ++p;
    return p;
}

const char16_t* Find(const char16_t* p, const char16_t* end, char16_t c)
{
    return std::find(p, end, c);
}

// The first of the characters, or end.
template <std::size_t N>
const char16_t* FindAny(const char16_t* p, const char16_t* end, const char16_t (&set)[N])
{
    for (; p < end; ++p)
        for (std::size_t i = 0; i + 1 < N; ++i)
            if (*p == set[i])
                return p;
    return end;
}

// Whether the character at p is protected by an escape character: an odd run of them stands
// right before it (a doubled escape character is a literal one and protects nothing).
bool Escaped(const char16_t* start, const char16_t* p, char16_t escape)
{
    if (escape == 0)
        return false;
    // With a backslash as escape, one before a quote gives run 1 and protects it, two give run 2
    // and do not. Counting stops at start, so characters before it have no influence.
    std::size_t run = 0;
    while (p > start && p[-1] == escape) {
        --p;
        ++run;
    }
    return run % 2 == 1;
}

// The next c at or after p that no escape character protects; end when there is none.
const char16_t* FindUnescaped(const char16_t* start, const char16_t* p, const char16_t* end, char16_t c,
                              char16_t escape)
{
    for (;;) {
        p = Find(p, end, c);
        if (p == end || !Escaped(start, p, escape))
            return p;
        ++p;
    }
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Whether the opener (ASCII, lower case) starts at p, ignoring case.
bool StartsNoCase(const char16_t* p, const char16_t* end, const char16_t* opener)
{
    for (; *opener; ++opener, ++p)
        if (p >= end || Lower(*p) != *opener)
            return false;
    return true;
}

// The first occurrence of the closer (ASCII, lower case) ignoring case, escape characters inside
// it being passed over; *after is set past it. end (and *after end) when there is none.
const char16_t* FindCloser(const char16_t* p, const char16_t* end, const char16_t* closer, char16_t escape,
                           const char16_t** after)
{
    for (; p < end; ++p) {
        if (Lower(*p) != closer[0])
            continue;
        const char16_t* q = p + 1;
        const char16_t* c = closer + 1;
        while (*c && q < end) {
            // An escape character is passed over only where it is not itself the closer's next
            // character. With a backslash as escape, --\> ends a comment just as --> does.
            if (escape != 0 && *q == escape && Lower(*q) != *c) {
                ++q;
                continue;
            }
            if (Lower(*q) != *c)
                break;
            ++q;
            ++c;
        }
        // Testing the closer instead of q accepts one that finishes exactly at end.
        if (*c == 0) {
            *after = q;
            return p;
        }
    }
    *after = end;
    return end;
}

QString Range(const char16_t* from, const char16_t* to)
{
    return QString::fromUtf16(from, static_cast<qsizetype>(to - from));
}

// An element text or attribute value as the options want it.
QString TextValue(const char16_t* from, const char16_t* to, const XMLPARSEINFO& o)
{
    QString text = Range(from, to);
    // The order of the steps matters: references are decoded last, so a character they produce is
    // not taken for an escape character.
    if (o.trim)
        text = text.trimmed();
    if (o.escape != 0 && text.contains(QChar(o.escape))) {
        QString out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == QChar(o.escape)) {
                // The character after an escape is copied whatever it is, so a doubled escape
                // gives one. A single escape at the very end is dropped.
                if (++i >= text.size())
                    break;
            }
            out.append(text[i]);
        }
        text = out;
    }
    if (o.entities && o.entityTable)
        text = o.entityTable->Decode(text);
    return text;
}

void SetError(XMLPARSEINFO* o, const char16_t* at, int code, const QString& text)
{
    // Only the first error is kept; later calls leave its position, code and text alone.
    if (o->error)
        return;
    o->error = true;
    o->errorPosition = at;
    o->errorCode = code;
    o->errorText = text;
}

// An empty text counts as blank, so LoadAt treats a value not yet found like one made of layout
// whitespace.
bool IsBlank(const QString& s)
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

void AppendTabs(QString& out, int depth)
{
    out.append(u"\r\n");
    for (int i = 0; i < depth; ++i)
        out.append(u'\t');
}

QString Encoded(const QString& text, bool entities, const CXmlEntityTable* table)
{
    return entities && table ? table->Encode(text) : text;
}

} // namespace

// One object made on first use and handed out by reference: a change by one caller is seen by
// every later user.
XMLPARSEINFO& XMLPARSEINFO::Default()
{
    static XMLPARSEINFO options;
    return options;
}

// Shared and changeable like the parse options. AppendXml counts its depth in the object it is
// given, which may be this one.
XMLWRITEOPTIONS& XMLWRITEOPTIONS::Default()
{
    static XMLWRITEOPTIONS options;
    return options;
}

QString CXmlAttribute::GetXml(const XMLWRITEOPTIONS& o) const
{
    QString out = m_strName;
    out.append(u'=');
    out.append(QChar(o.quote));
    out.append(Encoded(m_strValue, o.entities, o.entityTable));
    out.append(QChar(o.quote));
    // The space separates this attribute from the next. It also stays after the last one, before
    // the end of the tag, where LoadAttributes skips it on reading.
    out.append(u' ');
    return out;
}

CXmlNode::~CXmlNode() = default;

// Name, value, kind and links stay untouched. LoadAt relies on that: a child receives its kind,
// parent and document first, and LoadAt then begins with Clear.
void CXmlNode::Clear()
{
    m_attributes.clear();
    m_children.clear();
}

// Null covers bad arguments, text without a complete start tag and reported errors; only the last
// set error in the options.
const char16_t* CXmlNode::Load(const char16_t* text, const char16_t* end, XMLPARSEINFO* options)
{
    if (!text || !options || end < text)
        return nullptr;
    return LoadAt(text, end, options, 0);
}

// Reads one declaration, comment or CDATA section at p and returns the position after it. Null
// means either that something else stands at p or that the closer is missing; LoadAt tells the two
// apart by testing the openers again. A node still looking for its own element does not keep the
// result itself: a declaration goes to the document, the others to the parent.
const char16_t* CXmlNode::LoadMarkup(const char16_t* p, const char16_t* end, XMLPARSEINFO* o, int* kind)
{
    const char16_t* after = end;
    if (StartsNoCase(p, end, u"<?")) {
        const char16_t* close = FindCloser(p + 2, end, u"?>", o->escape, &after);
        if (close == end)
            return nullptr;
        // Without a document the declaration is still passed over, but not kept.
        if (m_pDocument) {
            auto decl = std::make_unique<CXmlNode>();
            decl->m_nKind = kDeclaration;
            const char16_t* nameEnd = FindAny(p + 2, close, u" ?>");
            decl->m_strName = Range(p + 2, nameEnd);
            // Reading is limited to the text before the closer, so reaching close is the normal
            // end here and the returned null is ignored.
            decl->LoadAttributes(nameEnd, close, o, true);
            m_pDocument->AppendChild(std::move(decl));
        }
        *kind = kDeclaration;
        return after;
    }
    const bool comment = StartsNoCase(p, end, u"<!--");
    const bool cdata = !comment && StartsNoCase(p, end, u"<![cdata[");
    if (!comment && !cdata)
        return nullptr;
    // 4 and 9 are the lengths of the two openers. The content is taken raw, without trimming,
    // escapes or entities, and AppendXml writes it back raw.
    const char16_t* from = p + (comment ? 4 : 9);
    const char16_t* close = FindCloser(from, end, comment ? u"-->" : u"]]>", o->escape, &after);
    if (close == end)
        return nullptr;
    // The document keeps what stands after its root; a node places it beside itself.
    CXmlNode* target = m_nKind == kDocument ? this : m_pParent;
    if (target) {
        auto node = std::make_unique<CXmlNode>();
        node->m_nKind = comment ? kComment : kCData;
        node->m_strName = comment ? QStringLiteral("#COMMENT") : QStringLiteral("#CDATA");
        node->m_strValue = Range(from, close);
        target->AppendChild(std::move(node));
    }
    *kind = comment ? kComment : kCData;
    return after;
}

// Stops on the character that ends the tag without consuming it, so that LoadAt can tell an open
// element from a self-closed one. Null means that the text ran out or a name had no end;
// attributes read before that stay in the node.
const char16_t* CXmlNode::LoadAttributes(const char16_t* p, const char16_t* end, XMLPARSEINFO* o,
                                         bool declaration)
{
    const char16_t* start = p;
    for (;;) {
        p = SkipSpace(p, end);
        if (p >= end)
            return nullptr;
        if (*p == u'>' || *p == u'/' || (declaration && *p == u'?'))
            return p;
        // A name ends only at a space or '=', past the end of the tag if need be.
        const char16_t* nameEnd = FindAny(p, end, u" =");
        if (nameEnd == end) {
            SetError(o, p, kAttributeError, QStringLiteral("<%1> attribute has error ").arg(m_strName));
            return nullptr;
        }
        // Repeated names are not merged: each occurrence is appended, GetAttribute finds the first
        // and GetAttributes returns them all.
        CXmlAttribute* a = AppendAttribute(Range(p, nameEnd), QString());
        p = SkipSpace(nameEnd, end);
        // A name without '=' keeps its empty value, and the loop goes on with the next attribute.
        if (p >= end || *p != u'=')
            continue;
        p = SkipSpace(p + 1, end);
        if (p >= end)
            return nullptr;
        if (*p == u'"' || *p == u'\'') {
            const char16_t* close = FindUnescaped(start, p + 1, end, *p, o->escape);
            a->m_strValue = TextValue(p + 1, close, *o);
            if (close == end)
                return nullptr;
            p = close + 1;
        } else {
            // An unquoted value ends only at a space or '>'. In x=1/> the slash therefore belongs
            // to the value, and the element counts as open.
            const char16_t* close = FindAny(p, end, u" >");
            a->m_strValue = TextValue(p, close, *o);
            p = close;
        }
    }
}

// Reads one element, beginning at the next '<' and passing over text before it. The result is
// normally the position after the element. If a closing tag comes first, its own position is
// returned, because it belongs to the parent, which compares the name.
const char16_t* CXmlNode::LoadAt(const char16_t* p, const char16_t* end, XMLPARSEINFO* o, int depth)
{
    Clear();
    // Each nesting level is one recursive call, so the limit bounds stack use. A closing tag is
    // also met by a child one level down: at depth kMaxDepth a self-closed element passes, while
    // one with a closing tag is refused.
    if (depth > kMaxDepth) {
        SetError(o, p, kTooDeep, QStringLiteral("Elements are nested too deeply."));
        return nullptr;
    }
    const char16_t* start = p;
    for (;;) {
        p = Find(p, end, u'<');
        if (p == end)
            return nullptr;
        if (p + 1 < end && p[1] == u'/')
            return p;
        int kind = kElement;
        const char16_t* after = LoadMarkup(p, end, o, &kind);
        if (!after) {
            // An opener without its closer: the text ends inside it.
            if (StartsNoCase(p, end, u"<?") || StartsNoCase(p, end, u"<!--") ||
                StartsNoCase(p, end, u"<![cdata["))
                return nullptr;
            break;
        }
        // Inside an element a single comment or section ends the call, so the parent can pick up
        // text that follows it. Before a root the loop goes on, since the element is still to
        // come.
        if ((kind == kComment || kind == kCData) && m_pParent && m_pParent->m_nKind != kDocument)
            return after;
        p = SkipSpace(after, end);
    }

    const char16_t* nameEnd = FindAny(p + 1, end, u" />\t\r\n");
    m_strName = Range(p + 1, nameEnd);
    p = LoadAttributes(nameEnd, end, o, false);
    if (!p)
        return nullptr;
    if (*p == u'/') {
        if (p + 1 < end && p[1] == u'>')
            return p + 2;
        SetError(o, p, kNotClosed, QStringLiteral("Element must be closed."));
        return nullptr;
    }
    ++p; // '>'
    const char16_t* textEnd = FindUnescaped(start, p, end, u'<', o->escape);
    // This is the text before the first child or closing tag. In indented input it is often only
    // whitespace, and text found later may then replace it.
    m_strValue = TextValue(p, textEnd, *o);
    p = textEnd;

    while (p < end) {
        if (Find(p, end, u'<') == end) {
            // The text ends inside this element: what was read stands.
            if (IsBlank(m_strValue))
                m_strValue = TextValue(p, end, *o);
            return end;
        }
        auto child = std::make_unique<CXmlNode>();
        child->m_pParent = this;
        child->m_pDocument = m_pDocument;
        child->m_nKind = m_nKind;
        const char16_t* r = child->LoadAt(p, end, o, depth + 1);
        if (!r)
            return nullptr;
        // A nameless child met only a closing tag, or a comment or section that LoadMarkup has
        // already added to this node.
        if (!child->m_strName.isEmpty())
            m_children.push_back(std::move(child));
        p = r;
        if (end - p >= 2 && p[0] == u'<' && p[1] == u'/') {
            const char16_t* q = SkipSpace(p + 2, end);
            const char16_t* closeEnd = FindAny(q, end, u" >");
            if (closeEnd == end) {
                SetError(o, p, kCloseNameOpen, QStringLiteral("it must be closed with </%1>").arg(m_strName));
                return nullptr;
            }
            const QStringView closeName(q, closeEnd - q);
            if (closeName == m_strName)
                return closeEnd + 1;
            // With force, a closing tag of another name is skipped and this element stays open: in
            // <a></b></a> the </b> is ignored and </a> closes the element.
            if (!o->force) {
                SetError(o, p, kMismatch,
                         QStringLiteral("'<%1> ... </%2>' is not wel-formed.")
                             .arg(m_strName, closeName.toString()));
                return nullptr;
            }
            p = closeEnd + 1;
        } else if (p < end && *p != u'<' && IsBlank(m_strValue)) {
            // Only the first text that is not blank becomes the value: <a><b/>y</a> gives y, but
            // <a>x<b/>y</a> keeps x, and the search for the next '<' passes over y.
            const char16_t* e = FindUnescaped(start, p, end, u'<', o->escape);
            m_strValue = TextValue(p, e, *o);
            p = e;
        }
    }
    // Running out of text between tags is no error: for <a><b>x, b gets the value x and both
    // elements are kept.
    return end;
}

CXmlNode* CXmlNode::GetChild(int index) const
{
    return index >= 0 && index < GetChildCount() ? m_children[static_cast<std::size_t>(index)].get()
                                                 : nullptr;
}

// Ignores case, unlike FindChildren, FindDescendant and GetAttribute, which need the exact name.
// The GetChild... lookups by name go through here and so ignore the case of the child's name as
// well.
CXmlNode* CXmlNode::FindChild(const QString& name) const
{
    for (const auto& c : m_children)
        if (c->m_strName.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

std::vector<CXmlNode*> CXmlNode::FindChildren(const QString& name) const
{
    std::vector<CXmlNode*> out;
    for (const auto& c : m_children)
        if (c->m_strName == name)
            out.push_back(c.get());
    return out;
}

// Searches depth first: a child's whole branch is looked through before its next sibling, so a
// deep match in the first child wins over a direct second child.
CXmlNode* CXmlNode::FindDescendant(const QString& name) const
{
    for (const auto& c : m_children) {
        if (c->m_strName == name)
            return c.get();
        if (CXmlNode* d = c->FindDescendant(name))
            return d;
    }
    return nullptr;
}

// Null means there is no such child, whereas an empty value gives a pointer to an empty string.
// The pointer leads into the child and must not be used after that child is deleted.
const QString* CXmlNode::GetChildValue(const QString& name) const
{
    const CXmlNode* c = FindChild(name);
    return c ? &c->m_strValue : nullptr;
}

// A missing child and an empty one both give an empty text. Unlike GetChildValue this includes
// CDATA, which is stored as a child node: for <a><![CDATA[x]]></a> the value of a is empty and its
// text is x.
QString CXmlNode::GetChildText(const QString& name, const XMLWRITEOPTIONS& options) const
{
    const CXmlNode* c = FindChild(name);
    return c ? c->GetText(options) : QString();
}

CXmlAttribute* CXmlNode::GetChildAttribute(const QString& child, const QString& attribute) const
{
    const CXmlNode* c = FindChild(child);
    return c ? c->GetAttribute(attribute) : nullptr;
}

const QString* CXmlNode::GetChildAttributeValue(const QString& child, const QString& attribute) const
{
    const CXmlAttribute* a = GetChildAttribute(child, attribute);
    return a ? &a->m_strValue : nullptr;
}

CXmlAttribute* CXmlNode::GetAttribute(const QString& name) const
{
    for (const auto& a : m_attributes)
        if (a->m_strName == name)
            return a.get();
    return nullptr;
}

const QString* CXmlNode::GetAttributeValue(const QString& name) const
{
    const CXmlAttribute* a = GetAttribute(name);
    return a ? &a->m_strValue : nullptr;
}

std::vector<CXmlAttribute*> CXmlNode::GetAttributes(const QString& name) const
{
    std::vector<CXmlAttribute*> out;
    for (const auto& a : m_attributes)
        if (a->m_strName == name)
            out.push_back(a.get());
    return out;
}

std::unique_ptr<CXmlNode> CXmlNode::CreateNode(const QString& name, const QString& value)
{
    auto n = std::make_unique<CXmlNode>();
    n->m_strName = name;
    n->m_strValue = value;
    return n;
}

std::unique_ptr<CXmlAttribute> CXmlNode::CreateAttribute(const QString& name, const QString& value)
{
    auto a = std::make_unique<CXmlAttribute>();
    a->m_strName = name;
    a->m_strValue = value;
    return a;
}

// Takes ownership and returns a pointer that stays valid while the node remains in the tree, even
// when the list grows, because the list holds pointers. Only the node itself gets the new document
// link; its descendants keep theirs.
CXmlNode* CXmlNode::AppendChild(std::unique_ptr<CXmlNode> node)
{
    if (!node)
        return nullptr;
    node->m_pParent = this;
    node->m_pDocument = m_pDocument;
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

CXmlNode* CXmlNode::AppendChild(const QString& name, const QString& value)
{
    return AppendChild(CreateNode(name, value));
}

CXmlAttribute* CXmlNode::AppendAttribute(std::unique_ptr<CXmlAttribute> attribute)
{
    if (!attribute)
        return nullptr;
    attribute->m_pParent = this;
    m_attributes.push_back(std::move(attribute));
    return m_attributes.back().get();
}

CXmlAttribute* CXmlNode::AppendAttribute(const QString& name, const QString& value)
{
    return AppendAttribute(CreateAttribute(name, value));
}

namespace {

// Compares addresses only, so a pointer that is not in the list gives null and changes nothing.
// The detached item keeps its old parent link until it is appended again. Later items move down by
// one index.
template <class T> std::unique_ptr<T> Detach(std::vector<std::unique_ptr<T>>& list, T* item)
{
    auto it = std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<T> out = std::move(*it);
    list.erase(it);
    return out;
}

} // namespace

bool CXmlNode::RemoveChild(CXmlNode* node)
{
    // The detached owner is a temporary, so the node and its whole branch are deleted at the end
    // of this statement.
    return Detach(m_children, node) != nullptr;
}
std::unique_ptr<CXmlNode> CXmlNode::DetachChild(CXmlNode* node)
{
    return Detach(m_children, node);
}

// Copies everything but the children. The parent link is copied too, although that parent does not
// list this node. The source must lie outside this node's own branch, because Clear deletes the
// branch before anything is read.
void CXmlNode::CopyNode(const CXmlNode& source)
{
    if (&source == this)
        return;
    Clear();
    m_strName = source.m_strName;
    m_strValue = source.m_strValue;
    m_nKind = source.m_nKind;
    m_pParent = source.m_pParent;
    m_pDocument = source.m_pDocument;
    for (const auto& a : source.m_attributes)
        AppendAttribute(a->m_strName, a->m_strValue);
}

void CXmlNode::CopyBranch(const CXmlNode& source)
{
    if (&source == this)
        return;
    CopyNode(source);
    for (const auto& c : source.m_children)
        AppendChildBranch(*c);
}

// The copy is complete before it joins the list, so a node can append a copy of its own branch
// without copying the copy.
CXmlNode* CXmlNode::AppendChildBranch(const CXmlNode& source)
{
    auto copy = std::make_unique<CXmlNode>();
    copy->CopyBranch(source);
    // This has to follow CopyBranch, which sets the parent link to that of the source.
    copy->m_pParent = this;
    CXmlNode* out = copy.get();
    m_children.push_back(std::move(copy));
    return out;
}

QString CXmlNode::GetXml(XMLWRITEOPTIONS& options) const
{
    QString out;
    AppendXml(out, options);
    return out;
}

// Appends this node and its branch to one shared string. The depth in the options serves as the
// indentation counter for the whole recursion, which is why they are not const; each element
// restores it before returning.
void CXmlNode::AppendXml(QString& out, XMLWRITEOPTIONS& o) const
{
    if (o.formatted)
        AppendTabs(out, o.depth);
    switch (m_nKind) {
    case kDocument:
        for (const auto& c : m_children)
            c->AppendXml(out, o);
        return;
    case kDeclaration:
        out.append(u"<?").append(m_strName);
        if (!m_attributes.empty())
            out.append(u' ');
        for (const auto& a : m_attributes)
            out.append(a->GetXml(o));
        out.append(u"?>");
        return;
    case kComment:
        out.append(u"<!--").append(m_strValue).append(u"-->");
        return;
    case kCData:
        out.append(u"<![CDATA[").append(m_strValue).append(u"]]>");
        return;
    default:
        break;
    }
    out.append(u'<').append(m_strName);
    if (!m_attributes.empty())
        out.append(u' ');
    for (const auto& a : m_attributes)
        out.append(a->GetXml(o));
    if (m_children.empty() && m_strValue.isEmpty()) {
        out.append(u"/>");
        return;
    }
    out.append(u'>');
    // An element with text alone stays on one line, since added line breaks would become part of
    // its value on reading. With children, for example at depth 0, they are written at depth 1 and
    // the closing tag again at 0.
    const bool indent = o.formatted && !m_children.empty();
    if (indent)
        ++o.depth;
    for (const auto& c : m_children)
        c->AppendXml(out, o);
    // The value follows all children, wherever it stood in the source: <a>x<b/></a> is written as
    // <a><b/>x</a>.
    if (!m_strValue.isEmpty()) {
        if (indent)
            AppendTabs(out, o.depth);
        out.append(Encoded(m_strValue, o.entities, o.entityTable));
    }
    if (indent)
        AppendTabs(out, o.depth - 1);
    out.append(u"</").append(m_strName).append(u'>');
    if (indent)
        --o.depth;
}

// Uses the same order as AppendXml, children before the node's own value, so <a>x<b>y</b></a>
// gives yx. Declarations and comments add nothing, and CDATA is returned without encoding.
QString CXmlNode::GetText(const XMLWRITEOPTIONS& options) const
{
    switch (m_nKind) {
    case kDocument: {
        QString out;
        for (const auto& c : m_children)
            out.append(c->GetText(options));
        return out;
    }
    case kDeclaration:
    case kComment:
        return QString();
    case kCData:
        return m_strValue;
    default:
        break;
    }
    QString out;
    for (const auto& c : m_children)
        out.append(c->GetText(XMLWRITEOPTIONS::Default()));
    out.append(Encoded(m_strValue, options.entities, options.entityTable));
    return out;
}

CXmlDocument::CXmlDocument()
{
    m_nKind = kDocument;
    m_pDocument = this;
}

// The returned position and any error position point into the caller's string, so they hold only
// while that string lives unchanged.
const char16_t* CXmlDocument::Load(const QString& text, XMLPARSEINFO* options)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    return Load(p, p + text.size(), options);
}

// The old content is dropped first, even when the arguments are then refused. If loading fails,
// the root is discarded, but declarations and comments read before it may already be among the
// children.
const char16_t* CXmlDocument::Load(const char16_t* text, const char16_t* end, XMLPARSEINFO* options)
{
    Clear();
    if (!text || !options || end < text)
        return nullptr;
    auto root = std::make_unique<CXmlNode>();
    root->m_pParent = this;
    root->m_pDocument = this;
    const char16_t* p = root->Load(text, end, options);
    if (!p || root->m_strName.isEmpty())
        return nullptr;
    // What preceded the root was appended while it loaded, so adding the root now keeps the order
    // of the text.
    m_children.push_back(std::move(root));
    // Comments and declarations after the root belong to the document too.
    for (;;) {
        const char16_t* q = SkipSpace(p, end);
        int kind = kElement;
        const char16_t* after = q < end ? LoadMarkup(q, end, options, &kind) : nullptr;
        // Anything else after the root ends loading without an error; the result tells the caller
        // where the unread rest begins.
        if (!after)
            return p;
        p = after;
    }
}

// The root need not be the first child, as declarations and comments before it are children too.
CXmlNode* CXmlDocument::GetRoot() const
{
    for (const auto& c : m_children)
        if (c->m_nKind == kElement)
            return c.get();
    return nullptr;
}
