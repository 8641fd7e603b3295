/*
 * Reads and writes compound files, turning the sectors of the file into a tree of named storages
 * and streams in memory and back. Parse goes from the header to the FAT, the directory and the
 * mini stream, each step needing the one before, and then walks the directory into elements.
 * Serialize first counts all sectors, then lays them out one after another, and fills in the
 * tables last. Editing happens on the element tree alone, whose children stay sorted by the order
 * the directory needs. A failed read leaves the tree as it was.
 */
#include "util/CompoundFile.h"

#include "platform/ByteReader.h"
#include "platform/FileLock.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <functional>

namespace qx::util {

namespace {

// Sector numbers end here; the values above are marks in the tables, such as the end of a chain or
// a free sector.
constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
// Same value as kFreeSect, but used for directory links: no sibling or child.
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr int kHeaderSize = 512;
constexpr int kDirEntrySize = 128;
constexpr int kMiniSectorSize = 64;
// Streams shorter than this live in 64-byte units of the mini stream, the others in sectors of
// their own. Reading and writing must choose by the same limit.
constexpr std::uint32_t kMiniCutoff = 4096;
// These entries start at offset 76 and fill the header: 76 + 4 * 109 = 512.
constexpr int kHeaderDifatEntries = 109;
// Storages nest far less deeply than this in any real file; the bound keeps a crafted directory
// from exhausting the stack.
constexpr int kMaxDepth = 64;

enum : std::uint8_t { kTypeEmpty = 0, kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5 };
// Only the writer sets colours; Parse walks the tree without looking at them.
enum : std::uint8_t { kRed = 0, kBlack = 1 };

// Writes byte by byte, so the result is little-endian on any machine and p needs no alignment.
void Put32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}
void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// Returns false so that a caller can give the reason and leave in one statement; why may be null.
bool Fail(QString* why, const char* text)
{
    if (why)
        *why = QString::fromLatin1(text);
    return false;
}

// The parts of a file being read, with the checks every access makes.
struct Reader {
    // Points into the caller's buffer, which must outlive the reader.
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::uint32_t sectorSize = 512;
    std::uint32_t sectorCount = 0;
    // Indexed by sector number; each value is the number of the next sector in the chain or a
    // mark.
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> miniFat;
    // The root entry's stream, read whole; mini sector n starts at byte 64 * n.
    QByteArray miniStream;

    const std::uint8_t* Sector(std::uint32_t id) const
    {
        // Sector 0 follows the header, which takes up one whole sector, hence the + 1. With
        // 512-byte sectors, sector 2 starts at 1536. The 64-bit sum cannot wrap for any 32-bit id.
        const std::uint64_t offset = (std::uint64_t(id) + 1) * sectorSize;
        return offset + sectorSize <= size ? bytes + offset : nullptr;
    }

    // Follows a chain through a table. Stops with false at a sector outside the table or the
    // file, or when a sector comes round again.
    static bool Chain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint32_t limit,
                      std::vector<std::uint32_t>& out)
    {
        out.clear();
        // Sized by the smaller of table and limit, so the one comparison with seen.size() covers
        // both the table lookup and the file's end.
        std::vector<bool> seen(std::min<std::size_t>(table.size(), limit), false);
        for (std::uint32_t id = start; id != kEndOfChain;) {
            if (id > kMaxRegSect || id >= seen.size() || seen[id])
                return false;
            seen[id] = true;
            out.push_back(id);
            id = table[id];
        }
        return true;
    }

