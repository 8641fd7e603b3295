#include "convert/ArchiveDrawings.h"

#include "app/PrivateFolder.h"
#include "convert/DrawingFile.h"
#include "markup/elements/ElementText.h"
#include "model/ExpansionLimit.h"
#include "platform/PluginLibrary.h"
#include "platform/Prompt.h"
#include "util/PathHelpers.h"
#include "util/TextFileLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unordered_map>

namespace qx::convert {

namespace {

// The ZIP plug-in's reading exports.
using OpenArchiveFn = std::uint32_t (*)(const char16_t*);
using GetNumberOfFilesFn = std::int32_t (*)(std::uint32_t);
using GetFileInfoFn = std::int32_t (*)(std::uint32_t, std::int32_t, char16_t*, std::int32_t*, std::int32_t*);
using ExtractToFileFn = std::int32_t (*)(std::uint32_t, std::int32_t, const char16_t*, const char16_t*);
using SetEntryByteLimitFn = void (*)(std::uint64_t);
using CloseArchiveFn = std::int32_t (*)(std::uint32_t);
constexpr int kEntryNameChars = 260;

// The name an archive entry is extracted under: its plain file name, never a folder part.
QString EntryBaseName(const QString& entryName)
{
    const QString name = qx::util::FindFileName(entryName);
    return name == u"." || name == u".." ? QString() : name;
}

} // namespace

bool StartsWithArchiveSignature(const QString& path)
{
    QFile file(path);
    if (!qx::util::OpenRegularFile(file))
        return false;
    const QByteArray head = file.read(4);
    return head.size() == 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

bool ExtractArchiveDrawings(const QString& path, std::int64_t documentBudget,
                            const std::function<bool(const ARCHIVEDRAWING&)>& take, int* leftOut)
{
    qx::PluginLibrary plugin;
    if (plugin.Load(QStringLiteral("olrwZIP.so"))) {
        const auto closeArchive = plugin.ResolveFunction<CloseArchiveFn>("CloseArchive");
        const auto extract = plugin.ResolveFunction<ExtractToFileFn>("ExtractToFile");
        const auto fileInfo = plugin.ResolveFunction<GetFileInfoFn>("GetFileInfo");
        const auto count = plugin.ResolveFunction<GetNumberOfFilesFn>("GetNumberOfFiles");
        const auto openArchive = plugin.ResolveFunction<OpenArchiveFn>("OpenArchive");
        const std::u16string archivePath = qx::markup::FromQString(QFileInfo(path).absoluteFilePath());
        const std::uint32_t handle = closeArchive && extract && fileInfo && count && openArchive
                                         ? openArchive(archivePath.c_str())
                                         : 0;
        if (handle != 0) {
            const QString archiveFolder = QFileInfo(path).absolutePath();
            // The entries live in a private folder of their own, removed with the last of
            // their documents.
            const auto folder = qx::app::PrivateFolder::Create(QStringLiteral("qx2"));
            const std::int32_t n = count(handle);
            const auto entryName = [&](std::int32_t i, bool& isFolder) {
                char16_t name[kEntryNameChars] = {};
                std::int32_t folderFlag = 0, size = 0;
                if (fileInfo(handle, i, name, &folderFlag, &size) != 0)
                    return QString();
                isFolder = folderFlag != 0;
                return QString::fromUtf16(name);
            };
            // What the entries expand to counts, all entries together, against what the archive
            // may expand to (a multiple of its size, within one document's budget): an entry
            // that would pass what is left is refused before it reaches the disk, and the plug-in
            // stops any entry whose data runs past it whatever its header says.
            const std::int64_t allowed =
                qx::model::ExpandedBytesAllowed(QFileInfo(path).size(), documentBudget);
            const auto setEntryLimit = plugin.ResolveFunction<SetEntryByteLimitFn>("SetEntryByteLimit");
            std::int64_t expanded = 0;
            bool refused = false;
            const auto extractWithin = [&](std::int32_t i, const QString& target, const QString& base) {
                if (refused)
                    return false;
                char16_t name[kEntryNameChars] = {};
                std::int32_t folderFlag = 0, size = 0;
                fileInfo(handle, i, name, &folderFlag, &size);
                const std::int64_t left = allowed - expanded;
                if (size >= left) {
                    refused = true;
                    qx::model::ReportExpansionRefusal(base, allowed);
                    return false;
                }
                if (setEntryLimit)
                    setEntryLimit(static_cast<std::uint64_t>(left));
                const bool ok = extract(handle, i, qx::markup::FromQString(target).c_str(),
                                        qx::markup::FromQString(base).c_str()) == 0;
                if (setEntryLimit)
                    setEntryLimit(0);
                if (ok)
                    expanded += QFileInfo(target + u'/' + base).size();
                return ok;
            };
            // Each drawing opens as a document of its own: past this many they can no longer be
            // told apart or worked through, and every one keeps its drawing in memory. The
            // drawings past it are counted and named in one message.
            constexpr int kMaxArchiveDrawings = 100;
            int opened = 0;
            int pastLimit = 0;
            int notHanded = 0;
            // Entries of one base name each get a folder of their own, numbered as they come.
            std::unordered_map<QString, int> sameName;
            for (std::int32_t i = 0; folder && i < n; ++i) {
                bool isFolder = false;
                const QString name = entryName(i, isFolder);
                const QString base = EntryBaseName(name);
                if (isFolder || base.isEmpty())
                    continue;
                if (opened >= kMaxArchiveDrawings) {
                    if (!name.toLower().contains(QStringLiteral(".qxm")))
                        ++pastLimit;
                    continue;
                }
                ++opened;
                const int k = ++sameName[base.toLower()];
                const QString target = k == 1 ? folder->Path() : folder->Path() + u'/' + QString::number(k);
                QDir().mkpath(target);
                const QString drawing = target + u'/' + base;
                if (!extractWithin(i, target, base)) {
                    ++notHanded;
                    continue;
                }
                // A markup entry right after its drawing goes beside it under the drawing's name.
                QString markup;
                if (i + 1 < n) {
                    bool nextIsFolder = false;
                    const QString next = entryName(i + 1, nextIsFolder);
                    if (!nextIsFolder && next.toLower().contains(QStringLiteral(".qxm"))) {
                        markup = MarkupPathFor(drawing);
                        if (!extractWithin(i + 1, target, qx::util::FindFileName(markup)))
                            markup.clear();
                        ++i;
                    }
                }
                if (!take(ARCHIVEDRAWING{drawing, markup, archiveFolder + u'/' + base, folder})) {
                    QFile::remove(drawing);
                    if (!markup.isEmpty())
                        QFile::remove(markup);
                }
            }
            closeArchive(handle);
            if (leftOut)
                *leftOut = pastLimit + notHanded;
            if (pastLimit > 0)
                qx::ShowMessage(QStringLiteral("The archive \"%1\" holds %2 more drawings than the %3 that "
                                               "are opened from one archive. They were not opened.")
                                    .arg(QFileInfo(path).fileName())
                                    .arg(pastLimit)
                                    .arg(kMaxArchiveDrawings),
                                QStringLiteral("Archive limit"), qx::PromptIcon::Warning);
            return true;
        }
    }
    return false;
}

} // namespace qx::convert
