// The ZIP plug-in: reads archives entry by entry for the program's open command and packs files
// into a new archive for mailing. Handles are
// small numbers, never addresses; every entry is checked before it is written, and an entry is
// written only under the plain file name it is given, inside the folder it is given, into a file
// that did not exist before.

#include <zip.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#define QX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kNameChars = 260;
// No single drawing in an archive is larger than this; anything bigger is refused rather than
// filling the disk.
constexpr std::uint64_t kMaxEntryBytes = std::uint64_t(4) << 30;
// The caller's own, smaller limit for the next entries (its memory budget); 0 = none.
std::uint64_t g_entryLimit = 0;

std::uint64_t EntryLimit()
{
    return g_entryLimit > 0 && g_entryLimit < kMaxEntryBytes ? g_entryLimit : kMaxEntryBytes;
}

struct Archive {
    zip_t* zip = nullptr;
    bool writing = false;
};

std::mutex g_lock;
std::map<std::uint32_t, Archive> g_archives;
std::uint32_t g_nextHandle = 1;

zip_t* Find(std::uint32_t handle, bool writing = false)
{
    const auto it = g_archives.find(handle);
    return it == g_archives.end() || it->second.writing != writing ? nullptr : it->second.zip;
}

std::uint32_t Keep(zip_t* zip, bool writing)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_nextHandle == 0)
        g_nextHandle = 1;
    const std::uint32_t handle = g_nextHandle++;
    g_archives[handle] = Archive{zip, writing};
    return handle;
}

// UTF-16 (null-terminated, bounded) to UTF-8; false for a broken surrogate or no terminator.
bool ToUtf8(const char16_t* text, std::string& out, std::size_t maxUnits = 4096)
{
    out.clear();
    if (!text)
        return false;
    for (std::size_t i = 0; i < maxUnits; ++i) {
        std::uint32_t c = text[i];
        if (c == 0)
            return true;
        if (c >= 0xD800 && c <= 0xDBFF) {
            const std::uint32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return false;
}

// UTF-8 (as libzip gives names) to at most maxUnits - 1 UTF-16 units and a terminator. Bytes that
// are not UTF-8 are taken as Latin-1, as old archives wrote their names in an 8-bit code page.
void ToUtf16(const char* text, char16_t* out, int maxUnits)
{
    int n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p && n < maxUnits - 1) {
        std::uint32_t c = *p;
        int extra = 0;
        if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            c &= 0x07;
        } else if (c >= 0xE0) {
            extra = 2;
            c &= 0x0F;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            c &= 0x1F;
        }
        bool ok = c < 0x80 || extra > 0;
        for (int k = 1; ok && k <= extra; ++k)
            ok = (p[k] & 0xC0) == 0x80;
        if (!ok) {
            out[n++] = *p++;
            continue;
        }
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (p[k] & 0x3F);
        p += extra + 1;
        if (c >= 0x10000) {
            if (n + 2 > maxUnits - 1)
                break;
            c -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[n++] = static_cast<char16_t>(c);
        }
    }
    out[n] = 0;
}

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

QX_EXPORT std::uint32_t OpenArchive(const char16_t* path)
{
    std::string file;
    if (!ToUtf8(path, file))
        return 0;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    return archive ? Keep(archive, false) : 0;
}

QX_EXPORT std::int32_t GetNumberOfFiles(std::uint32_t handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    zip_t* archive = Find(handle);
    if (!archive)
        return 0;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    return n < 0 ? 0 : static_cast<std::int32_t>(n > INT32_MAX ? INT32_MAX : n);
}

QX_EXPORT std::int32_t GetFileInfo(std::uint32_t handle, std::int32_t index, char16_t* name,
                                   std::int32_t* isFolder, std::int32_t* size)
{
    if (name)
        name[0] = 0;
    if (isFolder)
        *isFolder = 0;
    if (size)
        *size = 0;
    std::lock_guard<std::mutex> guard(g_lock);
    zip_t* archive = Find(handle);
    zip_stat_t st;
    zip_stat_init(&st);
    if (!archive || index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_NAME))
        return -1;
    const std::size_t length = std::strlen(st.name);
    if (name)
        ToUtf16(st.name, name, kNameChars);
    if (isFolder)
        *isFolder = length > 0 && st.name[length - 1] == '/' ? 1 : 0;
    if (size && (st.valid & ZIP_STAT_SIZE))
        *size = static_cast<std::int32_t>(st.size > INT32_MAX ? INT32_MAX : st.size);
    return 0;
}

QX_EXPORT std::int32_t ExtractToFile(std::uint32_t handle, std::int32_t index, const char16_t* folder,
                                     const char16_t* fileName)
{
    std::string dir, name;
    if (!ToUtf8(folder, dir) || !ToUtf8(fileName, name, kNameChars) || !IsPlainName(name) || dir.empty())
        return -1;
    std::lock_guard<std::mutex> guard(g_lock);
    zip_t* archive = Find(handle);
    zip_stat_t st;
    zip_stat_init(&st);
    if (!archive || index < 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        return -1;
    const std::uint64_t limit = EntryLimit();
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit)
        return -1;
    zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!entry)
        return -1;
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        zip_fclose(entry);
        return -1;
    }
    char buffer[64 * 1024];
    std::uint64_t total = 0;
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        total += static_cast<std::uint64_t>(n);
        // Counted as the data comes: an entry whose header understates its size stops here too.
        if (total > limit) {
            ok = false;
            break;
        }
        for (zip_int64_t done = 0; done < n;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    zip_fclose(entry);
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(path.c_str());
        return -1;
    }
    return 0;
}

// Entries extracted from now on are refused past `bytes` (0 = only the plug-in's own bound).
QX_EXPORT void SetEntryByteLimit(std::uint64_t bytes)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_entryLimit = bytes;
}

QX_EXPORT std::uint32_t CreateArchive(const char16_t* path)
{
    std::string file;
    if (!ToUtf8(path, file))
        return 0;
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    return archive ? Keep(archive, true) : 0;
}

// Stores a regular file under its plain file name; the data is read when the archive closes.
QX_EXPORT std::int32_t AddFile(std::uint32_t handle, const char16_t* path)
{
    std::string file;
    if (!ToUtf8(path, file))
        return -1;
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    const std::size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (!IsPlainName(name))
        return -1;
    std::lock_guard<std::mutex> guard(g_lock);
    zip_t* archive = Find(handle, true);
    if (!archive)
        return -1;
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    if (!source)
        return -1;
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return -1;
    }
    return 0;
}

// Reading handles are let go; writing handles write the archive, and fail when it could not be
// written completely (no partial archive is left under its name then).
QX_EXPORT std::int32_t CloseArchive(std::uint32_t handle)
{
    std::lock_guard<std::mutex> guard(g_lock);
    const auto it = g_archives.find(handle);
    if (it == g_archives.end())
        return -1;
    const Archive archive = it->second;
    g_archives.erase(it);
    if (!archive.writing) {
        zip_discard(archive.zip);
        return 0;
    }
    if (zip_close(archive.zip) != 0) {
        zip_discard(archive.zip);
        return -1;
    }
    return 0;
}
