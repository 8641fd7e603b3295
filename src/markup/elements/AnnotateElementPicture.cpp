/*
 * Keeps a private copy of an image as a packed DIB and shows it inside a frame, on screen and in
 * export. The frame is held as corner offsets from the element's origin, so drawing, export and
 * the info text add the two before use. Saving deflates the image when that gains enough, loading
 * reverses it, and the in-memory record carries it uncompressed. The record readers and the file
 * loaders check stored sizes before they touch image bytes, and a failed check leaves the element
 * without a picture. The symbol class reuses all of this, switches alpha drawing on and appends
 * its own fields behind the picture's.
 */
#include "markup/elements/AnnotateElementPicture.h"

#include "markup/elements/ElementText.h"
#include "model/DibTransform.h"
#include "platform/CodePage.h"
#include "platform/DeviceContext.h"
#include "platform/Format.h"
#include "util/DrawHelpers.h"
#include "util/Geometry.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <new>

using namespace qx::markup;

namespace {

// Deflate expands by at most about 1032 : 1, so a stored size claiming more than that of its
// compressed bytes is damaged; checking it first keeps a few bytes from asking for gigabytes.
constexpr std::uint64_t kMaxInflateRatio = 1032;
// Headroom for tiny streams, where the ratio alone would be too strict. Together they let 10
// stored bytes claim at most 10 * 1032 + 1024 = 11344.
constexpr std::uint64_t kInflateSlack = 1024;

} // namespace

// Shared by both kinds. With a null image SetPicture returns early, so the element has its kind
// and aspect flag but no picture and zero corners, ready for Load.
CAnnotateElementPicture::CAnnotateElementPicture(int type, double x1, double y1, double x2, double y2,
                                                 BOOL keepAspect, const BYTE* dib, std::size_t dibSize)
{
    SetKind(type);
    SetPicture(x1, y1, x2, y2, keepAspect, dib, dibSize);
}

CAnnotateElementPicture::CAnnotateElementPicture(double x1, double y1, double x2, double y2, BOOL keepAspect,
                                                 const BYTE* dib, std::size_t dibSize)
    : CAnnotateElementPicture(kPicture, x1, y1, x2, y2, keepAspect, dib, dibSize)
{
}

// Reads the layout that Pack writes: aspect flag, image size, four corners, image bytes.
// RecordFits has to pass first, because the size is cast to unsigned and used as a length without
// a further test. A null or unfit record leaves an empty element of the given kind.
CAnnotateElementPicture::CAnnotateElementPicture(int type, const MARKUPELEMENTRECORD* record)
{
    SetKind(type);
    if (!record || !RecordFits(*record) || FAILED(UnpackCommon(record)))
        return;
    CMarkupReader r(record->bytes);
    r.Seek(kAspectOffset);
    m_bKeepAspect = r.ReadI32();
    const std::int32_t size = r.ReadI32();
    m_dX1 = r.ReadDouble();
    m_dY1 = r.ReadDouble();
    m_dX2 = r.ReadDouble();
    m_dY2 = r.ReadDouble();
    m_dib = qx::PackedDib::FromBytes(record->bytes.data() + kImageOffset, static_cast<std::size_t>(size));
    // FromBytes may reject the block; the cached sizes then stay 0, which the aspect code tests
    // before dividing.
    m_nPicWidth = m_dib ? m_dib.Width() : 0;
    m_nPicHeight = m_dib ? m_dib.RowCount() : 0;
}