    // A stream of `length` bytes from a chain of units (sectors of the file or of the mini
    // stream); `unit(id)` is the unit's first byte, null when the file does not hold it.
    template <typename UnitAt>
    static bool ReadUnits(const std::vector<std::uint32_t>& table, std::uint32_t limit,
                          std::uint32_t unitSize, UnitAt unit, std::uint32_t start, std::uint64_t length,
                          QByteArray& out)
    {
        std::vector<std::uint32_t> chain;
        // The chain is checked against the length before out is resized, so a huge size in a
        // damaged entry fails without allocating that much. A chain longer than needed is accepted
        // and its surplus ignored.
        if (!Chain(table, start, limit, chain) || std::uint64_t(chain.size()) * unitSize < length)
            return false;
        out.resize(qsizetype(length));
        std::uint64_t done = 0;
        for (std::uint32_t id : chain) {
            if (done >= length)
                break;
            const std::uint8_t* s = unit(id);
            if (!s)
                return false;
            // The last unit is copied in part: 1000 bytes in 512-byte sectors take 512 and then
            // 488.
            const std::uint64_t n = std::min<std::uint64_t>(unitSize, length - done);
            std::memcpy(out.data() + done, s, n);
            done += n;
        }
        return true;
    }

    bool ReadChain(std::uint32_t start, std::uint64_t length, QByteArray& out) const
    {
        return ReadUnits(
            fat, sectorCount, sectorSize, [this](std::uint32_t id) { return Sector(id); }, start, length,
            out);
    }

    // Needs miniStream and miniFat filled. The limit counts whole mini sectors only, so the
    // pointer made from an id below it always has 64 bytes behind it.
    bool ReadMiniChain(std::uint32_t start, std::uint64_t length, QByteArray& out) const
    {
        const auto* base = reinterpret_cast<const std::uint8_t*>(miniStream.constData());
        return ReadUnits(
            miniFat, std::uint32_t(miniStream.size() / kMiniSectorSize), kMiniSectorSize,
            [base](std::uint32_t id) { return base + std::size_t(id) * kMiniSectorSize; }, start, length,
            out);
    }
};

// A directory entry as read. The left and right links join the siblings of one storage into a
// tree, and child is the top of the tree inside a storage.
struct DirEntry {
    QString name;
    std::uint8_t type = kTypeEmpty;
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

} // namespace

// ---- elements -------------------------------------------------------------------------------

bool CompoundElement::IsValidName(const QString& name)
{
    // An entry has 64 bytes for the name, which is 31 UTF-16 units and the closing zero.
    if (name.isEmpty() || name.size() > 31)
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
    return true;
}

// The directory's own order: the shorter name comes first whatever its letters, so "ZZ" precedes
// "AAA", and equal lengths compare by upper-case units. Find, Insert and the written search tree
// all depend on it, so a change here would change which entries other readers can find.
int CompoundElement::CompareNames(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].toUpper().unicode(), y = b[i].toUpper().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Ignores case, as CompareNames does, and looks at direct children only.
std::shared_ptr<CompoundElement> CompoundElement::Find(const QString& name) const
{
    for (const auto& e : m_children)
        if (CompareNames(e->m_name, name) == 0)
            return e;
    return nullptr;
}

// Keeps the children sorted and their names unique. An element of the same name is replaced, not
// merged; whoever still holds the old one keeps it alive, but it is no longer in the tree.
std::shared_ptr<CompoundElement> CompoundElement::Insert(std::shared_ptr<CompoundElement> element)
{
    auto at =
        std::lower_bound(m_children.begin(), m_children.end(), element->m_name,
                         [](const auto& e, const QString& n) { return CompareNames(e->m_name, n) < 0; });
    if (at != m_children.end() && CompareNames((*at)->m_name, element->m_name) == 0)
        *at = element;
    else
        m_children.insert(at, element);
    return element;
}

// An existing element of this name, stream or storage, gives way to the new empty storage. Null
// when this is a stream or the name is not allowed.
std::shared_ptr<CompoundElement> CompoundElement::CreateStorage(const QString& name)
{
    if (!IsStorage() || !IsValidName(name))
        return nullptr;
    return Insert(std::make_shared<CompoundElement>(Kind::Storage, name));
}

// Replaces an element of the same name as CreateStorage does. The data's length is not checked
// until Serialize.
std::shared_ptr<CompoundElement> CompoundElement::CreateStream(const QString& name, QByteArray data)
{
    if (!IsStorage() || !IsValidName(name))
        return nullptr;
    auto e = std::make_shared<CompoundElement>(Kind::Stream, name);
    e->m_data = std::move(data);
    return Insert(std::move(e));
}

