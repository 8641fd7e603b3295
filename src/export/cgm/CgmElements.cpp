/*
 * Walks a binary CGM one element per call, splitting the header into its fields and joining
 * partitions, with the caller's position `at` carrying the state between calls.
 */
#include "export/cgm/CgmElements.h"

namespace qx::cgm {

CgmFrame NextCgmElement(std::span<const std::uint8_t> bytes, std::size_t& at, CgmElementBytes& element,
                        std::size_t maxParams)
{
    const std::size_t size = bytes.size();
    auto word = [&](std::size_t where) { return unsigned(bytes[where]) << 8 | bytes[where + 1]; };
    if (at >= size || size - at < 2)
        return CgmFrame::End;
    element.offset = at;
    element.params.clear();
    const unsigned head = word(at);
    at += 2;
    // Class takes the top 4 bits, id the next 7, length the last 5: 0x1022 is class 1, id 1, 2
    // bytes.
    element.elementClass = int(head >> 12);
    element.id = int((head >> 5) & 0x7F);
    std::size_t length = head & 31;
    bool longForm = length == 31;
    bool more = false;
    do {
        if (longForm) {
            if (size - at < 2)
                return CgmFrame::Cut;
            const unsigned partition = word(at);
            at += 2;
            more = (partition & 0x8000) != 0;
            length = partition & 0x7FFF;
        }
        // Both limits are tested by subtraction, so a huge claimed length cannot wrap a sum past
        // the check.
        if (length > size - at || length > maxParams - element.params.size())
            return CgmFrame::Cut;
        element.params.insert(element.params.end(), bytes.begin() + std::ptrdiff_t(at),
                              bytes.begin() + std::ptrdiff_t(at + length));
        // Every partition starts on a word boundary.
        at += length;
        if (length % 2 && at < size)
            ++at;
    } while (more);
    return CgmFrame::Element;
}

} // namespace qx::cgm
