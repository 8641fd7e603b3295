// The recording sink other tests read: one line per call, in the documented format, whatever the
// locale.
#include "support/RecordingSink.h"

#include <gmock/gmock.h>

#include <clocale>
#include <string>

TEST(RecordingSink, WritesOneLinePerCallInTheCLocale)
{
    // The string setlocale returns may be overwritten by the next call, so it is copied before the
    // switch.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so number formatting that followed the locale would turn the
    // 1.5 of Arc into 1,5.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    qx::test::RecordingSink sink;
    const POINT pts[] = {{0, 0}, {10, -5}, {3, 4}};
    const int counts[] = {2, 1};
    const BYTE bytes[] = {0xFF, 0x01};
    sink.Arc(1, 2, 3, 1.5, -0.25);
    sink.Polyline(3, pts);
    // The counts split the three points into runs of 2 and 1.
    sink.PolyPolygon(pts, counts, 2);
    sink.DefineFillPatternEx(2, 8, 1, 1, 2, bytes);
    sink.BeginText("a\"b\\\n", 5, 7, 8, 0.5, 10, 20, 3);
    sink.SetPagePropertyString(0, u"Größe", u"A4");
    // The raster operation is recorded in decimal: 0xCC0020 becomes 13369376.
    sink.Bitmap(0, 0, 5, 5, qx::PackedDib::Create(4, 2, 8), 0xCC0020, 1);
    // Progress 49 passes and 50 fails, yet both calls are recorded.
    sink.CancelAt(50);
    EXPECT_EQ(sink.Progress(49), S_OK);
    EXPECT_EQ(sink.Progress(50), E_FAIL);
    // The locale is process-wide, so later tests would inherit it.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_THAT(sink.Lines(),
                ::testing::ElementsAre(
                    "Arc 1 2 3 1.5 -0.25", "Polyline 3 0,0 10,-5 3,4", "PolyPolygon 2 [2 1] 0,0 10,-5 3,4",
                    "DefineFillPatternEx 2 8 1 1 2 ff01", "BeginText \"a\\\"b\\\\\\x0a\" 5 7 8 0.5 10 20 3",
                    "SetPagePropertyString 0 \"Größe\" \"A4\"", "Bitmap 0 0 5 5 4x2x8 13369376 1",
                    "Progress 49", "Progress 50"));
    EXPECT_EQ(sink.LinesOf("Progress").size(), 2u);
    EXPECT_EQ(sink.Bitmaps().size(), 1u);
}
