// A reader of binary CGM for tests: it walks every element's header (short and long form, more
// than one partition), skips the pad byte after odd parameter lists and the no-op pairs of zero
// fill, and hands back the elements with their parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::test {

struct CgmElement {
    int elementClass = 0;
    int id = 0;
    std::size_t offset = 0;
    std::vector<std::uint8_t> params;

    int Word(std::size_t at) const;
    // The signed 16-bit words of the parameters.
    std::vector<int> Words() const;
};

struct CgmFile {
    bool complete = false; // every byte was read and END METAFILE came last
    std::string error;
    std::vector<CgmElement> elements;

    // The elements of one class and id.
    std::vector<const CgmElement*> Find(int elementClass, int id) const;
};

CgmFile DecodeCgm(const std::vector<std::uint8_t>& bytes);

} // namespace qx::test
