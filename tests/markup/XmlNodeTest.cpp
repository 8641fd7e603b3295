/*
 * Exercises the Base64 coder and the XML reader, entity coder, writer and node tree, comparing
 * exact text, error codes and node pointers. The Base64 tests mostly go through Encode and Decode,
 * which size the buffers for the raw calls. Most XML tests go through Parse, which keeps source
 * text, options and document in one heap object, so a test can read the tree and the reported
 * error side by side. Writer and tree tests also build or copy nodes by hand, and the writer's
 * output is parsed again to prove the round trip.
 */
#include "markup/Base64.h"
#include "markup/XmlNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qx::markup;

struct Parsed {
    CXmlDocument doc;
    XMLPARSEINFO options;
    const char16_t* end = nullptr;
    QString text;
    CXmlNode* Root() const { return doc.GetRoot(); }
};

// Parses with the default options (or the ones given) and keeps the text alive.
std::unique_ptr<Parsed> Parse(const QString& text, XMLPARSEINFO options = XMLPARSEINFO())
{
    auto p = std::make_unique<Parsed>();
    p->text = text;
    p->options = options;
    // Load gets the copies held in the heap object, so text and options outlive this call. Errors
    // therefore have to be read from p->options; the caller's own options stay as they were.
    p->end = p->doc.Load(p->text, &p->options);
    return p;
}

std::string Encode(const std::vector<BYTE>& bytes, unsigned flags)
{
    return Base64EncodeText(bytes.data(), bytes.size(), flags);
}

std::vector<BYTE> Decode(const std::string& text)
{
    // The capacity is an upper bound, since padding and skipped characters yield no bytes. Without
    // the cut to n below, comparisons would see trailing zero bytes.
    std::vector<BYTE> out(Base64DecodedCapacity(text.size()));
    std::size_t n = 0;
    EXPECT_TRUE(Base64Decode(text.data(), text.size(), out.data(), &n));
    out.resize(n);
    return out;
}

TEST(Base64, EncodesGroupsPaddingAndLines)
{
    EXPECT_EQ(Encode({'a', 'b', 'c'}, 0), "YWJj");
    // The byte 0xFF splits into 111111 (63, a slash) and 11 filled up to 110000 (48, a 'w'); two
    // '=' complete the group of four.
    EXPECT_EQ(Encode({0xFF}, 0), "/w==");
    EXPECT_EQ(Encode({0xFF}, kBase64NoPadding), "/w");
    EXPECT_EQ(Encode({0xFF, 0xFE}, 0), "//4=");

    // 57 bytes fill one line of 76 characters, which then ends with its line feed; one byte
    // more starts the next line.
    std::vector<BYTE> bytes(57, 0x41);
    std::string text = Encode(bytes, 0);
    ASSERT_EQ(text.size(), 77u);
    EXPECT_EQ(text.back(), '\n');
    bytes.push_back(0x41);
    text = Encode(bytes, 0);
    // Index 76 is the line feed. The 58th byte, 0x41, gives 010000 twice (16, 'Q') plus padding,
    // and this short last line gets no line feed of its own.
    EXPECT_EQ(text.substr(76), "\nQQ==");
    EXPECT_EQ(Encode(bytes, kBase64NoLineBreaks).find('\n'), std::string::npos);
}

TEST(Base64, LengthCoversEveryOutput)
{
    for (unsigned flags = 0; flags < 4; ++flags) {
        // Lengths 0 to 399 take in each remainder modulo 3 and both sides of several 57-byte line
        // ends, where an estimate of the length would be off by one first.
        for (std::size_t n = 0; n < 400; ++n) {
            std::vector<BYTE> bytes(n, 0x5A);
            std::string room(Base64EncodedLength(n, flags), '\0');
            std::size_t written = 0;
            static const BYTE kNone = 0;
            // data() of an empty vector may be null, so length 0 passes the address of a real byte
            // and the case tests the length alone.
            ASSERT_TRUE(Base64Encode(n ? bytes.data() : &kNone, n, room.data(), &written, flags));
            ASSERT_LE(written, room.size()) << n << " bytes, flags " << flags;
            // The promised length may exceed what was written, so just the written part is
            // decoded.
            ASSERT_EQ(Decode(room.substr(0, written)), bytes);
        }
    }
}

