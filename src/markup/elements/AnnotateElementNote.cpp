/*
 * Puts notes and sounds on the page as small upright pictures and moves their content to and from
 * markup files and packed records. The shared icon code keeps the origin, the size and the
 * boundary, and draws a picture that it gets once from the kind's own MakeIcon. Both kinds store
 * the common attributes first, then width and height, then the text or the sound bytes, so each
 * writer has a reader that must follow the same order. A record is checked with RecordFits before
 * a constructor reads from it; one that does not fit leaves the element without content.
 */
#include "markup/elements/AnnotateElementNote.h"

#include "markup/elements/ElementDrawing.h"
#include "markup/elements/ElementText.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "util/DrawHelpers.h"
#include "util/SystemHelpers.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace qx::markup;

// ---- icon kinds ----------------------------------------------------------------------------

void CAnnotateElementIcon::Place(double x, double y, double width, double height)
{
    m_dWidth = width;
    m_dHeight = height;
    // The origin doubles as the left bottom corner, since y grows upwards here: y 100 with height
    // 20 gives bottom 100 and top 120. Sizes are taken unchecked, so a negative width puts right
    // below left.
    m_dX = m_dLeft = x;
    m_dY = m_dBottom = y;
    m_dRight = x + width;
    m_dTop = y + height;
}

// The boundary is copied field by field, not derived again through Place, so it stays equal to the
// source's even where it differs from origin plus size. The cached icon is not taken over; the
// copy makes its own when first drawn.
void CAnnotateElementIcon::CopyPlace(const CAnnotateElementIcon& source)
{
    TakeAttributes(source);
    m_dX = source.m_dX;
    m_dY = source.m_dY;
    m_dLeft = source.m_dLeft;
    m_dBottom = source.m_dBottom;
    m_dRight = source.m_dRight;
    m_dTop = source.m_dTop;
    m_dWidth = source.m_dWidth;
    m_dHeight = source.m_dHeight;
}

// Restores the size alone: origin and boundary stay as they are. Files and records both use this
// pair, so width must come before height here and in WriteSize.
void CAnnotateElementIcon::ReadSize(CMarkupReader& r)
{
    m_dWidth = r.ReadDouble();
    m_dHeight = r.ReadDouble();
}

void CAnnotateElementIcon::WriteSize(CMarkupWriter& w) const
{
    w.WriteDouble(m_dWidth);
    w.WriteDouble(m_dHeight);
}

void CAnnotateElementIcon::SetBoundary(double x1, double y1, double x2, double y2)
{
    // The corners in the order given.
    Place(x1, y1, x2 - x1, y2 - y1);
}

int CAnnotateElementIcon::DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset,
                                    double rotation, int pageWidth, int pageHeight, const RECT*, BOOL mirrorX,
                                    BOOL mirrorY, COLORREF background)
{
    // The picture is made on the first call and kept for later ones. This happens before the test
    // of dc, so a call without a device still tells whether an icon can be made: 1 if so, else 0.
    if (!m_icon)
        m_icon = MakeIcon();
    if (!m_icon)
        return 0;
    if (!dc)
        return 1;
    // The icon stays upright: a turned page only moves its corners.
    const MARKUPDRAWCONTEXT c = ImageContext(dc, zoom, xOffset, yOffset, rotation, pageWidth, pageHeight,
                                             mirrorX, mirrorY, background);
    const DPOINT a = ModelToDevice(c, m_dX, m_dY);
    const DPOINT b = ModelToDevice(c, m_dX + m_dWidth, m_dY + m_dHeight);
    // Mirroring, a turned page or a negative size can swap the corners, so they are sorted for a
    // positive extent. Corners at device (10, 50) and (42, 18) give left 10, top 18 and a size of
    // 32 by 32.
    const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    dc->StretchDIBits(DeviceInt(left), DeviceInt(top), DeviceInt(right - left), DeviceInt(bottom - top), 0, 0,
                      m_icon.Width(), m_icon.RowCount(), m_icon, SRCCOPY);
    return 1;
}

// Reports success without using the exporter, so icon kinds add nothing to an export.
int CAnnotateElementIcon::Export(CExport*, double, double, double, double, int, int, BOOL, BOOL) const
{
    return 1;
}

int CAnnotateElementIcon::GetInfoText(QString* text, BOOL, double, const char16_t*)
{
    if (text)
        GetInfoHeader(text);
    return 0;
}

namespace {

// 24 bits a pixel without compression, so the bitmap needs no colour table.
qx::PackedDib IconDib(const QImage& image)
{
    return qx::util::BitmapToDib(image, nullptr, BI_RGB, 24);
}

} // namespace

