/*
 * Keeps the catalogue of symbol library files and reads, edits and writes them. A library is a
 * compound file: a Header stream with its texts, a Library storage with one stream per symbol
 * (fixed header, packed preview, optional texts) and a Data storage holding the full image under
 * the same stream name. ScanFolder fills the slots, LoadSymbols then reads one library's symbols,
 * and GetSymbolData fetches an image when it is first asked for. Setters change the records in
 * memory and mark the library; SaveLibrary writes them back, while AddSymbol and CreateLibrary
 * write to disk directly.
 */
#include "markup/SymbolLibraries.h"

#include "app/Settings.h"
#include "platform/ByteReader.h"
#include "markup/Dib.h"
#include "markup/OleFileManager.h"
#include "readers/FileLoad.h"
#include "platform/CodePage.h"
#include "platform/FileLock.h"
#include "platform/PackedDib.h"
#include "platform/Prompt.h"
#include "platform/TempFile.h"
#include "util/CompoundFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QPainter>
#include <QUuid>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace qx::markup {

namespace {

using qx::util::CompoundFile;

// Record and field sizes in characters (record texts) and bytes (8-bit header texts), NUL included.
constexpr int kPathChars = 260, kNameChars = 100, kDescriptionChars = 200, kCopyrightChars = 128;
constexpr int kText1Chars = 260, kText4Chars = 64;
// Byte offsets of the texts; each starts where the one before ends: 8 + 200 = 208, + 100 = 308, +
// 64 = 372, and 372 + 64 = 436 is where LibraryHeader puts its second number. Moving one means
// moving those after it, and libraries already on disk would no longer read right.
constexpr int kHeaderDescription = 8, kHeaderName = 208, kHeaderCopyright = 308, kHeaderTime = 372;
constexpr int kSymbolNameBytes = 200;
// A symbol image far larger than any drawing symbol: sizes above it come from a damaged file and
// are refused rather than allocated.
constexpr std::uint32_t kMaxBlockSize = 256u << 20;
constexpr int kCopyBlock = 16384;
// How long a writer waits for another to finish with the same library.
constexpr int kLockWaitMs = 10000;

// Byte offsets in a symbol header, right after the 200-byte name. The resolution takes 2 bytes and
// the others 4, so the 4-byte fields are not aligned and go through ByteReader and Put32 instead
// of a struct.
enum SymbolField {
    kResolution = 200,
    kFlags = 202,
    kStoredPreview = 206,
    kPreviewSize = 210,
    kStoredData = 214,
    kDataSize = 218,
    kWidth = 222,
    kHeight = 226,
    kReserved = 230
};

// A field of a symbol header.
std::uint32_t HeaderU32(std::span<const std::uint8_t> header, std::size_t at)
{
    return ByteReader(header).U32(at);
}
void Put32(std::uint8_t* p, std::uint32_t v)
{
    // Lowest byte first, whatever the machine: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

QString Cut(const QString& text, int chars)
{
    // The limits count a closing NUL, so one character less is kept: 100 allows 99.
    return text.left(chars - 1);
}

// An 8-bit text from a field: up to its NUL or the field's end.
QString FieldText(const std::uint8_t* field, int size)
{
    // A field filled to its last byte has no NUL; find then returns the field's end and the whole
    // field is the text.
    const auto* end = std::find(field, field + size, std::uint8_t(0));
    return qx::AnsiToUnicode(QByteArrayView(field, end - field));
}
void PutFieldText(std::uint8_t* field, int size, const QString& text)
{
    // Cleared first so that a shorter text leaves nothing of a longer one behind it. With at most
    // size - 1 bytes copied, the last byte stays NUL.
    std::memset(field, 0, std::size_t(size));
    const QByteArray bytes = qx::UnicodeToAnsi(text).left(size - 1);
    std::memcpy(field, bytes.constData(), std::size_t(bytes.size()));
}

QByteArray LibraryHeader(const QString& name, const QString& description, const QString& copyright,
                         const QString& created)
{
    QByteArray header(kLibraryHeaderSize, '\0');
    auto* h = reinterpret_cast<std::uint8_t*>(header.data());
    Put32(h, 1);
    Put32(h + 436, 1);
    PutFieldText(h + kHeaderDescription, 200, description);
    PutFieldText(h + kHeaderName, 100, name);
    PutFieldText(h + kHeaderCopyright, 64, copyright);
    if (!created.isEmpty())
        PutFieldText(h + kHeaderTime, 64, created);
    return header;
}

// A stored block back to its unpacked size: compressed when its stored size is below that size,
// else the bytes as they are. Only a block that is exactly what the symbol header says is used:
// all its stored bytes there, a compressed one inflating to exactly the unpacked size, a stored
// size never above the unpacked one. Anything else comes from a damaged file and gives nothing.
std::optional<QByteArray> Unpack(const QByteArray& stored, std::uint32_t storedSize, std::uint32_t size)
{
    // Checked against the real length too: for a size of 1000, 300 stored bytes are inflated, 1000
    // are taken as they are, and 1200 are refused.
    if (storedSize > size || std::uint64_t(stored.size()) != storedSize)
        return std::nullopt;
    if (storedSize == size)
        return stored;
    QByteArray block(qsizetype(size), '\0');
    uLongf length = size;
    if (uncompress(reinterpret_cast<Bytef*>(block.data()), &length,
                   reinterpret_cast<const Bytef*>(stored.constData()), uLong(stored.size())) != Z_OK ||
        length != size)
        return std::nullopt;
    return block;
}

// A packed DIB that holds everything its header claims.
bool IsWholeDib(const QByteArray& block)
{
    return bool(qx::PackedDib::FromBytes(reinterpret_cast<const BYTE*>(block.constData()),
                                         std::size_t(block.size())));
}

// What a symbol shows when its stored preview cannot be used: an empty white square.
QByteArray BlankPreview()
{
    QImage white(kSymbolPreviewSide, kSymbolPreviewSide, QImage::Format_RGB888);
    white.fill(Qt::white);
    const std::vector<std::uint8_t> dib = qx::PackedDib::FromQImage(white).Release();
    return QByteArray(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
}

// Compressed when that saves space, else the block itself.
QByteArray Pack(QByteArrayView block)
{
    // A tenth more room than the block has. For a tiny or incompressible block that may be too
    // little for zlib; compress2 then fails and the block is kept as it is. A packed result must
    // be strictly smaller, because Unpack takes equal sizes to mean a block that was not
    // compressed.
    uLongf length = uLongf(1.1 * double(block.size()));
    QByteArray out(qsizetype(length), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(block.data()),
                  uLong(block.size()), Z_DEFAULT_COMPRESSION) == Z_OK &&
        qsizetype(length) < block.size()) {
        out.truncate(qsizetype(length));
        return out;
    }
    return block.toByteArray();
}

// Reads a stream front to back; what is missing at the end reads as zero.
struct StreamReader {
    const QByteArray& data;
    qsizetype pos = 0;
    qsizetype Remaining() const { return data.size() - pos; }
    QByteArray Take(qsizetype n)
    {
        // The count asked for must not be negative, since clamp needs its lower bound not above
        // its upper one; StreamText checks its length for that before calling.
        const qsizetype have = std::clamp<qsizetype>(Remaining(), 0, n);
        QByteArray out = data.mid(pos, have);
        pos += have;
        return out;
    }
    bool Int32(std::int32_t& v)
    {
        if (Remaining() < 4)
            return false;
        const ByteReader bytes(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())));
        v = bytes.S32(std::uint64_t(pos));
        pos += 4;
        return true;
    }
};