bool CompoundElement::Destroy(const QString& name)
{
    const auto at = std::find_if(m_children.begin(), m_children.end(),
                                 [&](const auto& e) { return CompareNames(e->m_name, name) == 0; });
    if (at == m_children.end())
        return false;
    m_children.erase(at);
    return true;
}

// Copies the whole subtree under the same name, replacing what the target has by that name. If a
// child cannot be copied the result is null, but the part copied so far stays in the target.
std::shared_ptr<CompoundElement> CompoundElement::CopyInto(CompoundElement& storage) const
{
    if (IsStream())
        return storage.CreateStream(m_name, m_data);
    auto copy = storage.CreateStorage(m_name);
    if (copy)
        for (const auto& e : m_children)
            if (!e->CopyInto(*copy))
                return nullptr;
    return copy;
}

// ---- reading --------------------------------------------------------------------------------

CompoundFile::CompoundFile()
    : m_root(std::make_shared<CompoundElement>(CompoundElement::Kind::Storage, QStringLiteral("Root Entry")))
{
}

bool CompoundFile::Read(const QString& path, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Fail(why, "cannot open the file");
    // Tested before readAll, so that an oversized file is not loaded first.
    if (f.size() > kMaxFileSize)
        return Fail(why, "file too large");
    const QByteArray bytes = f.readAll();
    if (bytes.size() != f.size())
        return Fail(why, "cannot read the file");
    return Parse(bytes, why);
}

