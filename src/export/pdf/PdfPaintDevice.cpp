/*
 * Writes a PDF document piece by piece while a QPainter draws on the device. The device forwards
 * its calls to a nested paint engine, which needs Open before a painter begins, NewPage between
 * pages, and Finish or Discard at the end. Drawing calls become PDF operators in a text buffer
 * that is deflated into the page's content stream; pictures and fill patterns interrupt that
 * stream as objects of their own. The engine holds both the painter's state and what the content
 * has set so far, and writes only the differences. Shared resources, the page tree and the
 * cross-reference table come last, once their entries are known.
 */
#include "export/pdf/PdfPaintDevice.h"

#include "export/DeflateStream.h"
#include "export/OutputFile.h"
#include "platform/Format.h"

#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// Page content is handed to the compressor in pieces of this size.
constexpr std::size_t kContentChunk = std::size_t{1} << 20;
// Picture rows are converted and compressed this many bytes at a time.
constexpr std::size_t kImageChunk = std::size_t{1} << 20;

// Numbers of device pixels: whole ones as integers, the rest to a hundredth of a pixel, which is
// far below what any printer shows.
void AppendNumber(std::string& out, double v)
{
    const double r = std::nearbyint(v);
    // A value within 0.005 of a whole number would show only zeros after the point, so 12.004 is
    // written as 12 while 12.25 keeps its decimals. The bound of 1e15 keeps the cast to long long
    // in range.
    if (std::fabs(v - r) < 0.005 && std::fabs(r) < 1e15) {
        qx::AppendInt(out, static_cast<long long>(r));
        return;
    }
    qx::AppendFixed(out, v, 2);
}

// A point and what follows it ("m", "l", or a blank before the next number).
void AppendPoint(std::string& out, const QPointF& p, const char* after)
{
    AppendNumber(out, p.x());
    out += ' ';
    AppendNumber(out, p.y());
    out += after;
}

// Colour parts go from 0..255 to the 0..1 of PDF, so 128 becomes 0.502. The operator decides the
// use: RG sets the stroke colour, rg the fill colour. Alpha is not written here; it reaches the
// file through SelectState.
void AppendColor(std::string& out, const QColor& c, const char* op)
{
    const auto part = [&out](int v) {
        if (v == 0 || v == 255) {
            out += v ? '1' : '0';
        } else {
            qx::AppendFixed(out, v / 255.0, 3);
        }
    };
    part(c.red());
    out += ' ';
    part(c.green());
    out += ' ';
    part(c.blue());
    out += ' ';
    out += op;
    out += '\n';
}

// A text for a PDF literal string: bytes of the Latin-1 range, the three special characters
// escaped; characters beyond it become '?'.
std::string LiteralText(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()) + 2);
    // The loop runs over UTF-16 units, so a character stored as a surrogate pair yields two
    // question marks. Control characters, 0x7F and 0x80 to 0x9F are replaced too; the codes from
    // 0xA0 up mean the same in Latin-1 and in the WinAnsi encoding that the font of the resources
    // declares.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        char c = u >= 0x20 && u <= 0xFF && !(u >= 0x7F && u < 0xA0) ? static_cast<char>(u) : '?';
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

// The paint engine behind the device. Only one stream can be open in the file at a time, as there
// is one compressor and one pair of stream fields; this is why a picture or pattern that comes up
// during a page goes through BetweenContent.
class CPdfPaintDevice::Engine : public QPaintEngine {
public:
    // QPainter emulates what is not listed here. With PrimitiveTransform listed, coordinates
    // arrive in logical units and each drawing method has to apply m_transform itself.
    static constexpr PaintEngineFeatures kFeatures = PaintEngineFeatures(
        PrimitiveTransform | PatternTransform | PixmapTransform | PatternBrush | PainterPaths | AlphaBlend |
        ConstantOpacity | MaskedBrush | BlendModes | PaintOutsidePaintEvent);

    // Keeps just the reference and reads nothing through it, because the device builds its engine
    // while its own members are still being initialised.
    explicit Engine(const CPdfPaintDevice& device) : QPaintEngine(kFeatures), m_device(device) {}

    bool Open(const QString& path)
    {
        if (m_file.IsOpen() || FAILED(m_file.Open(path)))
            return false;
        // Slot 0 stands for the free entry that heads a cross-reference table, and slots 1 to 4
        // for the fixed objects, so the first number NewObject gives out is 5.
        m_offsets.assign(kFirstFree, 0);
        m_nOffset = 0;
        Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        return !m_file.Failed();
    }

    // Works only after a painter has begun, since begin is what opens the first page. The painter
    // stays active across the change, and its pen, brush, transform and clip carry over to the new
    // page.
    bool NewPage()
    {
        if (!m_bPageOpen)
            return false;
        EndPage();
        StartPage();
        return !m_file.Failed();
    }

