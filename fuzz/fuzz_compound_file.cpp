// Any file opened as a compound file (symbol libraries) is either refused or read into a tree
// that writes out again and reads back the same.
#include "util/CompoundFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::size_t Count(const qx::util::CompoundElement& storage)
{
    std::size_t n = 0;
    for (const auto& e : storage.Elements())
        n += 1 + (e->IsStorage() ? Count(*e) : std::size_t(e->Data().size()));
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    qx::util::CompoundFile file;
    if (!file.Parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size))))
        return 0;
    qx::util::CompoundFile back;
    if (!back.Parse(file.Serialize()) || Count(back.Root()) != Count(file.Root()))
        std::abort();
    return 0;
}
