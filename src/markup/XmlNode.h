// A small document object model for XML text held as UTF-16: elements, declarations, comments
// and CDATA sections with their attributes, parsed from text, searched by name, built and copied
// by program code and written back as text. It does not validate: no document types, no
// namespaces, no numeric character references, only the five predefined entities; one
// configurable character (the backslash by default) escapes the next one in texts and values.
#pragma once

#include "markup/XmlEntityTable.h"

#include <QString>
#include <memory>
#include <vector>

struct XMLPARSEINFO {
    bool trim = false;    // strip white space around texts and values
    bool entities = true; // decode entity references in texts and values
    const CXmlEntityTable* entityTable = &CXmlEntityTable::Global();
    char16_t escape = u'\\'; // 0: no escape character
    bool force = false;      // go on after a close tag that does not match
    // The first error of every parse made with these options; never cleared by the parser.
    bool error = false;
    const char16_t* errorPosition = nullptr;
    int errorCode = 0;
    QString errorText;

    static XMLPARSEINFO& Default();
};

struct XMLWRITEOPTIONS {
    bool formatted = true; // line breaks and tab indentation
    bool entities = true;  // encode entity characters in texts and values
    char16_t quote = u'"';
    const CXmlEntityTable* entityTable = &CXmlEntityTable::Global();
    int depth = 0; // indentation while writing

    static XMLWRITEOPTIONS& Default();
};

class CXmlNode;

class CXmlAttribute {
public:
    QString GetXml(const XMLWRITEOPTIONS& options) const;

    QString m_strName;
    QString m_strValue;
    CXmlNode* m_pParent = nullptr;
};

class CXmlNode {
public:
    enum Kind : int { kElement = 0, kDeclaration = 1, kComment = 2, kCData = 3, kDocument = 4 };
    // Parse errors; 5 stops a text nested deeper than any file we read needs, before the
    // recursion could exhaust the stack.
    enum Error : int { kNotClosed = 1, kCloseNameOpen = 2, kMismatch = 3, kAttributeError = 4, kTooDeep = 5 };
    static constexpr int kMaxDepth = 256;

    CXmlNode() = default;
    virtual ~CXmlNode();
    CXmlNode(const CXmlNode&) = delete;
    CXmlNode& operator=(const CXmlNode&) = delete;

    // Parses one element from text (end = one past its last unit) into this node. Returns the
    // position just past the element, or null on a parse error (recorded in options) or when
    // the text holds no '<'.
    const char16_t* Load(const char16_t* text, const char16_t* end, XMLPARSEINFO* options);

    void Clear();
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CXmlNode* GetChild(int index) const;
    // Child names compare without regard to letter case here, exactly in FindChildren.
    CXmlNode* FindChild(const QString& name) const;
    std::vector<CXmlNode*> FindChildren(const QString& name) const;
    CXmlNode* FindDescendant(const QString& name) const;
    const QString* GetChildValue(const QString& name) const;
    QString GetChildText(const QString& name, const XMLWRITEOPTIONS& options) const;
    CXmlAttribute* GetChildAttribute(const QString& child, const QString& attribute) const;
    const QString* GetChildAttributeValue(const QString& child, const QString& attribute) const;
    // Attribute names compare exactly.
    CXmlAttribute* GetAttribute(const QString& name) const;
    const QString* GetAttributeValue(const QString& name) const;
    std::vector<CXmlAttribute*> GetAttributes(const QString& name) const;
    int GetAttributeCount() const { return static_cast<int>(m_attributes.size()); }

    static std::unique_ptr<CXmlNode> CreateNode(const QString& name, const QString& value);
    static std::unique_ptr<CXmlAttribute> CreateAttribute(const QString& name, const QString& value);
    CXmlNode* AppendChild(std::unique_ptr<CXmlNode> node);
    CXmlNode* AppendChild(const QString& name, const QString& value);
    CXmlAttribute* AppendAttribute(std::unique_ptr<CXmlAttribute> attribute);
    CXmlAttribute* AppendAttribute(const QString& name, const QString& value);
    bool RemoveChild(CXmlNode* node);
    std::unique_ptr<CXmlNode> DetachChild(CXmlNode* node);
    void CopyNode(const CXmlNode& source);
    void CopyBranch(const CXmlNode& source);
    CXmlNode* AppendChildBranch(const CXmlNode& source);

    QString GetXml(XMLWRITEOPTIONS& options) const;
    QString GetText(const XMLWRITEOPTIONS& options) const;

    QString m_strName;
    QString m_strValue;
    CXmlNode* m_pParent = nullptr;
    std::vector<std::unique_ptr<CXmlNode>> m_children;
    std::vector<std::unique_ptr<CXmlAttribute>> m_attributes;
    int m_nKind = kElement;
    CXmlNode* m_pDocument = nullptr;

protected:
    const char16_t* LoadAt(const char16_t* p, const char16_t* end, XMLPARSEINFO* options, int depth);
    const char16_t* LoadAttributes(const char16_t* p, const char16_t* end, XMLPARSEINFO* options,
                                   bool declaration);
    // Consumes one declaration, comment or CDATA section at p; null when p starts none.
    const char16_t* LoadMarkup(const char16_t* p, const char16_t* end, XMLPARSEINFO* options, int* kind);
    void AppendXml(QString& out, XMLWRITEOPTIONS& options) const;
};

// A node of kind 4 holding the top-level nodes of a text: declarations, comments, the root.
class CXmlDocument : public CXmlNode {
public:
    CXmlDocument();

    // Parses the root element and what stands before it; returns the position after the root,
    // or null (then no root is kept).
    const char16_t* Load(const char16_t* text, const char16_t* end, XMLPARSEINFO* options);
    const char16_t* Load(const char16_t* text, const char16_t* end) { return Load(text, end, &m_parseInfo); }
    const char16_t* Load(const QString& text, XMLPARSEINFO* options);
    CXmlNode* GetRoot() const;
    XMLPARSEINFO& ParseInfo() { return m_parseInfo; }

private:
    XMLPARSEINFO m_parseInfo;
};