    // Closes the last page and writes the objects that sum up the document. They may stand at the
    // end although the pages refer to them, because a reader finds objects through the offsets in
    // the table and not by their order.
    bool Finish(const QString& title)
    {
        if (!m_file.IsOpen())
            return false;
        if (m_bPageOpen)
            EndPage();
        // The last page has to be closed before this, and the resources come only now because all
        // pages share the one object and any page may have added pictures, patterns or states to
        // it.
        WriteResources();
        StartObject(kPagesObject);
        std::string s = "<< /Type /Pages /Kids [";
        for (const int page : m_pageObjects) {
            qx::AppendInt(s, page);
            s += " 0 R ";
        }
        s += "] /Count ";
        qx::AppendInt(s, static_cast<long long>(m_pageObjects.size()));
        s += " >>\nendobj\n";
        Put(s);
        StartObject(kCatalogObject);
        Put("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
        StartObject(kInfoObject);
        Put("<< /Title " + TextString(title) + " /Creator (Quorvex) /Producer (Quorvex) >>\nendobj\n");
        // The offset is taken before the table is built and put out, as startxref has to name the
        // first byte of the table itself.
        const std::int64_t xref = m_nOffset;
        std::string x = "xref\n0 ";
        // The count includes entry 0. A document of one empty page has the four fixed objects,
        // page 5, content 6 and its length 7, so the table is headed "0 8".
        qx::AppendInt(x, static_cast<long long>(m_offsets.size()));
        x += "\n0000000000 65535 f \n";
        // The format requires entries of exactly 20 bytes: ten digits, a blank, five digits, a
        // blank, the letter, and a two-character line end, here a blank and a newline. Readers
        // compute the place of an entry from this, so the trailing blank must stay.
        for (std::size_t i = 1; i < m_offsets.size(); ++i)
            x += qx::CFormat("%010lld 00000 n \n", static_cast<long long>(m_offsets[i]));
        x += "trailer\n<< /Size ";
        qx::AppendInt(x, static_cast<long long>(m_offsets.size()));
        x += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
        qx::AppendInt(x, xref);
        x += "\n%%EOF\n";
        Put(x);
        // Drawing calls return nothing, so a write or compression error during them is only
        // recorded in the file object; here it decides whether the document is kept or thrown
        // away.
        if (m_file.Failed()) {
            m_file.Discard();
            return false;
        }
        return SUCCEEDED(m_file.Commit());
    }

    void Discard()
    {
        m_bPageOpen = false;
        if (m_deflate.IsOpen())
            m_deflate.Begin();
        m_file.Discard();
    }

    bool begin(QPaintDevice*) override
    {
        // Without an open file there is nowhere to write to, so a painter started before Open is
        // turned down.
        if (!m_file.IsOpen())
            return false;
        m_pen = QPen();
        m_brush = QBrush();
        m_transform = QTransform();
        // A painter begun again goes on drawing the page that is open.
        if (m_bPageOpen) {
            m_bClipDirty = true;
            m_bClip = false;
        } else {
            StartPage();
        }
        return true;
    }

    bool end() override
    {
        // The page stays open: the next page or the end of the file closes it.
        return !m_file.Failed();
    }

    Type type() const override { return QPaintEngine::User; }

    // Copies what the painter reports as changed and writes nothing. The content catches up in
    // Prepare, so changes that no drawing follows leave no trace in the file.
    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        // The transform has to be taken over before the clip is handled below: SetClip maps the
        // new clip path with m_transform, and with the old one the clip would land in the wrong
        // place.
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyBrushOrigin)
            m_brushOrigin = state.brushOrigin();
        if (flags & DirtyOpacity)
            m_opacity = state.opacity();
        if (flags & DirtyCompositionMode)
            m_mode = state.compositionMode();
        if (flags & DirtyClipPath)
            SetClip(state.clipPath(), state.clipOperation());
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            SetClip(path, state.clipOperation());
        }
        if (flags & DirtyClipEnabled) {
            // Switching the clip on or off alters the content just as a new path does, but
            // repeating the same setting must not cause the whole graphics state to be written
            // again.
            if (state.isClipEnabled() != m_bClipEnabled)
                m_bClipDirty = true;
            m_bClipEnabled = state.isClipEnabled();
        }
    }

    // Translates the path element by element into m, l and c operators in device pixels. Prepare
    // comes before the first point, because state operators and the object of a texture pattern
    // must not fall between the points of a path.
    void drawPath(const QPainterPath& path) override
    {
        const bool fill = Fills();
        const bool stroke = Strokes();
        if ((!fill && !stroke) || path.isEmpty())
            return;
        Prepare(fill, stroke);
        std::string& c = m_content;
        const QTransform& t = m_transform;
        // Most matrix work is spared when there is at most a translation: adding the offset gives
        // the same point as the full mapping.
        const bool plain = t.type() <= QTransform::TxTranslate;
        const double dx = t.dx(), dy = t.dy();
        const auto map = [&](double x, double y) {
            return plain ? QPointF(x + dx, y + dy) : t.map(QPointF(x, y));
        };
        const int n = path.elementCount();
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                AppendPoint(c, map(e.x, e.y), " m\n");
                break;
            case QPainterPath::LineToElement:
                AppendPoint(c, map(e.x, e.y), " l\n");
                break;
            case QPainterPath::CurveToElement: {
                // A curve takes three elements: this one is the first control point, and the two
                // that follow are the second control point and the end. If they are missing, a
                // line to this point stands in, so that nothing is read past the end of the path.
                if (i + 2 >= n) {
                    AppendPoint(c, map(e.x, e.y), " l\n");
                    break;
                }
                const QPainterPath::Element b = path.elementAt(i + 1);
                const QPainterPath::Element d = path.elementAt(i + 2);
                AppendPoint(c, map(e.x, e.y), " ");
                AppendPoint(c, map(b.x, b.y), " ");
                AppendPoint(c, map(d.x, d.y), " c\n");
                // Together with the loop's own step this passes the two data elements just used.
                i += 2;
                break;
            }
            default:
                break;
            }
            MaybeFlush();
        }
        Paint(fill, stroke, path.fillRule() == Qt::OddEvenFill);
    }

    // Points are mapped to device pixels and joined into one subpath. A polyline is stroked but
    // not filled; of the other modes only OddEvenMode selects the even-odd rule, the rest fill by
    // winding.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count <= 0)
            return;
        const bool polyline = mode == PolylineMode;
        const bool fill = !polyline && Fills();
        const bool stroke = Strokes();
        if (!fill && !stroke)
            return;
        Prepare(fill, stroke);
        for (int i = 0; i < count; ++i) {
            AppendPoint(m_content, m_transform.map(points[i]), i == 0 ? " m\n" : " l\n");
            MaybeFlush();
        }
        // Closing the path draws the last edge and gives the stroke a proper join at the first
        // point instead of two line ends.
        if (!polyline)
            m_content += "h\n";
        Paint(fill, stroke, mode == OddEvenMode);
    }

    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        // The clamp keeps a negative count from giving an invalid range; the other overload then
        // returns at once.
        std::vector<QPointF> f(points, points + std::max(0, count));
        drawPolygon(f.data(), count, mode);
    }

    void drawLines(const QLineF* lines, int count) override
    {
        if (count <= 0 || !Strokes())
            return;
        // All lines form a single path, so the state is prepared once and one stroke operator at
        // the end paints them all.
        Prepare(false, true);
        for (int i = 0; i < count; ++i) {
            AppendPoint(m_content, m_transform.map(lines[i].p1()), " m ");
            AppendPoint(m_content, m_transform.map(lines[i].p2()), " l\n");
            MaybeFlush();
        }
        Paint(false, true, false);
    }

    void drawLines(const QLine* lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF f(lines[i]);
            drawLines(&f, 1);
        }
    }

    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            // Each rectangle gets a path of its own. A QPainterPath fills by the even-odd rule
            // unless told otherwise, so in a common path the overlap of two rectangles would stay
            // unpainted.
            QPainterPath path;
            path.addRect(rects[i]);
            drawPath(path);
        }
    }

    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF f(rects[i]);
            drawRects(&f, 1);
        }
    }

    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override
    {
        drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
    }

    // Writes the wanted part of the picture as an object and then paints it by name. A source
    // rectangle with fractions is widened to whole pixels and cut to the picture; if nothing is
    // left, nothing is drawn.
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        if (image.isNull() || r.isEmpty())
            return;
        const QRect part = sr.toAlignedRect() & image.rect();
        if (part.isEmpty())
            return;
        const QImage source = part == image.rect() ? image : image.copy(part);
        const int object = WriteImage(source, false);
        if (object == 0)
            return;
        // Brings the clip up to date; neither pen nor brush matters for a picture. The opacity is
        // selected afterwards, as the fill opacity, because that is the one PDF applies to images.
        Prepare(false, false);
        SelectState(-1, m_opacity);
        // The unit square of the picture, its first row at the top, over the target rectangle.
        const QTransform place =
            QTransform(r.width(), 0, 0, -r.height(), r.x(), r.y() + r.height()) * m_transform;
        // The matrix holds for this picture only, hence the q and Q around it. For a target at
        // (10, 20) of 100 by 50 pixels, the top left corner (0, 1) of the unit square goes to (10,
        // 20) and its bottom right (1, 0) to (110, 70).
        m_content += "q ";
        AppendMatrix(place);
        m_content += " cm /Im";
        qx::AppendInt(m_content, object);
        m_content += " Do Q\n";
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // The glyphs are drawn as their outlines, which look the same in every reader; the text
        // itself lies invisibly over them, where searching and copying find it.
        QPaintEngine::drawTextItem(p, item);
        const QString text = item.text();
        if (text.trimmed().isEmpty())
            return;
        // A font has either a pixel size or a point size, and the unset one is not positive.
        // Points are converted with the device's resolution: 12 points at 600 dpi make 100 pixels.
        const QFont font = item.font();
        const double size =
            font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_device.logicalDpiY() / 72.0;
        if (!(size > 0))
            return;
        Prepare(false, false);
        // Mode 3 neither fills nor strokes the text. The font is selected at size 1, and the
        // matrix carries the real size; its negative fourth factor turns the letters upright
        // again, since the page matrix flips the y axis.
        m_content += "BT 3 Tr /F1 1 Tf ";
        AppendMatrix(QTransform(size, 0, 0, -size, p.x(), p.y()) * m_transform);
        m_content += " Tm (" + LiteralText(text) + ") Tj ET\n";
        // WriteResources adds the font F1 to the shared resources only when this is set.
        m_bFont = true;
    }

