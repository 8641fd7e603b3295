/*
 * Checks how a finished picture is handed to a sink and how its size in pixels becomes drawing
 * units. For the first, a sink with a preset answer notes which of its two bitmap calls was used,
 * and the placement's result is compared with that answer. The conversion is checked on its own
 * from a table, without a sink.
 */
#include "readers/PagePicture.h"
#include "support/RecordingSink.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using qx::readers::PictureUnits;
using qx::readers::PlacePicture;

namespace {

// Answers every picture with a chosen result and notes which call it came through.
struct AnsweringSink : qx::test::RecordingSink {
    HRESULT answer = S_OK;
    std::vector<const char*> calls;
    HRESULT Bitmap(int, int, int, int, qx::PackedDib, int, int) override
    {
        calls.push_back("Bitmap");
        return answer;
    }
    HRESULT CompressedBitmap(int, int, int, int, qx::PackedDib, int, int) override
    {
        calls.push_back("CompressedBitmap");
        return answer;
    }
};

} // namespace

TEST(PagePicture, OnlyASinkWithoutMemoryFailsThePlacement)
{
    struct Case {
        HRESULT answer;
        bool compressed;
        HRESULT expected;
        const char* call;
    };
    for (const Case& c : std::vector<Case>{
             {S_OK, false, S_OK, "Bitmap"},
             {E_OUTOFMEMORY, false, E_OUTOFMEMORY, "Bitmap"},
             {E_OUTOFMEMORY, true, E_OUTOFMEMORY, "CompressedBitmap"},
             // Other refusals never failed a page: the reader carries on as before.
             {E_FAIL, false, S_OK, "Bitmap"},
             {S_FALSE, true, S_OK, "CompressedBitmap"},
         }) {
        // A new sink for each case, so exactly one recorded call proves that a refused picture is
        // not tried again the other way.
        AnsweringSink sink;
        sink.answer = c.answer;
        EXPECT_EQ(PlacePicture(sink, 100, 50, qx::PackedDib::Create(4, 2, 24), c.compressed), c.expected)
            << c.call << " answering " << c.answer;
        ASSERT_EQ(sink.calls.size(), 1u);
        EXPECT_STREQ(sink.calls[0], c.call);
    }
}

TEST(PagePicture, UnitsTruncateAndClamp)
{
    struct Case {
        std::int64_t pixels;
        double dpi;
        std::int32_t unitsPerInch;
        int expected;
    };
    // Pixels times units per inch, divided by dpi, with the fraction dropped. The last case comes
    // to about 21 billion units, which no 32-bit integer holds, so it must stop at the limit.
    for (const Case& c : std::vector<Case>{
             {1000, 100, 1016, 10160},
             {1, 3, 1016, 338},     // 338.67
             {512, 96, 1016, 5418}, // 5418.67
             {std::int64_t{1} << 40, 1, 1016, qx::readers::kMaxPictureUnits},
             {2000000000, 96, 1016, qx::readers::kMaxPictureUnits},
         })
        EXPECT_EQ(PictureUnits(c.pixels, c.dpi, c.unitsPerInch), c.expected) << c.pixels << " at " << c.dpi;
}
