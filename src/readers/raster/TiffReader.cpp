/*
 * Turns pages of a TIFF file into model content and answers questions about such a file without
 * decoding it. Entry points that take a path open the file anew, locate the TIFF data with
 * TiffDataOffset and wrap both in a TiffSource, so no file handle outlives a call. Between opening
 * and closing a reader, the context holds the model that ReadTiffFile passes on as the sink. The
 * two query functions go through WithTiffData and touch neither context nor model.
 */
#include "readers/raster/TiffReader.h"

#include "model/FileTypes.h"
#include "model/ParserInterface.h"
#include "model/Zuvezed.h"
#include "readers/PagePicture.h"
#include "readers/raster/RasterKit.h"
#include "readers/raster/TiffDecoder.h"

#include <QFile>

#include <vector>

namespace qx::readers {

namespace {

// The model is borrowed: nothing here deletes it, so it has to outlive the context.
struct TiffReaderContext : CReaderContext {
    explicit TiffReaderContext(CZuvezed* m) : model(m) {}
    CZuvezed* model;
};

constexpr unsigned kCompressionTag = 259;

// Pages keep the file's resolution; later pages are kept compressed until shown.
constexpr KitMember kTiffMember{
    qx::model::FT_TIFF, &kTiffBackEnd, KitResolution::File, true, nullptr, false, false};

std::u16string TagKey(unsigned tag)
{
    return QString::number(tag).toStdU16String();
}

// The page's tags as properties: the compression first (it also names the page), then every
// other tag with a value, in the directory's order.
void RecordTags(CParserInterface& sink, const TiffSource& source, int page)
{
    std::vector<TIFFTAGVALUE> tags;
    if (!ReadTiffTags(source, page, tags))
        return;
    // Two passes keep the compression ahead of the other properties wherever the directory lists
    // it.
    for (const TIFFTAGVALUE& t : tags) {
        if (t.tag != kCompressionTag || t.kind != TIFFTAGVALUE::Kind::Int)
            continue;
        // Keeps the low 16 bits, so an intValue of -1 is looked up as 65535.
        const unsigned value = static_cast<unsigned>(t.intValue) & 0xFFFF;
        const char16_t* name = TiffCompressionName(value);
        sink.SetPageDescription(page, name);
        // The number goes in first and the name last, so value 1 gives "1 (" followed by its name
        // and ")".
        const QString text = QStringLiteral("%1 (%2)").arg(value).arg(QString::fromUtf16(name));
        sink.SetPagePropertyString(page, TagKey(kCompressionTag).c_str(), text.toStdU16String().c_str());
        break;
    }
    for (const TIFFTAGVALUE& t : tags) {
        // Without this skip the second pass would set property "259" again, replacing the text
        // with the bare number.
        if (t.tag == kCompressionTag)
            continue;
        const std::u16string key = TagKey(t.tag);
        switch (t.kind) {
        case TIFFTAGVALUE::Kind::Int:
            sink.SetPagePropertyInt(page, key.c_str(), t.intValue);
            break;
        case TIFFTAGVALUE::Kind::Double:
            sink.SetPagePropertyDouble(page, key.c_str(), t.doubleValue);
            break;
        case TIFFTAGVALUE::Kind::Text:
            sink.SetPagePropertyString(page, key.c_str(), t.text.toStdU16String().c_str());
            break;
        case TIFFTAGVALUE::Kind::None:
            break;
        }
    }
}

// Runs `use` over the TIFF data of the file at path, plain or inside a print job; E_FAIL when the
// file cannot be opened or holds neither.
template <typename Use> HRESULT WithTiffData(const QString& path, Use&& use)
{
    // The TiffSource refers to this local file, so `use` must not keep the source after it
    // returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    const std::int64_t offset = TiffDataOffset(file);
    if (offset < 0)
        return E_FAIL;
    return use(TiffSource(file, offset));
}

} // namespace

HRESULT ReadTiffPage(CParserInterface& sink, QIODevice& file, int page, qx::model::CMemoryBudget* budget,
                     READFAILURE* reason, const QString& note)
{
    using qx::model::ReadFailure;
    if (reason)
        *reason = {};
    // Offset 0 is a plain TIFF and a positive one lies inside a print job; just negative values
    // mean no TIFF data.
    const std::int64_t offset = TiffDataOffset(file);
    if (offset < 0) {
        if (reason)
            *reason = {ReadFailure::Unsupported, QStringLiteral("neither a TIFF nor a TIFF print job")};
        return E_FAIL;
    }
    const TiffSource source(file, offset);
    KitLoadOptions options;
    options.budget = budget;
    int xDpi = 0, yDpi = 0;
    // The callback captures source and note by reference, which holds because both live until
    // PlaceKitPage returns. It adds the note and tags to the sink it is handed.
    return PlaceKitPage(kTiffMember, sink, page, DecodeTiffPage(source, page, options), xDpi, yDpi, reason,
                        [&source, &note](CParserInterface& s, int n, const KitPage&) {
                            s.SetDocumentNote(note.toStdU16String().c_str());
                            RecordTags(s, source, n);
                        });
}

HRESULT OpenTiffReader(ReaderContextPtr& context, CZuvezed* model)
{
    return qx::model::OpenReaderContext<TiffReaderContext>(context, model);
}

HRESULT ReadTiffFile(CReaderContext* context, const QString& path, int page)
{
    // The cast gives null both for a null context and for one that belongs to another reader, so
    // either ends in E_INVALIDARG.
    auto* c = dynamic_cast<TiffReaderContext*>(context);
    if (!c)
        return E_INVALIDARG;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        c->Fail(qx::model::ReadFailure::Unsupported, QStringLiteral("the file cannot be opened"));
        return S_OK;
    }
    // A page that fails leaves the model without it; the load names the cause the context keeps.
    READFAILURE reason;
    // The HRESULT is dropped on purpose: the reason reaches the context through Fail, also after a
    // good page, when ReadTiffPage has cleared it at its start.
    ReadTiffPage(*c->model, file, page, &c->model->Budget(), &reason, c->model->GetLoadOptions().tiffNote);
    c->Fail(reason);
    return S_OK;
}