private:
    // Objects whose numbers are known from the start; the rest are numbered as they come.
    enum : int {
        // Some of these numbers are also spelled out in strings, such as "/Parent 2 0 R",
        // "/Resources 4 0 R" and the trailer's "/Root 1 0 R /Info 3 0 R". A change here has to be
        // made there as well.
        kCatalogObject = 1,
        kPagesObject = 2,
        kInfoObject = 3,
        kResourcesObject = 4,
        kFirstFree = 5
    };

    // ---- file ----
    void Put(std::string_view bytes)
    {
        // Every byte of the document has to pass through here: m_nOffset is the only source of the
        // offsets in the cross-reference table and of the stream lengths. It advances only when
        // the write succeeded.
        if (!m_file.Write(bytes.data(), bytes.size()))
            return;
        m_nOffset += static_cast<std::int64_t>(bytes.size());
    }
    int NewObject()
    {
        // Reserves a number without writing anything, so that other objects can refer to it
        // beforehand. The offset stays 0 until StartObject is called for the number, which has to
        // happen before Finish writes the table.
        m_offsets.push_back(0);
        return static_cast<int>(m_offsets.size()) - 1;
    }
    void StartObject(int number)
    {
        m_offsets[static_cast<std::size_t>(number)] = m_nOffset;
        std::string s;
        qx::AppendInt(s, number);
        s += " 0 obj\n";
        Put(s);
    }
    static std::string TextString(const QString& text)
    {
        // UTF-16 with its byte order mark, as hexadecimal.
        std::string s = "<FEFF";
        // Each UTF-16 unit gives four digits, so "A" becomes <FEFF0041>. Hexadecimal needs no
        // escaping of brackets or backslashes.
        for (const QChar ch : text)
            s += qx::CFormat("%04X", static_cast<unsigned>(ch.unicode()));
        return s + ">";
    }
    // A stream object of the given dictionary entries whose data the writer gives piece by
    // piece; its length follows it as an object of its own.
    void BeginStream(int number, const std::string& entries)
    {
        // The compressed size is unknown until the data has gone out, and the file is written
        // forwards only, so the dictionary refers to a separate object that EndStream writes with
        // the number.
        m_nStreamLength = NewObject();
        StartObject(number);
        std::string s = "<< " + entries + " /Filter /FlateDecode /Length ";
        qx::AppendInt(s, m_nStreamLength);
        s += " 0 R >>\nstream\n";
        Put(s);
        m_nStreamStart = m_nOffset;
        if (!m_deflate.Begin())
            m_file.SetFailed();
    }
    void StreamBytes(const void* data, std::size_t size)
    {
        if (size && !m_deflate.Write(data, size, Sink()))
            m_file.SetFailed();
    }
    void EndStream()
    {
        // Finishing the compressor still puts out bytes, so the length can be measured only after
        // it. The newline before endstream is not part of the data and must not be counted.
        if (!m_deflate.Finish(Sink()))
            m_file.SetFailed();
        const std::int64_t length = m_nOffset - m_nStreamStart;
        Put("\nendstream\nendobj\n");
        StartObject(m_nStreamLength);
        std::string s;
        qx::AppendInt(s, length);
        s += "\nendobj\n";
        Put(s);
    }
    DeflateStream::Sink Sink()
    {
        return [this](const std::uint8_t* data, std::size_t size) {
            Put(std::string_view(reinterpret_cast<const char*>(data), size));
        };
    }

    // ---- pages and their content ----
    void StartPage()
    {
        m_bPageOpen = true;
        // The page's number is reserved now and its object written in EndPage, when the list of
        // its content streams is complete. On the first page this gives 5 for the page, 6 for the
        // content and 7 for the content's length.
        m_pageObjects.push_back(NewObject());
        m_contents.clear();
        OpenContent();
        // Device pixels from the corner of the printable area, y downwards, onto the paper's
        // points.
        const double s = 72.0 / std::max(1, m_device.m_nResolution);
        const QRect paper = m_device.m_layout.fullRectPixels(m_device.m_nResolution);
        const QRect area =
            m_device.m_bFullPage ? paper : m_device.m_layout.paintRectPixels(m_device.m_nResolution);
        // Two levels are saved: the outer one holds the page matrix, the inner one the clip and
        // all other state, so that EmitClip can drop the inner one and keep the matrix. At 600 dpi
        // the scale is 0.12; with margins of 100 pixels on a sheet 842 points high, pixel (0, 0)
        // lands on (12, 830) and pixel (0, 600) on (12, 758).
        m_content += "q ";
        AppendMatrix(
            QTransform(s, 0, 0, -s, (area.left() - paper.left()) * s,
                       m_device.m_layout.fullRectPoints().height() - (area.top() - paper.top()) * s));
        m_content += " cm\nq\n";
        ForgetState();
        // The painter does not report its clip again for a new page, so it must be written anew
        // before the first drawing.
        m_bClipDirty = true;
    }
    void EndPage()
    {
        // These balance the two levels saved in StartPage and have to go into the content before
        // it is closed.
        m_content += "Q\nQ\n";
        CloseContent();
        m_bPageOpen = false;
        const QRectF paper = m_device.m_layout.fullRectPoints();
        StartObject(m_pageObjects.back());
        std::string s = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        AppendNumber(s, paper.width());
        s += ' ';
        AppendNumber(s, paper.height());
        s += "] /Resources 4 0 R /Contents [";
        for (const int c : m_contents) {
            qx::AppendInt(s, c);
            s += " 0 R ";
        }
        s += "] >>\nendobj\n";
        Put(s);
    }
    // A page's content is one stream, or several where pictures and patterns, which are objects
    // of their own, are written while the page is drawn.
    void OpenContent()
    {
        const int number = NewObject();
        m_contents.push_back(number);
        BeginStream(number, std::string());
        m_bContentOpen = true;
    }
    void CloseContent()
    {
        if (!m_bContentOpen)
            return;
        StreamBytes(m_content.data(), m_content.size());
        m_content.clear();
        EndStream();
        m_bContentOpen = false;
    }
    void MaybeFlush()
    {
        // This only passes text on to the compressor; the stream stays open. It may therefore
        // happen in the middle of a path, and it keeps a path with very many points from piling up
        // in memory.
        if (m_content.size() < kContentChunk)
            return;
        StreamBytes(m_content.data(), m_content.size());
        m_content.clear();
    }
    // Before an object is written in the middle of a page: the content so far is closed, and a
    // new stream of it is opened after the object.
    template <typename Write> int BetweenContent(Write write)
    {
        // Readers join the content streams of a page into one, so the graphics state lives on
        // across the gap and nothing has to be set again. The break must fall between complete
        // operators, and callers see to it by coming here before they write a path.
        const bool open = m_bContentOpen;
        if (open)
            CloseContent();
        const int number = write();
        if (open)
            OpenContent();
        return number;
    }

    void AppendMatrix(const QTransform& t)
    {
        // The four factors multiply coordinates in the thousands and need more decimals than
        // positions do. At 203 dpi the scale is 0.354680; cut to 0.35, a point 2000 pixels along
        // would be more than 9 points off.
        for (const double v : {t.m11(), t.m12(), t.m21(), t.m22()}) {
            qx::AppendFixed(m_content, v, 6);
            m_content += ' ';
        }
        AppendNumber(m_content, t.dx());
        m_content += ' ';
        AppendNumber(m_content, t.dy());
    }

    // ---- graphics state ----
    bool Fills() const { return m_brush.style() != Qt::NoBrush; }
    bool Strokes() const { return m_pen.style() != Qt::NoPen && m_pen.brush().style() != Qt::NoBrush; }

    // Sets values that no real setting has, so that the next Prepare writes all it needs. The dash
    // needs a flag of its own, because an empty pattern is a real setting: the solid line.
    void ForgetState()
    {
        m_strokeColor = m_fillColor = QColor();
        m_fillPattern = -1;
        m_width = m_miter = -1;
        m_cap = m_join = -1;
        m_dash.clear();
        m_dashSet = false;
        m_state = -1;
    }

    void SetClip(const QPainterPath& logical, Qt::ClipOperation op)
    {
        m_bClipDirty = true;
        if (op == Qt::NoClip) {
            m_bClip = false;
            m_clip = QPainterPath();
            return;
        }
        // The clip is kept in device pixels, so later changes of the transform do not move it.
        // Intersecting without an earlier clip simply takes the new path.
        const QPainterPath device = m_transform.map(logical);
        if (op == Qt::IntersectClip && m_bClip)
            m_clip = m_clip.intersected(device);
        else
            m_clip = device;
        m_bClip = true;
    }

    // Brings the clip of the content in line with the painter's. PDF can only narrow a clip, so
    // the old one is removed by restoring the saved level and saving it again. That also resets
    // colours, line settings and the named state, hence ForgetState; Prepare has to call this
    // before it sets anything.
    void EmitClip()
    {
        if (!m_bClipDirty)
            return;
        m_bClipDirty = false;
        m_content += "Q\nq\n";
        ForgetState();
        if (!m_bClip || !m_bClipEnabled)
            return;
        const int n = m_clip.elementCount();
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = m_clip.elementAt(i);
            AppendPoint(m_content, QPointF(e.x, e.y),
                        e.type == QPainterPath::MoveToElement   ? " m\n"
                        : e.type == QPainterPath::LineToElement ? " l\n"
                                                                : " ");
            // The c operator belongs after the last data point of a curve, which is recognised by
            // the next element being of another kind or by the end of the path.
            if (e.type == QPainterPath::CurveToDataElement &&
                (i + 1 == n || m_clip.elementAt(i + 1).type != QPainterPath::CurveToDataElement))
                m_content += "c\n";
        }
        // An empty clip path means that nothing may show. The single closed point gives the W
        // operator a path without area, which lets nothing through.
        if (n == 0)
            m_content += "0 0 m h\n";
        m_content += m_clip.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
    }

    // The line width in device pixels: cosmetic pens keep theirs, others scale with the transform.
    double DeviceWidth() const
    {
        if (m_pen.isCosmetic())
            return m_pen.widthF();
        // The root of the determinant is the mean scale of the transform: a pen of width 2 under a
        // scaling by 3 and 12 becomes 12 pixels wide, as the root of 36 is 6.
        return m_pen.widthF() * std::sqrt(std::fabs(m_transform.determinant()));
    }

    // Must come before the operators of each drawing. It writes the clip, the opacities and blend
    // mode, and then the pen and brush settings that differ from those the content already has.
    // Flags for fill and stroke keep unused settings out of the content.
    void Prepare(bool fill, bool stroke)
    {
        EmitClip();
        const double strokeAlpha = stroke ? m_pen.color().alphaF() * m_opacity : 1.0;
        const double fillAlpha = fill ? m_brush.color().alphaF() * m_opacity : 1.0;
        SelectState(stroke ? strokeAlpha : 1.0, fill ? fillAlpha : 1.0);
        if (stroke) {
            const QColor color = m_pen.color();
            // The comparison leaves alpha out, since opacity is set separately. An invalid colour
            // compares like black, so without the validity test a black pen after ForgetState
            // would be taken as already set.
            if (color.rgb() != m_strokeColor.rgb() || !m_strokeColor.isValid()) {
                AppendColor(m_content, color, "RG");
                m_strokeColor = color;
            }
            const double width = DeviceWidth();
            if (width != m_width) {
                AppendNumber(m_content, width);
                m_content += " w\n";
                m_width = width;
            }
            const int cap = m_pen.capStyle() == Qt::RoundCap ? 1 : m_pen.capStyle() == Qt::SquareCap ? 2 : 0;
            if (cap != m_cap) {
                qx::AppendInt(m_content, cap);
                m_content += " J\n";
                m_cap = cap;
            }
            const int join = m_pen.joinStyle() == Qt::RoundJoin   ? 1
                             : m_pen.joinStyle() == Qt::BevelJoin ? 2
                                                                  : 0;
            if (join != m_join) {
                qx::AppendInt(m_content, join);
                m_content += " j\n";
                m_join = join;
            }
            if (join == 0) {
                // The painter's limit is how far the point may reach in widths from the join; the
                // file's is the whole miter's length in widths.
                const double miter = std::max(1.0, 2.0 * m_pen.miterLimit());
                if (miter != m_miter) {
                    AppendNumber(m_content, miter);
                    m_content += " M\n";
                    m_miter = miter;
                }
            }
            std::vector<double> dash;
            if (m_pen.style() != Qt::SolidLine) {
                // Dashes are given in widths of the pen, a hairline's counting as one pixel.
                const double unit = m_pen.isCosmetic() ? std::max(1.0, m_pen.widthF())
                                                       : std::max(1.0, m_pen.widthF()) *
                                                             std::sqrt(std::fabs(m_transform.determinant()));
                // With a pen of width 2 under a scaling by 4 the unit is 8 pixels, so the pattern
                // 3, 1 becomes 24, 8. A solid line leaves the list empty, which PDF reads as no
                // dashes.
                for (const qreal d : m_pen.dashPattern())
                    dash.push_back(d * unit);
            }
            if (!m_dashSet || dash != m_dash) {
                m_content += '[';
                for (const double d : dash) {
                    AppendNumber(m_content, d);
                    m_content += ' ';
                }
                m_content += "] 0 d\n";
                m_dash = dash;
                m_dashSet = true;
            }
        }
        if (fill) {
            if (m_brush.style() == Qt::TexturePattern) {
                // May close the current content stream and open another to write the pattern
                // object, which is possible here because no path has been started yet.
                const int pattern = WritePattern();
                if (pattern != m_fillPattern) {
                    m_content += "/Pattern cs /P";
                    qx::AppendInt(m_content, pattern);
                    m_content += " scn\n";
                    m_fillPattern = pattern;
                    // Selecting a pattern replaces the fill colour in the reader's state, so the
                    // remembered colour is dropped; the next plain brush then writes its colour
                    // again, even if it is the one used before the pattern.
                    m_fillColor = QColor();
                }
            } else {
                const QColor color = m_brush.color();
                if (m_fillPattern >= 0 || !m_fillColor.isValid() || color.rgb() != m_fillColor.rgb()) {
                    AppendColor(m_content, color, "rg");
                    m_fillColor = color;
                    m_fillPattern = -1;
                }
            }
        }
    }

    // Ends the path begun after Prepare with one operator: B fills and strokes, f fills, S
    // strokes. The star selects the even-odd rule, which has no meaning for a stroke alone.
    void Paint(bool fill, bool stroke, bool evenOdd)
    {
        if (fill && stroke)
            m_content += evenOdd ? "B*\n" : "B\n";
        else if (fill)
            m_content += evenOdd ? "f*\n" : "f\n";
        else
            m_content += "S\n";
    }

    // The blend mode of the painter's composition, where the file has one.
    const char* BlendMode() const
    {
        switch (m_mode) {
        case QPainter::CompositionMode_Multiply:
            return "Multiply";
        case QPainter::CompositionMode_Darken:
            return "Darken";
        case QPainter::CompositionMode_Lighten:
            return "Lighten";
        case QPainter::CompositionMode_Screen:
            return "Screen";
        default:
            return "Normal";
        }
    }

    // Opacities of strokes and fills and the blend mode, as a named state of the resources;
    // stroke < 0 leaves the stroke's at one.
    void SelectState(double stroke, double fill)
    {
        // Opacities are rounded to thousandths, so that nearly equal values share one state and
        // the map is not keyed by raw doubles.
        const int a = static_cast<int>(std::lround(std::clamp(stroke < 0 ? 1.0 : stroke, 0.0, 1.0) * 1000));
        const int b = static_cast<int>(std::lround(std::clamp(fill, 0.0, 1.0) * 1000));
        const std::string mode = BlendMode();
        const auto key = std::make_tuple(a, b, mode);
        auto it = m_states.find(key);
        // States are numbered from 1 in the order of first use and kept for the whole document. If
        // a plain drawing comes first, it gets /G1, and a fill at half opacity after it, with key
        // 1000, 500, Normal, gets /G2.
        if (it == m_states.end())
            it = m_states.emplace(key, static_cast<int>(m_states.size()) + 1).first;
        if (it->second == m_state)
            return;
        m_content += "/G";
        qx::AppendInt(m_content, it->second);
        m_content += " gs\n";
        m_state = it->second;
    }

    // ---- pictures and patterns ----
    // Rows of a picture as 32-bit pixels, a slice at a time: a large scan is never converted
    // whole.
    template <typename Each> static void ForSlices(const QImage& image, Each each)
    {
        const bool alpha = image.hasAlphaChannel();
        // A slice is about one megabyte of 32-bit pixels but at least one row. A picture 1000
        // pixels wide goes in slices of 262 rows, so 2000 rows take eight slices, the last one of
        // 166 rows.
        const int rows = std::max<int>(1, static_cast<int>(kImageChunk / (4 * std::max(1, image.width()))));
        for (int y = 0; y < image.height(); y += rows) {
            const int n = std::min(rows, image.height() - y);
            // A picture already in the right format is only wrapped, without copying, so the slice
            // is valid just during the call and must not be kept. The ARGB format used for the
            // others is not premultiplied, which is what a colour image with a separate soft mask
            // needs.
            const QImage slice =
                image.format() == (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                    ? QImage(image.constScanLine(y), image.width(), n, image.bytesPerLine(), image.format())
                    : image.copy(0, y, image.width(), n)
                          .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            each(slice);
        }
    }

    // A two-colour picture of black and white, whose rows the file takes as they are.
    static bool BlackAndWhite(const QImage& image)
    {
        // Only the format with the leftmost pixel in the highest bit qualifies, since PDF orders
        // the bits of a row the same way.
        if (image.format() != QImage::Format_Mono || image.colorCount() != 2)
            return false;
        const QRgb a = image.color(0) | 0xFF000000u, b = image.color(1) | 0xFF000000u;
        return (a == 0xFF000000u && b == 0xFFFFFFFFu) || (a == 0xFFFFFFFFu && b == 0xFF000000u);
    }

    // Writes a picture as an image object (with a soft mask of its alpha where some of it is not
    // opaque); its number, 0 when it is empty.
    int WriteImage(const QImage& image, bool inContent)
    {
        if (image.isNull())
            return 0;
        // An alpha channel alone does not call for a mask; one pixel that is not opaque does. This
        // saves a second image for pictures that merely use a format with alpha.
        bool masked = false;
        if (image.hasAlphaChannel()) {
            ForSlices(image, [&masked](const QImage& slice) {
                for (int y = 0; y < slice.height() && !masked; ++y) {
                    const auto* row = reinterpret_cast<const QRgb*>(slice.constScanLine(y));
                    for (int x = 0; x < slice.width(); ++x)
                        if (qAlpha(row[x]) != 255) {
                            masked = true;
                            break;
                        }
                }
            });
        }
        const auto write = [&] {
            int mask = 0;
            if (masked) {
                // The mask is complete before the picture begins, as two streams cannot be open at
                // once. It is not added to m_images because only the picture's dictionary refers
                // to it, never the page content.
                mask = NewObject();
                WriteSamples(mask, image, true);
            }
            const int number = NewObject();
            WriteSamples(number, image, false, mask);
            m_images.push_back(number);
            return number;
        };
        // With inContent set, the caller has already closed the content stream, as WritePattern
        // does, and the objects can be written directly.
        return inContent ? write() : BetweenContent(write);
    }

    // Writes one image stream: the alpha values as 8-bit grey, a black and white picture as single
    // bits, or anything else as 8-bit RGB. A mask other than 0 is the number of the soft mask
    // object to refer to.
    void WriteSamples(int number, const QImage& image, bool alpha, int mask = 0)
    {
        const int w = image.width(), h = image.height();
        const bool bits = !alpha && BlackAndWhite(image);
        std::string entries = "/Type /XObject /Subtype /Image /Width ";
        qx::AppendInt(entries, w);
        entries += " /Height ";
        qx::AppendInt(entries, h);
        entries += alpha || bits ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB";
        entries += bits ? " /BitsPerComponent 1" : " /BitsPerComponent 8";
        // The file's one bits are white.
        if (bits && (image.color(0) & 0xFFFFFFu) == 0xFFFFFFu)
            entries += " /Decode [1 0]";
        if (mask) {
            entries += " /SMask ";
            qx::AppendInt(entries, mask);
            entries += " 0 R";
        }
        BeginStream(number, entries);
        std::vector<std::uint8_t> chunk;
        // Room for one more row beyond the limit, because the size is tested only after a full row
        // has been added.
        chunk.reserve(kImageChunk + 4 * static_cast<std::size_t>(w));
        const auto flush = [&](bool always) {
            if (always || chunk.size() >= kImageChunk) {
                StreamBytes(chunk.data(), chunk.size());
                chunk.clear();
            }
        };
        if (bits) {
            // PDF rows end at the next full byte, while those of a QImage are padded to four
            // bytes. At a width of 100 pixels, 13 bytes are taken from each 16-byte row.
            const std::size_t rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
            for (int y = 0; y < h; ++y) {
                const uchar* row = image.constScanLine(y);
                chunk.insert(chunk.end(), row, row + rowBytes);
                flush(false);
            }
        } else {
            ForSlices(image, [&](const QImage& slice) {
                for (int y = 0; y < slice.height(); ++y) {
                    const auto* row = reinterpret_cast<const QRgb*>(slice.constScanLine(y));
                    for (int x = 0; x < w; ++x) {
                        const QRgb p = row[x];
                        if (alpha) {
                            chunk.push_back(static_cast<std::uint8_t>(qAlpha(p)));
                        } else {
                            chunk.push_back(static_cast<std::uint8_t>(qRed(p)));
                            chunk.push_back(static_cast<std::uint8_t>(qGreen(p)));
                            chunk.push_back(static_cast<std::uint8_t>(qBlue(p)));
                        }
                    }
                    flush(false);
                }
            });
        }
        flush(true);
        EndStream();
    }

    // The tiling pattern of the brush's texture, placed by the brush origin and the transform as
    // the painter places it; one pattern serves every fill with the same texture and placement.
    int WritePattern()
    {
        const QImage texture = m_brush.textureImage();
        if (texture.isNull())
            return 0;
        // The same page matrix as in StartPage. It has to be part of the pattern's matrix because
        // PDF places patterns relative to the page's original coordinates and ignores the matrix
        // set in the content.
        const double s = 72.0 / std::max(1, m_device.m_nResolution);
        const QRect paper = m_device.m_layout.fullRectPixels(m_device.m_nResolution);
        const QRect area =
            m_device.m_bFullPage ? paper : m_device.m_layout.paintRectPixels(m_device.m_nResolution);
        const QTransform page(s, 0, 0, -s, (area.left() - paper.left()) * s,
                              m_device.m_layout.fullRectPoints().height() - (area.top() - paper.top()) * s);
        // The cell in its own space with its first row at the top, moved to the brush origin.
        const QTransform cell = QTransform(1, 0, 0, -1, 0, texture.height()) * m_brush.transform() *
                                QTransform::fromTranslate(m_brushOrigin.x(), m_brushOrigin.y()) *
                                m_transform * page;
        // The key joins the raw pixels with the six numbers of the placement and the size. Since
        // the transform is included, the same texture drawn under another transform becomes
        // another pattern object.
        QByteArray key(reinterpret_cast<const char*>(texture.constBits()), texture.sizeInBytes());
        for (const double v : {cell.m11(), cell.m12(), cell.m21(), cell.m22(), cell.dx(), cell.dy()})
            key += QByteArray::number(v, 'g', 10);
        key += QByteArray::number(texture.width()) + 'x' + QByteArray::number(texture.height());
        if (const auto it = m_patterns.constFind(key); it != m_patterns.constEnd())
            return *it;
        const int number = BetweenContent([&] {
            const int image = WriteImage(texture, true);
            const int pattern = NewObject();
            StartObject(pattern);
            std::string s = "<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 ";
            qx::AppendInt(s, texture.width());
            s += ' ';
            qx::AppendInt(s, texture.height());
            s += "] /XStep ";
            qx::AppendInt(s, texture.width());
            s += " /YStep ";
            qx::AppendInt(s, texture.height());
            s += " /Resources << /XObject << /Im";
            qx::AppendInt(s, image);
            s += ' ';
            qx::AppendInt(s, image);
            s += " 0 R >> >> /Matrix [";
            for (const double v : {cell.m11(), cell.m12(), cell.m21(), cell.m22(), cell.dx(), cell.dy()}) {
                qx::AppendFixed(s, v, 6);
                s += ' ';
            }
            // The cell's content stretches the unit square of the image to the size of the
            // texture, so one pixel is one unit of the pattern's space. It is short and written
            // uncompressed, so its length is known and can stand in the dictionary directly.
            std::string body;
            qx::AppendInt(body, texture.width());
            body += " 0 0 ";
            qx::AppendInt(body, texture.height());
            body += " 0 0 cm /Im";
            qx::AppendInt(body, image);
            body += " Do\n";
            s += "] /Length ";
            qx::AppendInt(s, static_cast<long long>(body.size()));
            s += " >>\nstream\n" + body + "endstream\nendobj\n";
            Put(s);
            return pattern;
        });
        m_patterns.insert(key, number);
        m_patternObjects.push_back(number);
        return number;
    }

    // Writes the one resource dictionary to which all pages refer. Names are built from object
    // numbers, or from the state's own number for /G, and must match those the drawing methods put
    // into the content.
    void WriteResources()
    {
        StartObject(kResourcesObject);
        std::string s = "<< /ProcSet [/PDF /Text /ImageC /ImageB]";
        // Objects named by their numbers: /Im12 is object 12.
        const auto named = [&s](const char* kind, const char* prefix, const std::vector<int>& objects) {
            if (objects.empty())
                return;
            s += kind;
            s += " <<";
            for (const int i : objects) {
                s += prefix;
                qx::AppendInt(s, i);
                s += ' ';
                qx::AppendInt(s, i);
                s += " 0 R";
            }
            s += " >>";
        };
        named(" /XObject", " /Im", m_images);
        named(" /Pattern", " /P", m_patternObjects);
        if (!m_states.empty()) {
            s += " /ExtGState <<";
            // Turns the thousandths of the key back into fractions, 500 into 0.500. CA is the
            // opacity of strokes and ca that of fills and images, in the order in which
            // SelectState builds the key.
            for (const auto& [key, name] : m_states) {
                s += " /G";
                qx::AppendInt(s, name);
                s += " << /Type /ExtGState /CA ";
                qx::AppendFixed(s, std::get<0>(key) / 1000.0, 3);
                s += " /ca ";
                qx::AppendFixed(s, std::get<1>(key) / 1000.0, 3);
                s += " /BM /" + std::get<2>(key) + " >>";
            }
            s += " >>";
        }
        if (m_bFont)
            s +=
                " /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >>";
        s += " >>\nendobj\n";
        Put(s);
    }

    const CPdfPaintDevice& m_device;
    COutputFile m_file;
    // Indexed by object number: the byte position at which the object starts, or 0 while the
    // number is only reserved.
    std::vector<std::int64_t> m_offsets;
    std::int64_t m_nOffset = 0;
    std::int64_t m_nStreamStart = 0;
    int m_nStreamLength = 0;
    DeflateStream m_deflate;
    // Operators of the open page that have not yet gone to the compressor.
    std::string m_content;
    bool m_bPageOpen = false;
    bool m_bContentOpen = false;
    std::vector<int> m_pageObjects;
    std::vector<int> m_contents;
    // Pictures, patterns and states gather over the whole document, unlike m_contents, which
    // starts afresh with each page.
    std::vector<int> m_images;
    std::vector<int> m_patternObjects;
    QHash<QByteArray, int> m_patterns;
    std::map<std::tuple<int, int, std::string>, int> m_states;
    bool m_bFont = false;

    // The painter's state.
    QPen m_pen;
    QBrush m_brush;
    QPointF m_brushOrigin;
    QTransform m_transform;
    double m_opacity = 1.0;
    QPainter::CompositionMode m_mode = QPainter::CompositionMode_SourceOver;
    // In device pixels, already mapped when it was set.
    QPainterPath m_clip;
    bool m_bClip = false;
    bool m_bClipEnabled = true;
    bool m_bClipDirty = true;

    // What the content written so far has set.
    QColor m_strokeColor;
    QColor m_fillColor;
    int m_fillPattern = -1;
    double m_width = -1;
    double m_miter = -1;
    int m_cap = -1;
    int m_join = -1;
    std::vector<double> m_dash;
    bool m_dashSet = false;
    int m_state = -1;
};

