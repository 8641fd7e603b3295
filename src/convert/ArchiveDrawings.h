// The drawings of a ZIP archive, read through the ZIP plug-in: each entry is extracted into a
// private folder of the archive's own, a markup entry right after its drawing beside it, and
// handed to the caller, who opens it in a window or converts it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace qx::app {
class PrivateFolder;
}

namespace qx::convert {

bool StartsWithArchiveSignature(const QString& path);

struct ARCHIVEDRAWING {
    // The extracted drawing, and its markup beside it (empty when the entry had none).
    QString drawing;
    QString markup;
    // The entry's name beside the archive: what a window shows, where its markup is saved.
    QString shownPath;
    // The folder the entries live in; it goes with the last of its holders.
    std::shared_ptr<qx::app::PrivateFolder> folder;
};

// Extracts the drawings of the archive one by one, at most documentBudget bytes of them together
// (a multiple of the archive's size), and calls take for each. When take answers false the
// extracted files are removed again. FALSE when the ZIP plug-in or the archive cannot be opened.
// leftOut, when given, receives how many drawings were never handed to take: past the number
// opened from one archive, past what the archive may expand to, or not extracted.
bool ExtractArchiveDrawings(const QString& path, std::int64_t documentBudget,
                            const std::function<bool(const ARCHIVEDRAWING&)>& take, int* leftOut = nullptr);

} // namespace qx::convert