// ---- note ----------------------------------------------------------------------------------

CAnnotateElementNote::CAnnotateElementNote(double x, double y, double width, double height,
                                           const char16_t* text)
    : CAnnotateElementIcon(kNote)
{
    // A zero is replaced separately for each side: width 0 with height 30 gives the default width
    // and keeps 30.
    Place(x, y, width == 0.0 ? kDefaultSize : width, height == 0.0 ? kDefaultSize : height);
    SetText(text);
}

CAnnotateElementNote::CAnnotateElementNote(const MARKUPELEMENTRECORD* record) : CAnnotateElementIcon(kNote)
{
    // The fit test comes first because the reads below rely on the record being long enough.
    if (!record || !RecordFits(*record) || FAILED(UnpackCommon(record)))
        return;
    CMarkupReader r(record->bytes);
    r.Seek(kWidthOffset);
    ReadSize(r);
    m_text = ReadRecordText(*record, kDataOffset);
}

CAnnotateElementNote::CAnnotateElementNote(const CAnnotateElementNote* source) : CAnnotateElementIcon(kNote)
{
    if (!source)
        return;
    CopyPlace(*source);
    m_text = source->m_text;
}

bool CAnnotateElementNote::RecordFits(const MARKUPELEMENTRECORD& record)
{
    return RecordTextFits(record, kDataOffset);
}

int CAnnotateElementNote::GetText(QString* text) const
{
    if (text)
        *text = ToQString(m_text);
    return 0;
}

HRESULT CAnnotateElementNote::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    WriteSize(file);
    // Load chooses the text form by the same version limit; changing one without the other makes
    // files unreadable.
    if (version >= 10)
        WriteCountedW(file, m_text);
    else
        WriteCountedBytes(file, qx::UnicodeToAnsi(ToQString(m_text)));
    return S_OK;
}

HRESULT CAnnotateElementNote::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    // Cleared before anything can fail, so the previous text is not kept by accident.
    m_text.clear();
    ReadSize(file);
    if (version >= 10) {
        if (!ReadCountedW(file, &m_text))
            return E_FAIL;
    } else {
        QByteArray narrow;
        if (!ReadCountedBytes(file, &narrow))
            return E_FAIL;
        m_text = FromQString(qx::AnsiToUnicode(narrow));
    }
    // ReadSize reports no error itself; a file that ends within the size is caught here.
    return file.Failed() ? E_FAIL : S_OK;
}

HRESULT CAnnotateElementNote::Pack(MarkupRecordPtr* record) const
{
    if (!record)
        return E_POINTER;
    // NewRecord is given the bytes beyond the common part. The text takes two bytes a unit plus a
    // closing zero: "abc" needs 2 * (3 + 1) = 8 bytes from kDataOffset on.
    MarkupRecordPtr packed =
        NewRecord(kDataOffset + 2 * (m_text.size() + 1) - MARKUPELEMENTRECORD::kCommonSize);
    if (!packed)
        return E_OUTOFMEMORY;
    // The qualified name selects the base version, which fills the common part; a plain call would
    // enter this method again without end. The caller's record is replaced only once everything is
    // written.
    CAnnotateElement::Pack(&packed);
    CMarkupWriter w(packed->bytes, kWidthOffset);
    WriteSize(w);
    WriteRecordText(w, m_text);
    *record = std::move(packed);
    return S_OK;
}

qx::PackedDib CAnnotateElementNote::MakeIcon() const
{
    // A yellow sheet with a folded corner and a few written lines.
    QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QPainterPath sheet;
    sheet.moveTo(2, 2);
    sheet.lineTo(19, 2);
    sheet.lineTo(25, 8);
    sheet.lineTo(25, 25);
    sheet.lineTo(2, 25);
    sheet.closeSubpath();
    p.setPen(QColor(96, 80, 0));
    p.setBrush(QColor(255, 236, 120));
    p.drawPath(sheet);
    p.drawLine(19, 2, 19, 8);
    p.drawLine(19, 8, 25, 8);
    p.setPen(QColor(120, 110, 60));
    // Three lines, at y 11, 15 and 19.
    for (int y = 11; y <= 21; y += 4)
        p.drawLine(6, y, 21, y);
    // Painting must be finished before the image is converted.
    p.end();
    return IconDib(image);
}

// ---- sound ---------------------------------------------------------------------------------

CAnnotateElementSound::CAnnotateElementSound(double x, double y, const BYTE* data, std::size_t size)
    : CAnnotateElementIcon(kSound)
{
    Place(x, y, kDefaultSize, kDefaultSize);
    // Files and records keep the length as a signed 32-bit number, so longer data is not taken and
    // the element stays without sound.
    if (data && size > 0 && size <= static_cast<std::size_t>(INT32_MAX))
        m_data.assign(data, data + size);
}