// Leaves m_root alone until everything has been read, so that a false return keeps the earlier
// content. The streams are copied out, and bytes may go once the call ends.
bool CompoundFile::Parse(QByteArrayView bytes, QString* why)
{
    if (bytes.size() < kHeaderSize || std::int64_t(bytes.size()) > kMaxFileSize)
        return Fail(why, "not a compound file: size");
    const auto* h = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const ByteReader header(std::span<const std::uint8_t>(h, std::size_t(bytes.size())));
    if (std::memcmp(h, kSignature, 8) != 0)
        return Fail(why, "not a compound file: signature");
    if (header.U16(28) != 0xFFFE)
        return Fail(why, "byte order mark");
    // The shift gives the sector size: 9 is 512 bytes and 12 is 4096. The mini sector shift has to
    // be 6, since the code works with a fixed 64 bytes.
    const std::uint16_t sectorShift = header.U16(30);
    if ((sectorShift != 9 && sectorShift != 12) || header.U16(32) != 6)
        return Fail(why, "sector size");

    Reader r;
    r.bytes = h;
    r.size = std::size_t(bytes.size());
    r.sectorSize = 1u << sectorShift;
    if (r.size < r.sectorSize)
        return Fail(why, "truncated header");
    // Whole sectors only: a sector cut short at the end of the file is not there.
    r.sectorCount = std::uint32_t((r.size - r.sectorSize) / r.sectorSize);
    // Table entries of four bytes in one sector: 128 or 1024.
    const std::uint32_t perSector = r.sectorSize / 4;

    const std::uint32_t fatSectors = header.U32(44);
    const std::uint32_t firstDir = header.U32(48);
    const std::uint32_t miniCutoff = header.U32(56);
    const std::uint32_t firstMiniFat = header.U32(60);
    const std::uint32_t miniFatSectors = header.U32(64);
    std::uint32_t difat = header.U32(68);
    const std::uint32_t difatSectors = header.U32(72);
    if (miniCutoff != kMiniCutoff)
        return Fail(why, "mini stream cutoff");
    // No table can have more sectors than the file, and this bounds the reservations and loops
    // below by the file's real size.
    if (fatSectors > r.sectorCount || difatSectors > r.sectorCount || miniFatSectors > r.sectorCount)
        return Fail(why, "sector counts beyond the file");

    // FAT sector numbers: 109 in the header, the rest in the chained DIFAT sectors.
    std::vector<std::uint32_t> fatIds;
    for (int i = 0; i < kHeaderDifatEntries && fatIds.size() < fatSectors; ++i)
        fatIds.push_back(header.U32(76 + 4 * std::uint64_t(i)));
    std::vector<bool> seenDifat(r.sectorCount, false);
    // Entered only when the header's 109 numbers are not enough. The declared count and the seen
    // marks both end a chain that runs in circles.
    for (std::uint32_t n = 0; fatIds.size() < fatSectors; ++n) {
        if (n >= difatSectors || difat >= r.sectorCount || seenDifat[difat])
            return Fail(why, "broken DIFAT chain");
        seenDifat[difat] = true;
        const std::uint8_t* s = r.Sector(difat);
        if (!s)
            return Fail(why, "DIFAT sector beyond the file");
        const ByteReader sector(std::span<const std::uint8_t>(s, r.sectorSize));
        // The last slot of a DIFAT sector is the link to the next one, so a 512-byte sector gives
        // 127 numbers.
        for (std::uint32_t i = 0; i + 1 < perSector && fatIds.size() < fatSectors; ++i)
            fatIds.push_back(sector.U32(4 * std::uint64_t(i)));
        difat = sector.U32(4 * std::uint64_t(perSector - 1));
    }
    r.fat.reserve(std::size_t(fatSectors) * perSector);
    // The order of fatIds matters: the first FAT sector describes sectors 0 to 127 (at 512 bytes),
    // the second 128 to 255, and so on.
    for (std::uint32_t id : fatIds) {
        const std::uint8_t* s = id < r.sectorCount ? r.Sector(id) : nullptr;
        if (!s)
            return Fail(why, "FAT sector beyond the file");
        const ByteReader sector(std::span<const std::uint8_t>(s, r.sectorSize));
        for (std::uint32_t i = 0; i < perSector; ++i)
            r.fat.push_back(sector.U32(4 * std::uint64_t(i)));
    }

    // Directory.
    QByteArray dirBytes;
    {
        // The directory's length is taken from its chain, so the chain is followed once to count
        // its sectors and once more to read them.
        std::vector<std::uint32_t> chain;
        if (!Reader::Chain(r.fat, firstDir, r.sectorCount, chain) || chain.empty())
            return Fail(why, "broken directory chain");
        if (!r.ReadChain(firstDir, std::uint64_t(chain.size()) * r.sectorSize, dirBytes))
            return Fail(why, "directory beyond the file");
    }
    const auto entryCount = std::size_t(dirBytes.size() / kDirEntrySize);
    std::vector<DirEntry> entries(entryCount);
    for (std::size_t i = 0; i < entryCount; ++i) {
        const ByteReader e(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(dirBytes.constData()) + i * kDirEntrySize, kDirEntrySize));
        DirEntry& d = entries[i];
        d.type = e.U8(66);
        const std::uint16_t nameBytes = e.U16(64);
        // The length counts bytes with the closing zero, which the loop leaves out: 6 bytes give
        // two characters. A bad length leaves the name empty, and the walk then passes over that
        // entry.
        if (d.type != kTypeEmpty && nameBytes >= 2 && nameBytes <= 64 && nameBytes % 2 == 0) {
            for (int k = 0; k + 2 < nameBytes; k += 2)
                d.name.append(QChar(e.U16(std::uint64_t(k))));
        }
        d.left = e.U32(68);
        d.right = e.U32(72);
        d.child = e.U32(76);
        d.start = e.U32(116);
        d.size = e.U32(120);
        // Version-3 files may leave garbage in the high half of the size.
        if (sectorShift == 12)
            d.size |= std::uint64_t(e.U32(124)) << 32;
    }
    if (entries.empty() || entries[0].type != kTypeRoot)
        return Fail(why, "no root entry");

    // Mini stream (held by the root entry) and its allocation table.
    if (entries[0].size > 0 && !r.ReadChain(entries[0].start, entries[0].size, r.miniStream))
        return Fail(why, "broken mini stream");
    // Drops an incomplete unit at the end, as mini sectors are copied from here by number.
    r.miniStream.truncate(r.miniStream.size() - r.miniStream.size() % kMiniSectorSize);
    if (miniFatSectors > 0) {
        QByteArray mf;
        if (!r.ReadChain(firstMiniFat, std::uint64_t(miniFatSectors) * r.sectorSize, mf))
            return Fail(why, "broken mini FAT");
        const ByteReader table(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(mf.constData()), std::size_t(mf.size())));
        for (qsizetype i = 0; i + 4 <= mf.size(); i += 4)
            r.miniFat.push_back(table.U32(std::uint64_t(i)));
    }

    // Walk the tree. Every entry is taken once; a second visit is a loop and ends the read.
    std::vector<bool> visited(entryCount, false);
    visited[0] = true;
    auto root = std::make_shared<CompoundElement>(CompoundElement::Kind::Storage, entries[0].name);
    std::function<bool(std::uint32_t, CompoundElement&, int)> walk =
        [&](std::uint32_t top, CompoundElement& parent, int depth) -> bool {
        if (depth > kMaxDepth)
            return Fail(why, "storages nested too deeply");
        // Siblings wait in this list instead of in recursive calls, so a directory whose sibling
        // links form one long line does not deepen the stack. Only nested storages recurse.
        std::vector<std::uint32_t> pending;
        if (top != kNoStream)
            pending.push_back(top);
        while (!pending.empty()) {
            const std::uint32_t id = pending.back();
            pending.pop_back();
            if (id >= entryCount || visited[id])
                return Fail(why, "broken directory tree");
            visited[id] = true;
            const DirEntry& d = entries[id];
            // The siblings are taken before the entry itself is judged, so an entry that is passed
            // over does not cut off the rest of its tree.
            if (d.left != kNoStream)
                pending.push_back(d.left);
            if (d.right != kNoStream)
                pending.push_back(d.right);
            // Duplicate names keep the first; names the format forbids are not ours to keep.
            if (!CompoundElement::IsValidName(d.name) || parent.Find(d.name))
                continue;
            if (d.type == kTypeStorage) {
                // Cannot be null: the name was checked above and parent is a storage.
                auto s = parent.CreateStorage(d.name);
                if (!walk(d.child, *s, depth + 1))
                    return false;
            } else if (d.type == kTypeStream) {
                QByteArray data;
                // An empty stream has no chain, so its start is not looked at.
                const bool ok = d.size < kMiniCutoff ? (d.size == 0 || r.ReadMiniChain(d.start, d.size, data))
                                                     : r.ReadChain(d.start, d.size, data);
                if (!ok)
                    return Fail(why, "broken stream chain");
                parent.CreateStream(d.name, std::move(data));
            }
        }
        return true;
    };
    if (!walk(entries[0].child, *root, 0))
        return false;
    // From here on the read has succeeded, and the earlier tree is let go.
    m_root = std::move(root);
    return true;
}

