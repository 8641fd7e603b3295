/*
 * Builds EMF and WMF pictures in memory: drawing calls append binary records to m_Bytes, and
 * Finish returns the whole file. Both constructors first reserve zeroed room for the header,
 * because its sizes and counts are known only at the end. Pens and brushes are numbered slots in a
 * table; a slot is taken on creation, named when selected and free for reuse after deletion.
 * Finish appends the end record, fills in the header and moves the bytes out, so a recorder serves
 * for one picture and must not be used after it. EMF records hold 32-bit fields and count sizes in
 * bytes, WMF records hold 16-bit fields and count them in words.
 */
#include "platform/MetafileRecorder.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qx {

namespace {

// EMF record types.
enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYGON = 3,
    EMR_POLYLINE = 4,
    EMR_POLYPOLYGON = 8,
    EMR_SETWINDOWEXTEX = 9,
    EMR_SETVIEWPORTEXTEX = 11,
    EMR_EOF = 14,
    EMR_SETMAPMODE = 17,
    EMR_SETPOLYFILLMODE = 19,
    EMR_SETROP2 = 20,
    EMR_SETSTRETCHBLTMODE = 21,
    EMR_MOVETOEX = 27,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEPEN = 38,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_ELLIPSE = 42,
    EMR_RECTANGLE = 43,
    EMR_LINETO = 54,
    EMR_STRETCHDIBITS = 81,
    EMR_TRANSPARENTBLT = 116,
};

// Stock objects are named by their index with the top bit set.
constexpr std::uint32_t kStock = 0x80000000u;
constexpr std::uint32_t kWhiteBrush = kStock | 0;
// A stock object needs no create record: selecting 0x80000005 gives the empty brush at once.
constexpr std::uint32_t kNullBrush = kStock | 5;
constexpr std::uint32_t kBlackPen = kStock | 7;
// The picture's colour table holds colours themselves, not indices into a palette.
constexpr std::uint32_t kDibRgbColors = 0;

// Writes the low byte first whatever the machine's own byte order: 0x12345678 becomes 78 56 34 12.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

// Overwrites four bytes already present, where Put32 appends; the vector must reach at least to at
// + 4.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Negative coordinates keep their two's complement bits, so -1 is stored as 0xFFFFFFFF and reads
// back as -1.
std::uint32_t U(int v)
{
    return std::uint32_t(v);
}

// Picture coordinates of a WMF are 16-bit.
std::uint16_t S16(int v)
{
    // Clamping keeps a far point on its own side of the picture: 40000 becomes 32767, where plain
    // truncation would wrap it to -25536.
    return std::uint16_t(std::int16_t(std::clamp(v, -32768, 32767)));
}

// The picture's header and colour table, and its rows, as a metafile carries them.
struct DibParts {
    const std::uint8_t* header = nullptr;
    std::size_t headerSize = 0;
    const std::uint8_t* bits = nullptr;
    std::size_t bitsSize = 0;
};

// Splits the picture without copying: everything from data() up to Bits() counts as header and
// colour table. The pointers are valid only as long as the picture's own memory.
DibParts Parts(const DibView& picture)
{
    DibParts p;
    p.header = picture.data();
    p.headerSize = std::size_t(picture.Bits() - picture.data());
    p.bits = picture.Bits();
    p.bitsSize = picture.ImageSize();
    return p;
}

// Room for a record of `bytes` more: a large one (a picture) gets it exactly, with a little over
// for the records after it, so that the metafile is not moved again at the next small record.
void MakeRoom(std::vector<std::uint8_t>& out, std::size_t bytes)
{
    constexpr std::size_t kOver = 1 << 16;
    // Records no larger than what is already there are left to the vector's own growth, which
    // keeps many small appends cheap. Only a record that outweighs the whole metafile so far is
    // reserved for by its size.
    if (out.size() + bytes > out.capacity() && bytes > out.size())
        out.reserve(out.size() + bytes + kOver);
}

} // namespace

