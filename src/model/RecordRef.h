// How the viewing tools name one record of a display list.
#pragma once

#include <cstdint>

struct RECORDBLOCK;

// One record of the display list: its block, its word position there and, for a line run, which
// of its lines. It stays valid until
// the display list changes. The empty reference is no record.
struct RecordRef {
    const RECORDBLOCK* block = nullptr;
    std::uint32_t offset = 0;
    std::uint32_t segment = 0;
    explicit operator bool() const { return block != nullptr; }
    friend bool operator==(const RecordRef&, const RecordRef&) = default;
};
