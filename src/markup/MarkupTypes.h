// Small records of the markup: times, fixed-capacity texts, layers, saved views and the draw
// context that the container hands to every element.
#pragma once

#include "platform/Types.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qx {
class CDeviceContext;
}

// A list position of the element history; 0 is "no position".
using POSITION = std::size_t;

// The cursors the markup asks its view for (the view owns the cursor pictures).
using HCURSOR = int;
constexpr HCURSOR kNoCursor = 0;
constexpr HCURSOR kMoveCursor = 202;
constexpr HCURSOR kLinkCursor = 225;

namespace qx::markup {

SYSTEMTIME LocalTimeNow();
SYSTEMTIME UtcTimeNow();

// Length of a NUL-terminated text held in a field of the given capacity (never past it).
std::size_t FieldLength(const char16_t* field, std::size_t capacity);
// Stores text into a fixed field: at most capacity - 1 characters, always terminated, the rest
// of the field zero. A null text stores the empty text.
void StoreField(char16_t* field, std::size_t capacity, const char16_t* text);
void StoreField(char16_t* field, std::size_t capacity, std::u16string_view text);
QString FieldText(const char16_t* field, std::size_t capacity);

template <std::size_t N> void StoreField(char16_t (&field)[N], const char16_t* text)
{
    StoreField(field, N, text);
}
template <std::size_t N> void StoreField(char16_t (&field)[N], const QString& text)
{
    StoreField(field, N,
               std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                   static_cast<std::size_t>(text.size())));
}
template <std::size_t N> QString FieldText(const char16_t (&field)[N])
{
    return FieldText(field, N);
}

// ASCII letters compared without case, every other character exactly.
bool EqualNoCaseAscii(const char16_t* a, const char16_t* b);

// A text field of a fixed capacity (units, the NUL included): it keeps at most capacity - 1
// characters, as the stored records do, but takes only the memory its text needs.
template <std::size_t N> class FixedText {
public:
    static constexpr std::size_t kCapacity = N;

    void Set(std::u16string_view text)
    {
        const auto nul = text.find(u'\0');
        if (nul != std::u16string_view::npos)
            text = text.substr(0, nul);
        if (text.size() > N - 1)
            text = text.substr(0, N - 1);
        m_text = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    }
    // Reads no further than the capacity: the text may be a field of another size.
    void Set(const char16_t* text)
    {
        std::size_t n = 0;
        while (text && n < N && text[n] != 0)
            ++n;
        Set(std::u16string_view(text ? text : u"", n));
    }
    void Set(const QString& text)
    {
        Set(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                static_cast<std::size_t>(text.size())));
    }
    // Always terminated.
    const char16_t* c_str() const { return reinterpret_cast<const char16_t*>(m_text.utf16()); }
    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

template <std::size_t N, class T> void StoreField(FixedText<N>& field, const T& text)
{
    field.Set(text);
}
template <std::size_t N> const QString& FieldText(const FixedText<N>& field)
{
    return field.Text();
}

} // namespace qx::markup

// One markup layer. The binary markup file stores it byte for byte (248 bytes), so the layout
// has no padding.
struct MARKUPLAYER {
    static constexpr std::size_t kNameSize = 64;
    static constexpr std::size_t kPasswordSize = 24;
    char16_t name[kNameSize] = {};
    std::int32_t enabled = 0;
    char16_t viewPassword[kPasswordSize] = {};
    char16_t modifyPassword[kPasswordSize] = {};
    std::int32_t viewUnlocked = 0;
    std::int32_t modifyUnlocked = 0;
    COLORREF color = 0;
    std::int32_t colorChangeable = 0;
    std::int32_t reserved = 0;
};
static_assert(sizeof(MARKUPLAYER) == 248);

// One saved view. Stored as a 432-byte record (the double at offset 404 is unaligned there), so
// files write it field by field.
struct MARKUPVIEW {
    static constexpr std::size_t kNameSize = 64;
    static constexpr std::size_t kUserSize = 128;
    static constexpr std::size_t kStoredSize = 432;
    char16_t name[kNameSize] = {};
    char16_t user[kUserSize] = {};
    SYSTEMTIME created;
    std::int32_t page = 0;
    double rotation = 0.0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t reserved = 0;
};

// What the container hands to every element's Draw for one page. The offsets are added to the
// scaled point: they carry the page's position in the paint coordinates.
struct MARKUPDRAWCONTEXT {
    qx::CDeviceContext* dc = nullptr;
    // Anti-aliased drawing: the same device with anti-aliasing on; null to draw plainly.
    qx::CDeviceContext* graphics = nullptr;
    double zoom = 1.0; // device pixels per plotter unit
    int xOffset = 0;
    int yOffset = 0;
    double rotation = 0.0; // degrees
    int pageWidth = 0;     // plotter units
    int pageHeight = 0;
    const RECT* clip = nullptr;
    int mirrorX = 0;
    int mirrorY = 0;
    COLORREF background = 0xFFFFFF;
    COLORREF penColor = 0;
    COLORREF fillColor = 0;
    // The element's colours as ARGB (alpha in the top byte) for anti-aliased drawing.
    const std::uint32_t* argbPenColor = nullptr;
    const std::uint32_t* argbFillColor = nullptr;
};
