// The kind entries of each element kind in XML markup, written and read in one place: a kind
// is one row of the table at the end.
#include "markup/MarkupDefaults.h"
#include "markup/MarkupXml.h"

#include "markup/SymbolLibraries.h"
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "readers/FileLoad.h"
#include "app/Settings.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementFreeHand.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementPolygonEraser.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementRevisionCloud.h"

#include <QFile>

#include <array>
#include <cmath>
#include <limits>

namespace qx::markup {

namespace {

// ---- two corners: line, rectangle, revision cloud, rectangle eraser ------------------------

void WriteCorners(CXmlMarkupText& out, const CAnnotateElement& e)
{
    // The cast is unchecked: it holds only because the table pairs this writer with corner-based
    // kinds. The corners go out as the element gives them, relative to its position, since
    // ReadCorners adds the boundary's lower-left corner back.
    double x1, y1, x2, y2;
    static_cast<const CAnnotateElementCorners&>(e).GetCorners(&x1, &y1, &x2, &y2);
    out.Rect("insertrect", x1, y1, x2, y2);
}

// Files of other producers give only the boundary, and a line then runs from its top-left to
// its bottom-right corner; our own files give the corners (a line's end points in drawing
// order) relative to the boundary's lower-left corner, which is the element's position.
template <class T> std::unique_ptr<CAnnotateElement> ReadCorners(const XmlElementEntry& e)
{
    // A boundary of left 10, bottom 20, right 30, top 50 gives the corners (10, 50) and (30, 20).
    // The entry's insertrect values are not looked at on this path.
    if (!e.producer)
        return std::make_unique<T>(e.x1, e.y2, e.x2, e.y1);
    // With the boundary's lower-left corner at (10, 20) and insertrect corners (0, 30) and (20,
    // 0), the element runs from (10, 50) to (30, 20). The order of the corners is kept, so a line
    // drawn upwards comes back upwards.
    return std::make_unique<T>(e.x1 + e.cx1, e.y1 + e.cy1, e.x1 + e.cx2, e.y1 + e.cy2);
}

// ---- ellipse ---------------------------------------------------------------------------------

void WriteEllipse(CXmlMarkupText& out, const CAnnotateElement& e)
{
    // For an ellipse the four values of GetCorners are used as centre and radii, not as two
    // corners, so this kind needs its own writer instead of WriteCorners.
    double cx, cy, rx, ry;
    static_cast<const CAnnotateElementCorners&>(e).GetCorners(&cx, &cy, &rx, &ry);
    out.Length("centerx", cx);
    out.Length("centery", cy);
    out.Length("radiusx", rx);
    out.Length("radiusy", ry);
}

// Turns the stored centre and radii back into the two box corners that the constructor takes. A
// foreign entry has no such values, and its ellipse simply fills the boundary.
std::unique_ptr<CAnnotateElement> ReadEllipse(const XmlElementEntry& e)
{
    if (!e.producer)
        return std::make_unique<CAnnotateElementEllipse>(e.x1, e.y2, e.x2, e.y1);
    // Kind entries come from Real as they stand in the file, so the factor is applied here, while
    // x1 and y1 already carry it. With factor 2, x1 = 10, centerx 3 and radiusx 2, cx is 16 and rx
    // is 4, which gives a box from 12 to 20. Only the centre is moved by the position; the radii
    // are plain lengths.
    const double f = e.factor;
    const double cx = e.x1 + e.Real("centerx") * f;
    const double cy = e.y1 + e.Real("centery") * f;
    const double rx = e.Real("radiusx") * f;
    const double ry = e.Real("radiusy") * f;
    return std::make_unique<CAnnotateElementEllipse>(cx - rx, cy - ry, cx + rx, cy + ry);
}

// ---- point lists: freehand, polygon, polyline, both point erasers, arrow --------------------

void WritePoints(CXmlMarkupText& out, const CAnnotateElement& e)
{
    // The points are held relative to the element's position, so the position is passed along as
    // the offset and the file gets absolute points, the form that XmlElementEntry::ReadPoints
    // hands back.
    const auto& p = static_cast<const CAnnotateElementPoints&>(e);
    double x, y;
    e.GetPosition(&x, &y);
    out.Points(p.GetPoints().data(), p.GetPoints().size(), x, y);
}

// Builds any kind whose constructor takes a count and an array of absolute points. A missing or
// empty list gives null, so the entry is skipped; a single point is still passed on to the
// constructor.
template <class T> std::unique_ptr<CAnnotateElement> ReadPoints(const XmlElementEntry& e)
{
    std::vector<DPOINT> points;
    if (!e.ReadPoints(&points) || points.empty())
        return nullptr;
    return std::make_unique<T>(static_cast<int>(points.size()), points.data());
}

// An arrow is a point list with two more entries, so the points are left to WritePoints and only
// the head is added here.
void WriteArrow(CXmlMarkupText& out, const CAnnotateElement& e)
{
    const auto& a = static_cast<const CAnnotateElementArrow&>(e);
    WritePoints(out, e);
    out.Int("arrowhead", a.GetHeadStyle());
    out.Length("arrowsize", a.GetHeadSize());
}

// Reads the points as the ReadPoints template does, then settles the head, falling back to the
// markup defaults for what the entry leaves out.
std::unique_ptr<CAnnotateElement> ReadArrow(const XmlElementEntry& e)
{
    std::vector<DPOINT> points;
    if (!e.ReadPoints(&points) || points.empty())
        return nullptr;
    // A missing or empty arrowhead takes the default style. Text without a number is not empty, so
    // it reads as 0 instead of the default.
    const QString* head = e.Child("arrowhead");
    long long style = head && !head->isEmpty() ? XmlInt(head) : theMarkupDefaults.ArrowType;
    // The check is made on the long long, before the cast to int, so a huge number in the file
    // cannot wrap into a valid-looking style. A value above the last head style becomes the open
    // head.
    if (style > CAnnotateElementArrow::kFilledHead)
        style = CAnnotateElementArrow::kOpenHead;
    // The default size is used only when the entry is missing; an empty entry counts as present
    // and gives 0. The default is taken as it is, without the file's factor.
    const double size = e.Child("arrowsize") ? e.Real("arrowsize") * e.factor : theMarkupDefaults.ArrowSizeD;
    return std::make_unique<CAnnotateElementArrow>(static_cast<int>(points.size()), points.data(),
                                                   static_cast<int>(style), size);
}

// ---- texts: text, arrowed text, rubber stamp -------------------------------------------------

QString TextOf(const std::u16string& text)
{
    // The length is passed on, so the conversion does not depend on a terminating NUL.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// Makes a copy that owns its characters. The readers keep it in a local variable because they hand
// its c_str() to constructors and setters, and the pointer must stay valid during that call.
std::u16string Utf16(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// Converts to int with truncation toward zero and limits at both ends: 12.9 gives 12, -12.9 gives
// -12, 1e12 gives INT32_MAX. A plain cast of a value outside the int range would be undefined
// behaviour, and a file can hold any height or factor.
int Scaled(double v)
{
    // Every ordered comparison with NaN is false, so the negated form sends NaN into this branch
    // too, where v != v picks it out and returns 0. The test below therefore never sees a NaN.
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483647.0))
        return INT32_MAX;
    return static_cast<int>(v);
}

// The entry's font with its height (and, when asked, its width) in model units.
LOGFONTW ScaledFont(const XmlElementEntry& e, bool width)
{
    // Works on a copy, so the entry keeps its unscaled font; TextHeight and the readers rely on
    // getting the scaled one from here. The sign of the height is kept: -12 with factor 2.5
    // becomes -30.
    LOGFONTW f = e.font;
    f.lfHeight = Scaled(f.lfHeight * e.factor);
    if (width)
        f.lfWidth = Scaled(f.lfWidth * e.factor);
    return f;
}

// Writes the position as insertx and inserty, which the reader gets back as the entry's insertX
// and insertY. The height is stored only within the font; there is no textheight entry for this
// kind.
void WriteText(CXmlMarkupText& out, const CAnnotateElement& e)
{
    const auto& t = static_cast<const CAnnotateElementText&>(e);
    double x, y;
    e.GetPosition(&x, &y);
    out.Font(t.GetFont());
    out.Length("insertx", x);
    out.Length("inserty", y);
    out.Real("rotation", t.GetRotation());
    out.Text("text", TextOf(t.Text()));
}

// Rebuilds the text from its insertion point, font and rotation.
std::unique_ptr<CAnnotateElement> ReadText(const XmlElementEntry& e)
{
    const LOGFONTW font = ScaledFont(e, false);
    const std::u16string text = Utf16(e.text);
    // The height comes from the unrounded product and is made positive, while the font holds a
    // truncated one: lfHeight -3 with factor 2.5 gives a text height of 7.5 and a font height of
    // -7.
    auto t = std::make_unique<CAnnotateElementText>(
        e.insertX, e.insertY, std::fabs(e.font.lfHeight * e.factor), 0.0, &font, text.c_str());
    t->SetRotation(e.rotation);
    return t;
}

// A text height of 0 in the file: the font's height, scaled, sign included.
double TextHeight(const XmlElementEntry& e, const LOGFONTW& font)
{
    // A missing or empty entry also reads as 0 and so takes the font's height. The font passed in
    // must already be scaled by ScaledFont, or the fallback would lack the factor.
    const double height = e.Real("textheight") * e.factor;
    return height != 0.0 ? height : font.lfHeight;
}

// Writes the label in absolute coordinates throughout, although the element holds its insertion
// point and most of its leader relative to its position.
void WriteArrowText(CXmlMarkupText& out, const CAnnotateElement& e)
{
    const auto& t = static_cast<const CAnnotateElementArrowText&>(e);
    double x, y, dx, dy;
    e.GetPosition(&x, &y);
    t.GetInsertPoint(&dx, &dy);
    out.Font(t.GetFont());
    out.Length("insertx", x + dx);
    out.Length("inserty", y + dy);
    out.Length("textheight", t.GetTextHeight());
    out.Real("rotation", t.GetRotation());
    out.Text("text", TextOf(t.Text()));
    out.Int("arrowhead", t.GetHeadStyle());
    out.Length("arrowsize", t.GetHeadLength());
    // The leader's first point is held absolute, the others relative to the position.
    std::vector<DPOINT> leader(t.GetLeaderPoints().begin(), t.GetLeaderPoints().end());
    // Works on the copy, so the element is untouched, and starts at 1 because the first point is
    // absolute already. With the position (100, 50), the held points (10, 10) and (5, -5) are
    // written as (10, 10) and (105, 45).
    for (std::size_t i = 1; i < leader.size(); ++i)
        leader[i] = {leader[i].x + x, leader[i].y + y};
    // The offset is zero because the loop has made all the points absolute; passing the position
    // here would shift them twice.
    out.Points(leader.data(), leader.size(), 0, 0);
}

// Builds the label in one of two ways, depending on who wrote the file. Without at least one
// leader point the entry is skipped.
std::unique_ptr<CAnnotateElement> ReadArrowText(const XmlElementEntry& e)
{
    std::vector<DPOINT> points;
    if (!e.ReadPoints(&points) || points.empty())
        return nullptr;
    const QString* head = e.Child("arrowhead");
    const long long style = head && !head->isEmpty() ? XmlInt(head) : theMarkupDefaults.ArrowType;
    const double size = e.Child("arrowsize") ? e.Real("arrowsize") * e.factor : theMarkupDefaults.ArrowSizeD;
    const LOGFONTW font = ScaledFont(e, false);
    const std::u16string text = Utf16(e.text);
    // Our own files hold the leader as it was drawn, bends included: it is kept as written. Other
    // producers give the tip and the label end, from which the label builds its leader as when it
    // is drawn.
    const int count = e.producer ? 0 : points.size() >= 2 ? 2 : static_cast<int>(points.size());
    // With a count of 0 the constructor gets no leader to work from, and the stored one is put in
    // afterwards. A foreign entry passes at most two points, even when its list is longer.
    auto label = std::make_unique<CAnnotateElementArrowText>(e.insertX, e.insertY, TextHeight(e, font),
                                                             e.rotation, &font, text.c_str(), count,
                                                             points.data(), static_cast<int>(style), size);
    // Undoes the absolute form of the file: with the insertion point at x = 100, a second point at
    // 105 is held as 5. A leader of one point passes through unchanged.
    if (e.producer) {
        // The first point is held absolute, the others relative to the label's position.
        for (std::size_t i = 1; i < points.size(); ++i)
            points[i] = {points[i].x - e.insertX, points[i].y - e.insertY};
        // The list is moved into the call, so points must not be used after this.
        label->SetLeaderPoints(std::move(points));
    }
    return label;
}

// Stores the frame like the corner kinds, relative to the position, and adds the font, both
// colours, the rotation and the text.
void WriteStamp(CXmlMarkupText& out, const CAnnotateElement& e)
{
    const auto& s = static_cast<const CAnnotateElementStamp&>(e);
    double x1, y1, x2, y2;
    s.GetCorners(&x1, &y1, &x2, &y2);
    out.Rect("insertrect", x1, y1, x2, y2);
    out.Font(s.GetFont());
    out.Color("textcolor", s.GetTextColor());
    out.Color("backcolor", s.GetBackColor());
    out.Real("rotation", s.GetRotation());
    out.Text("text", TextOf(s.Text()));
}

// Both branches end in the same constructor but take the angle, the corners and the colours from
// different parts of the entry.
std::unique_ptr<CAnnotateElement> ReadStamp(const XmlElementEntry& e)
{
    const std::u16string text = Utf16(e.text);
    // A foreign stamp fills the boundary and takes the container's angle for new stamps, not a
    // rotation from the entry. Its colours are used as the record holds them, given or not.
    if (!e.producer) {
        const LOGFONTW font = ScaledFont(e, false);
        return std::make_unique<CAnnotateElementStamp>(e.textAngle, e.x1, e.y2, e.x2, e.y1, e.textColor,
                                                       e.backColor, &font, text.c_str());
    }
    // This is the one reader that scales the font's width as well. A colour that the entry does
    // not give becomes 0 here, whatever value the record holds in its place.
    const LOGFONTW font = ScaledFont(e, true);
    return std::make_unique<CAnnotateElementStamp>(e.rotation, e.x1 + e.cx1, e.y1 + e.cy1, e.x1 + e.cx2,
                                                   e.y1 + e.cy2, e.textColorGiven ? e.textColor : 0,
                                                   e.backColorGiven ? e.backColor : 0, &font, text.c_str());
}

// ---- note and sound ----------------------------------------------------------------------------

void WriteNote(CXmlMarkupText& out, const CAnnotateElement& e)
{
    // The icon's size is written as lengths, so it follows the unit divisor just as the position
    // does.
    const auto& n = static_cast<const CAnnotateElementNote&>(e);
    double x, y;
    e.GetPosition(&x, &y);
    out.Text("text", TextOf(n.Text()));
    out.Length("insertx", x);
    out.Length("inserty", y);
    out.Length("width", n.GetIconWidth());
    out.Length("height", n.GetIconHeight());
}

std::unique_ptr<CAnnotateElement> ReadNote(const XmlElementEntry& e)
{
    // Width and height are raw kind entries and need the factor, while insertX and insertY already
    // have it. A missing size reaches the constructor as 0.
    const std::u16string text = Utf16(e.text);
    return std::make_unique<CAnnotateElementNote>(e.insertX, e.insertY, e.Real("width") * e.factor,
                                                  e.Real("height") * e.factor, text.c_str());
}

// Only the sound bytes are written as a kind entry; the reader places the element at the
// lower-left corner of the entry's boundary.
void WriteSound(CXmlMarkupText& out, const CAnnotateElement& e)
{
    const auto& s = static_cast<const CAnnotateElementSound&>(e);
    out.Data("sounddata", s.GetData().data(), s.GetData().size());
}

// The bytes of a file named by the entry, read whole; false when it may not or cannot be read.
bool ReadNamedFile(const XmlElementEntry& e, QByteArray* bytes)
{
    // The name must be resolved before anything is opened: ResolveMarkupFile decides whether the
    // markup may name this file at all, and only the path it returns is used.
    QString path;
    if (!ResolveMarkupFile(e.folder, e.fileName, &path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so only the error state tells a
    // whole file from a partial one. After false the caller must not use the bytes. An empty file
    // counts as success.
    return file.error() == QFileDevice::NoError;
}

// Takes the bytes from the entry itself for our own files and from the named file otherwise.
// Either failure skips the element, but data of length zero does not.
std::unique_ptr<CAnnotateElement> ReadSound(const XmlElementEntry& e)
{
    std::vector<BYTE> data;
    if (e.producer) {
        if (!ReadXmlData(*e.node, "sounddata", &data))
            return nullptr;
    } else {
        QByteArray bytes;
        if (!ReadNamedFile(e, &bytes))
            return nullptr;
        data.assign(bytes.begin(), bytes.end());
    }
    return std::make_unique<CAnnotateElementSound>(e.x1, e.y1, data.data(), data.size());
}

// ---- picture and symbol --------------------------------------------------------------------

void WritePicture(CXmlMarkupText& out, const CAnnotateElement& e)
{
    // This writer serves two rows of the table, pictures and symbols, so the cast goes to the
    // picture class that both can be used as.
    const auto& p = static_cast<const CAnnotateElementPicture&>(e);
    double x1, y1, x2, y2;
    p.GetCorners(&x1, &y1, &x2, &y2);
    out.Rect("insertrect", x1, y1, x2, y2);
    out.Int("keepaspectratio", p.GetKeepAspect() ? 1 : 0);
    // The type check guards the cast below: a plain picture has no library, name or resolution to
    // write.
    if (e.GetType() == kSymbol) {
        const auto& s = static_cast<const CAnnotateElementSymbol&>(e);
        out.Text("symbollibrary", s.GetLibrary());
        out.Text("symbolname", s.GetSymbolName());
        out.Int("symboldpi", s.GetResolution());
    }
    out.Data("imagedata", p.GetPicture().data(), p.GetPicture().size());
}

// Our own files carry the image and the frame's corners; other producers name an image file
// that fills the boundary.
template <class T> std::unique_ptr<T> PictureOf(const XmlElementEntry& e)
{
    // A missing or empty entry means that the aspect is kept. Only a value that reads as 0 turns
    // it off, which includes text without a number.
    const BOOL keep = e.Int("keepaspectratio", 1) != 0 ? TRUE : FALSE;
    std::vector<BYTE> dib;
    if (e.producer) {
        if (!ReadXmlData(*e.node, "imagedata", &dib))
            return nullptr;
        auto p = std::make_unique<T>(e.x1 + e.cx1, e.y1 + e.cy1, e.x1 + e.cx2, e.y1 + e.cy2, keep, dib.data(),
                                     dib.size());
        // A constructor cannot report failure, so the picture is checked afterwards; an element
        // without one is dropped and the entry skipped. The result keeps the type T because
        // ReadSymbol still has to call SetSource on it.
        return p->GetPicture() ? std::move(p) : nullptr;
    }
    QString path;
    qx::PackedDib image;
    int xDpi = 0, yDpi = 0;
    // The order matters: the path is resolved before the loader sees it, and the image is tested
    // last, so a load that reports success but leaves no image is refused as well.
    if (!ResolveMarkupFile(e.folder, e.fileName, &path) ||
        FAILED(qx::model::LoadImageFile(path, image, xDpi, yDpi,
                                        qx::model::LoadOptions::FromSettings(theSettings))) ||
        !image)
        return nullptr;
    auto p = std::make_unique<T>(e.x1, e.y2, e.x2, e.y1, keep, image.data(), image.size());
    return p->GetPicture() ? std::move(p) : nullptr;
}

// Wraps the template because the table needs a function returning a pointer to the base class.
std::unique_ptr<CAnnotateElement> ReadPicture(const XmlElementEntry& e)
{
    return PictureOf<CAnnotateElementPicture>(e);
}

// A symbol whose file carries no image: found by library and symbol name in the symbol
// libraries of the settings.
std::unique_ptr<CAnnotateElement> SymbolFromCatalogue(const XmlElementEntry& e)
{
    // The catalogue is held by reference and scanned only while it has no libraries, so later
    // symbols reuse the first scan. If the folder yields none, the scan is repeated for the next
    // symbol.
    auto& catalogue = SymbolCatalogue();
    if (catalogue.GetSymbolLibraryCount() == 0)
        catalogue.ScanFolder(theSettings.SymbolFolder);
    const QString* library = e.Child("symbollibrary");
    const QString* name = e.Child("symbolname");
    // A missing library entry is looked up as an empty name. The symbols of a library have to be
    // loaded before FindSymbol can search them, and the negative index is caught first so that it
    // never reaches LoadSymbols.
    const int lib = catalogue.FindLibrary(library ? *library : QString());
    if (lib < 0 || !catalogue.LoadSymbols(lib, FALSE))
        return nullptr;
    const int symbol = catalogue.FindSymbol(lib, name ? *name : QString());
    if (symbol < 0)
        return nullptr;
    QByteArray dib;
    DWORD size = 0;
    std::uint16_t dpi = 96;
    // Both the result code and the size are checked, so a symbol found by name but without image
    // bytes is skipped too.
    if (catalogue.GetSymbolData(lib, symbol, dib, size, dpi) != S_OK || size == 0)
        return nullptr;
    // The symbol fills the boundary and always keeps its aspect; the entry's keepaspectratio is
    // not read on this path.
    auto s = std::make_unique<CAnnotateElementSymbol>(e.x1, e.y2, e.x2, e.y1, TRUE,
                                                      reinterpret_cast<const BYTE*>(dib.constData()),
                                                      std::size_t(dib.size()));
    if (!s->GetPicture())
        return nullptr;
    // The source is recorded with the names the entry used and the resolution that the catalogue
    // gave, so that WritePicture can write them again. The two strings must live until SetSource
    // has returned.
    const std::u16string l = Utf16(library ? *library : QString()), n = Utf16(name ? *name : QString());
    s->SetSource(l.c_str(), n.c_str(), dpi);
    return s;
}

// Our own files carry the image, so the symbol is built from it without asking the catalogue, and
// works where the library is not installed. The library and name are then only recorded as its
// source.
std::unique_ptr<CAnnotateElement> ReadSymbol(const XmlElementEntry& e)
{
    if (!e.producer)
        return SymbolFromCatalogue(e);
    auto s = PictureOf<CAnnotateElementSymbol>(e);
    if (!s)
        return nullptr;
    const QString* library = e.Child("symbollibrary");
    const QString* name = e.Child("symbolname");
    const std::u16string lib = Utf16(library ? *library : QString()), sym = Utf16(name ? *name : QString());
    // A missing symboldpi is passed on as 0; the catalogue's resolution is not looked up for it.
    s->SetSource(lib.c_str(), sym.c_str(), static_cast<int>(e.Int("symboldpi")));
    return s;
}

// ---- measuring kinds: dimension line, area -------------------------------------------------

void WriteDimensionLine(CXmlMarkupText& out, const CAnnotateElement& e)
{
    // Most values come in one DimensionLineFields record, but the text origin is asked for
    // separately, and text and font come from their own getters.
    const auto& d = static_cast<const CAnnotateElementDimensionLine&>(e);
    const DimensionLineFields f = d.GetFields();
    double ox, oy;
    d.GetTextOrigo(&ox, &oy);
    out.Text("text", TextOf(d.Text()));
    out.Font(d.GetFont());
    // The temporary array lives until the end of the whole statement, so its data pointer is valid
    // during the call. The two points are already absolute, hence the zero offset.
    out.Points(std::array<DPOINT, 2>{f.first, f.second}.data(), 2, 0, 0);
    out.Length("textheight", f.textHeight);
    out.Real("rotation", f.rotation);
    out.Int("terminatortype", f.terminatorType);
    out.Length("terminatorsize", f.terminatorSize);
    out.Int("measureunit", f.measureUnit);
    out.Length("extensionline", f.extensionLine);
    out.Length("extensionlineoffset", f.extensionLineOffset);
    out.Length("extensionlineextension", f.extensionLineExtension);
    out.Length("dimtextoffset", f.dimTextOffset);
    out.Length("textorigox", ox);
    out.Length("textorigoy", oy);
    out.Length("textadjustheight", f.textAdjustHeight);
    out.Int("customtext", f.customText ? 1 : 0);
}

// Starts from an element built with zeros and nulls and fills it through its setters, so a missing
// entry falls back to a default instead of failing the read.
std::unique_ptr<CAnnotateElement> ReadDimensionLine(const XmlElementEntry& e)
{
    const double f = e.factor;
    const LOGFONTW font = ScaledFont(e, false);
    auto d =
        std::make_unique<CAnnotateElementDimensionLine>(0.0, nullptr, nullptr, nullptr, 0, 0.0, 0.0, 0, 0);
    d->SetFont(&font);
    // Only lengths are multiplied by the factor; the rotation, the type and unit codes and the
    // flag are taken as they are. The text height falls back to the scaled font's height when the
    // file gives 0.
    DimensionLineFields v;
    v.textHeight = TextHeight(e, font);
    v.rotation = e.rotation;
    v.terminatorType = static_cast<int>(e.Int("terminatortype"));
    v.terminatorSize = e.Real("terminatorsize") * f;
    v.measureUnit = static_cast<int>(e.Int("measureunit"));
    v.extensionLine = e.Real("extensionline") * f;
    v.extensionLineOffset = e.Real("extensionlineoffset") * f;
    v.extensionLineExtension = e.Real("extensionlineextension") * f;
    v.dimTextOffset = e.Real("dimtextoffset") * f;
    v.textOrigoX = e.Real("textorigox") * f;
    v.textOrigoY = e.Real("textorigoy") * f;
    v.textAdjustHeight = e.Real("textadjustheight") * f;
    v.customText = e.Int("customtext") != 0 ? TRUE : FALSE;
    // A dimension line measures between two points; further ones are left out.
    std::vector<DPOINT> points;
    // The result is ignored on purpose of the size checks below: with no points, or just one, the
    // remaining ends keep the record's initial values and the element is still built.
    e.ReadPoints(&points);
    if (points.size() > 0)
        v.first = points[0];
    if (points.size() > 1)
        v.second = points[1];
    d->SetFields(v);
    const std::u16string text = Utf16(e.text);
    d->SetText(text.c_str());
    return d;
}

// Unlike WritePoints, this passes a zero offset: the outline is written just as GetPoints gives
// it, without adding the element's position.
void WriteArea(CXmlMarkupText& out, const CAnnotateElement& e)
{
    const auto& a = static_cast<const CAnnotateElementArea&>(e);
    double ox, oy;
    a.GetTextOrigo(&ox, &oy);
    out.Text("text", TextOf(a.Text()));
    out.Length("textheight", a.GetTextHeight());
    out.Font(a.GetFont());
    out.Points(a.GetPoints().data(), a.GetPoints().size(), 0, 0);
    out.Length("textorigox", ox);
    out.Length("textorigoy", oy);
    out.Int("measureunit", a.GetMeasureUnit());
    out.Int("customtext", a.GetCustomText() ? 1 : 0);
    out.Int("includeperimeter", a.GetIncludePerimeter() ? 1 : 0);
}

// Built empty and then filled, like the dimension line. The outline is set only when the entry has
// its points; without them the area is still returned.
std::unique_ptr<CAnnotateElement> ReadArea(const XmlElementEntry& e)
{
    const double f = e.factor;
    const LOGFONTW font = ScaledFont(e, false);
    auto a = std::make_unique<CAnnotateElementArea>(0.0, nullptr, 0, nullptr, 0, 0.0, 0);
    a->SetFont(&font);
    std::vector<DPOINT> points;
    if (e.ReadPoints(&points))
        a->SetOutline(static_cast<int>(points.size()), points.data());
    // The height and the text origin are raw entries and need the factor, while the unit code and
    // the flags do not. A missing flag reads as 0 and so becomes FALSE.
    a->SetFields(e.Real("textheight") * f, e.Real("textorigox") * f, e.Real("textorigoy") * f,
                 static_cast<int>(e.Int("measureunit")), e.Int("customtext") != 0 ? TRUE : FALSE,
                 e.Int("includeperimeter") != 0 ? TRUE : FALSE);
    const std::u16string text = Utf16(e.text);
    a->SetText(text.c_str());
    return a;
}

// Each row ties a type code to a writer and a reader. The writers cast without a check, so a row
// must name a writer whose class fits its type; a wrong pairing would compile and then read the
// wrong object. The symbol row shares the picture writer but has its own reader.
constexpr XmlKind kKinds[] = {
    {kLine, WriteCorners, ReadCorners<CAnnotateElementLine>},
    // Freehand strokes come back like the polylines they are drawn as.
    {kFreeHand, WritePoints, ReadPoints<CAnnotateElementFreeHand>},
    {kRectangle, WriteCorners, ReadCorners<CAnnotateElementRectangle>},
    {kEllipse, WriteEllipse, ReadEllipse},
    {kPolygon, WritePoints, ReadPoints<CAnnotateElementPolygon>},
    {kArrow, WriteArrow, ReadArrow},
    {kRevisionCloud, WriteCorners, ReadCorners<CAnnotateElementRevisionCloud>},
    {kEraser, WritePoints, ReadPoints<CAnnotateElementEraser>},
    {kRectangleEraser, WriteCorners, ReadCorners<CAnnotateElementRectangleEraser>},
    {kPolygonEraser, WritePoints, ReadPoints<CAnnotateElementPolygonEraser>},
    {kPolyline, WritePoints, ReadPoints<CAnnotateElementPolyline>},
    {kText, WriteText, ReadText},
    {kPicture, WritePicture, ReadPicture},
    {kArrowText, WriteArrowText, ReadArrowText},
    {kNote, WriteNote, ReadNote},
    {kSound, WriteSound, ReadSound},
    {kStamp, WriteStamp, ReadStamp},
    {kDimensionLine, WriteDimensionLine, ReadDimensionLine},
    {kArea, WriteArea, ReadArea},
    {kSymbol, WritePicture, ReadSymbol},
};

} // namespace

// Searches the table from the top and returns a pointer into it. The table is constant and lives
// as long as the program, so callers may keep the pointer and must not free it. They have to check
// for null before using write or read.
const XmlKind* FindXmlKind(int type)
{
    for (const XmlKind& k : kKinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

} // namespace qx::markup
