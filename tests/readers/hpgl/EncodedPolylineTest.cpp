/*
 * Checks the PE command, which packs pen moves into base-64 or base-32 digits with flag characters
 * in between. The helpers encode numbers, the tests join them with flags, and the results are read
 * from the recorded lines or from the reader's pen. Pairs are relative moves with the pen down
 * unless a flag says otherwise. Consecutive moves are gathered into one polyline, which a lifted
 * pen, a pen change or a full point buffer ends.
 */
#include "HpglTestUtil.h"

#include <gtest/gtest.h>

using qx::test::Geometry;
using qx::test::PlotRun;
using qx::test::PointCount;

namespace {

using Lines = std::vector<std::string>;

QByteArray Pe(long value)
{
    return qx::test::PeNumber(value);
}
// Coordinates come as x, then y. A number on its own, as Pe gives it, belongs to a flag such as
// the pen choice.
QByteArray Pair(long x, long y)
{
    return Pe(x) + Pe(y);
}

} // namespace

TEST(HpglEncoded, NumberDecoding)
{
    struct Case {
        QByteArray data;
        double x;
    };
    // A number is sent doubled, with 1 added if negative, lowest digit first. In the fifth case
    // the digits are 8 and 3: 8 + 3 * 64 = 200, halved to 100. The case with 0.25 first asks for
    // two fraction bits, so 1 is divided by 4.
    const Case cases[] = {
        {QByteArray("=\xBF\xBF", 3), 0},
        {QByteArray("=\xC0\xBF", 3), 0},
        {QByteArray("=\xC1\xBF", 3), 1},
        {QByteArray("=\xC2\xBF", 3), -1},
        {QByteArray("=G\xC2\xBF", 4), 100},
        {"7=_" + QByteArray("_", 1), 0},
        {"7=`_", 0},
        {"7=a_", 1},
        {QByteArray(">\xC3=\xC1\xBF", 5), 0.25},
        {"=" + Pair(-123456, 0), -123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toHex().toStdString());
        PlotRun run;
        // The pen starts at 7,7, so a case read as relative instead of absolute would miss its
        // expected value.
        run.Run("PA7,7;PE" + c.data + ";");
        // Read from the field as a double, because the integer POINT cannot hold 0.25.
        EXPECT_DOUBLE_EQ(run.reader->m_dPenX, c.x);
        EXPECT_DOUBLE_EQ(run.reader->m_dPenY, 0);
    }
}

TEST(HpglEncoded, RelativeRunsAndPenUps)
{
    PlotRun run;
    run.Run("PA100,100;PE" + Pair(10, 0) + Pair(0, 10) + ";");
    EXPECT_EQ(Geometry(run.sink.Lines()), Lines{"Polyline 3 100,100 110,100 110,110"});
    EXPECT_TRUE(run.reader->m_bPenDown);

    PlotRun up;
    // The pen-up flag covers one pair: the move to 20,0 is not drawn, and the pair after it draws
    // again.
    up.Run("PE" + Pair(10, 0) + "<" + Pair(10, 0) + Pair(0, 10) + ";");
    EXPECT_EQ(Geometry(up.sink.Lines()), (Lines{"Polyline 2 0,0 10,0", "Polyline 2 20,0 20,10"}));

    PlotRun endsUp;
    endsUp.Run("PE" + Pair(10, 0) + "<" + Pair(10, 0) + ";");
    EXPECT_FALSE(endsUp.reader->m_bPenDown);
}

TEST(HpglEncoded, LongRunsSplitAt255Points)
{
    QByteArray data = "PE";
    // 300 moves and the start make 301 points. The first polyline takes 255, and the second
    // repeats its last point, leaving 301 - 254 = 47.
    for (int i = 0; i < 300; ++i)
        data += Pair(1, 0);
    PlotRun run;
    run.Run(data + ";");
    const Lines g = Geometry(run.sink.Lines());
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(PointCount(g[0]), 255);
    EXPECT_EQ(g[0].substr(g[0].rfind(' ') + 1), "254,0");
    EXPECT_EQ(g[1].rfind("Polyline 47 254,0 255,0 ", 0), 0u) << g[1];
}

TEST(HpglEncoded, RectangleFlagDrawsFilledRectangles)
{
    PlotRun run;
    // The first pair moves to the corner 15,15. The second is the size, 20 by 30, which puts the
    // other corner at 35,45.
    run.Run("PA10,10;PE9" + Pair(5, 5) + Pair(20, 30) + ";");
    EXPECT_EQ(Geometry(run.sink.Lines()), Lines{"FilledRectangle 15 15 35 45"});
    EXPECT_FALSE(run.reader->m_bPenDown);
    EXPECT_EQ(run.Pen(), (POINT{15, 15}));
}

TEST(HpglEncoded, PenSelectionAndPolygonMode)
{
    PlotRun run;
    run.Run("PE" + Pair(10, 0) + ":" + Pe(3) + Pair(0, 10) + ";");
    EXPECT_EQ(run.Of("SelectPen"), Lines{"SelectPen 3"});
    EXPECT_EQ(Geometry(run.sink.Lines()), (Lines{"Polyline 2 0,0 10,0", "Polyline 2 10,0 10,10"}));

    PlotRun poly;
    poly.Run("PA0,0;PM0;PE" + Pair(100, 0) + Pair(0, 100) + ";PM2;FP;");
    EXPECT_EQ(Geometry(poly.sink.Lines()), Lines{"Polygon 4 0,0 100,0 100,100 0,0"});
}

TEST(HpglEncoded, CutOffDataEndsTheCommand)
{
    // The data stops inside a number, after an x without its y, or right after a flag that needs a
    // number. In each case the reader has to reach its end.
    const QByteArray cases[] = {"PE" + Pair(10, 0) + "G", "PE" + Pair(10, 0) + Pe(5),
                                "PE" + Pair(10, 0) + "GG;PA0,0;", "PE:;PD5,5;", "PE>"};
    for (const QByteArray& data : cases) {
        SCOPED_TRACE(data.toHex().toStdString());
        PlotRun run;
        run.Run(data);
        EXPECT_TRUE(run.reader->IsEnded());
        EXPECT_LE(Geometry(run.sink.Lines()).size(), 2u);
    }
}