// ---- EMF ------------------------------------------------------------------------------------------

EmfRecorder::EmfRecorder(RECT frame, SIZE devicePixels, SIZE deviceMillimetres,
                         const std::u16string& description)
    : m_Handles(1, true), m_Frame(frame), m_DevicePixels(devicePixels),
      m_DeviceMillimetres(deviceMillimetres), m_Description(description)
{
    // The header is written by Finish, when the counts are known, into room kept for it here.
    m_Bytes.resize(HeaderRecordSize(), 0);
}

std::uint32_t EmfRecorder::HeaderRecordSize() const
{
    // The fixed part takes 108 bytes and the description two bytes per unit, rounded up to a
    // multiple of four as EMF records require. Five units take 10 bytes, padded to 12, so the
    // record has 120. The constructor and Finish must get the same result here, or the header
    // would not fit its room.
    return 108 + std::uint32_t((m_Description.size() * 2 + 3) & ~std::size_t(3));
}

// The size field counts the type and size fields too: LineTo has two words and so a record of 16
// bytes. Whole 32-bit words keep the next record aligned. Code that writes a record without this
// method has to raise m_nRecords itself.
void EmfRecorder::Record(std::uint32_t type, const std::vector<std::uint32_t>& words)
{
    Put32(m_Bytes, type);
    Put32(m_Bytes, std::uint32_t(8 + 4 * words.size()));
    for (std::uint32_t w : words)
        Put32(m_Bytes, w);
    ++m_nRecords;
}

std::uint32_t EmfRecorder::NewHandle()
{
    // Slot 0 belongs to the metafile itself and is marked as used from the start, so the search
    // begins at 1. Reusing freed slots keeps the table, whose length goes into the header, as
    // small as the objects alive at one time need.
    for (std::size_t i = 1; i < m_Handles.size(); ++i)
        if (!m_Handles[i]) {
            m_Handles[i] = true;
            return std::uint32_t(i);
        }
    m_Handles.push_back(true);
    return std::uint32_t(m_Handles.size() - 1);
}

void EmfRecorder::SetMapMode(int mode)
{
    Record(EMR_SETMAPMODE, {U(mode)});
}

void EmfRecorder::SetWindowExt(int width, int height)
{
    Record(EMR_SETWINDOWEXTEX, {U(width), U(height)});
}

void EmfRecorder::SetViewportExt(int width, int height)
{
    Record(EMR_SETVIEWPORTEXTEX, {U(width), U(height)});
}

std::uint32_t EmfRecorder::CreatePen(int style, int width, COLORREF colour)
{
    const std::uint32_t h = NewHandle();
    // The pen's width is stored as a point of which only x counts, hence the 0 after it. The mask
    // clears the top byte of the colour.
    Record(EMR_CREATEPEN, {h, U(style), U(width), 0, colour & 0xFFFFFF});
    return h;
}

std::uint32_t EmfRecorder::CreateSolidBrush(COLORREF colour)
{
    const std::uint32_t h = NewHandle();
    Record(EMR_CREATEBRUSHINDIRECT, {h, 0, colour & 0xFFFFFF, 0});
    return h;
}

std::uint32_t EmfRecorder::NullBrush()
{
    return kNullBrush;
}

void EmfRecorder::SelectObject(std::uint32_t handle)
{
    Record(EMR_SELECTOBJECT, {handle});
}

void EmfRecorder::DeleteObject(std::uint32_t handle)
{
    // Stock objects are not the recorder's to delete, so a caller may pass NullBrush's handle here
    // like any other. Handle 0 and numbers beyond the table are ignored as well.
    if (handle & kStock || handle == 0 || handle >= m_Handles.size())
        return;
    Record(EMR_DELETEOBJECT, {handle});
    m_Handles[handle] = false;
}