// A wide text of the symbol stream: up to its NUL, cut to the record field.
QString StreamText(StreamReader& in, int chars)
{
    std::int32_t length = 0;
    if (!in.Int32(length) || length < 0)
        return {};
    // The length counts bytes, the NUL included, and Take limits it to what the stream holds. The
    // whole field is consumed even when the text is cut short, so the next text starts at the
    // right place.
    QString text = qx::FromUtf16Le(in.Take(length));
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return Cut(text, chars);
}

QByteArray WideText(const QString& text)
{
    QByteArray out(4, '\0');
    // A text of two characters gives a length of 2 * (2 + 1) = 6: four bytes of text and two for
    // the NUL, behind the 4-byte length itself. StreamText reads it back the same way.
    Put32(reinterpret_cast<std::uint8_t*>(out.data()), std::uint32_t(2 * (text.size() + 1)));
    out += qx::ToUtf16Le(text);
    out += QByteArray(2, '\0');
    return out;
}

// Draws the image file scaled into the middle of the white 48 x 48 preview; the scale comes from
// the full image's size and never enlarges.
void DrawPreview(CDib& preview, const QString& imagePath, int width, int height)
{
    preview.GetDC()->FillRect(RECT{0, 0, kSymbolPreviewSide, kSymbolPreviewSide},
                              DcBrush::Solid(RGB(255, 255, 255)));
    QImage image = QImageReader(imagePath).read();
    if (image.isNull()) {
        // Formats only our own raster readers know (CALS, several TIFF compressions ...).
        qx::PackedDib dib;
        int dx = 0, dy = 0;
        if (qx::model::LoadImageFile(imagePath, dib, dx, dy,
                                     qx::model::LoadOptions::FromSettings(theSettings)) == S_OK &&
            dib)
            image = dib.ToQImage();
    }
    // Without a readable image the preview stays white and AddSymbol still goes on to store the
    // symbol.
    if (image.isNull() || width <= 0 || height <= 0)
        return;
    // The smaller ratio fits both sides, and 1.0 stops enlarging. With a side of 48, an image of
    // 96 x 192 gives f = 0.25, so 24 x 48, placed at left (48 - 24) / 2 = 12 and top 0.
    const double f = std::min({double(kSymbolPreviewSide) / width, double(kSymbolPreviewSide) / height, 1.0});
    const int w = int(width * f), h = int(height * f);
    const int left = w < kSymbolPreviewSide ? (kSymbolPreviewSide - w) / 2 : 0;
    const int top = h < kSymbolPreviewSide ? (kSymbolPreviewSide - h) / 2 : 0;
    QPainter& p = preview.GetDC()->Painter();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(left, top, w, h), image);
    p.restore();
}

} // namespace

