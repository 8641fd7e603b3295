/*
 * Turns binary CGM into a list of elements by calling NextCgmElement until the data ends or an
 * element is cut off. The pointers from Find refer into the CgmFile's own list, so they last only
 * as long as that list is unchanged.
 */
#include "support/CgmDecoder.h"

#include "export/cgm/CgmElements.h"

namespace qx::test {

int CgmElement::Word(std::size_t at) const
{
    // A word needs two bytes: with three parameter bytes, offset 1 can be read and offset 2 gives
    // 0.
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
    qx::cgm::CgmElementBytes e;
    for (;;) {
        const qx::cgm::CgmFrame frame = qx::cgm::NextCgmElement(bytes, at, e);
        if (frame == qx::cgm::CgmFrame::End)
            break;
        if (frame == qx::cgm::CgmFrame::Cut) {
            // The elements read so far stay in the result, but complete remains false.
            file.error = "element cut off";
            return file;
        }
        // Zero fill between elements reads as no-op elements.
        if (e.elementClass == 0 && e.id == 0)
            continue;
        file.elements.push_back({e.elementClass, e.id, e.offset, std::move(e.params)});
    }
    file.complete = at == bytes.size() && !file.elements.empty() && file.elements.back().elementClass == 0 &&
                    file.elements.back().id == 2;
    return file;
}

} // namespace qx::test