TEST(Base64, DecodeSkipsForeignCharactersAndRejectsNulls)
{
    const std::vector<BYTE> abc{'a', 'b', 'c'};
    EXPECT_EQ(Decode("YW\nJj"), abc);
    // Space, carriage return, line feed and the two bytes of a UTF-8 letter are skipped, and
    // padding after an already complete group adds nothing.
    EXPECT_EQ(Decode("Y W\r\nJ\xC3\xA9j=="), abc);
    const std::u16string wide = u"YW\nJj";
    BYTE out[8];
    std::size_t n = 0;
    ASSERT_TRUE(Base64Decode(wide.data(), wide.size(), out, &n));
    EXPECT_EQ(std::vector<BYTE>(out, out + n), abc);
    EXPECT_FALSE(Base64Decode(static_cast<const char*>(nullptr), 1, out, &n));
    EXPECT_FALSE(Base64Encode(abc.data(), 3, nullptr, &n, 0));
}

TEST(XmlEntities, DecodeOnlyWholeReferences)
{
    EXPECT_EQ(XmlDecodeEntities(u"&lt;&amp;&gt;&quot;&apos;"_qs), u"<&>\"'"_qs);
    // Three near misses stay untouched: a name without its semicolon, an unknown name, and a
    // reference cut off by the end of the text.
    EXPECT_EQ(XmlDecodeEntities(u"&lt x &foo; &amp"_qs), u"&lt x &foo; &amp"_qs);
    EXPECT_EQ(XmlEncodeEntities(u"a<b & 'c'"_qs), u"a&lt;b &amp; &apos;c&apos;"_qs);
    EXPECT_EQ(XmlEncodeEntities(u"plain"_qs), u"plain"_qs);
}

TEST(XmlParser, AttributesQuotedUnquotedAndBare)
{
    // The element is never closed, yet a text that ends after the start tag still gives a root and
    // no error.
    auto p = Parse(u"<a b='1' c=2 d >"_qs);
    ASSERT_TRUE(p->Root());
    const CXmlNode* a = p->Root();
    ASSERT_EQ(a->GetAttributeCount(), 3);
    EXPECT_EQ(*a->GetAttributeValue(u"b"_qs), u"1"_qs);
    EXPECT_EQ(*a->GetAttributeValue(u"c"_qs), u"2"_qs);
    // A bare name exists with an empty value, whereas an absent attribute gives a null pointer, so
    // callers can tell the two apart.
    EXPECT_EQ(*a->GetAttributeValue(u"d"_qs), QString());
    EXPECT_EQ(a->GetAttributeValue(u"B"_qs), nullptr); // attribute names compare exactly
    EXPECT_FALSE(p->options.error);
}

TEST(XmlParser, ErrorsKeepTheFirstOne)
{
    // The texts fail on a close tag that differs in case, a slash not directly followed by the
    // closing bracket, a close tag cut short, and a bare attribute that touches the bracket. A
    // space after the bare name, as in the test above, makes that last form valid. Messages are
    // compared character for character, trailing space included.
    struct Case {
        const char16_t* text;
        int code;
        const char16_t* message;
    } const cases[] = {
        {u"<x></X>", 3, u"'<x> ... </X>' is not wel-formed."},
        {u"<a / >", 1, u"Element must be closed."},
        {u"<a><b></b", 2, u"it must be closed with </b>"},
        {u"<a d>", 4, u"<a> attribute has error "},
    };
    for (const Case& c : cases) {
        auto p = Parse(QString::fromUtf16(c.text));
        EXPECT_EQ(p->end, nullptr) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(p->Root(), nullptr);
        EXPECT_TRUE(p->options.error);
        EXPECT_EQ(p->options.errorCode, c.code);
        EXPECT_EQ(p->options.errorText, QString::fromUtf16(c.message));
    }
    // A second parse with the same options keeps the first error.
    XMLPARSEINFO options;
    CXmlDocument doc;
    const QString first = u"<a / >"_qs, second = u"<x></y>"_qs;
    doc.Load(first, &options);
    // By itself this mismatched close tag would give code 3. Code 1 survives because an error
    // already set is left alone, so a parse needs fresh options to report its own error.
    doc.Load(second, &options);
    EXPECT_EQ(options.errorCode, 1);
}

