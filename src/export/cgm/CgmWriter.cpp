/*
 * Encodes drawing elements into the memory buffer of a CGMWRITER. CreateCgmWriter writes the
 * header and opens the picture; after that, each setter or shape collects its parameters in a
 * Params and passes them to Append, which adds the header, partitions and padding. Setters
 * remember the value in force in the writer and skip repeats, so the buffer and those fields must
 * change together. Colours must be added before an index refers to them, attributes set before the
 * shapes they apply to, and CgmWriteEnd called once, last.
 */
#include "export/cgm/CgmWriter.h"

#include <algorithm>
#include <new>

namespace {

// Element classes and ids of the elements we write.
enum : int {
    kDelimiter = 0,
    kDescriptor = 1,
    kPictureDescriptor = 2,
    kPrimitive = 4,
    kAttribute = 5,
};

// The parameters of one element, built before it is appended.
class Params {
public:
    void Byte(int v) { m_bytes.push_back(std::uint8_t(v)); }
    void Word(int v)
    {
        // High byte first, whatever the machine's own order; a negative value goes out in two's
        // complement, so -2 becomes FF FE.
        Byte((v >> 8) & 0xFF);
        Byte(v & 0xFF);
    }
    // VDC values are 16-bit: wider values keep their low 16 bits, as the precision says. The
    // exporter clamps before it gets here.
    void Point(int x, int y)
    {
        Word(x);
        Word(y);
    }
    // 16.16 fixed point of a whole number.
    void Fixed(int v)
    {
        // The whole part fills the first word and the fraction stays zero: 3 becomes 00 03 00 00.
        Word(v);
        Word(0);
    }
    void String(std::string_view s)
    {
        // The length has one byte, and 255 there announces the long string form that CgmText
        // writes, so a string passed here must stay below 255 characters.
        Byte(int(s.size()));
        for (char c : s)
            Byte(static_cast<unsigned char>(c));
    }
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// The longest partition that more partitions follow: even, so that every partition header stays
// on a word boundary.
constexpr std::size_t kMorePartition = 32766;

// Appends one element: the short header up to 30 parameter bytes, else the long one, whose
// parameters go out in partitions of at most 32767 bytes; a pad byte after an odd parameter list.
// Refuses what memory refuses.
bool Append(std::vector<std::uint8_t>& out, int elementClass, int id, const Params& p, bool longForm = false)
{
    const std::size_t length = p.Size();
    longForm = longForm || length > 30;
    // The buffer grows by its own doubling: reserving each element's exact room would copy the
    // whole metafile on every element.
    const std::size_t mark = out.size();
    try {
        // Class, id and length share 16 bits, with 31 in the length field standing for the long
        // form. A colour entry, class 5, id 34 and 4 bytes, gives 0x5444.
        const int head = (elementClass << 12) | (id << 5) | (longForm ? 31 : int(length));
        out.push_back(std::uint8_t(head >> 8));
        out.push_back(std::uint8_t(head));
        if (!longForm) {
            out.insert(out.end(), p.Bytes().begin(), p.Bytes().end());
        } else {
            std::size_t at = 0;
            do {
                // The top bit of a partition word says that another follows. 40000 bytes go out as
                // 32766 under the word 0xFFFE, then 7234 under 0x1C42.
                const bool more = length - at > 32767;
                const std::size_t part = more ? kMorePartition : length - at;
                const std::size_t word = (more ? 0x8000 : 0) | part;
                out.push_back(std::uint8_t(word >> 8));
                out.push_back(std::uint8_t(word));
                const auto from = p.Bytes().begin() + std::ptrdiff_t(at);
                out.insert(out.end(), from, from + std::ptrdiff_t(part));
                at += part;
            } while (at < length);
        }
        // Partitions before the last are even, so the parity of the whole length is that of the
        // last one.
        if (length % 2)
            out.push_back(0);
    } catch (const std::bad_alloc&) {
        // Cutting back to the mark removes a half-written element, so the buffer still ends on a
        // whole one.
        out.resize(mark);
        return false;
    }
    return true;
}

// Zero bytes up to the next multiple of four: a pair reads as a no-op element.
void FillToFour(std::vector<std::uint8_t>& out)
{
    // Append leaves the buffer even, so this adds either nothing or one pair.
    while (out.size() % 4)
        out.push_back(0);
}

bool Inside(const CGMWRITER& w, int x, int y)
{
    // The extent itself is outside: with a width of 100, x runs from 0 to 99. Polylines, polygons,
    // polygon sets and text do not pass through this test.
    return x >= 0 && y >= 0 && x < w.vdcWidth && y < w.vdcHeight;
}

// The caching rule every attribute setter shares: nothing to do for -1 or the value in force.
template <class Encode>
int SetAttribute(CGMWRITER& w, std::int32_t& current, int value, int id, Encode encode)
{
    // Both cases answer 1 although nothing is written. Some fields start at a real value: the line
    // type starts at 1, so asking a new writer for type 1 adds no element.
    if (value == -1 || value == current)
        return 1;
    Params p;
    encode(p);
    if (!Append(w.buffer, kAttribute, id, p))
        return 0;
    // Remembered only after the append succeeded; otherwise a retry with the same value would be
    // skipped and the file would keep the old one.
    current = value;
    return 1;
}

int SetIndexed(CGMWRITER& w, std::int32_t& current, int index, int id)
{
    // The index must already have a table entry, so a writer without colours refuses every index;
    // -1 passes through as no change.
    if (index != -1 && (index < 0 || index >= w.colourCount))
        return 0;
    return SetAttribute(w, current, index, id, [&](Params& p) { p.Byte(index); });
}

int SetWord(CGMWRITER& w, std::int32_t& current, int value, int id, int low, int high)
{
    // The range test comes before the cache, and -1 is let through so that callers can leave an
    // attribute as it is.
    if (value != -1 && (value < low || value > high))
        return 0;
    return SetAttribute(w, current, value, id, [&](Params& p) { p.Word(value); });
}

int Points(CGMWRITER& w, int id, const CGMPOINT* points, int count, int minimum)
{
    // The minimum is 2 for lines and 3 for areas; a shorter list is refused before the buffer is
    // touched.
    if (!points || count < minimum)
        return 0;
    // However many points there are, they go out in one element: a long outline or a large
    // filled area is one primitive, not pieces that would fill apart.
    Params p;
    try {
        // A point takes 4 bytes, so 7 points (28 bytes) still fit the short header and 8 (32
        // bytes) take the long form.
        for (int i = 0; i < count; ++i)
            p.Point(points[i].x, points[i].y);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return Append(w.buffer, kPrimitive, id, p);
}

} // namespace

std::unique_ptr<CGMWRITER> CreateCgmWriter(std::int32_t width, std::int32_t height)
{
    std::unique_ptr<CGMWRITER> w(new (std::nothrow) CGMWRITER);
    if (!w)
        return nullptr;
    try {
        // The header elements below fit in this room, so appending them does not make the buffer
        // grow.
        w->buffer.reserve(4096);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    w->vdcWidth = width;
    w->vdcHeight = height;
    std::vector<std::uint8_t>& out = w->buffer;

    Params name;
    name.String("Quorvex");
    Append(out, kDelimiter, 1, name);
    // The name takes 1 length byte and 7 characters, 10 bytes with the header, so one zero pair
    // brings the buffer to 12.
    FillToFour(out);
    Params version;
    version.Word(1);
    Append(out, kDescriptor, 1, version);
    Params description;
    description.String("'ProfileId: Model-Profile''ProfileEd:1''ColourClass:colour''Source:Quorvex'"
                       "'Date: 2000-05-01'");
    Append(out, kDescriptor, 2, description);
    FillToFour(out);
    Params colourPrecision;
    // Matches the single byte that CgmAddColour writes for each of red, green and blue.
    colourPrecision.Word(8);
    Append(out, kDescriptor, 7, colourPrecision);
    Params indexPrecision;
    // SetIndexed and CgmAddColour write an index as one byte; this precision, the highest index of
    // 255 and the 256-entry arrays of the writer have to change together with them.
    indexPrecision.Word(8);
    Append(out, kDescriptor, 8, indexPrecision);
    Params maxIndex;
    maxIndex.Byte(255);
    Append(out, kDescriptor, 9, maxIndex);
    // These words are what readers of our files have always met here.
    Params valueExtent;
    valueExtent.Word(1);
    valueExtent.Word(0xFFFF);
    valueExtent.Word(1);
    Append(out, kDescriptor, 11, valueExtent);
    Params fonts;
    // The order is the numbering used by CgmSetTextFontIndex, counted from 1: 5 selects Helvetica.
    // Adding or removing a font also means changing the upper limit of 8 there.
    for (const char* font : {"Times", "Times Bold", "Times Italic", "Times Bold Italic", "Helvetica",
                             "Helvetica Bold", "Helvetica Italic", "Helvetica Bold Italic"})
        fonts.String(font);
    Append(out, kDescriptor, 13, fonts);
    FillToFour(out);
    Params picture;
    picture.String("picture 1");
    Append(out, kDelimiter, 3, picture);
    FillToFour(out);
    Params selection;
    selection.Word(0);
    Append(out, kPictureDescriptor, 2, selection);
    Params extent;
    // No element of this header sets an integer precision; 16 bits is the format's default, and
    // Params::Word relies on it.
    extent.Point(0, 0);
    extent.Point(width, height);
    Append(out, kPictureDescriptor, 6, extent);
    // Opens the picture body. Descriptors such as the extent must come before it, attributes and
    // primitives after it.
    Append(out, kDelimiter, 4, Params());
    return w;
}

void DestroyCgmWriter(std::unique_ptr<CGMWRITER>& writer)
{
    writer.reset();
}

int CgmAddColour(CGMWRITER& w, int red, int green, int blue)
{
    if (w.colourCount >= 256)
        return -1;
    Params p;
    p.Byte(w.colourCount);
    p.Byte(red);
    p.Byte(green);
    p.Byte(blue);
    if (!Append(w.buffer, kAttribute, 34, p))
        return -1;
    // The entry counts only once its element is in the buffer, so the table here and the one in
    // the file stay in step.
    const int index = w.colourCount++;
    // Masked as Params::Byte cuts the written value, so searches compare with what the file holds:
    // 300 is stored as 44.
    w.red[index] = red & 0xFF;
    w.green[index] = green & 0xFF;
    w.blue[index] = blue & 0xFF;
    return index;
}

int CgmSetLineType(CGMWRITER& w, int type)
{
    return SetWord(w, w.lineType, type, 2, 1, 5);
}

int CgmSetLineWidth(CGMWRITER& w, int width)
{
    // No range is checked here; only the low 16 bits of the width reach the file.
    return SetAttribute(w, w.lineWidth, width, 3, [&](Params& p) { p.Fixed(width); });
}

int CgmSetLineColour(CGMWRITER& w, int index)
{
    return SetIndexed(w, w.lineColour, index, 4);
}

int CgmSetInteriorStyle(CGMWRITER& w, int style)
{
    // 0 hollow, 1 solid, 3 hatch, 4 empty; patterns are not defined by this writer.
    if (style == 2)
        return 0;
    // Admits 0, 1, 3 and 4, as 2 has been turned away above, and -1 for no change.
    return SetWord(w, w.interiorStyle, style, 22, 0, 4);
}

int CgmSetFillColour(CGMWRITER& w, int index)
{
    return SetIndexed(w, w.fillColour, index, 23);
}

int CgmSetHatchIndex(CGMWRITER& w, int hatch)
{
    return SetWord(w, w.hatchIndex, hatch, 24, 1, 6);
}

int CgmSetEdgeType(CGMWRITER& w, int type)
{
    return SetWord(w, w.edgeType, type, 27, 1, 5);
}

int CgmSetEdgeWidth(CGMWRITER& w, int width)
{
    return SetAttribute(w, w.edgeWidth, width, 28, [&](Params& p) { p.Fixed(width); });
}

int CgmSetEdgeColour(CGMWRITER& w, int index)
{
    return SetIndexed(w, w.edgeColour, index, 29);
}

int CgmSetEdgeVisibility(CGMWRITER& w, int visible)
{
    return SetWord(w, w.edgeVisibility, visible, 30, 0, 1);
}

int CgmSetTextFontIndex(CGMWRITER& w, int font)
{
    return SetWord(w, w.textFontIndex, font, 10, 1, 8);
}

int CgmSetTextColour(CGMWRITER& w, int index)
{
    return SetIndexed(w, w.textColour, index, 14);
}

int CgmSetCharacterHeight(CGMWRITER& w, int height)
{
    return SetAttribute(w, w.characterHeight, height, 15, [&](Params& p) { p.Word(height); });
}

int CgmSetLineAttributes(CGMWRITER& w, int type, int width, int colour)
{
    // Stops at the first refusal, and what was written before it stays in force. Passing -1 for a
    // part skips that part without stopping the rest; the other grouped setters work the same way.
    return CgmSetLineType(w, type) && CgmSetLineWidth(w, width) && CgmSetLineColour(w, colour);
}

int CgmSetFillAttributes(CGMWRITER& w, int style, int colour, int hatch)
{
    return CgmSetInteriorStyle(w, style) && CgmSetFillColour(w, colour) && CgmSetHatchIndex(w, hatch);
}

int CgmSetEdgeAttributes(CGMWRITER& w, int type, int width, int colour, int visible)
{
    return CgmSetEdgeType(w, type) && CgmSetEdgeWidth(w, width) && CgmSetEdgeColour(w, colour) &&
           CgmSetEdgeVisibility(w, visible);
}

int CgmSetTextAttributes(CGMWRITER& w, int font, int colour, int height)
{
    return CgmSetTextFontIndex(w, font) && CgmSetTextColour(w, colour) && CgmSetCharacterHeight(w, height);
}

int CgmFindColour(const CGMWRITER& w, int red, int green, int blue)
{
    // Stored components lie between 0 and 255, so a request outside that range finds nothing.
    for (int i = 0; i < w.colourCount; ++i)
        if (w.red[i] == red && w.green[i] == green && w.blue[i] == blue)
            return i;
    return -1;
}

int CgmFindNearestColour(const CGMWRITER& w, int red, int green, int blue)
{
    int best = -1;
    long long bestDistance = 0;
    for (int i = 0; i < w.colourCount; ++i) {
        const long long dr = w.red[i] - red, dg = w.green[i] - green, db = w.blue[i] - blue;
        const long long d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier of two equally near entries. With black at 0 and
        // white at 1, a request for 200, 200, 200 measures 120000 against 9075 and answers 1.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int CgmAddStandardColours(CGMWRITER& w)
{
    static constexpr int kStandard[16][3] = {
        {255, 255, 255}, {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0}, {0, 0, 128},
        {128, 0, 128},   {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},   {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},   {255, 0, 255},   {0, 255, 255},
    };
    // Needs sixteen free entries. With 250 in use, six are added, the seventh is refused and the
    // answer is 0, but those six remain.
    for (const auto& c : kStandard)
        if (CgmAddColour(w, c[0], c[1], c[2]) < 0)
            return 0;
    return 1;
}

int CgmLine(CGMWRITER& w, int x1, int y1, int x2, int y2)
{
    // Both ends must lie inside, as nothing is clipped here: a line that leaves the picture is
    // dropped whole.
    if (!Inside(w, x1, y1) || !Inside(w, x2, y2))
        return 0;
    const CGMPOINT points[2] = {{x1, y1}, {x2, y2}};
    return Points(w, 1, points, 2, 2);
}

int CgmPolyline(CGMWRITER& w, const CGMPOINT* points, int count)
{
    return Points(w, 1, points, count, 2);
}

int CgmPolygon(CGMWRITER& w, const CGMPOINT* points, int count)
{
    return Points(w, 7, points, count, 3);
}

int CgmPolygonSet(CGMWRITER& w, int ringCount, const CGMPOINT* points, const int* counts)
{
    if (!points || !counts || ringCount <= 0)
        return 0;
    // Rings of two points or fewer enclose nothing and are left out.
    Params p;
    int rings = 0;
    try {
        for (int r = 0; r < ringCount; ++r) {
            const int n = counts[r];
            if (n > 2) {
                // Counts the rings actually written, so that a set made up only of short ones is
                // refused instead of giving an empty element.
                ++rings;
                for (int i = 0; i < n; ++i) {
                    p.Point(points[i].x, points[i].y);
                    // 3 closes the ring with a visible edge, 1 a visible edge on to the next point.
                    p.Word(i == n - 1 ? 3 : 1);
                }
            }
            // Skipped rings still own their points. With counts 4, 2, 3 the third ring starts at
            // point 6, and 7 points of 6 bytes each are written.
            if (n > 0)
                points += n;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // A set of one ring is a filled area like any other: it is written, not dropped.
    if (rings < 1)
        return 0;
    // The long form is forced even for a single triangle, whose 18 bytes would fit the short one.
    return Append(w.buffer, kPrimitive, 8, p, true);
}

int CgmRectangle(CGMWRITER& w, int x1, int y1, int x2, int y2)
{
    if (!Inside(w, x1, y1) || !Inside(w, x2, y2))
        return 0;
    Params p;
    p.Point(x1, y1);
    p.Point(x2, y2);
    return Append(w.buffer, kPrimitive, 11, p);
}

int CgmCircle(CGMWRITER& w, int cx, int cy, int radius)
{
    if (!Inside(w, cx, cy))
        return 0;
    Params p;
    p.Point(cx, cy);
    // Only the centre was checked, so the circle may reach past the extent. The radius keeps its
    // low 16 bits; callers keep it within 0 to 32767.
    p.Word(radius);
    return Append(w.buffer, kPrimitive, 12, p);
}

int CgmArc3Point(CGMWRITER& w, int x1, int y1, int x2, int y2, int x3, int y3)
{
    if (!Inside(w, x1, y1) || !Inside(w, x2, y2) || !Inside(w, x3, y3))
        return 0;
    Params p;
    p.Point(x1, y1);
    p.Point(x2, y2);
    p.Point(x3, y3);
    return Append(w.buffer, kPrimitive, 13, p);
}

int CgmArc3PointClose(CGMWRITER& w, int x1, int y1, int x2, int y2, int x3, int y3, int closeType)
{
    if (!Inside(w, x1, y1) || !Inside(w, x2, y2) || !Inside(w, x3, y3) || (closeType != 0 && closeType != 1))
        return 0;
    Params p;
    p.Point(x1, y1);
    p.Point(x2, y2);
    p.Point(x3, y3);
    p.Word(closeType);
    return Append(w.buffer, kPrimitive, 14, p);
}

int CgmEllipse(CGMWRITER& w, int cx, int cy, int x1, int y1, int x2, int y2)
{
    if (!Inside(w, cx, cy) || !Inside(w, x1, y1) || !Inside(w, x2, y2))
        return 0;
    Params p;
    p.Point(cx, cy);
    p.Point(x1, y1);
    p.Point(x2, y2);
    return Append(w.buffer, kPrimitive, 17, p);
}

int CgmText(CGMWRITER& w, int x, int y, std::string_view text)
{
    // With 9 bytes ahead of the characters the parameters reach at most 32709, which fits in one
    // partition.
    if (text.size() > 32700)
        return 0;
    Params p;
    p.Point(x, y);
    p.Word(1);   // final
    p.Byte(255); // a 16-bit length follows
    p.Word(int(text.size()));
    for (char c : text)
        p.Byte(static_cast<unsigned char>(c));
    if (!Append(w.buffer, kPrimitive, 4, p, true))
        return 0;
    FillToFour(w.buffer);
    return 1;
}

int CgmColouredLine(CGMWRITER& w, int colour, int x1, int y1, int x2, int y2)
{
    return CgmSetLineColour(w, colour) && CgmLine(w, x1, y1, x2, y2);
}

int CgmSolidLine(CGMWRITER& w, int colour, int x1, int y1, int x2, int y2)
{
    // The previous type is put back even when the line was refused, while the colour stays
    // changed. If the type was already 1, neither switch writes anything.
    const int previous = w.lineType;
    const int ok = CgmSetLineType(w, 1) && CgmSetLineColour(w, colour) && CgmLine(w, x1, y1, x2, y2);
    CgmSetLineType(w, previous);
    return ok;
}

int CgmFrame(CGMWRITER& w, int colour, int x1, int y1, int x2, int y2)
{
    // The sides run round the corners in turn, each starting where the last ended. A refused side
    // stops the frame, leaving the earlier sides drawn.
    return CgmSolidLine(w, colour, x1, y1, x2, y1) && CgmSolidLine(w, colour, x2, y1, x2, y2) &&
           CgmSolidLine(w, colour, x2, y2, x1, y2) && CgmSolidLine(w, colour, x1, y2, x1, y1);
}

int CgmWriteEnd(CGMWRITER& w, std::FILE* file)
{
    // The picture has to close before the metafile. Both elements join the buffer at each call,
    // even without a file, so a second call would append them again.
    Append(w.buffer, kDelimiter, 5, Params());
    Append(w.buffer, kDelimiter, 2, Params());
    if (!file)
        return 0;
    // A short write, as on a full disk, counts as failure. The data may still sit in the stream's
    // own buffer, so success here does not prove that it reached the disk.
    return std::fwrite(w.buffer.data(), 1, w.buffer.size(), file) == w.buffer.size();
}