// ---- writing --------------------------------------------------------------------------------

namespace {

// A directory entry being prepared. element points into the tree, which must not change while
// Serialize runs.
struct OutEntry {
    const CompoundElement* element = nullptr;
    std::uint8_t type = kTypeEmpty;
    std::uint8_t color = kBlack;
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    std::uint32_t start = kEndOfChain;
    std::uint32_t size = 0;
};

// Builds a balanced search tree over the sorted sibling entries [from, to) and returns its top.
// Nodes on the deepest level of a tree that is not full are red, all others black: every path
// then passes the same number of black nodes, as a red-black tree must.
std::uint32_t BuildTree(std::vector<OutEntry>& out, const std::vector<std::uint32_t>& ids, int from, int to,
                        int depth, int redDepth)
{
    if (from >= to)
        return kNoStream;
    // Taking the middle of a sorted range puts smaller names to the left and larger ones to the
    // right, as a search by CompareNames expects.
    const int mid = (from + to) / 2;
    OutEntry& e = out[ids[mid]];
    e.color = depth == redDepth ? kRed : kBlack;
    const std::uint32_t left = BuildTree(out, ids, from, mid, depth + 1, redDepth);
    const std::uint32_t right = BuildTree(out, ids, mid + 1, to, depth + 1, redDepth);
    out[ids[mid]].left = left;
    out[ids[mid]].right = right;
    return ids[mid];
}

// Rounds up: 513 bytes need two sectors of 512, and 0 bytes need none.
std::uint32_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return std::uint32_t((a + b - 1) / b);
}

} // namespace

