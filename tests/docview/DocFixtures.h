// Small drawings written by the document and view tests: HPGL plots with pages of known sizes,
// a CALS Type 1 scan, BMP pictures, and markup files of red rectangles.
#pragma once

#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "model/BmpFixture.h"
#include "codec/CCITTG4Compressor.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace qx::test {

// Page p (from 0) is a line from (0, 0) to (1000 (p + 1), 500 (p + 1)), in pen 1; pages end with
// PG.
inline QByteArray HpglPages(int pages)
{
    QByteArray plot = "IN;SP1;";
    for (int p = 0; p < pages; ++p) {
        plot += "PU0,0;PD" + QByteArray::number(1000 * (p + 1)) + "," + QByteArray::number(500 * (p + 1)) +
                ";PU;";
        if (p + 1 < pages)
            plot += "PG;";
    }
    return plot + "SP0;";
}

// A white CALS Type 1 page with a black frame line along the top row.
inline QByteArray CalsPage(int width, int height, int dpi)
{
    QByteArray file(2048, ' ');
    const std::string records[] = {"srcdocid: none",
                                   "rtype: 1",
                                   "rorient: 000,270",
                                   "rpelcnt: " + std::to_string(width) + "," + std::to_string(height),
                                   "rdensty: " + std::to_string(dpi),
                                   "notes: none"};
    for (int i = 0; i < 6; ++i)
        file.replace(128 * i, static_cast<int>(records[i].size()), records[i].c_str());
    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<BYTE> bits(stride * static_cast<std::size_t>(height), 0);
    std::fill(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(stride), 0xFF);
    const std::vector<BYTE> code =
        qx::g4::EncodeG4(bits.data(), static_cast<std::ptrdiff_t>(stride), width, height);
    file.append(reinterpret_cast<const char*>(code.data()), static_cast<qsizetype>(code.size()));
    return file;
}

// A 24-bit BMP of one colour (0x00RRGGBB).
inline QByteArray BmpPicture(int width, int height, std::uint32_t rgb)
{
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitCount = 24;
    const int stride = (width * 3 + 3) / 4 * 4;
    layout.pixels = QByteArray(stride * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            char* px = layout.pixels.data() + y * stride + x * 3;
            px[0] = static_cast<char>(rgb & 0xFF);
            px[1] = static_cast<char>((rgb >> 8) & 0xFF);
            px[2] = static_cast<char>((rgb >> 16) & 0xFF);
        }
    return MakeBmp(layout);
}

// Adds a rectangle filled in red over drawing units (x1, y1)-(x2, y2) of a page.
inline CAnnotateElement* AddRedRectangle(CAnnotate& markup, double x1, double y1, double x2, double y2,
                                         int page = 0)
{
    auto rect = std::make_unique<CAnnotateElementRectangle>(x1, y1, x2, y2);
    rect->SetAttributes(0x0000FF, 0x0000FF, 1, 5, 0, FALSE, 0, page);
    rect->SetFillStyle(1);
    CAnnotateElement* added = rect.get();
    return markup.AddElement(std::move(rect), FALSE, FALSE) == S_OK ? added : nullptr;
}

// A binary markup file of `count` red rectangles, the first over (x1, y1)-(x2, y2) of page 0.
inline bool WriteRectangleMarkup(const QString& path, double x1, double y1, double x2, double y2,
                                 int count = 1)
{
    CAnnotate markup;
    for (int i = 0; i < count; ++i)
        if (!AddRedRectangle(markup, x1, y1 + i, x2, y2 + i))
            return false;
    return markup.SaveMarkupFile(path, 10) == S_OK;
}

inline int MarkupElementCount(CAnnotate& markup)
{
    int count = -1;
    markup.GetElementCount(&count);
    return count;
}

} // namespace qx::test
