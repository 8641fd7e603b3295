// Any file opened as an archive: its entries are listed and extracted as the open command does,
// all of them together within what the archive may expand to, and every extracted entry is loaded,
// rendered and exported. Nothing reads past the data or expands beyond the limit.
#include "FuzzPipeline.h"
#include "model/ExpansionLimit.h"
#include "model/MemoryBudget.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
std::uint32_t OpenArchive(const char16_t* path);
std::int32_t GetNumberOfFiles(std::uint32_t handle);
std::int32_t GetFileInfo(std::uint32_t handle, std::int32_t index, char16_t* name, std::int32_t* isFolder,
                         std::int32_t* size);
std::int32_t ExtractToFile(std::uint32_t handle, std::int32_t index, const char16_t* folder,
                           const char16_t* fileName);
void SetEntryByteLimit(std::uint64_t bytes);
std::int32_t CloseArchive(std::uint32_t handle);
}

namespace {

// The copy owns its text, so c_str() on the returned temporary stays valid until the call it is
// passed to has returned.
std::u16string Utf16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qx::fuzz::StartQt();
    // Set before DocumentBudget reads theSettings below; LoadRenderExport sets the same value, but
    // only once an entry is out.
    theSettings.DocumentMemoryMB = qx::fuzz::kFuzzBudgetMb;
    const qx::fuzz::MemoryFile file(data, size);
    if (file.fd < 0)
        return 0;
    // The path leads to the descriptor that `file` holds open, so `file` has to outlive the
    // handle.
    const std::uint32_t handle = OpenArchive(Utf16(file.path).c_str());
    if (handle == 0)
        return 0;
    QTemporaryDir folder(qx::PrivateTempFolder() + QStringLiteral("/fuzz_archive_XXXXXX"));
    const std::int64_t allowed = qx::model::ExpandedBytesAllowed(static_cast<std::int64_t>(size),
                                                                 qx::model::DocumentBudget(theSettings));
    std::int64_t expanded = 0;
    const std::int32_t n = GetNumberOfFiles(handle);
    // An invalid folder skips the loop rather than returning, so the archive is still closed.
    for (std::int32_t i = 0; folder.isValid() && i < n && i < 64; ++i) {
        char16_t name[260] = {};
        std::int32_t isFolder = 0, entrySize = 0;
        if (GetFileInfo(handle, i, name, &isFolder, &entrySize) != 0 || isFolder)
            continue;
        const std::int64_t left = allowed - expanded;
        // With 100 bytes allowed and 70 used, 30 are left: an entry reported as 29 goes on, one of
        // 30 ends the whole loop, even if smaller ones follow.
        if (entrySize >= left)
            break;
        // Named by index, so entries that share a name in the archive cannot collide.
        const QString base = QStringLiteral("entry%1").arg(i);
        SetEntryByteLimit(static_cast<std::uint64_t>(left));
        const bool ok = ExtractToFile(handle, i, Utf16(folder.path()).c_str(), Utf16(base).c_str()) == 0;
        // Put back before the result is tested, so a failed extraction does not leave its limit
        // set.
        SetEntryByteLimit(0);
        if (!ok)
            continue;
        const QString path = folder.path() + QLatin1Char('/') + base;
        // Counts the size on disk, not the reported one, and must run before the file is removed.
        expanded += QFileInfo(path).size();
        qx::fuzz::LoadRenderExport(path, 0);
        QFile::remove(path);
    }
    CloseArchive(handle);
    return 0;
}