// Works in two passes, because the buffer's size and the FAT's length must be known before any
// sector is placed. The result is empty only when a stream is too large; even an empty tree gives
// a header, a directory and a FAT.
QByteArray CompoundFile::Serialize() const
{
    constexpr std::uint32_t sectorSize = 512;
    constexpr std::uint32_t perSector = sectorSize / 4;

    // Directory entries: the root first, then each storage's elements.
    std::vector<OutEntry> entries;
    entries.push_back({m_root.get(), kTypeRoot});
    std::function<void(std::size_t)> add = [&](std::size_t index) {
        // A pointer to the element rather than a reference to the entry, since push_back below can
        // move the entries.
        const CompoundElement* storage = entries[index].element;
        std::vector<std::uint32_t> ids;
        for (const auto& e : storage->Elements()) {
            ids.push_back(std::uint32_t(entries.size()));
            entries.push_back({e.get(), e->IsStorage() ? kTypeStorage : kTypeStream});
        }
        const int n = int(ids.size());
        int levels = 0;
        // Finds the number of levels the tree needs. Four siblings need three levels, which hold
        // up to seven, so the deepest (depth 2) is red. Three siblings fill two levels exactly,
        // and -1 then makes every node black.
        while ((1 << levels) - 1 < n)
            ++levels;
        const int redDepth = (1 << levels) - 1 == n ? -1 : levels - 1;
        entries[index].child = BuildTree(entries, ids, 0, n, 0, redDepth);
        // Storages are descended into after all siblings have their index.
        for (std::uint32_t id : ids)
            if (entries[id].type == kTypeStorage)
                add(id);
    };
    add(0);

    // Small streams go into the mini stream, the others into sectors of their own.
    QByteArray mini;
    std::vector<std::uint32_t> miniFat;
    std::uint32_t bigSectors = 0;
    for (OutEntry& e : entries) {
        if (e.type != kTypeStream)
            continue;
        const QByteArray& d = e.element->Data();
        // Sizes and offsets are written as 32-bit numbers; WriteFile reports the empty result as
        // an error.
        if (std::uint64_t(d.size()) > 0x7FFFFFFFu)
            return {};
        e.size = std::uint32_t(d.size());
        if (e.size == 0)
            continue;
        // A 100-byte stream takes two mini sectors: the first links to the second, the second ends
        // the chain, and 28 zero bytes fill it up so that the next stream starts on a unit.
        if (e.size < kMiniCutoff) {
            const std::uint32_t first = std::uint32_t(miniFat.size());
            const std::uint32_t count = CeilDiv(e.size, kMiniSectorSize);
            for (std::uint32_t i = 0; i < count; ++i)
                miniFat.push_back(i + 1 < count ? first + i + 1 : kEndOfChain);
            e.start = first;
            mini.append(d);
            mini.append(QByteArray(qsizetype(count) * kMiniSectorSize - d.size(), '\0'));
        } else {
            bigSectors += CeilDiv(e.size, sectorSize);
        }
    }
    const std::uint32_t miniSectors = CeilDiv(mini.size(), sectorSize);
    const std::uint32_t miniFatSectors = CeilDiv(std::uint64_t(miniFat.size()) * 4, sectorSize);
    const std::uint32_t dirSectors = CeilDiv(entries.size(), sectorSize / kDirEntrySize);
    const std::uint32_t dataSectors = bigSectors + miniSectors + miniFatSectors + dirSectors;
    std::uint32_t fatSectors = 0, difatSectors = 0;
    // The FAT also has to describe its own sectors and the DIFAT's, so the counts are repeated
    // until they stop changing. With 128 data sectors the first round gives one FAT sector, the
    // total of 129 then asks for two, and 130 still fits in two.
    for (;;) {
        const std::uint32_t total = dataSectors + fatSectors + difatSectors;
        const std::uint32_t f = CeilDiv(total, perSector);
        const std::uint32_t d = f > kHeaderDifatEntries ? CeilDiv(f - kHeaderDifatEntries, perSector - 1) : 0;
        if (f == fatSectors && d == difatSectors)
            break;
        fatSectors = f;
        difatSectors = d;
    }
    const std::uint32_t totalSectors = dataSectors + fatSectors + difatSectors;

    std::vector<std::uint32_t> fat(std::size_t(fatSectors) * perSector, kFreeSect);
    std::uint32_t next = 0;
    // Hands out the next count sectors in a row and links them. As they lie side by side, a caller
    // can copy a whole stream to the first one. No sectors gives the end mark as start.
    auto chain = [&](std::uint32_t count) {
        const std::uint32_t first = next;
        for (std::uint32_t i = 0; i < count; ++i, ++next)
            fat[next] = i + 1 < count ? next + 1 : kEndOfChain;
        return count ? first : kEndOfChain;
    };

    // Zero-filled, so the padding behind streams and the fields not set below are zero. The extra
    // sector is the header.
    QByteArray file(qsizetype(totalSectors + 1) * sectorSize, '\0');
    auto* base = reinterpret_cast<std::uint8_t*>(file.data());
    auto sector = [&](std::uint32_t id) { return base + std::size_t(id + 1) * sectorSize; };

    // The second pass over the large streams must use the same cutoff and rounding as the count
    // above, or the sectors would not match totalSectors.
    for (OutEntry& e : entries) {
        if (e.type != kTypeStream || e.size < kMiniCutoff)
            continue;
        e.start = chain(CeilDiv(e.size, sectorSize));
        std::memcpy(sector(e.start), e.element->Data().constData(), e.size);
    }
    const std::uint32_t miniStart = chain(miniSectors);
    if (miniSectors)
        std::memcpy(sector(miniStart), mini.constData(), std::size_t(mini.size()));
    // The root entry carries the mini stream, so this has to be done before the directory is
    // written.
    entries[0].start = miniStart;
    entries[0].size = std::uint32_t(mini.size());
    const std::uint32_t miniFatStart = chain(miniFatSectors);
    for (std::size_t i = 0; i < miniFat.size(); ++i)
        Put32(sector(miniFatStart) + 4 * i, miniFat[i]);
    if (miniFatSectors) {
        // Unused slots of the last mini FAT sector are free.
        for (std::size_t i = miniFat.size(); i < std::size_t(miniFatSectors) * perSector; ++i)
            Put32(sector(miniFatStart) + 4 * i, kFreeSect);
    }
    const std::uint32_t dirStart = chain(dirSectors);
    // Runs over every slot of the directory's sectors, four to a sector. Slots beyond the entries
    // get empty links and keep type 0, which reads back as unused.
    for (std::size_t i = 0; i < std::size_t(dirSectors) * (sectorSize / kDirEntrySize); ++i) {
        std::uint8_t* d = sector(dirStart) + i * kDirEntrySize;
        Put32(d + 68, kNoStream);
        Put32(d + 72, kNoStream);
        Put32(d + 76, kNoStream);
        if (i >= entries.size())
            continue;
        const OutEntry& e = entries[i];
        const QString& name = e.element->Name();
        for (qsizetype k = 0; k < name.size() && k < 31; ++k)
            Put16(d + 2 * k, name[k].unicode());
        // Counted in bytes with the closing zero: "Root Entry" has 10 characters and gives 22.
        Put16(d + 64, std::uint16_t((std::min<qsizetype>(name.size(), 31) + 1) * 2));
        d[66] = e.type;
        d[67] = e.color;
        Put32(d + 68, e.left);
        Put32(d + 72, e.right);
        Put32(d + 76, e.child);
        // Storages have no data of their own; the root's start is the mini stream's, and an empty
        // stream keeps the end mark.
        Put32(d + 116, e.type == kTypeStorage ? 0 : e.start);
        Put32(d + 120, e.size);
    }
    // The FAT and DIFAT sectors come last and are marked in the table instead of chained. The
    // table is written out only after both loops, so that it includes its own sectors.
    const std::uint32_t fatStart = next;
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        fat[next++] = kFatSect;
    const std::uint32_t difatStart = next;
    for (std::uint32_t i = 0; i < difatSectors; ++i)
        fat[next++] = kDifSect;
    for (std::size_t i = 0; i < fat.size(); ++i)
        Put32(sector(fatStart) + 4 * i, fat[i]);
    // DIFAT sectors: 127 FAT sector numbers each, then the next DIFAT sector.
    std::uint32_t fatIndex = kHeaderDifatEntries;
    // Continues behind the 109 numbers kept in the header. Slots past the last FAT sector are
    // marked free, and the last slot links to the next DIFAT sector or ends the chain.
    for (std::uint32_t i = 0; i < difatSectors; ++i) {
        std::uint8_t* s = sector(difatStart + i);
        for (std::uint32_t k = 0; k + 1 < perSector; ++k, ++fatIndex)
            Put32(s + 4 * k, fatIndex < fatSectors ? fatStart + fatIndex : kFreeSect);
        Put32(s + 4 * (perSector - 1), i + 1 < difatSectors ? difatStart + i + 1 : kEndOfChain);
    }

    std::memcpy(base, kSignature, 8);
    Put16(base + 24, 0x003E);
    Put16(base + 26, 3);
    Put16(base + 28, 0xFFFE);
    // This shift stands for the 512-byte sectors used throughout; it and the values at 28, 32 and
    // 56 are ones Parse insists on.
    Put16(base + 30, 9);
    Put16(base + 32, 6);
    Put32(base + 44, fatSectors);
    Put32(base + 48, dirStart);
    Put32(base + 56, kMiniCutoff);
    Put32(base + 60, miniFatSectors ? miniFatStart : kEndOfChain);
    Put32(base + 64, miniFatSectors);
    Put32(base + 68, difatSectors ? difatStart : kEndOfChain);
    Put32(base + 72, difatSectors);
    // The FAT sectors lie in a row, so their numbers simply count up from fatStart.
    for (int i = 0; i < kHeaderDifatEntries; ++i)
        Put32(base + 76 + 4 * i, std::uint32_t(i) < fatSectors ? fatStart + std::uint32_t(i) : kFreeSect);
    return file;
}

