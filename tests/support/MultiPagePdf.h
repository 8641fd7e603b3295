// A PDF of pages given by their content streams, one Helvetica font (/F1) shared by all: for tests
// and benchmarks that draw many-page documents without a PDF writer. Objects: the font, the
// contents, the pages, the page tree and the catalogue, with a cross-reference table.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qx::test {

// mediaBox: the page size in points, as "0 0 w h".
inline std::string MultiPagePdf(const std::vector<std::string>& contents, const std::string& mediaBox)
{
    const int pages = int(contents.size());
    std::vector<std::string> objects{"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (const std::string& content : contents)
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    const int treeId = 2 + 2 * pages;
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        objects.push_back("<< /Type /Page /Parent " + std::to_string(treeId) + " 0 R /MediaBox [" + mediaBox +
                          "] /Resources << /Font << /F1 1 0 R >> >> /Contents " + std::to_string(2 + p) +
                          " 0 R >>");
        kids += std::to_string(2 + pages + p) + " 0 R ";
    }
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Type /Catalog /Pages " + std::to_string(treeId) + " 0 R >>");
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::size_t o : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " +
           std::to_string(objects.size()) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

} // namespace qx::test