// The resolution is kept at 1 or more, because the metrics divide by it.
CPdfPaintDevice::CPdfPaintDevice(const QPageLayout& layout, int resolution, bool fullPage)
    : m_engine(std::make_unique<Engine>(*this)), m_layout(layout), m_nResolution(std::max(1, resolution)),
      m_bFullPage(fullPage)
{
}

CPdfPaintDevice::~CPdfPaintDevice() = default;

void CPdfPaintDevice::SetTitle(const QString& title)
{
    // Read only in Finish, so the title may still change while pages are drawn.
    m_strTitle = title;
}

bool CPdfPaintDevice::Open(const QString& path)
{
    return m_engine->Open(path);
}

bool CPdfPaintDevice::NewPage()
{
    return m_engine->NewPage();
}

bool CPdfPaintDevice::Finish()
{
    return m_engine->Finish(m_strTitle);
}

void CPdfPaintDevice::Discard()
{
    m_engine->Discard();
}

QPaintEngine* CPdfPaintDevice::paintEngine() const
{
    // The device keeps ownership; the painter merely borrows the engine.
    return m_engine.get();
}

// Reports the area that can be painted: the whole sheet in full page mode, else the part inside
// the margins. StartPage uses the same choice, so the painter's origin and size agree with the
// page matrix.
int CPdfPaintDevice::metric(PaintDeviceMetric metric) const
{
    const QRect area =
        m_bFullPage ? m_layout.fullRectPixels(m_nResolution) : m_layout.paintRectPixels(m_nResolution);
    switch (metric) {
    case PdmWidth:
        return area.width();
    case PdmHeight:
        return area.height();
    case PdmWidthMM:
        // At 600 dpi, 4960 pixels come to 209.97 and are reported as 210 millimetres.
        return static_cast<int>(std::lround(area.width() * 25.4 / m_nResolution));
    case PdmHeightMM:
        return static_cast<int>(std::lround(area.height() * 25.4 / m_nResolution));
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_nResolution;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // A ratio of one in the fixed-point form that Qt divides by the same scale again.
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