// Puts stock objects in place of the caller's pen and brush, so that those are no longer selected
// when they are deleted.
void EmfRecorder::SelectDefaultObjects()
{
    SelectObject(kBlackPen);
    SelectObject(kWhiteBrush);
}

void EmfRecorder::MoveTo(int x, int y)
{
    Record(EMR_MOVETOEX, {U(x), U(y)});
}

void EmfRecorder::LineTo(int x, int y)
{
    Record(EMR_LINETO, {U(x), U(y)});
}

// Shared body of the polyline and polygon records. With counts given, the number of polygons goes
// before the total and the length of each after it. Two triangles make 4 bounds, 1 polygon count,
// 1 total, 2 lengths and 12 coordinates: 20 words, a record of 88 bytes.
void EmfRecorder::Points(std::uint32_t type, const POINT* points, int count, const int* counts,
                         int polygonCount)
{
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (int i = 0; i < count; ++i) {
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    // Without points the extremes still hold their INT_MAX and INT_MIN start values, which would
    // be written as an inverted rectangle.
    if (count == 0)
        left = top = right = bottom = 0;
    std::vector<std::uint32_t> words = {U(left), U(top), U(right), U(bottom)};
    if (counts)
        words.push_back(U(polygonCount));
    words.push_back(U(count));
    for (int i = 0; counts && i < polygonCount; ++i)
        words.push_back(U(counts[i]));
    for (int i = 0; i < count; ++i) {
        words.push_back(U(points[i].x));
        words.push_back(U(points[i].y));
    }
    Record(type, words);
}

void EmfRecorder::Polyline(const POINT* points, int count)
{
    Points(EMR_POLYLINE, points, count, nullptr, 0);
}

void EmfRecorder::Polygon(const POINT* points, int count)
{
    Points(EMR_POLYGON, points, count, nullptr, 0);
}

void EmfRecorder::PolyPolygon(const POINT* points, const int* counts, int polygonCount)
{
    // The points of all polygons lie one after another in a single array, so its length is the sum
    // of the counts.
    int total = 0;
    for (int i = 0; i < polygonCount; ++i)
        total += counts[i];
    Points(EMR_POLYPOLYGON, points, total, counts, polygonCount);
}

void EmfRecorder::Ellipse(int left, int top, int right, int bottom)
{
    Record(EMR_ELLIPSE, {U(left), U(top), U(right), U(bottom)});
}

void EmfRecorder::Rectangle(int left, int top, int right, int bottom)
{
    Record(EMR_RECTANGLE, {U(left), U(top), U(right), U(bottom)});
}

void EmfRecorder::SetROP2(int rop2)
{
    Record(EMR_SETROP2, {U(rop2)});
}

void EmfRecorder::SetPolyFillMode(int mode)
{
    Record(EMR_SETPOLYFILLMODE, {U(mode)});
}

void EmfRecorder::SetStretchBltMode(int mode)
{
    Record(EMR_SETSTRETCHBLTMODE, {U(mode)});
}

void EmfRecorder::StretchDIBits(int x, int y, int width, int height, const DibView& picture, DWORD rop)
{
    const DibParts dib = Parts(picture);
    // 80 is the type and size fields plus the 18 words written below, and is also where the
    // picture's header begins. A 40-byte header with 10 bytes of rows puts the rows at 120 and,
    // padded to 12, ends the record at 132. A word added to the list must be added here too.
    const std::uint32_t fixed = 80;
    const std::uint32_t headerPadded = std::uint32_t((dib.headerSize + 3) & ~std::size_t(3));
    const std::uint32_t bitsPadded = std::uint32_t((dib.bitsSize + 3) & ~std::size_t(3));
    MakeRoom(m_Bytes, fixed + headerPadded + bitsPadded);
    Put32(m_Bytes, EMR_STRETCHDIBITS);
    Put32(m_Bytes, fixed + headerPadded + bitsPadded);
    for (std::uint32_t w :
         {U(x), U(y), U(x + width - 1), U(y + height - 1), U(x), U(y), 0u, 0u, U(int(picture.Width())),
          U(picture.RowCount()), fixed, std::uint32_t(dib.headerSize), fixed + headerPadded,
          std::uint32_t(dib.bitsSize), kDibRgbColors, rop, U(width), U(height)})
        Put32(m_Bytes, w);
    // The size fields give the unpadded lengths, while the offsets and the record size include the
    // zeros added here. These bytes must match the padding computed above, or a reader would look
    // for the next record in the wrong place.
    m_Bytes.insert(m_Bytes.end(), dib.header, dib.header + dib.headerSize);
    m_Bytes.resize(m_Bytes.size() + (headerPadded - dib.headerSize), 0);
    m_Bytes.insert(m_Bytes.end(), dib.bits, dib.bits + dib.bitsSize);
    m_Bytes.resize(m_Bytes.size() + (bitsPadded - dib.bitsSize), 0);
    // This record did not go through Record, so it is counted here; the header's total depends on
    // it.
    ++m_nRecords;
}

bool EmfRecorder::TransparentBlt(int x, int y, int width, int height, const DibView& picture, COLORREF key)
{
    const DibParts dib = Parts(picture);
    // The type and size fields plus 25 words; as in StretchDIBits, the picture's offsets start
    // from this value.
    const std::uint32_t fixed = 108;
    const std::uint32_t headerPadded = std::uint32_t((dib.headerSize + 3) & ~std::size_t(3));
    const std::uint32_t bitsPadded = std::uint32_t((dib.bitsSize + 3) & ~std::size_t(3));
    MakeRoom(m_Bytes, fixed + headerPadded + bitsPadded);
    Put32(m_Bytes, EMR_TRANSPARENTBLT);
    Put32(m_Bytes, fixed + headerPadded + bitsPadded);
    // Bounds, destination, key colour, source origin, an identity source transform, the source's
    // background colour, colour usage, the picture's places, the source size.
    const float one = 1.0f;
    // The transform's fields are floats, so the bit pattern of 1.0 is stored; writing the integer
    // 1 would be read as a tiny fraction.
    std::uint32_t oneBits = 0;
    std::memcpy(&oneBits, &one, 4);
    for (std::uint32_t w : {U(x),
                            U(y),
                            U(x + width - 1),
                            U(y + height - 1),
                            U(x),
                            U(y),
                            U(width),
                            U(height),
                            key & 0xFFFFFF,
                            0u,
                            0u,
                            oneBits,
                            0u,
                            0u,
                            oneBits,
                            0u,
                            0u,
                            0xFFFFFFu,
                            kDibRgbColors,
                            fixed,
                            std::uint32_t(dib.headerSize),
                            fixed + headerPadded,
                            std::uint32_t(dib.bitsSize),
                            U(int(picture.Width())),
                            U(picture.RowCount())})
        Put32(m_Bytes, w);
    m_Bytes.insert(m_Bytes.end(), dib.header, dib.header + dib.headerSize);
    m_Bytes.resize(m_Bytes.size() + (headerPadded - dib.headerSize), 0);
    m_Bytes.insert(m_Bytes.end(), dib.bits, dib.bits + dib.bitsSize);
    m_Bytes.resize(m_Bytes.size() + (bitsPadded - dib.bitsSize), 0);
    ++m_nRecords;
    return true;
}

std::vector<std::uint8_t> EmfRecorder::Finish()
{
    // The end record comes first so that the counts and the total size below include it. It has no
    // palette, and its last word repeats its own size: 8 bytes plus three words is 20.
    Record(EMR_EOF, {0, 16, 20});
    // Header: bounds in reference pixels (the frame's area), frame, signature, version, sizes,
    // counts, description, the reference device, and the micrometre size of its surface.
    std::vector<std::uint8_t> head;
    const std::uint32_t headerSize = 108;
    const std::uint32_t recordSize = HeaderRecordSize();
    // The frame is in hundredths of a millimetre, hence the factor 100. A right edge of 21000 on a
    // device of 1920 pixels and 320 mm gives 21000 * 1920 / 32000 = 1260, written as 1259 because
    // the bounds include their last pixel. The product is formed in 64 bits as it can pass the
    // range of an int, and a device size of 0 gives 0 instead of a division by zero.
    const int boundsRight =
        m_DeviceMillimetres.cx > 0
            ? int(std::int64_t(m_Frame.right) * m_DevicePixels.cx / (m_DeviceMillimetres.cx * 100))
            : 0;
    const int boundsBottom =
        m_DeviceMillimetres.cy > 0
            ? int(std::int64_t(m_Frame.bottom) * m_DevicePixels.cy / (m_DeviceMillimetres.cy * 100))
            : 0;
    Put32(head, EMR_HEADER);
    Put32(head, recordSize);
    // The 0 before the record count holds the place of the file size, which is set further down.
    // The count gets one more because the header never passes through Record.
    for (std::uint32_t w :
         {0u, 0u, U(std::max(boundsRight - 1, 0)), U(std::max(boundsBottom - 1, 0)), U(m_Frame.left),
          U(m_Frame.top), U(m_Frame.right), U(m_Frame.bottom), 0x464D4520u, 0x10000u, 0u, m_nRecords + 1})
        Put32(head, w);
    // The table's length, which includes the reserved slot 0.
    Put16(head, std::uint16_t(m_Handles.size()));
    Put16(head, 0);
    for (std::uint32_t w : {std::uint32_t(m_Description.size()), headerSize, 0u, U(m_DevicePixels.cx),
                            U(m_DevicePixels.cy), U(m_DeviceMillimetres.cx), U(m_DeviceMillimetres.cy), 0u,
                            0u, 0u, U(m_DeviceMillimetres.cx * 1000), U(m_DeviceMillimetres.cy * 1000)})
        Put32(head, w);
    for (char16_t c : m_Description)
        Put16(head, std::uint16_t(c));
    // Fills up the description's padding, so that the header covers exactly the room the
    // constructor kept and leaves the first record untouched.
    head.resize(recordSize, 0);
    // The header goes into the room kept for it: the records are not copied behind it.
    std::copy(head.begin(), head.end(), m_Bytes.begin());
    // The file size lies behind type and size (8 bytes), bounds and frame (32) and signature and
    // version (8), which makes offset 48.
    Set32(m_Bytes, 48, std::uint32_t(m_Bytes.size()));
    std::vector<std::uint8_t> out;
    // Hands the bytes over without a copy. m_Bytes is empty afterwards and has no header room any
    // more.
    out.swap(m_Bytes);
    return out;
}

// ---- WMF ------------------------------------------------------------------------------------------

namespace {

enum : std::uint16_t {
    META_EOF = 0x0000,
    META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SELECTOBJECT = 0x012D,
    META_DELETEOBJECT = 0x01F0,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_POLYPOLYGON = 0x0538,
    META_STRETCHDIB = 0x0F43,
};

constexpr std::size_t kWmfHeaderBytes = 18;

} // namespace

WmfRecorder::WmfRecorder()
{
    m_Bytes.resize(kWmfHeaderBytes, 0);
}

// Appends one record, with its parts in `extra` written back to back after the words. The size
// counts 16-bit words and includes 3 for itself and the function number, so LineTo with two words
// is 5. Padding is added once, after the last part, and only when their joint length is odd.
void WmfRecorder::Record(std::uint16_t function, const std::vector<std::uint16_t>& words,
                         std::initializer_list<std::span<const std::uint8_t>> extra)
{
    std::size_t extraSize = 0;
    for (const std::span<const std::uint8_t> part : extra)
        extraSize += part.size();
    const std::size_t paddedExtra = (extraSize + 1) & ~std::size_t(1);
    const std::uint32_t size = std::uint32_t(3 + words.size() + paddedExtra / 2);
    MakeRoom(m_Bytes, std::size_t(size) * 2);
    Put32(m_Bytes, size);
    Put16(m_Bytes, function);
    for (std::uint16_t w : words)
        Put16(m_Bytes, w);
    for (const std::span<const std::uint8_t> part : extra)
        m_Bytes.insert(m_Bytes.end(), part.begin(), part.end());
    m_Bytes.resize(m_Bytes.size() + (paddedExtra - extraSize), 0);
    // The header must state the largest record in words, so each record, the end record included,
    // passes through here.
    m_nMaxRecord = std::max(m_nMaxRecord, size);
}

std::uint32_t WmfRecorder::NewObject()
{
    // A WMF create record does not say which slot it fills: the player puts the object into the
    // lowest free one. This search has to follow the same rule, or later select and delete records
    // would name the wrong objects.
    for (std::size_t i = 0; i < m_Objects.size(); ++i)
        if (!m_Objects[i]) {
            m_Objects[i] = true;
            return std::uint32_t(i) + 1;
        }
    m_Objects.push_back(true);
    return std::uint32_t(m_Objects.size());
}

// Handles are object-table indices plus one, so that 0 stays "none".
std::uint32_t WmfRecorder::CreatePen(int style, int width, COLORREF colour)
{
    const std::uint32_t h = NewObject();
    // The colour is split into two words, low one first: 0x112233 is written as 0x2233 and 0x0011.
    Record(META_CREATEPENINDIRECT, {std::uint16_t(style), S16(width), 0, std::uint16_t(colour & 0xFFFF),
                                    std::uint16_t((colour >> 16) & 0xFF)});
    return h;
}

std::uint32_t WmfRecorder::CreateSolidBrush(COLORREF colour)
{
    const std::uint32_t h = NewObject();
    Record(META_CREATEBRUSHINDIRECT,
           {0, std::uint16_t(colour & 0xFFFF), std::uint16_t((colour >> 16) & 0xFF), 0});
    return h;
}

std::uint32_t WmfRecorder::NullBrush()
{
    // No stock objects here: the empty brush is an object of its own.
    const std::uint32_t h = NewObject();
    // Style 1 is the empty brush, where CreateSolidBrush writes 0 for a solid one. Each call takes
    // another slot, which stays in use until the caller deletes the handle.
    Record(META_CREATEBRUSHINDIRECT, {1, 0, 0, 0});
    return h;
}

void WmfRecorder::SelectObject(std::uint32_t handle)
{
    if (handle > 0)
        Record(META_SELECTOBJECT, {std::uint16_t(handle - 1)});
}

void WmfRecorder::DeleteObject(std::uint32_t handle)
{
    // Allows handles up to and including the table's size, since they are one higher than the
    // index written to the record.
    if (handle == 0 || handle > m_Objects.size())
        return;
    Record(META_DELETEOBJECT, {std::uint16_t(handle - 1)});
    m_Objects[handle - 1] = false;
}

void WmfRecorder::SelectDefaultObjects()
{
    // A standard metafile cannot name the device's own objects; the caller's are simply deleted.
}

void WmfRecorder::MoveTo(int x, int y)
{
    // WMF stores the arguments of a call in reverse order, so y goes before x here, and Ellipse
    // and Rectangle start with the bottom. Point arrays, as in Polyline, keep x before y.
    Record(META_MOVETO, {S16(y), S16(x)});
}

void WmfRecorder::LineTo(int x, int y)
{
    Record(META_LINETO, {S16(y), S16(x)});
}

void WmfRecorder::Polyline(const POINT* points, int count)
{
    std::vector<std::uint16_t> words = {std::uint16_t(count)};
    for (int i = 0; i < count; ++i) {
        words.push_back(S16(points[i].x));
        words.push_back(S16(points[i].y));
    }
    Record(META_POLYLINE, words);
}

void WmfRecorder::Polygon(const POINT* points, int count)
{
    std::vector<std::uint16_t> words = {std::uint16_t(count)};
    for (int i = 0; i < count; ++i) {
        words.push_back(S16(points[i].x));
        words.push_back(S16(points[i].y));
    }
    Record(META_POLYGON, words);
}

void WmfRecorder::PolyPolygon(const POINT* points, const int* counts, int polygonCount)
{
    // Written as the number of polygons, their lengths and then all points, without the total and
    // bounds the EMF record has. Two triangles take 1 + 2 + 12 words and, with the 3 in front, a
    // record of 18.
    std::vector<std::uint16_t> words = {std::uint16_t(polygonCount)};
    int total = 0;
    for (int i = 0; i < polygonCount; ++i) {
        words.push_back(std::uint16_t(counts[i]));
        total += counts[i];
    }
    for (int i = 0; i < total; ++i) {
        words.push_back(S16(points[i].x));
        words.push_back(S16(points[i].y));
    }
    Record(META_POLYPOLYGON, words);
}

void WmfRecorder::Ellipse(int left, int top, int right, int bottom)
{
    Record(META_ELLIPSE, {S16(bottom), S16(right), S16(top), S16(left)});
}

void WmfRecorder::Rectangle(int left, int top, int right, int bottom)
{
    Record(META_RECTANGLE, {S16(bottom), S16(right), S16(top), S16(left)});
}

void WmfRecorder::SetROP2(int rop2)
{
    Record(META_SETROP2, {std::uint16_t(rop2), 0});
}

void WmfRecorder::SetPolyFillMode(int mode)
{
    Record(META_SETPOLYFILLMODE, {std::uint16_t(mode), 0});
}

void WmfRecorder::SetStretchBltMode(int mode)
{
    Record(META_SETSTRETCHBLTMODE, {std::uint16_t(mode), 0});
}

void WmfRecorder::StretchDIBits(int x, int y, int width, int height, const DibView& picture, DWORD rop)
{
    // The record carries the header and the rows one after the other, as they lie in the picture.
    const DibParts dib = Parts(picture);
    // The arguments are again reversed: operation, colour usage, source height and width, source
    // origin, then the target's height, width, y and x. The operation is a 32-bit value split low
    // word first.
    Record(META_STRETCHDIB,
           {std::uint16_t(rop & 0xFFFF), std::uint16_t(rop >> 16), 0, S16(picture.RowCount()),
            S16(int(picture.Width())), 0, 0, S16(height), S16(width), S16(y), S16(x)},
           {{dib.header, dib.headerSize}, {dib.bits, dib.bitsSize}});
}

bool WmfRecorder::TransparentBlt(int, int, int, int, const DibView&, COLORREF)
{
    // WMF has no record for this, so nothing is written and false tells the caller that the
    // picture is not in the metafile.
    return false;
}

std::vector<std::uint8_t> WmfRecorder::Finish()
{
    // Must come before the header is built, as the size and the largest record below include it.
    Record(META_EOF, {});
    // Memory metafile, 9-word header, version 3.0, sizes in words.
    std::vector<std::uint8_t> head;
    Put16(head, 1);
    Put16(head, 9);
    Put16(head, 0x0300);
    Put32(head, std::uint32_t(m_Bytes.size() / 2));
    // The table never shrinks and freed slots are reused, so its length is the highest number of
    // objects that existed at one time.
    Put16(head, std::uint16_t(m_Objects.size()));
    Put32(head, m_nMaxRecord);
    Put16(head, 0);
    // The fields above add up to 9 words, the 18 bytes the constructor kept free, so the copy ends
    // just before the first record.
    std::copy(head.begin(), head.end(), m_Bytes.begin());
    std::vector<std::uint8_t> out;
    out.swap(m_Bytes);
    return out;
}

} // namespace qx