CAnnotateElementSound::CAnnotateElementSound(const MARKUPELEMENTRECORD* record) : CAnnotateElementIcon(kSound)
{
    if (!record || !RecordFits(*record) || FAILED(UnpackCommon(record)))
        return;
    CMarkupReader r(record->bytes);
    r.Seek(kWidthOffset);
    ReadSize(r);
    const std::int32_t size = r.ReadI32();
    // RecordFits has already refused a negative length, which this cast would turn into a huge
    // one.
    const std::span<const BYTE> data = r.Take(static_cast<std::size_t>(size));
    m_data.assign(data.begin(), data.end());
}

CAnnotateElementSound::CAnnotateElementSound(const CAnnotateElementSound* source)
    : CAnnotateElementIcon(kSound)
{
    if (!source)
        return;
    CopyPlace(*source);
    m_data = source->m_data;
}

bool CAnnotateElementSound::RecordFits(const MARKUPELEMENTRECORD& record)
{
    // Without this test the length could not be read, and the unsigned subtraction below would
    // wrap round. With 100 bytes behind kSoundOffset, lengths from 0 to 100 pass; surplus bytes
    // are allowed.
    if (record.bytes.size() < kSoundOffset)
        return false;
    CMarkupReader r(record.bytes);
    r.Seek(kDataOffset);
    const std::int32_t size = r.ReadI32();
    return size >= 0 && static_cast<std::size_t>(size) <= record.bytes.size() - kSoundOffset;
}

BOOL CAnnotateElementSound::Play() const
{
    if (m_data.empty())
        return FALSE;
    const QByteArray wave(reinterpret_cast<const char*>(m_data.data()),
                          static_cast<qsizetype>(m_data.size()));
    return qx::util::PlaySoundFromMemory(wave, qx::util::SND_ASYNC);
}

HRESULT CAnnotateElementSound::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    WriteSize(file);
    file.WriteI32(static_cast<std::int32_t>(m_data.size()));
    file.WriteBytes(m_data.data(), m_data.size());
    return S_OK;
}

HRESULT CAnnotateElementSound::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    m_data.clear();
    ReadSize(file);
    const std::int32_t size = file.ReadI32();
    // The length is compared with what is left in the file before memory is requested, so a
    // damaged value cannot cause a huge allocation. Fail marks the reader too, for callers that
    // look at its state.
    if (file.Failed() || size < 0 || static_cast<std::size_t>(size) > file.Left()) {
        file.Fail();
        return E_FAIL;
    }
    const std::span<const BYTE> data = file.Take(static_cast<std::size_t>(size));
    // A length can be valid and still exceed the free memory; that is reported apart from a
    // damaged file.
    try {
        m_data.assign(data.begin(), data.end());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return file.Failed() ? E_FAIL : S_OK;
}

HRESULT CAnnotateElementSound::Pack(MarkupRecordPtr* record) const
{
    if (!record)
        return E_POINTER;
    MarkupRecordPtr packed = NewRecord(kSoundOffset - MARKUPELEMENTRECORD::kCommonSize + m_data.size());
    if (!packed)
        return E_OUTOFMEMORY;
    CAnnotateElement::Pack(&packed);
    CMarkupWriter w(packed->bytes, kWidthOffset);
    WriteSize(w);
    w.WriteI32(static_cast<std::int32_t>(m_data.size()));
    w.WriteBytes(m_data.data(), m_data.size());
    *record = std::move(packed);
    return S_OK;
}

qx::PackedDib CAnnotateElementSound::MakeIcon() const
{
    // A loudspeaker with two sound waves.
    QImage image(kIconSize, kIconSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath speaker;
    speaker.moveTo(4, 12);
    speaker.lineTo(10, 12);
    speaker.lineTo(17, 5);
    speaker.lineTo(17, 27);
    speaker.lineTo(10, 20);
    speaker.lineTo(4, 20);
    speaker.closeSubpath();
    p.setPen(QPen(QColor(30, 30, 90), 1.5));
    p.setBrush(QColor(80, 110, 200));
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: -960 with a
    // span of 1920 runs from -60 to +60 degrees, so the wave bulges to the right.
    p.drawArc(QRectF(14, 10, 8, 12), -60 * 16, 120 * 16);
    p.drawArc(QRectF(13, 6, 14, 20), -60 * 16, 120 * 16);
    p.end();
    return IconDib(image);
}
