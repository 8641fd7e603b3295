// The common part of a markup element, from a markup file of any version (the first byte picks
// it) and from a packed record (clipboard, undo): reading never goes past the data, and what was
// read saves again.
#include "markup/AnnotateElement.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

class FuzzElement : public CAnnotateElement {
public:
    HRESULT Save(qx::markup::CMarkupWriter& file, int version) override { return SaveCommon(file, version); }
    HRESULT Load(qx::markup::CMarkupReader& file, int version) override { return LoadCommon(file, version); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int version = data[0] % 11;
    qx::markup::CMarkupReader reader(std::span<const BYTE>(data + 1, size - 1));
    FuzzElement element;
    element.Load(reader, version);
    std::vector<BYTE> saved;
    qx::markup::CMarkupWriter writer(saved);
    element.Save(writer, version >= 10 ? 10 : 9);

    MARKUPELEMENTRECORD record(size - 1);
    std::copy(data + 1, data + size, record.bytes.begin());
    FuzzElement unpacked;
    unpacked.UnpackCommon(&record);
    return 0;
}
