#include "support/CgmDecoder.h"

namespace qx::test {

int CgmElement::Word(std::size_t at) const
{
    if (at + 1 >= params.size())
        return 0;
    return std::int16_t(std::uint16_t(params[at] << 8 | params[at + 1]));
}

std::vector<int> CgmElement::Words() const
{
    std::vector<int> out;
    for (std::size_t at = 0; at + 1 < params.size(); at += 2)
        out.push_back(Word(at));
    return out;
}

std::vector<const CgmElement*> CgmFile::Find(int elementClass, int id) const
{
    std::vector<const CgmElement*> out;
    for (const CgmElement& e : elements)
        if (e.elementClass == elementClass && e.id == id)
            out.push_back(&e);
    return out;
}

CgmFile DecodeCgm(const std::vector<std::uint8_t>& bytes)
{
    CgmFile file;
    std::size_t at = 0;
    auto word = [&](std::size_t where) { return int(bytes[where]) << 8 | bytes[where + 1]; };
    while (at + 2 <= bytes.size()) {
        CgmElement e;
        e.offset = at;
        const int head = word(at);
        at += 2;
        e.elementClass = head >> 12;
        e.id = (head >> 5) & 0x7F;
        int length = head & 31;
        bool more = false;
        do {
            if (length == 31 || more) {
                if (at + 2 > bytes.size()) {
                    file.error = "long-form length cut off";
                    return file;
                }
                const int partition = word(at);
                at += 2;
                more = (partition & 0x8000) != 0;
                length = partition & 0x7FFF;
            }
            if (at + std::size_t(length) > bytes.size()) {
                file.error = "parameters cut off";
                return file;
            }
            e.params.insert(e.params.end(), bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length));
            at += std::size_t(length) + (length % 2);
        } while (more);
        // Zero fill between elements reads as no-op elements.
        if (e.elementClass == 0 && e.id == 0)
            continue;
        file.elements.push_back(std::move(e));
    }
    file.complete = at == bytes.size() && !file.elements.empty() && file.elements.back().elementClass == 0 &&
                    file.elements.back().id == 2;
    return file;
}

} // namespace qx::test