CAnnotateElementPicture::CAnnotateElementPicture(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementPicture(kPicture, record)
{
}

CAnnotateElementPicture::CAnnotateElementPicture(const CAnnotateElementPicture* source)
{
    SetKind(kPicture);
    if (!source)
        return;
    TakeAttributes(*source);
    // The stored corners are offsets from the source's origin, so they serve here as the new
    // frame, and SetPicture derives origin, boundary and offsets again from them.
    SetPicture(source->m_dX1, source->m_dY1, source->m_dX2, source->m_dY2, source->m_bKeepAspect,
               source->m_dib.data(), source->m_dib.size());
}

// The first test also protects the subtraction below, which is unsigned and would wrap for a short
// record. A record of exactly 1445 bytes fits only with a size of 0.
bool CAnnotateElementPicture::RecordFits(const MARKUPELEMENTRECORD& record)
{
    if (record.bytes.size() < kImageOffset)
        return false;
    CMarkupReader r(record.bytes);
    r.Seek(kSizeOffset);
    const std::int32_t size = r.ReadI32();
    return size >= 0 && static_cast<std::size_t>(size) <= record.bytes.size() - kImageOffset;
}

// The aspect flag is taken even when the image is missing or rejected; everything else then keeps
// its former value. The copy is made before any member changes, so a bad block cannot replace a
// good picture.
void CAnnotateElementPicture::SetPicture(double x1, double y1, double x2, double y2, BOOL keepAspect,
                                         const BYTE* dib, std::size_t dibSize)
{
    m_bKeepAspect = keepAspect;
    if (!dib || dibSize == 0)
        return;
    qx::PackedDib copy = qx::PackedDib::FromBytes(dib, dibSize);
    if (!copy)
        return;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    m_dib = std::move(copy);
    m_nPicWidth = m_dib.Width();
    m_nPicHeight = m_dib.RowCount();
    m_dX = m_dLeft = x1;
    m_dY = m_dBottom = y1;
    if (m_bKeepAspect && m_nPicWidth > 0 && m_nPicHeight > 0) {
        // The smaller of the two scales makes the whole picture fit, anchored at the lower corner.
        // A 200 x 100 picture in a 100 x 100 frame gives min(1.0, 0.5) = 0.5, so the frame becomes
        // 100 wide and 50 high.
        const double s = std::min((y2 - y1) / m_nPicHeight, (x2 - x1) / m_nPicWidth);
        y2 = y1 + s * m_nPicHeight;
        x2 = x1 + s * m_nPicWidth;
    }
    m_dTop = y2;
    m_dRight = x2;
    // From here on the corners are relative to m_dX and m_dY, so the first one is zero and the
    // second is the frame's size.
    m_dX1 = 0.0;
    m_dY1 = 0.0;
    m_dX2 = x2 - x1;
    m_dY2 = y2 - y1;
}

void CAnnotateElementPicture::GetCorners(double* x1, double* y1, double* x2, double* y2) const
{
    if (x1)
        *x1 = m_dX1;
    if (y1)
        *y1 = m_dY1;
    if (x2)
        *x2 = m_dX2;
    if (y2)
        *y2 = m_dY2;
}

// Accepts the corners in any order and keeps that order in the offsets: (30, 0) to (10, 20) gives
// the origin (10, 0) and the offsets (20, 0) and (0, 20). DrawImage sorts the device corners
// itself, so reversed offsets do no harm there.
void CAnnotateElementPicture::SetBoundary(double x1, double y1, double x2, double y2)
{
    const double x = std::min(x1, x2);
    const double y = std::min(y1, y2);
    m_dX = m_dLeft = x;
    m_dY = m_dBottom = y;
    if (m_bKeepAspect && m_nPicWidth > 0 && m_nPicHeight > 0) {
        const double w = std::max(x1, x2) - x;
        const double h = std::max(y1, y2) - y;
        const double s = std::min(h / m_nPicHeight, w / m_nPicWidth);
        m_dRight = x + s * m_nPicWidth;
        m_dTop = y + s * m_nPicHeight;
    } else {
        m_dRight = std::max(x1, x2);
        m_dTop = std::max(y1, y2);
    }
    // The picture is drawn into the rectangle given; the boundary keeps its proportions.
    m_dX1 = x1 - x;
    m_dY1 = y1 - y;
    m_dX2 = x2 - x;
    m_dY2 = y2 - y;
}

// Works on a clone, so m_dib keeps its original orientation and repeated drawing does not add up
// losses. Mirroring comes before turning; swapping them would give a different picture for most
// angles. Once a step yields null, the remaining ones are skipped and null is returned.
qx::PackedDib CAnnotateElementPicture::Oriented(double rotation, BOOL mirrorX, BOOL mirrorY) const
{
    qx::PackedDib image = m_dib.Clone();
    if (image && mirrorX)
        image = qx::model::MirrorDib(image);
    if (image && mirrorY)
        image = qx::model::FlipDib(image);
    if (image && rotation != 0.0) {
        int w = image.Width();
        int h = image.RowCount();
        // The turned picture needs its own bounding size: a quarter turn of 100 x 50 takes 50 x
        // 100. The call updates w and h, which then size the result.
        qx::util::GetRotatedExtentInt(rotation, w, h);
        image = qx::model::RotateDib(image, rotation, w, h, w, h, 0xFF);
    }
    return image;
}

// Returns 0 only when there is no picture. A missing device context, a frame outside the clip or a
// failed copy still returns 1.
int CAnnotateElementPicture::DrawImage(qx::CDeviceContext* dc, double zoom, int xOffset, int yOffset,
                                       double rotation, int pageWidth, int pageHeight, const RECT* clip,
                                       BOOL mirrorX, BOOL mirrorY, COLORREF background)
{
    if (!m_dib)
        return 0;
    if (!dc)
        return 1;
    const MARKUPDRAWCONTEXT c = ImageContext(dc, zoom, xOffset, yOffset, rotation, pageWidth, pageHeight,
                                             mirrorX, mirrorY, background);
    const DPOINT a = ModelToDevice(c, m_dX + m_dX1, m_dY + m_dY1);
    const DPOINT b = ModelToDevice(c, m_dX + m_dX2, m_dY + m_dY2);
    // Skips the costly turning only when both corners lie beyond the same edge of the clip. A
    // frame that spans the clip, with its corners on opposite sides, is still drawn.
    if (clip && ((a.x < clip->left && b.x < clip->left) || (a.y < clip->top && b.y < clip->top) ||
                 (a.x > clip->right && b.x > clip->right) || (a.y > clip->bottom && b.y > clip->bottom)))
        return 1;
    const POINT pa = DeviceIntPoint(a);
    const POINT pb = DeviceIntPoint(b);
    // Mapping can swap the corners, for instance when the view is turned or mirrored, so the
    // top-left is picked anew. Both end pixels count, hence the + 1: from 10 to 19 is 10 pixels.
    const int left = std::min(pa.x, pb.x);
    const int top = std::min(pa.y, pb.y);
    int width = std::abs(pb.x - pa.x) + 1;
    int height = std::abs(pb.y - pa.y) + 1;
    const qx::PackedDib image = Oriented(rotation, mirrorX, mirrorY);
    if (!image)
        return 1;
    const int w = image.Width();
    const int h = image.RowCount();
    if (w <= 0 || h <= 0)
        return 1;
    if (m_bKeepAspect) {
        // Anchored at the frame's top-left device corner.
        const double factor = std::min(double(width) / w, double(height) / h);
        // w and h are those of the turned image, so its proportions apply, not the stored
        // picture's. The casts cut fractions off: a 256 x 101 image in 128 x 128 pixels has the
        // factor 0.5 and is drawn 128 x 50.
        width = static_cast<int>(w * factor);
        height = static_cast<int>(h * factor);
    }
    // Needs both the symbol's flag and a 32-bit image; other images take the opaque path below.
    if (m_bBlendAlpha && image.BitCount() == 32) {
        qx::util::AlphaBlendDib(*dc, image, left, top, width, height, 0, 0, w, h, 255);
        return 1;
    }
    // HALFTONE averages source pixels when shrinking. The former mode is put back because the
    // device context belongs to the caller.
    const int oldMode = dc->SetStretchBltMode(qx::HALFTONE);
    dc->StretchDIBits(left, top, width, height, 0, 0, w, h, image, SRCCOPY);
    dc->SetStretchBltMode(oldMode);
    return 1;
}

int CAnnotateElementPicture::Export(CExport* exporter, double scale, double xOffset, double yOffset,
                                    double rotation, int pageWidth, int pageHeight, BOOL mirrorX,
                                    BOOL mirrorY) const
{
    if (!m_dib)
        return 0;
    if (!exporter)
        return 1;
    const PageMapping m{scale, xOffset, yOffset, rotation, pageWidth, pageHeight, mirrorX, mirrorY};
    const DPOINT a = m(m_dX + m_dX1, m_dY + m_dY1);
    const DPOINT b = m(m_dX + m_dX2, m_dY + m_dY2);
    // The output's y axis points up: the image turns the other way.
    const qx::PackedDib image = Oriented(-rotation, mirrorX, mirrorY);
    if (image)
        exporter->Image(a.x, a.y, b.x, b.y, image.data(), image.size(), SRCCOPY, 0);
    return 1;
}

// LoadImage recognises compressed data solely by a stored size below the full size. Raw data must
// therefore carry the same number twice. An empty picture writes two zeros and no bytes.
void CAnnotateElementPicture::SaveImage(CMarkupWriter& file) const
{
    const std::size_t n = m_dib.size();
    std::vector<Bytef> packed;
    // The buffer holds just 80 % of the image, so compress fails unless at least a fifth is saved.
    // For 1000 bytes the limit is 800; a stream of 850 does not fit and the image goes out raw.
    // The variable passes the capacity in and brings the real length back.
    uLongf packedSize = static_cast<uLongf>(n * 8 / 10);
    bool compressed = false;
    if (n > 0 && n <= static_cast<std::size_t>(INT32_MAX)) {
        try {
            packed.resize(packedSize);
            compressed = compress(packed.data(), &packedSize, m_dib.data(), static_cast<uLong>(n)) == Z_OK &&
                         packedSize < n;
        } catch (const std::bad_alloc&) {
            compressed = false; // written raw: the file stays readable
        }
    }
    if (compressed) {
        file.WriteI32(static_cast<std::int32_t>(packedSize));
        file.WriteI32(static_cast<std::int32_t>(n));
        file.WriteBytes(packed.data(), packedSize);
    } else {
        file.WriteI32(static_cast<std::int32_t>(n));
        file.WriteI32(static_cast<std::int32_t>(n));
        file.WriteBytes(m_dib.data(), n);
    }
}

// Drops the old picture first, so every failure leaves the element empty. From version 7 on two
// sizes precede the data; older files have one, which is used for both and so leads to the raw
// branch.
HRESULT CAnnotateElementPicture::LoadImage(CMarkupReader& file, int version)
{
    m_dib = qx::PackedDib();
    m_nPicWidth = m_nPicHeight = 0;
    std::int32_t stored = 0;
    std::int32_t size = 0;
    if (version >= 7) {
        stored = file.ReadI32();
        size = file.ReadI32();
    } else {
        size = stored = file.ReadI32();
    }
    // The smaller size is the number of bytes about to be read: 300 stored for 1000 needs 300
    // left, 1000 for 1000 needs all 1000. If they are not there, the position of the next field is
    // unknown, so the reader itself is marked as failed.
    if (file.Failed() || stored < 0 || size < 0 ||
        (stored < size ? stored : size) > static_cast<std::int64_t>(file.Left())) {
        file.Fail();
        return E_FAIL;
    }
    if (stored < size) {
        // The product is formed in 64 bits because a large stored size times 1032 overflows 32.
        // Skipping the block leaves the reader at the next field, so a caller can read on despite
        // the error.
        if (static_cast<std::uint64_t>(size) >
            static_cast<std::uint64_t>(stored) * kMaxInflateRatio + kInflateSlack) {
            file.Skip(static_cast<std::size_t>(stored));
            return E_FAIL;
        }
        // Taken before the allocation, so the reader is already past the block if memory or
        // inflating fails.
        const std::span<const BYTE> data = file.Take(static_cast<std::size_t>(stored));
        std::vector<std::uint8_t> image;
        try {
            image.assign(static_cast<std::size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        uLongf inflated = static_cast<uLongf>(size);
        if (uncompress(image.data(), &inflated, data.data(), static_cast<uLong>(data.size())) != Z_OK)
            return E_FAIL;
        m_dib = qx::PackedDib::FromBytes(std::move(image));
    } else {
        const std::span<const BYTE> data = file.Take(static_cast<std::size_t>(size));
        if (size > 0)
            m_dib = qx::PackedDib::FromBytes(data.data(), data.size());
    }
    // A size of 0 is valid and loads as an element without a picture.
    if (size > 0 && !m_dib)
        return E_FAIL; // a header that does not fit its block
    m_nPicWidth = m_dib ? m_dib.Width() : 0;
    m_nPicHeight = m_dib ? m_dib.RowCount() : 0;
    return S_OK;
}

// The corners come before the aspect flag here, while the record in Pack has the flag first; the
// two layouts are not interchangeable.
HRESULT CAnnotateElementPicture::Save(CMarkupWriter& file, int version)
{
    SaveCommon(file, version);
    for (double d : {m_dX1, m_dY1, m_dX2, m_dY2})
        file.WriteDouble(d);
    file.WriteI32(m_bKeepAspect);
    SaveImage(file);
    return S_OK;
}

HRESULT CAnnotateElementPicture::Load(CMarkupReader& file, int version)
{
    LoadCommon(file, version);
    m_dX1 = file.ReadDouble();
    m_dY1 = file.ReadDouble();
    m_dX2 = file.ReadDouble();
    m_dY2 = file.ReadDouble();
    m_bKeepAspect = file.ReadI32();
    const HRESULT hr = LoadImage(file, version);
    // An error from the image takes precedence. It can occur with the reader still good, which
    // CAnnotateElementSymbol::Load relies on.
    return FAILED(hr) ? hr : (file.Failed() ? E_FAIL : S_OK);
}

int CAnnotateElementPicture::GetInfoText(QString* text, BOOL metric, double scale, const char16_t* unitName)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    const double f = InfoScale(metric, scale);
    const double x1 = (m_dX + m_dX1) * f, y1 = (m_dY + m_dY1) * f;
    const double x2 = (m_dX + m_dX2) * f, y2 = (m_dY + m_dY2) * f;
    // Computed from scaled corners, so the scale enters squared: 10 x 5 with a factor of 2 gives
    // 20 * 10 = 200.
    const double area = std::fabs(y2 - y1) * std::fabs(x2 - x1);
    const QString unit = unitName ? QString::fromUtf16(unitName) : LengthUnit(metric);
    *text += QStringLiteral("\nX1: ") + InfoNumber(x1) + QStringLiteral("\nY1: ") + InfoNumber(y1) +
             QStringLiteral("\nX2: ") + InfoNumber(x2) + QStringLiteral("\nY2: ") + InfoNumber(y2) +
             QStringLiteral("\n") + InfoLabel(42) + QStringLiteral(" : ") + InfoNumber(area) +
             QStringLiteral(" ") + unit;
    return 0;
}

HRESULT CAnnotateElementPicture::Pack(MarkupRecordPtr* record) const
{
    if (!record)
        return E_POINTER;
    // The part behind the common fields is 40 bytes, 4 + 4 for flag and size and 32 for the
    // corners, plus the image. The caller's record is replaced only at the end, so a failed
    // allocation leaves it untouched.
    MarkupRecordPtr packed = NewRecord(kImageOffset - MARKUPELEMENTRECORD::kCommonSize + m_dib.size());
    if (!packed)
        return E_OUTOFMEMORY;
    CAnnotateElement::Pack(&packed);
    CMarkupWriter w(packed->bytes, kAspectOffset);
    w.WriteI32(m_bKeepAspect);
    w.WriteI32(static_cast<std::int32_t>(m_dib.size()));
    for (double d : {m_dX1, m_dY1, m_dX2, m_dY2})
        w.WriteDouble(d);
    w.WriteBytes(m_dib.data(), m_dib.size());
    *record = std::move(packed);
    return S_OK;
}

// ---- symbol --------------------------------------------------------------------------------

CAnnotateElementSymbol::CAnnotateElementSymbol(double x1, double y1, double x2, double y2, BOOL keepAspect,
                                               const BYTE* dib, std::size_t dibSize)
    : CAnnotateElementPicture(kSymbol, x1, y1, x2, y2, keepAspect, dib, dibSize)
{
    // The base class leaves this off, so all three symbol constructors set it; without it a 32-bit
    // symbol would be drawn opaque.
    m_bBlendAlpha = true;
}

CAnnotateElementSymbol::CAnnotateElementSymbol(const MARKUPELEMENTRECORD* record)
    : CAnnotateElementPicture(kSymbol, record)
{
    m_bBlendAlpha = true;
}

// Starts from an empty symbol because the picture's copy constructor would set the kind to
// kPicture.
CAnnotateElementSymbol::CAnnotateElementSymbol(const CAnnotateElementSymbol* source)
    : CAnnotateElementPicture(kSymbol, 0, 0, 0, 0, FALSE, nullptr, 0)
{
    m_bBlendAlpha = true;
    if (!source)
        return;
    TakeAttributes(*source);
    SetPicture(source->m_dX1, source->m_dY1, source->m_dX2, source->m_dY2, source->m_bKeepAspect,
               source->m_dib.data(), source->m_dib.size());
}

void CAnnotateElementSymbol::SetSource(const char16_t* library, const char16_t* name, int resolution)
{
    m_library = library ? QString::fromUtf16(library) : QString();
    m_name = name ? QString::fromUtf16(name) : QString();
    m_nResolution = resolution;
}

// The symbol's fields follow the complete picture, library before name. Before version 10 the
// texts go through the ANSI code page, which loses characters it does not contain.
HRESULT CAnnotateElementSymbol::Save(CMarkupWriter& file, int version)
{
    CAnnotateElementPicture::Save(file, version);
    file.WriteI32(m_nResolution);
    for (const QString* text : {&m_library, &m_name}) {
        if (version >= 10)
            WriteCountedW(file, FromQString(*text));
        else
            WriteCountedBytes(file, qx::UnicodeToAnsi(*text));
    }
    return S_OK;
}

HRESULT CAnnotateElementSymbol::Load(CMarkupReader& file, int version)
{
    const HRESULT hr = CAnnotateElementPicture::Load(file, version);
    // Stops only when the reader has failed. If just the image was bad, the remaining fields are
    // still read so that the reader ends behind this element, and the picture's error is returned
    // at the end.
    if (file.Failed())
        return hr;
    m_nResolution = file.ReadI32();
    for (QString* text : {&m_library, &m_name}) {
        if (version >= 10) {
            std::u16string wide;
            if (!ReadCountedW(file, &wide))
                return E_FAIL;
            *text = ToQString(wide);
        } else {
            QByteArray narrow;
            if (!ReadCountedBytes(file, &narrow))
                return E_FAIL;
            *text = qx::AnsiToUnicode(narrow);
        }
    }
    return FAILED(hr) ? hr : (file.Failed() ? E_FAIL : S_OK);
}

int CAnnotateElementSymbol::GetInfoText(QString* text, BOOL, double, const char16_t*)
{
    if (!text)
        return 0;
    GetInfoHeader(text);
    *text += QStringLiteral("\nLibrary    : ") + m_library + QStringLiteral("\nSymbolname : ") + m_name;
    return 0;
}
