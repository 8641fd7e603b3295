/*
 * Sets how many bytes a compressed input may expand to, and tells the user when reading stopped at
 * that bound.
 */
#include "model/ExpansionLimit.h"

#include "platform/Prompt.h"

#include <algorithm>
#include <limits>

namespace qx::model {

std::int64_t ExpandedBytesAllowed(std::int64_t inputBytes, std::int64_t limit)
{
    // A negative size counts as 0, and the upper clamp keeps the multiplication below from
    // overflowing.
    const std::int64_t input =
        std::clamp<std::int64_t>(inputBytes, 0, std::numeric_limits<std::int64_t>::max() / kExpansionRatio);
    // Inputs up to 512 KB get the 16 MB floor; 1 MB gets 32 MB.
    const std::int64_t allowed = std::max(input * kExpansionRatio, kMinExpandedBytes);
    // The limit is applied last, so it can go below the floor.
    return limit > 0 ? std::min(allowed, limit) : allowed;
}

void ReportExpansionRefusal(const QString& name, std::int64_t allowed)
{
    const QString what =
        name.isEmpty() ? QStringLiteral("The compressed file") : QLatin1Char('"') + name + QLatin1Char('"');
    qx::ShowMessage(QStringLiteral("%1 expands to more than %2 MB, the most a compressed file may expand to "
                                   "(%3 times its size, at most the memory one document may use, setting "
                                   "\"DocumentMemoryMB\"). What lies past that was not read.")
                        .arg(what)
                        .arg(allowed / (1024 * 1024))
                        .arg(kExpansionRatio),
                    QStringLiteral("Memory limit"), qx::PromptIcon::Warning);
}

} // namespace qx::model