// ---- names and paths ------------------------------------------------------------------------

QString CSymbolLibraries::BuildPath(const QString& folder, const QString& fileName)
{
    if (folder.isEmpty())
        return fileName;
    if (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + fileName;
    return folder + u'/' + fileName;
}

QString CSymbolLibraries::NewLibraryFileName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower() + QStringLiteral(".ols");
}

QString CSymbolLibraries::SymbolBaseName(const QString& imagePath)
{
    // Only '/' separates folders here; '\\' and ':' are ordinary characters of a file name.
    QString name = imagePath.mid(imagePath.lastIndexOf(u'/') + 1);
    // Cuts at the first dot, not the last: a/pump.v2.tif gives pump. A name that starts with a dot
    // is kept whole, as cutting would leave nothing.
    const qsizetype dot = name.indexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return name;
}

QString CSymbolLibraries::SymbolStreamName(const QString& baseName)
{
    // Element names hold at most 31 characters and none of '\\', ':' and '!' (nor '/', which no
    // base name holds); the symbol's own name keeps them.
    QString name = baseName;
    for (QChar& c : name)
        if (c == u'\\' || c == u':' || c == u'!')
            c = u'_';
    return name.size() > 31 ? name.left(29) : name;
}

// ---- catalogue ------------------------------------------------------------------------------

