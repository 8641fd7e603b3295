// What the XML markup writer and reader share: the value forms of the file, the working record
// of one Element entry and the table of element kinds with their entries.
#pragma once

#include "markup/AnnotateElement.h"
#include "markup/XmlNode.h"
#include "app/SettingsTypes.h"

#include <QString>
#include <memory>
#include <string>

namespace qx::markup {

// Replaces, in place, the five characters that end or break XML text by their references and
// leaves out the characters XML cannot hold at all.
void EscapeXmlText(QString& text);

// Builds XML markup text as UTF-8, one entry a line ended by a bare line feed (the file turns
// them into CR LF). Lengths are divided by the unit divisor.
class CXmlMarkupText {
public:
    explicit CXmlMarkupText(double divisor) : m_dDivisor(divisor) {}

    void Open(const char* name);
    void Close(const char* name);
    void Text(const char* name, const QString& value);
    void Text(const char* name, const char16_t* value) { Text(name, QString::fromUtf16(value)); }
    void Int(const char* name, long long value);
    void Real(const char* name, double value);
    void Length(const char* name, double value) { Real(name, value / m_dDivisor); }
    void Color(const char* name, COLORREF color);
    void Date(const char* name, const SYSTEMTIME& time, const QString* modifier = nullptr);
    // "boundary" or "insertrect" with four lengths.
    void Rect(const char* name, double x1, double y1, double x2, double y2);
    void Points(const DPOINT* points, std::size_t count, double dx, double dy);
    // A packed DIB or sound: zlib-compressed when that makes it smaller, base64 in CDATA.
    void Data(const char* name, const BYTE* data, std::size_t size);
    // A font: height and width divided by the divisor and truncated toward zero.
    void Font(const LOGFONTW& font);

    // Escaped text for an attribute value (between apostrophes).
    void AppendEscaped(const QString& value);
    void AppendRaw(const char* text) { m_out.append(text); }
    void AppendInt(long long value);
    void AppendReal(double value);
    std::string& Out() { return m_out; }
    double Divisor() const { return m_dDivisor; }

private:
    std::string m_out;
    double m_dDivisor;
};

// One Element entry as read, before the element is built; lengths already times the unit factor.
struct XmlElementEntry {
    const CXmlNode* node = nullptr;
    double factor = 1.0;
    bool producer = false; // the file names its Application: it carries every kind entry

    QString type;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;     // Boundary: x1 left, y1 bottom, x2 right, y2 top
    double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0; // insertrect, relative to the position
    double insertX = 0, insertY = 0;
    double rotation = 0;
    QString text;
    // The folder of the markup file, whose files the entry may name; empty for text that came
    // without a file (a DDE command).
    QString folder;
    double textAngle = 0; // the container's angle for new texts and stamps
    QString fileName;
    LOGFONTW font; // its height not yet times the factor
    COLORREF textColor = 0;
    COLORREF backColor = 0xFFFFFF;
    bool textColorGiven = false, backColorGiven = false;

    // A kind entry's text; null when the entry is missing.
    const QString* Child(const char* name) const;
    // A kind entry as a real or integer; fallback when missing or empty.
    double Real(const char* name, double fallback = 0.0) const;
    long long Int(const char* name, long long fallback = 0) const;
    // The absolute points of the entry's "points"; false when it is missing.
    bool ReadPoints(std::vector<DPOINT>* points) const;
};

// How one element kind goes into and comes out of the file.
struct XmlKind {
    int type;
    // Appends the kind entries of the element.
    void (*write)(CXmlMarkupText& out, const CAnnotateElement& element);
    // The element the entry describes, or null when it cannot be built (the entry is skipped).
    std::unique_ptr<CAnnotateElement> (*read)(const XmlElementEntry& entry);
};

// The bytes of the data entry (imagedata, sounddata) of an Element entry: base64 in its first
// child, inflated when the entry gives a compressed size. Damaged data still give the declared
// size, zeros where nothing could be decoded. False (the element is skipped) without the entry
// or its text, for a negative size, and for a size no zlib stream of that text can reach.
bool ReadXmlData(const CXmlNode& element, const char* name, std::vector<BYTE>* data);

// The path of a file named in markup, when it may be read: a name that resolves (links
// followed) into the markup file's folder or below; anything else only when the user allows
// it, which an unattended run never does.
bool ResolveMarkupFile(const QString& folder, const QString& name, QString* path);

// The kind of a type code, or null for a kind the file does not carry.
const XmlKind* FindXmlKind(int type);

// Numbers as the reader takes them: the leading decimal or real of the text, 0 for none.
long long XmlInt(const QString* text);
double XmlReal(const QString* text);

} // namespace qx::markup
