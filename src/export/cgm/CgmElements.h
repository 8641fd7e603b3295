// The element framing of binary CGM: a 16-bit header (class, id, parameter length), the long form
// with its partitions, and the pad byte after an odd parameter list. Shared by the writer's
// checks and the CGM reader plug-in, which compiles this file into itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qx::cgm {

struct CgmElementBytes {
    int elementClass = 0;
    int id = 0;
    std::size_t offset = 0;           // of the header in the file
    std::vector<std::uint8_t> params; // all partitions joined
};

enum class CgmFrame {
    Element, // one element read; `at` is past it
    End,     // no bytes left (a single stray byte counts as none)
    Cut,     // the header or a partition runs past the end of the bytes
};

// Reads the element at `at`. Partitions are joined; the parameter bytes of one element are bounded
// by `maxParams` (Cut beyond it, as nothing sensible can follow such a claim).
CgmFrame NextCgmElement(std::span<const std::uint8_t> bytes, std::size_t& at, CgmElementBytes& element,
                        std::size_t maxParams = std::size_t{1} << 30);

} // namespace qx::cgm
