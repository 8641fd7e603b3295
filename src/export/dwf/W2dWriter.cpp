/*
 * Writes a W2D stream as text operations and raw image rows, collected in a memory buffer that
 * spills to a temporary file. Open must come first, and Close adds the trailer, returns the whole
 * stream and deletes the file. Colour, weight and merge setters only note what is wanted; the
 * drawing methods write the differences just before their shape. Write errors are not reported by
 * the drawing calls but make Close return an empty array.
 */
#include "export/dwf/W2dWriter.h"

#include "platform/Format.h"

#include <QFile>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr std::size_t kSpillSize = 1 << 16;
// A full turn in the ellipse's angle unit (65536ths of a revolution).
constexpr int kFullTurn = 65536;
} // namespace

std::int32_t CW2dWriter::Clamp(double v)
{
    // NaN would fail both comparisons below and reach the cast, so it becomes 0 here.
    if (std::isnan(v))
        return 0;
    // Cuts towards zero, 2.9 to 2 and -2.9 to -2. The limits are tested while still in double,
    // because casting an out-of-range value is undefined.
    v = std::trunc(v);
    if (v <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (v >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(v);
}

bool CW2dWriter::Open()
{
    Discard();
    m_File = qx::TempFile::Create(QStringLiteral("qxt"), QStringLiteral(".w2d"));
    if (m_File.isNull())
        return false;
    m_bFailed = false;
    m_Written = Rendition{};
    m_Wanted = Rendition{};
    // Makes the first shape write its colour even when it equals the default.
    m_bColourWritten = false;
    m_nImageId = 0;
    Put("(W2D V06.00)");
    return true;
}

void CW2dWriter::Discard()
{
    m_Buffer.clear();
    if (!m_File.isNull())
        m_File.Remove();
    m_File = qx::TempFile();
}

QByteArray CW2dWriter::Close()
{
    if (m_File.isNull())
        return {};
    Put("(EndOfDWF)");
    Spill();
    QByteArray bytes;
    // Closing can fail too, so its result counts along with that of earlier writes.
    if (m_File.Close() && !m_bFailed) {
        QFile f(m_File.Path());
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    Discard();
    return bytes;
}

void CW2dWriter::Put(const std::string& text)
{
    m_Buffer += text;
    if (m_Buffer.size() >= kSpillSize)
        Spill();
}

void CW2dWriter::Spill()
{
    if (m_Buffer.empty() || m_File.isNull())
        return;
    // The flag lasts until the next Open. The buffer is emptied even so, which keeps memory
    // bounded after a failure.
    if (!m_File.Write(QByteArray(m_Buffer.data(), qsizetype(m_Buffer.size()))))
        m_bFailed = true;
    m_Buffer.clear();
}

void CW2dWriter::View(W2dPoint min, W2dPoint max, const char* name)
{
    Put(qx::CFormat("(View %d,%d %d,%d '%s')", min.x, min.y, max.x, max.y, name));
}

void CW2dWriter::RoundLineStyle(double patternScale)
{
    Put(qx::CFormat("(LineStyle (LineStartCap round)(LineEndCap round)(DashStartCap round)"
                    "(DashEndCap round)(LineJoin round)(AdaptPatterns false)(LinePatternScale %.1f))",
                    patternScale));
}

void CW2dWriter::SetColor(BYTE r, BYTE g, BYTE b, BYTE a)
{
    m_Wanted.rgba[0] = r;
    m_Wanted.rgba[1] = g;
    m_Wanted.rgba[2] = b;
    m_Wanted.rgba[3] = a;
}

void CW2dWriter::SetLineWeight(std::int32_t weight)
{
    m_Wanted.weight = weight;
}

void CW2dWriter::SetMerge(bool merge)
{
    m_Wanted.merge = merge ? 1 : 0;
}

void CW2dWriter::FlushRendition()
{
    const Rendition& w = m_Wanted;
    // Compares with what the stream last received, so switching from red to blue and back between
    // two red shapes writes nothing.
    if (!m_bColourWritten || std::memcmp(w.rgba, m_Written.rgba, 4) != 0)
        Put(qx::CFormat("(Color %d,%d,%d,%d)", w.rgba[0], w.rgba[1], w.rgba[2], w.rgba[3]));
    m_bColourWritten = true;
    if (w.weight != m_Written.weight)
        Put(qx::CFormat("(LineWeight %d)", w.weight));
    // A negative merge means none was requested, and then no operation is written.
    if (w.merge != m_Written.merge && w.merge >= 0)
        Put(w.merge == 1 ? "(MergeControl merge)" : "(MergeControl opaque)");
    m_Written = w;
}

void CW2dWriter::Points(const W2dPoint* points, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += ' ';
        // Each point is a space and an absolute pair, so (1,2) and (3,4) give " 1,2 3,4".
        qx::AppendInt(text, points[i].x);
        text += ',';
        qx::AppendInt(text, points[i].y);
    }
    Put(text);
}

void CW2dWriter::Polyline(const W2dPoint* points, int count)
{
    if (count < 1)
        return;
    FlushRendition();
    Put(qx::CFormat("P %d", count));
    Points(points, count);
}

void CW2dWriter::Polygon(const W2dPoint* points, int count)
{
    if (count < 1)
        return;
    FlushRendition();
    Put(qx::CFormat("(Polygon %d", count));
    Points(points, count);
    Put(")");
}

void CW2dWriter::Ellipse(W2dPoint centre, std::int32_t rx, std::int32_t ry, bool filled)
{
    FlushRendition();
    // The angles run from 0 to a full turn, with no tilt. Radius 500 around 1000,2000 gives
    // "(Ellipse 1000,2000 500,500 0,65536 0)".
    Put(qx::CFormat("(%s %d,%d %d,%d 0,%d 0)", filled ? "FilledEllipse" : "Ellipse", centre.x, centre.y, rx,
                    ry, kFullTurn));
}

void CW2dWriter::ContourSet(const W2dPoint* points, const int* counts, int contours)
{
    if (contours < 1)
        return;
    FlushRendition();
    std::string text = qx::CFormat("(ContourSet %d", contours);
    long long total = 0;
    // All counts precede the points, which lie in one run: counts 4 and 3 write "2 4 3" and then
    // seven points, so the array must hold their sum.
    for (int i = 0; i < contours; ++i) {
        text += ' ';
        qx::AppendInt(text, counts[i]);
        total += counts[i];
    }
    Put(text);
    Points(points, int(total));
    Put(")");
}

void CW2dWriter::Image(ImageKind kind, int columns, int rows, W2dPoint min, W2dPoint max,
                       const std::vector<BYTE>& colourMap, std::size_t rowBytes,
                       const std::function<void(int y, BYTE* out)>& row)
{
    FlushRendition();
    const char* format = kind == ImageKind::Rgb      ? "RGB"
                         : kind == ImageKind::Mapped ? "Mapped"
                                                     : "Bitonal_Mapped";
    // Rows come before columns here, unlike in the parameters. Ids start at 1 in each stream,
    // since Open resets the counter.
    std::string text = qx::CFormat("(Image %d,%d %s %d %d,%d %d,%d", rows, columns, format, ++m_nImageId,
                                   min.x, min.y, max.x, max.y);
    if (!colourMap.empty()) {
        text += qx::CFormat(" (ColorMap %d", int(colourMap.size() / 4));
        // Four bytes make one colour; an incomplete group at the end is skipped, matching the
        // rounded-down count.
        for (std::size_t i = 0; i + 3 < colourMap.size(); i += 4)
            text += qx::CFormat(" %d,%d,%d,%d", colourMap[i], colourMap[i + 1], colourMap[i + 2],
                                colourMap[i + 3]);
        text += ')';
    }
    // Announces the exact length of the raw data: 50 rows of 300 bytes give 15000. The single
    // space after it separates number and data.
    text += qx::CFormat(" %zu ", rowBytes * std::size_t(rows));
    Put(text);
    for (int y = 0; y < rows; ++y) {
        const std::size_t at = m_Buffer.size();
        m_Buffer.resize(at + rowBytes);
        // The callback fills rowBytes bytes directly in the buffer. Its pointer holds for this
        // call alone, as the next resize may move the memory.
        row(y, reinterpret_cast<BYTE*>(m_Buffer.data() + at));
        // Spilling between rows keeps a large image from being held in memory whole.
        if (m_Buffer.size() >= kSpillSize)
            Spill();
    }
    Put(")");
}