HRESULT GetTiffInfo(const QString& path, int& pages, int& xDpi, int& yDpi)
{
    // When the resolution cannot be read, xDpi and yDpi keep the caller's values and the answer is
    // still S_OK. On E_FAIL none of the three outputs has been written.
    return WithTiffData(path, [&](const TiffSource& source) {
        pages = CountTiffDirectories(source);
        int x = 0, y = 0;
        if (TiffResolution(source, x, y))
            KitPlacementDpi(KitResolution::File, x, y, xDpi, yDpi);
        return S_OK;
    });
}

HRESULT DescribeTiffPage(const QString& path, int page, int unitsPerInchX, int unitsPerInchY, int& width,
                         int& height, int& bitsPerPixel)
{
    return WithTiffData(path, [&](const TiffSource& source) {
        TIFFPAGEFACTS facts;
        if (!ReadTiffPageFacts(source, page, facts))
            return E_FAIL;
        // Placed as the page procedure places the page once it is read: from (0, 0) to (x2, y2).
        int xDpi = 0, yDpi = 0;
        KitPlacementDpi(kTiffMember.resolution, facts.xDpi, facts.yDpi, xDpi, yDpi);
        // The page covers units 0 to x2 with both ends counted, hence the 1: if PictureUnits gives
        // 849, the width is 850.
        width = PictureUnits(facts.width, xDpi, unitsPerInchX) + 1;
        height = PictureUnits(facts.height, yDpi, unitsPerInchY) + 1;
        bitsPerPixel = facts.bitsPerPixel;
        return S_OK;
    });
}

HRESULT CloseTiffReader(ReaderContextPtr& context)
{
    return qx::model::CloseReaderContext(context);
}

HRESULT IsTiffLoadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    // Judges the first bytes alone, so a file accepted here can still fail when a page of it is
    // read.
    return TiffDataOffset(file) >= 0 ? S_OK : E_FAIL;
}

} // namespace qx::readers
