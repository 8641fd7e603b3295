// Binary markup files from outside: the data loaded into a new markup and imported into one that
// already holds an element and two layers. Nothing reads past the data, and whatever was taken
// packs and exports.
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementLine.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

class FuzzedMarkup : public CAnnotate {
public:
    using CAnnotate::ReadMarkupData;
};

void Exercise(const CAnnotate& markup)
{
    int count = 0;
    markup.GetElementCount(&count);
    for (int i = 0; i < count; ++i) {
        CAnnotateElement* e = nullptr;
        markup.GetElementAt(i, &e);
        MarkupRecordPtr record;
        e->Pack(&record);
        CExport exporter;
        e->Export(&exporter, 0.5, 10, 20, 30.0, 40000, 30000, FALSE, TRUE);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const BYTE> bytes(data, size);
    FuzzedMarkup loaded;
    if (SUCCEEDED(loaded.ReadMarkupData(bytes, FALSE)))
        Exercise(loaded);

    FuzzedMarkup imported;
    imported.AddLayer(u"second", u"", u"");
    imported.AddElement(std::make_unique<CAnnotateElementLine>(0, 0, 10, 10), FALSE, FALSE);
    if (SUCCEEDED(imported.ReadMarkupData(bytes, TRUE)))
        Exercise(imported);
    return 0;
}
