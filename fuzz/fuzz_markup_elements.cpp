// Markup elements from outside: a clipboard block pasted into a markup (the first byte 0), or
// one element of any kind read from a markup file of any version (the first byte picks the
// version, the second the kind). Nothing reads past the data, and what was made packs, comes
// back from its record and exports.
#include "markup/Annotate.h"
#include "platform/DeviceContext.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

void Exercise(CAnnotateElement& element)
{
    // Drawn plainly and anti-aliased on a small page, as the view draws it.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (bool smooth : {false, true}) {
        qx::CDeviceContext dc(image);
        dc.SetAntialiasing(smooth);
        MARKUPDRAWCONTEXT c;
        c.dc = &dc;
        c.graphics = smooth ? &dc : nullptr;
        c.zoom = 0.01;
        c.rotation = smooth ? 30.0 : 0.0;
        c.pageWidth = 6400;
        c.pageHeight = 4800;
        if (!element.Draw(&c))
            element.DrawImage(&dc, c.zoom, 0, 0, c.rotation, c.pageWidth, c.pageHeight, nullptr, FALSE, FALSE,
                              0);
    }
    QString text;
    element.GetInfoText(&text, TRUE, 2.0, u"m");
    CExport exporter;
    element.Export(&exporter, 0.5, 10, 20, 30.0, 40000, 30000, FALSE, TRUE);
    MarkupRecordPtr record;
    if (FAILED(element.Pack(&record)) || !record)
        return;
    std::unique_ptr<CAnnotateElement> back;
    CAnnotate::CreateElementFromRecord(record.get(), &back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    if (data[0] == 0) {
        std::vector<BYTE> block(data + 1, data + size);
        CAnnotate markup;
        markup.AddLayer(u"second", u"", u"");
        markup.Paste(block);
        int count = 0;
        markup.GetElementCount(&count);
        for (int i = 0; i < count; ++i) {
            CAnnotateElement* e = nullptr;
            markup.GetElementAt(i, &e);
            Exercise(*e);
        }
        return 0;
    }
    // An empty element of the kind, as the file reader makes one before it loads it.
    MARKUPELEMENTRECORD empty(MARKUPELEMENTRECORD::kCommonSize + 32);
    qx::markup::CMarkupWriter(empty.bytes, MARKUPELEMENTRECORD::kTypeOffset).WriteI32(data[1] % 20);
    std::unique_ptr<CAnnotateElement> element;
    if (FAILED(CAnnotate::CreateElementFromRecord(&empty, &element)))
        return 0;
    qx::markup::CMarkupReader reader(std::span<const BYTE>(data + 2, size - 2));
    element->Load(reader, data[0] % 11);
    Exercise(*element);
    return 0;
}
