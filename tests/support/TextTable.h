// The program's text table, loaded from the source tree (or made of given lines), for the life of
// the object; the table that was there before comes back afterwards.
#pragma once

#include "app/Settings.h"
#include "app/TranslationStrings.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace qx::test {

class TextTable {
public:
    TextTable() : m_old(std::move(theSettings.Translations))
    {
        theSettings.Translations = std::make_unique<CTranslationStrings>();
        EXPECT_TRUE(theSettings.Translations->LoadFile(QX_SOURCE_DIR "/src/res/Quorvex.TextResources"));
    }
    // A table of the given text resource lines only (`group-id "text"`).
    explicit TextTable(const QStringList& lines) : m_old(std::move(theSettings.Translations))
    {
        theSettings.Translations = std::make_unique<CTranslationStrings>();
        for (const QString& line : lines)
            theSettings.Translations->ParseLine(line);
    }
    ~TextTable() { theSettings.Translations = std::move(m_old); }
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

private:
    std::unique_ptr<CTranslationStrings> m_old;
};

} // namespace qx::test
