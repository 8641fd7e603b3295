/*
 * Translates the five predefined XML characters to references and back through one shared list of
 * rows, each holding a character, its reference and the reference's length. Decoding and encoding
 * both walk the text once from left to right, look up a match in the rows and build a new string.
 * Output already written is not looked at again.
 */
#include "markup/XmlEntityTable.h"

namespace {

XMLENTITY Row(char16_t c, const char16_t* ref)
{
    XMLENTITY e;
    e.character = c;
    int n = 0;
    // At most 10 units go into the 11-unit array, so its zeroed last unit always ends the
    // reference.
    while (ref[n] != 0 && n < 10) {
        e.reference[n] = ref[n];
        ++n;
    }
    e.length = n;
    return e;
}

} // namespace

const CXmlEntityTable& CXmlEntityTable::Global()
{
    static const CXmlEntityTable table({Row(u'&', u"&amp;"), Row(u'"', u"&quot;"), Row(u'\'', u"&apos;"),
                                        Row(u'<', u"&lt;"), Row(u'>', u"&gt;")});
    return table;
}

const XMLENTITY* CXmlEntityTable::FindByChar(char16_t character) const
{
    for (const XMLENTITY& e : m_rows)
        if (e.character == character)
            return &e;
    return nullptr;
}

const XMLENTITY* CXmlEntityTable::FindByReference(const char16_t* text, qsizetype available) const
{
    for (const XMLENTITY& e : m_rows) {
        // This test comes before the comparison, which therefore never reads past available.
        if (e.length <= 0 || e.length > available)
            continue;
        bool match = true;
        for (int i = 0; i < e.length && match; ++i)
            match = text[i] == e.reference[i];
        if (match)
            return &e;
    }
    return nullptr;
}

QString CXmlEntityTable::Decode(const QString& text) const
{
    // Every reference starts with '&': most texts have none and come back as they are.
    if (!text.contains(u'&'))
        return text;
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const XMLENTITY* e = p[i] == u'&' ? FindByReference(p + i, n - i) : nullptr;
        if (e) {
            out.append(QChar(e->character));
            // Stepping over the whole reference keeps its characters from matching again: &amp;lt;
            // becomes &lt; and stays so.
            i += e->length;
        } else {
            out.append(QChar(p[i]));
            ++i;
        }
    }
    return out;
}

QString CXmlEntityTable::Encode(const QString& text) const
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // An & that already begins a reference is encoded too: &lt; becomes &amp;lt;, which Decode
        // turns back into &lt;.
        if (const XMLENTITY* e = FindByChar(c.unicode()))
            out.append(QStringView(e->reference, e->length));
        else
            out.append(c);
    }
    return out;
}

QString XmlDecodeEntities(const QString& text)
{
    return CXmlEntityTable::Global().Decode(text);
}
QString XmlEncodeEntities(const QString& text)
{
    return CXmlEntityTable::Global().Encode(text);
}