TEST(XmlParser, CloseTagCaseCountsButLookupsIgnoreIt)
{
    auto p = Parse(u"<r><Child>v</Child></r>"_qs);
    ASSERT_TRUE(p->Root());
    EXPECT_EQ(*p->Root()->GetChildValue(u"CHILD"_qs), u"v"_qs);
    // FindChildren compares names exactly, unlike GetChildValue just above, which finds the same
    // child under another case.
    EXPECT_TRUE(p->Root()->FindChildren(u"child"_qs).empty());
}

TEST(XmlParser, EscapeCharacterAndEntities)
{
    // The C++ literals double each backslash: the first text holds one, which the parser drops as
    // an escape, and the second holds two, which become one.
    struct Case {
        const char16_t* text;
        char16_t escape;
        const char16_t* value;
    } const cases[] = {
        {u"<a>C:\\dir</a>", u'\\', u"C:dir"},
        {u"<a>C:\\\\dir</a>", u'\\', u"C:\\dir"},
        {u"<a>&lt;&amp;&gt;</a>", u'\\', u"<&>"},
        {u"<a>&lt x &foo;</a>", u'\\', u"&lt x &foo;"},
        // Without an escape character a backslash is text, also right before the close tag.
        {u"<a>C:\\maps\\</a>", 0, u"C:\\maps\\"},
    };
    for (const Case& c : cases) {
        XMLPARSEINFO options;
        options.escape = c.escape;
        auto p = Parse(QString::fromUtf16(c.text), options);
        ASSERT_TRUE(p->Root()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(p->Root()->m_strValue, QString::fromUtf16(c.value));
    }
    XMLPARSEINFO plain;
    plain.escape = 0;
    // With escape 0 the backslash cannot swallow the quote after it, so the value ends there and b
    // is read as a separate attribute.
    auto p = Parse(u"<a name='share\\' b='x'/>"_qs, plain);
    ASSERT_TRUE(p->Root());
    EXPECT_EQ(*p->Root()->GetAttributeValue(u"name"_qs), u"share\\"_qs);
    EXPECT_EQ(*p->Root()->GetAttributeValue(u"b"_qs), u"x"_qs);
}

TEST(XmlParser, TextAroundChildren)
{
    // Blank text before the first child gives way to the text after it; other text stays.
    auto p = Parse(u"<a>  <b/>after</a>"_qs);
    ASSERT_TRUE(p->Root());
    EXPECT_EQ(p->Root()->m_strValue, u"after"_qs);
    // Text that is not blank blocks the later run: "after" is neither appended nor put in its
    // place.
    p = Parse(u"<a>before<b/>after</a>"_qs);
    EXPECT_EQ(p->Root()->m_strValue, u"before"_qs);
}

TEST(XmlParser, CommentCDataAndEmptyElementBecomeChildrenInOrder)
{
    auto p = Parse(u"<?xml version=\"1.0\"?><!-- top --><r><!-- c --><![CDATA[<a> & <b/>]]><e/></r>"_qs);
    ASSERT_TRUE(p->Root());
    const CXmlNode* r = p->Root();
    ASSERT_EQ(r->GetChildCount(), 3);
    EXPECT_EQ(r->GetChild(0)->m_strName, u"#COMMENT"_qs);
    EXPECT_EQ(r->GetChild(0)->m_strValue, u" c "_qs);
    EXPECT_EQ(r->GetChild(1)->m_strName, u"#CDATA"_qs);
    // CDATA content is taken raw, so its brackets and ampersand are neither parsed as children nor
    // decoded.
    EXPECT_EQ(r->GetChild(1)->m_strValue, u"<a> & <b/>"_qs);
    EXPECT_EQ(r->GetChild(2)->m_strName, u"e"_qs);
    // The declaration and the comment before the root belong to the document.
    ASSERT_EQ(p->doc.GetChildCount(), 3);
    EXPECT_EQ(p->doc.GetChild(0)->m_nKind, CXmlNode::kDeclaration);
    EXPECT_EQ(*p->doc.GetChild(0)->GetAttributeValue(u"version"_qs), u"1.0"_qs);
    EXPECT_EQ(p->doc.GetChild(1)->m_nKind, CXmlNode::kComment);
}

TEST(XmlParser, TruncatedAndHostileTexts)
{
    // A text ending inside a child's text keeps what was read.
    auto p = Parse(u"<a><b>text"_qs);
    ASSERT_TRUE(p->Root());
    EXPECT_FALSE(p->options.error);
    EXPECT_EQ(*p->Root()->GetChildValue(u"b"_qs), u"text"_qs);

    // Unlike text that ends between tags, an end inside a comment, CDATA section, declaration or
    // quoted value leaves no root, and neither does text without markup.
    const QString unfinished[] = {u"<a><!-- open"_qs, u"<a><![CDATA[x"_qs, u"<?xml"_qs,
                                  u"<a b='x"_qs,      u"no markup"_qs,     QString()};
    for (const QString& t : unfinished)
        EXPECT_EQ(Parse(t)->Root(), nullptr) << t.toStdString();

    // Nesting deeper than any markup needs stops with an error instead of exhausting the stack.
    QString deep;
    for (int i = 0; i < 100000; ++i)
        deep += u"<a>";
    p = Parse(deep);
    EXPECT_EQ(p->Root(), nullptr);
    // Missing close tags alone are accepted, as the first text of this test shows, so the error
    // here comes from the depth.
    EXPECT_EQ(p->options.errorCode, CXmlNode::kTooDeep);
}

TEST(XmlWriter, FormattedTextReadsBack)
{
    CXmlDocument doc;
    CXmlNode* root = doc.AppendChild(u"r"_qs, QString());
    root->AppendAttribute(u"name"_qs, u"A&B"_qs);
    root->AppendChild(u"empty"_qs, QString());
    root->AppendChild(u"v"_qs, u"1 < 2"_qs);
    XMLWRITEOPTIONS options;
    EXPECT_EQ(doc.GetXml(options),
              u"\r\n\r\n<r name=\"A&amp;B\" >\r\n\t<empty/>\r\n\t<v>1 &lt; 2</v>\r\n</r>"_qs);
    // The writer counts nesting in the caller's options and must bring the count back to 0, or the
    // next write with the same object would start indented.
    EXPECT_EQ(options.depth, 0);
    options.formatted = false;
    EXPECT_EQ(root->GetXml(options), u"<r name=\"A&amp;B\" ><empty/><v>1 &lt; 2</v></r>"_qs);

    auto p = Parse(root->GetXml(options));
    ASSERT_TRUE(p->Root());
    EXPECT_EQ(*p->Root()->GetAttributeValue(u"name"_qs), u"A&B"_qs);
    EXPECT_EQ(*p->Root()->GetChildValue(u"v"_qs), u"1 < 2"_qs);
    // GetChildText returns the content as markup, still encoded, while GetChildValue returns the
    // decoded value.
    EXPECT_EQ(p->Root()->GetChildText(u"v"_qs, options), u"1 &lt; 2"_qs);
}

TEST(XmlTree, CopyBranchRelinksParentsAndDetachKeepsNode)
{
    auto p = Parse(u"<r a='1'><b><c x='2'/></b></r>"_qs);
    ASSERT_TRUE(p->Root());
    CXmlNode copy;
    copy.CopyBranch(*p->Root());
    ASSERT_EQ(copy.GetChildCount(), 1);
    const CXmlNode* b = copy.GetChild(0);
    // Copied nodes must point to their new parents; a link left on the source tree would dangle
    // once that tree is freed.
    EXPECT_EQ(b->m_pParent, &copy);
    EXPECT_EQ(b->GetChild(0)->m_pParent, b);
    EXPECT_EQ(*b->GetChildAttributeValue(u"c"_qs, u"x"_qs), u"2"_qs);
    EXPECT_EQ(copy.FindDescendant(u"c"_qs), b->GetChild(0));

    auto detached = copy.DetachChild(copy.GetChild(0));
    ASSERT_TRUE(detached);
    EXPECT_EQ(copy.GetChildCount(), 0);
    // The detached node is no longer in the child list, so RemoveChild does not find it and
    // reports false.
    EXPECT_FALSE(copy.RemoveChild(detached.get()));
}

} // namespace