bool CompoundFile::Write(const QString& path, QString* why) const
{
    return WriteFile(path, nullptr, why);
}

bool CompoundFile::Write(const QString& path, qx::FileLock& lock, QString* why) const
{
    return WriteFile(path, &lock, why);
}

// Shared by both Write calls; lock is null when the caller holds none. On failure the caller's
// lock is not touched.
bool CompoundFile::WriteFile(const QString& path, qx::FileLock* lock, QString* why) const
{
    // Built before the file is opened, so a tree that cannot be stored touches nothing on disk.
    const QByteArray bytes = Serialize();
    if (bytes.isEmpty())
        return Fail(why, "stream too large");
    // Writes to a temporary file that takes the path's name only on commit. Leaving earlier
    // discards it, and the old file stays as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return Fail(why, "cannot create the file");
    // Has to come before the commit, so that the new file is not found unlocked under the path.
    const int replacement = lock ? qx::FileLock::LockReplacement(f.handle()) : -1;
    if (lock && replacement < 0)
        return Fail(why, "cannot lock the file");
    if (f.write(bytes) != bytes.size() || !f.commit()) {
        // The failed replacement's lock goes with it.
        if (replacement >= 0)
            qx::FileLock().Adopt(replacement);
        return Fail(why, "cannot write the file");
    }
    // Only now does the new file stand at the path, so the caller's lock moves over to it.
    if (lock)
        lock->Adopt(replacement);
    return true;
}

} // namespace qx::util
