// The interface texts that come from the text resource file beside the program: message-box texts,
// ribbon labels, names and info texts of markup elements, option-tree labels. Each text has a key
// of a group and an id; a missing key reads as an empty text.
#pragma once

#include "platform/CodePage.h"
#include "platform/Types.h"

#include <QString>
#include <map>

class CTranslationStrings {
public:
    CTranslationStrings();
    virtual ~CTranslationStrings();
    CTranslationStrings(const CTranslationStrings&) = delete;
    CTranslationStrings& operator=(const CTranslationStrings&) = delete;

    // Adds the definitions of a text resource file. FALSE when it cannot be opened; texts already
    // in the table stay (the first definition of a key wins).
    BOOL LoadFile(const QString& path);
    // One line of the file: `group-id "text"`; anything malformed is skipped silently.
    void ParseLine(const QString& line);
    // TRUE and the value when the text starts with a decimal digit; reading stops at the first
    // non-digit, so "12x" gives 12.
    static BOOL ParseNumber(const QString& text, int& number);

    // The stored text, or an empty text. The reference stays valid as long as the table lives:
    // the table only grows, and a map never moves its elements.
    const QString& GetString(int group, int id) const;

private:
    static BOOL ParseDigits(QStringView text, int& number);

    std::map<int, std::map<int, QString>> m_groups;
    // The file's bytes are Windows-1252 whatever the user's locale.
    int m_nCodePage = qx::kAnsiCodePage;
};
