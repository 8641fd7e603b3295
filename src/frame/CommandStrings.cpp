#include "frame/CommandStrings.h"

#include "app/Settings.h"
#include "app/TranslationStrings.h"

#include <memory>

namespace qx::frame {

namespace {

// The table sits beside the program in the interface texts' line format, all in group 0.
const CTranslationStrings& Table()
{
    static const std::unique_ptr<CTranslationStrings> table = [] {
        auto strings = std::make_unique<CTranslationStrings>();
        strings->LoadFile(theSettings.ProgramFolder + QStringLiteral("Quorvex.StringTable"));
        return strings;
    }();
    return *table;
}

} // namespace

CommandString GetCommandString(unsigned id)
{
    const QString& entry = Table().GetString(0, static_cast<int>(id));
    const qsizetype lineBreak = entry.indexOf(u'\n');
    if (lineBreak < 0)
        return {QString(), entry};
    return {entry.first(lineBreak), entry.sliced(lineBreak + 1)};
}

} // namespace qx::frame