BOOL CSymbolLibraries::ScanFolder(const QString& folder)
{
    // Every slot is emptied first, symbols and unsaved changes included, and indexes into the old
    // catalogue no longer hold.
    for (SYMBOLLIBRARY& lib : m_libraries)
        lib = SYMBOLLIBRARY();
    m_nCount = 0;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList files = dir.entryList({QStringLiteral("*.ols")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (m_nCount >= kMaxSymbolLibraries)
            break;
        const QString path = BuildPath(folder, file);
        CompoundFile f;
        // A file that cannot be read or has no Header stream is passed over without using up a
        // slot: the count rises only at the end of the loop.
        if (!f.Read(path))
            continue;
        const auto header = f.Root().Find(QStringLiteral("Header"));
        if (!header || !header->IsStream())
            continue;
        QByteArray bytes = header->Data().left(kLibraryHeaderSize);
        // Padded with zeros to full length, so a short header gives empty texts instead of reads
        // past its end.
        bytes.resize(kLibraryHeaderSize, '\0');
        const auto* h = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        SYMBOLLIBRARY& lib = m_libraries[m_nCount];
        lib.path = Cut(path, kPathChars);
        lib.description = Cut(FieldText(h + kHeaderDescription, 200), kDescriptionChars);
        lib.name = Cut(FieldText(h + kHeaderName, 100), kNameChars);
        lib.copyright = Cut(FieldText(h + kHeaderCopyright, 64), kCopyrightChars);
        ++m_nCount;
    }
    return m_nCount != 0;
}

BOOL CSymbolLibraries::LoadSymbols(int library, BOOL reload)
{
    SYMBOLLIBRARY& lib = m_libraries[library];
    if (lib.loaded && !reload)
        return TRUE;
    // Reloading drops the records in memory, edits not yet saved among them.
    lib.symbols.clear();
    lib.loaded = false;

    CompoundFile f;
    const HRESULT read = ReadLibraryCopy(library, f);
    // S_FALSE means the file was copied but could not be read as a compound file. That returns
    // TRUE with no symbols and loaded still unset, so TRUE alone does not say that symbols are
    // there.
    if (read != S_OK)
        return read == S_FALSE;
    const auto storage = f.Root().Find(QStringLiteral("Library"));
    if (!storage || !storage->IsStorage())
        return TRUE;
    // A storage without elements counts as a failure, so a library fresh from CreateLibrary gives
    // FALSE until its first symbol is added.
    if (storage->Elements().empty())
        return FALSE;

    std::vector<SYMBOLINFO> symbols;
    for (const auto& e : storage->Elements()) {
        // Only streams are symbols; anything else in the storage is passed over.
        if (!e->IsStream())
            continue;
        SYMBOLINFO s;
        s.streamName = e->Name();
        StreamReader in{e->Data()};
        const QByteArray header = in.Take(kSymbolHeaderSize);
        std::memcpy(s.header.data(), header.constData(), std::size_t(header.size()));
        // The name is read as a C string: keep it terminated inside its field.
        s.header[kSymbolNameBytes - 1] = 0;
        const std::uint32_t storedPreview = HeaderU32(s.header, kStoredPreview);
        // Only what the stream holds: a size beyond it comes from a damaged file.
        s.preview = in.Take(qsizetype(std::min<std::uint32_t>(storedPreview, kMaxBlockSize)));
        const std::int32_t flags = std::int32_t(HeaderU32(s.header, kFlags));
        // The order of the texts is fixed and each is there only if its bit is set: flags of 5
        // mean text1 directly followed by text4. SaveLibrary must write them in the same order.
        if (flags & 1)
            s.text1 = StreamText(in, kText1Chars);
        if (flags & 2)
            s.description = StreamText(in, kDescriptionChars);
        if (flags & 4)
            s.text4 = StreamText(in, kText4Chars);
        symbols.push_back(std::move(s));
    }
    lib.symbols = std::move(symbols);
    lib.loaded = true;
    return TRUE;
}

int CSymbolLibraries::FindLibrary(const QString& name) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_libraries[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CSymbolLibraries::FindSymbol(int library, const QString& name) const
{
    const auto& symbols = m_libraries[library].symbols;
    // Names are compared without regard to case, and the first match wins. A symbol marked deleted
    // is still found until the library is saved and reloaded.
    for (std::size_t i = 0; i < symbols.size(); ++i)
        if (FieldText(symbols[i].header.data(), kSymbolNameBytes).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void CSymbolLibraries::SetLibraryName(int library, const QString& text)
{
    m_libraries[library].name = Cut(text, kNameChars);
    // Marks unsaved changes; SaveLibrary sets it back to 0 once the file is written. The library
    // setters set it even when the text is the same, unlike SetSymbolName and SetSymbolText.
    m_libraries[library].modified = 1;
}

void CSymbolLibraries::SetLibraryDescription(int library, const QString& text)
{
    m_libraries[library].description = Cut(text, kDescriptionChars);
    m_libraries[library].modified = 1;
}

void CSymbolLibraries::SetLibraryCopyright(int library, const QString& text)
{
    m_libraries[library].copyright = Cut(text, kCopyrightChars);
    m_libraries[library].modified = 1;
}

const char* CSymbolLibraries::GetSymbolName(int library, int symbol) const
{
    // Points into the record itself, so it holds only until the symbols are reloaded. LoadSymbols
    // made sure of the NUL that ends it.
    return reinterpret_cast<const char*>(Symbol(library, symbol).header.data());
}

HRESULT CSymbolLibraries::GetSymbolInfo(int library, int symbol, int* width, int* height,
                                        std::uint16_t* resolution, int* reserved) const
{
    if (!m_libraries[library].loaded)
        return E_FAIL;
    const ByteReader h(Symbol(library, symbol).header);
    if (width)
        *width = int(h.U32(kWidth));
    if (height)
        *height = int(h.U32(kHeight));
    if (resolution)
        *resolution = h.U16(kResolution);
    if (reserved)
        *reserved = int(h.U32(kReserved));
    return S_OK;
}

HRESULT CSymbolLibraries::GetSymbolPreview(int library, int symbol, QByteArray& block, DWORD& size) const
{
    const SYMBOLINFO& s = Symbol(library, symbol);
    const std::uint32_t previewSize = HeaderU32(s.header, kPreviewSize);
    if (previewSize > kMaxBlockSize)
        return E_OUTOFMEMORY;
    std::optional<QByteArray> preview = Unpack(s.preview, HeaderU32(s.header, kStoredPreview), previewSize);
    // A damaged preview is replaced, not reported: the call still gives S_OK and a DIB to draw.
    block = preview && IsWholeDib(*preview) ? std::move(*preview) : BlankPreview();
    size = DWORD(block.size());
    return S_OK;
}

HRESULT CSymbolLibraries::GetSymbolData(int library, int symbol, QByteArray& block, DWORD& size,
                                        std::uint16_t& resolution)
{
    size = 0;
    if (!m_libraries[library].loaded)
        return E_FAIL;
    SYMBOLINFO& s = Symbol(library, symbol);
    const std::uint32_t storedSize = HeaderU32(s.header, kStoredData);
    const std::uint32_t dataSize = HeaderU32(s.header, kDataSize);
    // The stored image is read from disk only until one read succeeds and is then kept in its
    // packed form, so later calls skip the file copy but unpack again.
    if (!s.data) {
        CompoundFile f;
        const auto data =
            ReadLibraryCopy(library, f) == S_OK ? f.Root().Find(QStringLiteral("Data")) : nullptr;
        const auto stream = data && data->IsStorage() ? data->Find(s.streamName) : nullptr;
        if (!stream || !stream->IsStream())
            return E_FAIL;
        // Only what the header announces; a stream shorter than that is refused by Unpack.
        s.data = stream->Data().left(qsizetype(std::min(storedSize, kMaxBlockSize)));
    }
    if (dataSize > kMaxBlockSize)
        return E_OUTOFMEMORY;
    std::optional<QByteArray> image = Unpack(*s.data, storedSize, dataSize);
    if (!image || !IsWholeDib(*image))
        return E_FAIL;
    block = std::move(*image);
    size = dataSize;
    resolution = ByteReader(s.header).U16(kResolution);
    return S_OK;
}

void CSymbolLibraries::SetSymbolName(int library, int symbol, const QString& text)
{
    SYMBOLINFO& s = Symbol(library, symbol);
    // Compared as the bytes that would be stored, so a name that differs only past the 199-byte
    // limit does not mark the library. The stream name stays the same on a rename, since it ties
    // the symbol to its image in the Data storage.
    const QByteArray bytes = qx::UnicodeToAnsi(text).left(kSymbolNameBytes - 1);
    if (bytes == QByteArray(GetSymbolName(library, symbol)))
        return;
    PutFieldText(s.header.data(), kSymbolNameBytes, text);
    m_libraries[library].modified = 1;
}

void CSymbolLibraries::SetSymbolText(int library, int symbol, QString SYMBOLINFO::*field, int flag, int limit,
                                     const QString& text)
{
    SYMBOLINFO& s = Symbol(library, symbol);
    const QString value = Cut(text, limit);
    if (s.*field == value)
        return;
    s.*field = value;
    // The bit makes SaveLibrary write the text. It is not cleared for an empty one, which is still
    // written, as a length of 2 and a NUL.
    Put32(s.header.data() + kFlags, HeaderU32(s.header, kFlags) | std::uint32_t(flag));
    m_libraries[library].modified = 1;
}

void CSymbolLibraries::SetSymbolDescription(int library, int symbol, const QString& text)
{
    SetSymbolText(library, symbol, &SYMBOLINFO::description, 2, kDescriptionChars, text);
}

void CSymbolLibraries::SetSymbolText1(int library, int symbol, const QString& text)
{
    SetSymbolText(library, symbol, &SYMBOLINFO::text1, 1, kText1Chars, text);
}

void CSymbolLibraries::SetSymbolText4(int library, int symbol, const QString& text)
{
    SetSymbolText(library, symbol, &SYMBOLINFO::text4, 4, kText4Chars, text);
}

void CSymbolLibraries::SetSymbolDeleted(int library, int symbol, BOOL mark)
{
    SYMBOLINFO& s = Symbol(library, symbol);
    if (s.deleted == mark)
        return;
    // Only marks the symbol; its streams go when SaveLibrary runs, so the mark can be taken back
    // until then.
    s.deleted = mark;
    m_libraries[library].modified = 1;
}

void CSymbolLibraries::MarkSymbolDeleted(int library, int symbol)
{
    Symbol(library, symbol).deleted = TRUE;
    m_libraries[library].modified = 1;
}

// ---- writing --------------------------------------------------------------------------------

BOOL CSymbolLibraries::SaveLibrary(int library)
{
    SYMBOLLIBRARY& lib = m_libraries[library];
    if (!lib.loaded)
        return FALSE;
    // Read, changed and replaced under the library's lock, so a symbol another writer adds
    // meanwhile is not lost.
    qx::FileLock lock;
    if (!lock.Acquire(lib.path, kLockWaitMs)) {
        qx::ShowMessage(QStringLiteral("Can't save symbol library:\n") + lib.path, QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        return FALSE;
    }
    CompoundFile f;
    if (!f.Read(lib.path))
        return TRUE;
    const auto storage = f.Root().Find(QStringLiteral("Library"));
    if (!storage || !storage->IsStorage())
        return TRUE;
    if (const auto header = f.Root().Find(QStringLiteral("Header")); header && header->IsStream()) {
        const QByteArray bytes = LibraryHeader(lib.name, lib.description, lib.copyright, QString());
        QByteArray& d = header->Data();
        d.replace(0, std::min<qsizetype>(d.size(), bytes.size()), bytes);
    }
    // The records are laid over the file as it is now on disk, so symbols that are not in memory,
    // and the images of those that are kept, pass through unchanged.
    for (const SYMBOLINFO& s : lib.symbols) {
        if (s.deleted) {
            storage->Destroy(s.streamName);
            if (const auto data = f.Root().Find(QStringLiteral("Data")); data && data->IsStorage())
                data->Destroy(s.streamName);
            continue;
        }
        const auto stream = storage->Find(s.streamName);
        if (!stream || !stream->IsStream())
            continue;
        QByteArray bytes(reinterpret_cast<const char*>(s.header.data()), kSymbolHeaderSize);
        bytes += s.preview;
        const std::uint32_t flags = HeaderU32(s.header, kFlags);
        if (flags & 1)
            bytes += WideText(s.text1);
        if (flags & 2)
            bytes += WideText(s.description);
        if (flags & 4)
            bytes += WideText(s.text4);
        // Written from the start; a longer old stream keeps its tail, which readers never reach.
        QByteArray& d = stream->Data();
        // With 450 new bytes over an old stream of 500, the last 50 stay; over one of 400, it
        // grows to 450. Readers stop in time because the sizes and flags in the header say what to
        // read.
        d.replace(0, std::min(d.size(), bytes.size()), bytes);
    }
    if (!f.Write(lib.path, lock)) {
        qx::ShowMessage(QStringLiteral("Can't save symbol library:\n") + lib.path, QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        return FALSE;
    }
    lib.modified = 0;
    return TRUE;
}

HRESULT CSymbolLibraries::AddSymbol(int library, const QString& imagePath, std::span<const std::uint8_t> dib,
                                    std::uint16_t resolution)
{
    const QString& path = m_libraries[library].path;
    qx::FileLock lock;
    CompoundFile f;
    // The lock is held from the read to the write so that no other writer's change is lost between
    // them. The changes below stay in memory until f.Write, so an early return leaves the disk
    // file as it was.
    if (!lock.Acquire(path, kLockWaitMs) || !f.Read(path))
        return E_FAIL;
    const auto storage = f.Root().Find(QStringLiteral("Library"));
    if (!storage || !storage->IsStorage()) {
        qx::ShowMessage(QStringLiteral("Can't open symbol library"), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        return 0;
    }
    const auto data = f.Root().Find(QStringLiteral("Data"));
    if (!data || !data->IsStorage()) {
        qx::ShowMessage(QStringLiteral("Can't open symbol data"), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        return 0;
    }
    // The full image must be a whole packed DIB: its size drives the preview's scale.
    const qx::PackedDib image = qx::PackedDib::FromBytes(dib.data(), dib.size());
    if (!image || dib.size() > kMaxBlockSize)
        return E_FAIL;

    const QString baseName = SymbolBaseName(imagePath);
    const QString streamName = SymbolStreamName(baseName);

    QByteArray preview;
    {
        CDib section(kSymbolPreviewSide, kSymbolPreviewSide, 24);
        if (!section.GetDC())
            return E_OUTOFMEMORY;
        DrawPreview(section, imagePath, image.Width(), image.RowCount());
        const qx::PackedDib packed = section.CopyToPackedDib();
        if (!packed)
            return E_OUTOFMEMORY;
        preview = QByteArray(reinterpret_cast<const char*>(packed.data()), qsizetype(packed.size()));
    }

    const auto symbolStream = storage->CreateStream(streamName);
    if (!symbolStream)
        return E_FAIL;
    std::array<std::uint8_t, kSymbolHeaderSize> header{};
    PutFieldText(header.data(), kSymbolNameBytes, baseName);
    // Low byte first, like the other numbers: 300 = 0x012C is stored as 2C 01.
    header[kResolution] = std::uint8_t(resolution);
    header[kResolution + 1] = std::uint8_t(resolution >> 8);
    const QByteArray storedPreview = Pack(preview);
    const QByteArray storedData = Pack(QByteArrayView(dib.data(), qsizetype(dib.size())));
    Put32(header.data() + kStoredPreview, std::uint32_t(storedPreview.size()));
    Put32(header.data() + kPreviewSize, std::uint32_t(preview.size()));
    Put32(header.data() + kStoredData, std::uint32_t(storedData.size()));
    Put32(header.data() + kDataSize, std::uint32_t(dib.size()));
    Put32(header.data() + kWidth, std::uint32_t(image.Width()));
    Put32(header.data() + kHeight, std::uint32_t(image.Height()));
    symbolStream->Data() =
        QByteArray(reinterpret_cast<const char*>(header.data()), kSymbolHeaderSize) + storedPreview;
    // Same name as in the Library storage: GetSymbolData finds the image by it.
    if (!data->CreateStream(streamName, storedData))
        return E_FAIL;
    if (!f.Write(path, lock))
        return E_FAIL;
    // Reached only after the file is written. The records in memory do not have the new symbol
    // until LoadSymbols runs with reload set.
    return 1;
}

void CSymbolLibraries::CreateLibrary(const QString& path, const QString& name, const QString& description,
                                     const QString& copyright)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    const QString created = locale.toString(now.date(), QLocale::ShortFormat) + QStringLiteral(" - ") +
                            locale.toString(now.time(), QLocale::ShortFormat);
    const QByteArray header = LibraryHeader(name, description, copyright, created);
    COleFileManager file;
    if (!file.CreateRootStorage(path)) {
        qx::ShowMessage(QStringLiteral("Can't create library"), QStringLiteral("Quorvex"),
                        qx::PromptIcon::Warning);
        return;
    }
    // Both storages must exist even while empty, as AddSymbol refuses a library that lacks one.
    // The file is closed, and its lock released, when the manager goes out of scope.
    file.CreateStorage(QStringLiteral("Library"));
    file.CreateStorage(QStringLiteral("Data"));
    file.WriteStream(nullptr, QStringLiteral("Header"), header.constData(), header.size());
}

HRESULT CSymbolLibraries::ReadLibraryCopy(int library, qx::util::CompoundFile& file) const
{
    QString copy;
    // Works on a copy, so the library file is open only while it is copied, not while it is
    // parsed. E_FAIL stands for a failed copy, S_FALSE for a copy that is not a readable compound
    // file; once made, the copy is removed whether or not it could be read.
    if (CopyToTempFile(library, copy) != S_OK)
        return E_FAIL;
    const bool read = file.Read(copy);
    QFile::remove(copy);
    return read ? S_OK : S_FALSE;
}

HRESULT CSymbolLibraries::CopyToTempFile(int library, QString& path) const
{
    // A private file made exclusively, written in place: no other process can slip a file of its
    // own under the name between choosing and opening it.
    qx::TempFile temp = qx::TempFile::Create(QStringLiteral("olt"), QStringLiteral(".tmp"));
    if (temp.isNull())
        return E_FAIL;
    QFile source(m_libraries[library].path);
    if (!source.open(QIODevice::ReadOnly))
        return E_FAIL;
    for (;;) {
        const QByteArray block = source.read(kCopyBlock);
        // An empty block means the end or an error, which the check after the loop tells apart. A
        // file of 40000 bytes comes as 16384, 16384 and 7232 bytes, then empty.
        if (block.isEmpty())
            break;
        if (!temp.Write(block))
            return E_FAIL;
    }
    if (source.error() != QFileDevice::NoError || !temp.Close())
        return E_FAIL;
    // The path is set only for a complete copy; the caller then owns the file and has to remove
    // it.
    path = temp.Keep();
    return S_OK;
}

CSymbolLibraries& SymbolCatalogue()
{
    // Built on the first call and shared by all callers; its construction is thread-safe, but
    // calls on it are not guarded here.
    static CSymbolLibraries catalogue;
    return catalogue;
}

} // namespace qx::markup
