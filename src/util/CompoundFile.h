// A compound file (OLE structured storage) held whole in memory: a tree of storages and streams,
// read from and written to the container layout - a 512-byte header, sectors chained through the
// file allocation table (FAT), a directory of 128-byte entries, and the mini stream with its own
// allocation table for streams below 4096 bytes.
//
// Files are written complete each time, so a written file never holds free sectors. Everything
// read is bounded: sector numbers, chain lengths (a cycle ends the read), directory sizes, tree
// depth and the file size itself.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace qx {
class FileLock;
}

namespace qx::util {

class CompoundElement {
public:
    enum class Kind { Storage, Stream };

    CompoundElement(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}

    Kind GetKind() const { return m_kind; }
    bool IsStorage() const { return m_kind == Kind::Storage; }
    bool IsStream() const { return m_kind == Kind::Stream; }
    const QString& Name() const { return m_name; }

    // Stream content.
    const QByteArray& Data() const { return m_data; }
    QByteArray& Data() { return m_data; }

    // The elements of a storage in directory order: shorter names first, names of one length by
    // their upper-cased code units. That is the order the format sorts a storage's tree by, so
    // the enumeration is stable whoever wrote the file.
    const std::vector<std::shared_ptr<CompoundElement>>& Elements() const { return m_children; }
    // The element of that name, compared without regard to case; null when none.
    std::shared_ptr<CompoundElement> Find(const QString& name) const;
    // Creates an element in this storage, replacing one of the same name (of either kind). Null
    // when this is no storage or the name is not allowed.
    std::shared_ptr<CompoundElement> CreateStorage(const QString& name);
    std::shared_ptr<CompoundElement> CreateStream(const QString& name, QByteArray data = {});
    // Removes the element of that name with all it holds; false when there is none.
    bool Destroy(const QString& name);
    // A deep copy of this element's content into another storage under the same name.
    std::shared_ptr<CompoundElement> CopyInto(CompoundElement& storage) const;

    // Names are 1 to 31 UTF-16 code units without '/', '\', ':' or '!'.
    static bool IsValidName(const QString& name);
    // The directory order of two names: negative, 0 or positive.
    static int CompareNames(const QString& a, const QString& b);

private:
    friend class CompoundFile;
    std::shared_ptr<CompoundElement> Insert(std::shared_ptr<CompoundElement> element);

    Kind m_kind;
    QString m_name;
    QByteArray m_data;
    std::vector<std::shared_ptr<CompoundElement>> m_children;
};

class CompoundFile {
public:
    // Files above this size are refused when read: symbol libraries and the like are far smaller,
    // and the whole file is held in memory.
    static constexpr std::int64_t kMaxFileSize = std::int64_t(1) << 30;

    CompoundFile();

    // The root storage.
    CompoundElement& Root() { return *m_root; }
    const CompoundElement& Root() const { return *m_root; }

    // Reads a compound file; false with the reason when it is missing, too large or damaged.
    bool Read(const QString& path, QString* why = nullptr);
    bool Parse(QByteArrayView bytes, QString* why = nullptr);
    // The whole file in the version-3 layout (512-byte sectors); empty when a stream is too
    // large for it.
    QByteArray Serialize() const;
    // Writes the file through a temporary file beside it, renamed over the old one only when the
    // whole write succeeded.
    bool Write(const QString& path, QString* why = nullptr) const;
    // The same for a writer that holds the file's lock: the lock passes to the new file, so it
    // stays held across the replacement.
    bool Write(const QString& path, qx::FileLock& lock, QString* why = nullptr) const;

private:
    bool WriteFile(const QString& path, qx::FileLock* lock, QString* why) const;

    std::shared_ptr<CompoundElement> m_root;
};

} // namespace qx::util
