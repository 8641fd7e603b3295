// The five predefined XML entities, translated between characters and references.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

struct XMLENTITY {
    char16_t character = 0;
    char16_t reference[11] = {}; // NUL-terminated and NUL-padded
    std::int32_t length = 0;
};

class CXmlEntityTable {
public:
    CXmlEntityTable() = default;
    explicit CXmlEntityTable(const std::vector<XMLENTITY>& rows) : m_rows(rows) {}

    // The text with every reference of the table replaced by its character; a reference that
    // does not match completely (no semicolon, an unknown name) is copied as it stands.
    QString Decode(const QString& text) const;
    // The text with every character of the table replaced by its reference.
    QString Encode(const QString& text) const;
    const XMLENTITY* FindByChar(char16_t character) const;
    // The row whose reference starts at text (which holds at least `available` units).
    const XMLENTITY* FindByReference(const char16_t* text, qsizetype available) const;

    // The table of the five predefined entities: &, ", ', <, >.
    static const CXmlEntityTable& Global();

private:
    std::vector<XMLENTITY> m_rows;
};

QString XmlDecodeEntities(const QString& text);
QString XmlEncodeEntities(const QString& text);
