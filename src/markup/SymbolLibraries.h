// The catalogue of symbol libraries: the "*.ols" compound files of the symbol folder. Each holds a
// 440-byte "Header" stream, a "Library" storage with one stream per symbol (symbol header, 48 x 48
// preview, optional texts) and a "Data" storage with each symbol's full image under the same name.
//
// Library header: 0 int32 1 | 4 int32 0 | 8 char[200] description | 208 char[100] name |
//   308 char[64] copyright | 372 char[64] creation time | 436 int32 1
// Symbol header: 0 char[200] name | 200 uint16 dpi | 202 int32 text flags (1 first extra text,
//   2 description, 4 second extra text) | 206 uint32 stored preview size | 210 uint32 preview size |
//   214 uint32 stored data size | 218 uint32 data size | 222 int32 width | 226 int32 height |
//   230 int32 reserved; then the stored preview, then per set flag (1, 2, 4) an int32 byte length
//   and that many bytes of UTF-16LE text with its NUL.
// Stored blocks are zlib streams when compressing made them smaller, else the bytes as they are:
// a stored size equal to the unpacked size means raw.
//
// Library and symbol arguments are indices the caller took from this catalogue; a rescan voids
// them. Blocks handed out (previews, full images) are the caller's.
#pragma once

#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qx::util {
class CompoundFile;
}

namespace qx::markup {

constexpr int kMaxSymbolLibraries = 50;
constexpr int kLibraryHeaderSize = 440;
constexpr int kSymbolHeaderSize = 234;
constexpr int kSymbolPreviewSide = 48;

struct SYMBOLINFO {
    int deleted = 0;
    QString streamName;
    std::array<std::uint8_t, kSymbolHeaderSize> header{};
    QByteArray preview;             // stored preview bytes
    std::optional<QByteArray> data; // stored full image, read on first request
    QString text1;
    QString description;
    QString text4;
};

struct SYMBOLLIBRARY {
    QString path;
    QString name;
    QString description;
    QString copyright;
    bool loaded = false; // the symbol array has been built
    std::vector<SYMBOLINFO> symbols;
    int modified = 0;
};

class CSymbolLibraries {
public:
    CSymbolLibraries() = default;
    virtual ~CSymbolLibraries() = default;

    int GetSymbolLibraryCount() const { return m_nCount; }
    // Rebuilds the catalogue from the folder; TRUE when at least one library was found.
    BOOL ScanFolder(const QString& folder);
    BOOL LoadSymbols(int library, BOOL reload);
    int FindLibrary(const QString& name) const;
    int FindSymbol(int library, const QString& name) const;

    const QString& GetLibraryPath(int library) const { return m_libraries[library].path; }
    const QString& GetLibraryName(int library) const { return m_libraries[library].name; }
    const QString& GetLibraryDescription(int library) const { return m_libraries[library].description; }
    const QString& GetLibraryCopyright(int library) const { return m_libraries[library].copyright; }
    void SetLibraryName(int library, const QString& text);
    void SetLibraryDescription(int library, const QString& text);
    void SetLibraryCopyright(int library, const QString& text);
    BOOL IsLibraryModified(int library) const { return m_libraries[library].modified; }

    int GetSymbolCount(int library) const { return int(m_libraries[library].symbols.size()); }
    // The 8-bit symbol name of the stored header, NUL-terminated.
    const char* GetSymbolName(int library, int symbol) const;
    const QString& GetSymbolDescription(int library, int symbol) const
    {
        return Symbol(library, symbol).description;
    }
    const QString& GetSymbolText1(int library, int symbol) const { return Symbol(library, symbol).text1; }
    const QString& GetSymbolText4(int library, int symbol) const { return Symbol(library, symbol).text4; }
    const QString& GetSymbolStreamName(int library, int symbol) const
    {
        return Symbol(library, symbol).streamName;
    }
    HRESULT GetSymbolInfo(int library, int symbol, int* width, int* height, std::uint16_t* resolution,
                          int* reserved) const;
    HRESULT GetSymbolPreview(int library, int symbol, QByteArray& block, DWORD& size) const;
    HRESULT GetSymbolData(int library, int symbol, QByteArray& block, DWORD& size, std::uint16_t& resolution);
    void SetSymbolName(int library, int symbol, const QString& text);
    void SetSymbolDescription(int library, int symbol, const QString& text);
    void SetSymbolText1(int library, int symbol, const QString& text);
    void SetSymbolText4(int library, int symbol, const QString& text);
    BOOL IsSymbolDeleted(int library, int symbol) const { return Symbol(library, symbol).deleted; }
    void SetSymbolDeleted(int library, int symbol, BOOL mark);
    void MarkSymbolDeleted(int library, int symbol);

    BOOL SaveLibrary(int library);
    // Adds the symbol made from an image file whose full image (a packed DIB) the caller read:
    // 1, E_FAIL, E_OUTOFMEMORY, or 0 after a message.
    HRESULT AddSymbol(int library, const QString& imagePath, std::span<const std::uint8_t> dib,
                      std::uint16_t resolution);
    static void CreateLibrary(const QString& path, const QString& name, const QString& description,
                              const QString& copyright);
    HRESULT CopyToTempFile(int library, QString& path) const;
    static QString BuildPath(const QString& folder, const QString& fileName);
    // The file name a new library gets: a new UUID in lower-case hexadecimal groups and ".ols".
    static QString NewLibraryFileName();

    // The name a symbol made from this image file gets, and the name of its streams.
    static QString SymbolBaseName(const QString& imagePath);
    static QString SymbolStreamName(const QString& baseName);

private:
    const SYMBOLINFO& Symbol(int library, int symbol) const { return m_libraries[library].symbols[symbol]; }
    SYMBOLINFO& Symbol(int library, int symbol) { return m_libraries[library].symbols[symbol]; }
    // Reads the library through a temporary copy, so the file itself stays closed between
    // operations. E_FAIL when no copy could be made, S_FALSE when the copy is no compound file.
    HRESULT ReadLibraryCopy(int library, qx::util::CompoundFile& file) const;
    void SetSymbolText(int library, int symbol, QString SYMBOLINFO::*field, int flag, int limit,
                       const QString& text);

    std::array<SYMBOLLIBRARY, kMaxSymbolLibraries> m_libraries{};
    int m_nCount = 0;
};

// The program's catalogue: the libraries of the symbol folder, scanned when first needed.
CSymbolLibraries& SymbolCatalogue();

} // namespace qx::markup
