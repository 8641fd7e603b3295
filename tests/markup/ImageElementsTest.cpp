// Picture, symbol, note and sound elements, and how the data-carrying kinds survive undo,
// the markup clipboard and duplication.
#include "ElementBytes.h"
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "platform/DeviceContext.h"
#include "support/RecordingExport.h"
#include "util/DrawHelpers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <random>
#include <vector>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;

namespace {

// A 24-bit DIB of the picture.
qx::PackedDib Dib(const QImage& image)
{
    return qx::util::BitmapToDib(image, nullptr, BI_RGB, 24);
}

QImage Filled(int w, int h, QRgb color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Drops the common bytes at the front of the packed record, so elements can be compared by their
// own payload even where colours, link or other shared fields differ. The record must be at least
// kCommonSize bytes long, or the iterator range is invalid.
std::vector<BYTE> ClassPart(const CAnnotateElement& e)
{
    const std::vector<BYTE> bytes = Packed(e);
    return std::vector<BYTE>(bytes.begin() + MARKUPELEMENTRECORD::kCommonSize, bytes.end());
}

// Draws on a white square page at scale 1.0 without rotation, so one unit is one pixel and white
// means not painted. Element y runs upwards while image rows run downwards: on a 500 pixel page a
// top edge at y = 100 lies near row 400.
QImage Drawn(CAnnotateElement& e, int size, BOOL mirrorX = FALSE, BOOL mirrorY = FALSE)
{
    QImage image = Filled(size, size, qRgb(255, 255, 255));
    qx::CDeviceContext dc(image);
    EXPECT_EQ(e.DrawImage(&dc, 1.0, 0, 0, 0.0, size, size, nullptr, mirrorX, mirrorY, 0xFFFFFF), 1);
    return image;
}

CAnnotateElement* At(const CAnnotate& markup, int index)
{
    // Starts as null, so an index for which GetElementAt sets nothing gives null and not a stray
    // pointer.
    CAnnotateElement* e = nullptr;
    markup.GetElementAt(index, &e);
    return e;
}

int Count(const CAnnotate& markup)
{
    int n = 0;
    markup.GetElementCount(&n);
    return n;
}

LOGFONTW Font()
{
    LOGFONTW f;
    f.lfHeight = -300;
    f.SetFaceName(QStringLiteral("Arial"));
    return f;
}

} // namespace

TEST(PictureElement, StoresTheImageCompressedOnlyWhenThatPays)
{
    QImage noise(64, 64, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run. Random pixels leave a compressor nothing
    // to gain: 64 x 64 x 3 = 12288 bytes of pixels stay that large, while the white picture of the
    // same raw size shrinks to almost nothing.
    std::mt19937 random(7);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noise.setPixel(x, y, random() & 0xFFFFFF);
    struct Case {
        QImage image;
        bool compressed;
    };
    for (const Case& c : {Case{noise, false}, Case{Filled(64, 64, qRgb(255, 255, 255)), true}}) {
        const qx::PackedDib dib = Dib(c.image);
        CAnnotateElementPicture picture(0, 0, 640, 640, FALSE, dib.data(), dib.size());
        const std::vector<BYTE> bytes = Saved(picture, 10);
        CMarkupReader r(bytes);
        // Behind the common part lie four doubles, 4 x 8 = 32 bytes, then three 32-bit values in
        // this order: keep aspect, stored size, raw size.
        r.Seek(CommonSize(10) + 32);
        EXPECT_EQ(r.ReadI32(), 0);
        const std::int32_t stored = r.ReadI32();
        EXPECT_EQ(r.ReadI32(), static_cast<std::int32_t>(dib.size()));
        // Raw storage shows as two equal sizes. One colour has to fall below a tenth of the raw
        // size, so a compressor that barely works fails too.
        if (c.compressed)
            EXPECT_LT(stored, static_cast<std::int32_t>(dib.size()) / 10);
        else
            EXPECT_EQ(stored, static_cast<std::int32_t>(dib.size()));
        // 44 is the 32 bytes of doubles plus 3 x 4 bytes of integers. The payload ends the record,
        // with no padding after it.
        EXPECT_EQ(bytes.size(), CommonSize(10) + 44 + static_cast<std::size_t>(stored));

        // Created without a picture, so the header and pixels compared below can only come from
        // Load.
        CAnnotateElementPicture back(0, 0, 0, 0, FALSE, nullptr, 0);
        CMarkupReader in(bytes);
        ASSERT_EQ(back.Load(in, 10), S_OK);
        EXPECT_EQ(back.GetPicture().bytes(), dib.bytes());
        EXPECT_EQ(back.GetPictureWidth(), 64);
    }
}

TEST(PictureElement, OldRawRecordsLoadAndDamagedOnesAreRefused)
{
    const qx::PackedDib dib = Dib(Filled(20, 10, qRgb(255, 0, 0)));
    CAnnotateElementPicture picture(0, 0, 200, 100, TRUE, dib.data(), dib.size());
    // Version 6 has no stored size: keep aspect is followed by N and the raw bytes.
    std::vector<BYTE> v6;
    {
        CMarkupWriter w(v6);
        picture.SaveCommon(w, 6);
        // The corners follow the order of the constructor arguments. A 20 x 10 picture fits a 200
        // x 100 frame exactly, so keep aspect does not change them.
        for (double d : {0.0, 0.0, 200.0, 100.0})
            w.WriteDouble(d);
        w.WriteI32(1);
        w.WriteI32(static_cast<std::int32_t>(dib.size()));
        w.WriteBytes(dib.data(), dib.size());
    }
    CAnnotateElementPicture old(0, 0, 0, 0, FALSE, nullptr, 0);
    CMarkupReader r(v6);
    ASSERT_EQ(old.Load(r, 6), S_OK);
    // Both are written as version 10, so a corner, the keep aspect flag or a pixel lost while
    // reading the old layout shows up as a difference.
    EXPECT_EQ(Saved(old, 10), Saved(picture, 10));

    // A compressed stream that does not inflate, or a header that does not fit its block.
    std::vector<BYTE> broken = Saved(picture, 10);
    // Offset 44 is the first byte of the stored stream, behind the doubles and the three integers.
    // The sizes in front of it stay valid, so the refusal has to come from unpacking.
    broken[CommonSize(10) + 44] ^= 0xFF;
    CMarkupReader b(broken);
    EXPECT_NE(old.Load(b, 10), S_OK);
    std::vector<BYTE> lying = v6;
    // The offset passes the doubles and keep aspect (36), the byte count (4) and biSize (4). A
    // 24-bit row of 5000 pixels needs 15000 bytes, far more than the block of a 20 x 10 picture
    // holds.
    CMarkupWriter(lying, CommonSize(6) + 36 + 4 + 4).WriteI32(5000); // biWidth
    CMarkupReader l(lying);
    EXPECT_NE(old.Load(l, 6), S_OK);
}

TEST(PictureElement, KeepAspectAnchorsAtTheTopLeft)
{
    const qx::PackedDib dib = Dib(Filled(200, 100, qRgb(255, 0, 0)));
    // Keep aspect takes the largest size of the picture's own shape that fits the frame. For 200 x
    // 100 in 1000 x 1000 the width sets the factor, 5, which gives 1000 x 500.
    CAnnotateElementPicture picture(0, 0, 1000, 1000, TRUE, dib.data(), dib.size());
    double left = 0, bottom = 0, right = 0, top = 0;
    picture.GetBoundary(&left, &bottom, &right, &top);
    EXPECT_EQ(right, 1000);
    EXPECT_EQ(top, 500);
    // Resized into a 400 x 100 pixel frame: the picture keeps 200 x 100.
    picture.SetBoundary(0, 1, 399, 100);
    // Both edges count as pixels: 0 to 399 is 400 wide, 1 to 100 is 100 high. The height now
    // limits the factor to 1, so red ends at column 199, row 401 is just inside the top edge, and
    // column 210 lies in the empty right part.
    const QImage kept = Drawn(picture, 500);
    EXPECT_EQ(kept.pixel(199, 450), qRgb(255, 0, 0));
    EXPECT_EQ(kept.pixel(0, 401), qRgb(255, 0, 0));
    EXPECT_EQ(kept.pixel(210, 450), qRgb(255, 255, 255));

    // Without keep aspect the same frame is filled to its right edge, so a column that would
    // otherwise stay white is red.
    CAnnotateElementPicture stretched(0, 1, 399, 100, FALSE, dib.data(), dib.size());
    EXPECT_EQ(Drawn(stretched, 500).pixel(390, 450), qRgb(255, 0, 0));
}

TEST(PictureElement, MirrorAndFlipTurnItHalfWay)
{
    QImage quarters = Filled(2, 2, qRgb(255, 0, 0));
    // One odd quarter is enough to tell a half turn from a single mirror: mirroring X alone would
    // move blue to the bottom left, Y alone to the top right, and both together to the top left.
    quarters.setPixel(1, 1, qRgb(0, 0, 255)); // bottom right
    const qx::PackedDib dib = Dib(quarters);
    CAnnotateElementPicture picture(0, 0, 99, 99, FALSE, dib.data(), dib.size());
    const QImage plain = Drawn(picture, 100);
    const QImage turned = Drawn(picture, 100, TRUE, TRUE);
    EXPECT_EQ(plain.pixel(75, 75), qRgb(0, 0, 255));
    EXPECT_EQ(turned.pixel(25, 25), qRgb(0, 0, 255));
    EXPECT_EQ(turned.pixel(75, 75), qRgb(255, 0, 0));

    CRecordingExport out;
    picture.Export(&out, 1, 0, 0, 0, 100, 100, FALSE, FALSE);
    ASSERT_EQ(out.Calls().size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // and the rest of the call text is free. The image goes out with its own 2 x 2 pixels, not
    // scaled to the frame first.
    EXPECT_EQ(out.Calls()[0].rfind("Image 0.00 0.00 99.00 99.00 2x2", 0), 0u);
}

TEST(PictureElement, InfoTextGivesCornersAndArea)
{
    const qx::PackedDib dib = Dib(Filled(4, 4, qRgb(0, 0, 0)));
    // 40 units make a millimetre: 1016 / 40 = 25.4. The frame is 1016 x 2032 units, so the area is
    // 25.4 x 50.8 = 1290.32.
    CAnnotateElementPicture picture(1016, 2032, 2032, 4064, FALSE, dib.data(), dib.size());
    QString text;
    picture.GetInfoText(&text, TRUE, 0, nullptr);
    EXPECT_TRUE(text.contains("\nX1: 25.4000\nY1: 50.8000\nX2: 50.8000\nY2: 101.6000\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(" : 1290.3200 mm")) << text.toStdString();

    CAnnotateElementSymbol symbol(0, 0, 10, 10, FALSE, dib.data(), dib.size());
    symbol.SetSource(u"Valves", u"Gate", 300);
    symbol.GetInfoText(&text, TRUE, 0, nullptr);
    EXPECT_TRUE(text.endsWith("\nLibrary    : Valves\nSymbolname : Gate"));
}

TEST(SymbolElement, ShowsTransparentPixelsAndKeepsItsSourceInFiles)
{
    qx::PackedDib dib = qx::PackedDib::Create(2, 1, 32);
    BYTE* bits = qx::GetDibBits(dib.data());
    // A 32-bit DIB stores blue, green, red and alpha in that order. Two pixels of 4 bytes fill the
    // row without padding, so a plain copy of 8 bytes is enough.
    const BYTE pixels[8] = {0, 0, 0, 0, 0, 0, 255, 255}; // transparent, opaque red
    std::copy(pixels, pixels + 8, bits);
    CAnnotateElementSymbol symbol(0, 0, 99, 99, FALSE, dib.data(), dib.size());
    symbol.SetSource(u"Valves", u"Gate", 300);
    // Each source pixel covers half the page, and columns 25 and 75 sample the middle of each
    // half. If alpha were ignored, the left half would be black.
    const QImage drawn = Drawn(symbol, 100);
    EXPECT_EQ(drawn.pixel(25, 50), qRgb(255, 255, 255));
    EXPECT_EQ(drawn.pixel(75, 50), qRgb(255, 0, 0));

    for (int version : {10, 9}) {
        CAnnotateElementSymbol back(0, 0, 0, 0, FALSE, nullptr, 0);
        const std::vector<BYTE> bytes = Saved(symbol, version);
        CMarkupReader r(bytes);
        ASSERT_EQ(back.Load(r, version), S_OK);
        // Load has to use up the record to its last byte; a remainder would mean that Save and
        // Load disagree on the layout of this version.
        EXPECT_EQ(r.Left(), 0u);
        EXPECT_EQ(back.GetLibrary(), "Valves");
        EXPECT_EQ(back.GetSymbolName(), "Gate");
        EXPECT_EQ(back.GetResolution(), 300);
    }
    // Unlike the file format, the packed record does not carry the source: the class parts are
    // equal although library and resolution are gone from the copy.
    MARKUPELEMENTRECORD record(0);
    record.bytes = Packed(symbol);
    CAnnotateElementSymbol pasted(&record);
    EXPECT_EQ(ClassPart(pasted), ClassPart(symbol));
    EXPECT_TRUE(pasted.GetLibrary().isEmpty());
    EXPECT_EQ(pasted.GetResolution(), 0);
}

TEST(NoteAndSound, RecordsCarryTheirPayloadAndExportNothing)
{
    // A width and height of 0 select the default of 800 units, so the far corner is 100 + 800 =
    // 900. Corners that are not wanted are passed as null.
    CAnnotateElementNote note(100, 100, 0, 0, nullptr);
    double right = 0, top = 0;
    note.GetBoundary(nullptr, nullptr, &right, &top);
    EXPECT_EQ(right, 900);
    EXPECT_EQ(top, 900);
    EXPECT_EQ(Packed(note).size(), 1423u);
    const std::vector<BYTE> v10 = Saved(note, 10);
    // An empty text is stored as the 32-bit count 1, which includes the terminator, and then the
    // terminator itself: two zero bytes in version 10, one in version 9.
    EXPECT_EQ(std::vector<BYTE>(v10.begin() + CommonSize(10) + 16, v10.end()),
              (std::vector<BYTE>{1, 0, 0, 0, 0, 0}));
    const std::vector<BYTE> v9 = Saved(note, 9);
    EXPECT_EQ(std::vector<BYTE>(v9.begin() + CommonSize(9) + 16, v9.end()),
              (std::vector<BYTE>{1, 0, 0, 0, 0}));

    // The umlaut lies outside ASCII, so the narrower text of version 9 is tested for converting it
    // in both directions.
    CAnnotateElementNote text(0, 0, 500, 400, u"Prüfen");
    for (int version : {10, 9}) {
        CAnnotateElementNote back(0, 0, 0, 0, nullptr);
        const std::vector<BYTE> bytes = Saved(text, version);
        CMarkupReader r(bytes);
        ASSERT_EQ(back.Load(r, version), S_OK);
        EXPECT_EQ(ClassPart(back), ClassPart(text)) << version;
    }

    std::vector<BYTE> wave(10000);
    // 7 is odd, so the pattern passes through all 256 byte values before it repeats, and a cut or
    // slightly shifted copy does not compare equal.
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<BYTE>(i * 7);
    CAnnotateElementSound sound(0, 0, wave.data(), wave.size());
    const std::vector<BYTE> packed = Packed(sound);
    // 1405 common bytes, 20 bytes of the sound's own fields and 10000 bytes of data make 11425.
    EXPECT_EQ(packed.size(), 11425u);
    EXPECT_EQ(std::vector<BYTE>(packed.begin() + 1425, packed.end()), wave);
    const std::vector<BYTE> saved = Saved(sound, 10);
    EXPECT_EQ(std::vector<BYTE>(saved.end() - 10000, saved.end()), wave);
    CMarkupReader r(saved);
    CAnnotateElementSound back(0, 0, nullptr, 0);
    ASSERT_EQ(back.Load(r, 10), S_OK);
    EXPECT_EQ(back.GetData(), wave);

    // A size past the data is refused.
    std::vector<BYTE> hostile = saved;
    // Patches the size field, which follows 16 bytes of class data. It now claims twice the 10000
    // bytes that are there.
    CMarkupWriter(hostile, CommonSize(10) + 16).WriteI32(20000);
    CMarkupReader h(hostile);
    EXPECT_NE(back.Load(h, 10), S_OK);

    CRecordingExport out;
    // Success is reported although nothing is emitted. Both elements share one recorder, so a
    // single check for an empty list covers them.
    EXPECT_EQ(note.Export(&out, 1, 0, 0, 0, 100, 100, FALSE, FALSE), 1);
    EXPECT_EQ(sound.Export(&out, 1, 0, 0, 0, 100, 100, FALSE, FALSE), 1);
    EXPECT_TRUE(out.Calls().empty());
}

TEST(NoteAndSound, IconsStayUprightOnATurnedPage)
{
    CAnnotateElementNote note(0, 0, 200, 200, u"x");
    QImage image = Filled(100, 100, qRgb(255, 255, 255));
    qx::CDeviceContext dc(image);
    // The page of 400 units at scale 0.25 gives 100 pixels, the size of the image. The icon bitmap
    // has to keep its fixed size despite the scale and the 90 degree turn.
    EXPECT_EQ(note.DrawImage(&dc, 0.25, 0, 0, 90.0, 400, 400, nullptr, FALSE, FALSE, 0xFFFFFF), 1);
    EXPECT_EQ(note.GetBitmapWidth(), CAnnotateElementNote::kIconSize);
    int inked = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            inked += image.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 200);
}

TEST(DataElements, ComeBackFromUndoPasteAndDuplicationWhole)
{
    const qx::PackedDib dib = Dib(Filled(20, 10, qRgb(0, 128, 0)));
    const LOGFONTW font = Font();
    CAnnotate markup;
    auto addAndCopy = [&](std::unique_ptr<CAnnotateElement> e) {
        // The pointer must be taken before the move, which leaves e empty. It is usable as long as
        // the markup keeps the element.
        CAnnotateElement* p = e.get();
        EXPECT_EQ(markup.AddElement(std::move(e), FALSE, FALSE), S_OK);
        return p;
    };
    // The arrowed text carries the parts of the record that other labels do not.
    const DPOINT leader[2] = {{0, 0}, {500, 500}};
    CAnnotateElementArrowText plain(500, 500, -300, 0, &font, u"Tag", 2, leader, 2, 200);
    MARKUPELEMENTRECORD record(0);
    record.bytes = Packed(plain);
    // The two colours lie side by side in the common part, the line colour at 16 and the fill
    // colour at 20. Patching a packed record sets fields that the constructor call above does not
    // take.
    CMarkupWriter w(record.bytes, 16);
    w.WriteU32(RGB(255, 0, 0));
    w.WriteU32(RGB(0, 0, 255));
    CMarkupWriter(record.bytes, MARKUPELEMENTRECORD::kFlagsOffset)
        .WriteU32(qx::markup::kFlagLinkShell | qx::markup::kFlagDescription);
    // The state follows the 4 bytes of flags; GetState has to return this 2 from each restored
    // element.
    CMarkupWriter(record.bytes, MARKUPELEMENTRECORD::kFlagsOffset + 4).WriteI32(2);
    CMarkupWriter(record.bytes, MARKUPELEMENTRECORD::kHyperlinkOffset)
        .WriteFixedW(u"https://example.org", 256);
    CMarkupWriter(record.bytes, MARKUPELEMENTRECORD::kDescriptionOffset).WriteFixedW(u"Ventil", 256);
    std::unique_ptr<CAnnotateElement> arrowText;
    ASSERT_EQ(CAnnotate::CreateElementFromRecord(&record, &arrowText), S_OK);

    // Braced initialisers are evaluated from left to right, so the position in this list equals
    // the index in the markup. The selection by index and the later use of elements 0 and 5 depend
    // on that order.
    std::vector<CAnnotateElement*> elements{
        addAndCopy(std::make_unique<CAnnotateElementStamp>(45, 0, 0, 2000, 500, RGB(255, 0, 0),
                                                           RGB(255, 255, 0), &font, u"OK")),
        addAndCopy(std::make_unique<CAnnotateElementPicture>(0, 0, 400, 200, FALSE, dib.data(), dib.size())),
        addAndCopy(std::make_unique<CAnnotateElementText>(10, 10, -300, 45, &font, u"Note\r\nwell")),
        addAndCopy(std::make_unique<CAnnotateElementNote>(5, 5, 0, 0, u"read me")),
        addAndCopy(std::make_unique<CAnnotateElementSound>(5, 5, dib.data(), dib.size())),
        addAndCopy(std::move(arrowText)),
    };
    for (std::size_t i = 0; i < elements.size(); ++i) {
        CAnnotateElement* e = elements[i];
        const std::vector<BYTE> before = Packed(*e);
        const int type = e->GetType();
        markup.SelectElementByIndex(static_cast<int>(i));
        std::vector<BYTE> block;
        ASSERT_EQ(markup.CopySelected(&block), S_OK) << type;
        CAnnotate target;
        ASSERT_EQ(target.Paste(block), S_OK) << type;
        // Exactly one element may arrive, so selecting by index must not leave the element of the
        // previous pass selected.
        ASSERT_EQ(Count(target), 1);
        // 1405 is the length of the common part, the same cut that ClassPart makes.
        EXPECT_EQ(ClassPart(*At(target, 0)), std::vector<BYTE>(before.begin() + 1405, before.end())) << type;

        CAnnotateElement* twin = markup.DuplicateElement(e);
        ASSERT_NE(twin, nullptr) << type;
        EXPECT_EQ(twin->GetType(), type);

        if (type == qx::markup::kArrowText) {
            for (CAnnotateElement* copy : {At(target, 0), static_cast<CAnnotateElement*>(nullptr)}) {
                if (!copy)
                    break;
                EXPECT_EQ(QString::fromUtf16(copy->GetHyperlink()), "https://example.org");
                EXPECT_EQ(QString::fromUtf16(copy->GetDescription()), "Ventil");
                EXPECT_EQ(copy->GetState(), 2);
                COLORREF color = 0, fill = 0;
                copy->GetAttributes(&color, &fill, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                EXPECT_EQ(color, RGB(255, 0, 0));
                EXPECT_EQ(fill, RGB(0, 0, 255));
            }
            // The duplicate stands on its source.
            double x = 0, y = 0, sx = 0, sy = 0;
            twin->GetPosition(&x, &y);
            e->GetPosition(&sx, &sy);
            EXPECT_EQ(x, sx);
            EXPECT_EQ(y, sy);
        }
    }

    // A deleted stamp and arrowed text come back from undo with every field.
    for (CAnnotateElement* e : {elements[0], elements[5]}) {
        // Bytes, type and count are taken before the deletion, because e must not be used after
        // it.
        const std::vector<BYTE> before = Packed(*e);
        const int type = e->GetType();
        const int count = Count(markup);
        ASSERT_EQ(markup.DeleteElement(e), S_OK);
        ASSERT_EQ(markup.Undo(), 1);
        ASSERT_EQ(Count(markup), count);
        // Undo appends the element at the end and does not return it to its old index: the stamp
        // leaves from the front and is found last.
        CAnnotateElement* back = At(markup, count - 1);
        EXPECT_EQ(back->GetType(), type);
        const std::vector<BYTE> after = Packed(*back);
        EXPECT_EQ(std::vector<BYTE>(after.begin() + 1405, after.end()),
                  std::vector<BYTE>(before.begin() + 1405, before.end()));
        if (type == qx::markup::kArrowText) {
            // These fields lie in the common part, which the comparison above skips, so they need
            // checks of their own.
            EXPECT_EQ(QString::fromUtf16(back->GetHyperlink()), "https://example.org");
            EXPECT_EQ(QString::fromUtf16(back->GetDescription()), "Ventil");
            EXPECT_EQ(back->GetState(), 2);
        }
    }
}
