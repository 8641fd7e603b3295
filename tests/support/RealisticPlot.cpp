/*
 * Grows one HP-GL/2 text by appending randomly chosen instructions until the requested size is
 * reached. The lambdas share the text, the generator and the current point x, y, so the order of
 * the random draws decides the output: an added or moved draw changes what follows for the same
 * seed. Figures start at the current point, and polylines and polygons leave it at their last
 * vertex.
 */
#include "support/RealisticPlot.h"

#include <algorithm>
#include <random>

namespace qx::test {

namespace {

constexpr int kPageW = 40000; // about 1 m x 0.75 m in plotter units
constexpr int kPageH = 30000;

void AppendInt(std::string& s, long v)
{
    s += std::to_string(v);
}

// One PE coordinate: sign in the low bit, base-64 digits low first, the last one marked.
void AppendPENumber(std::string& s, int v)
{
    // The magnitude is doubled and the sign goes into bit 0. 100 becomes 200, written as 63 + 8 =
    // 71 and then 191 + 3 = 194, since 3 * 64 + 8 = 200; -5 becomes 11, the single byte 202.
    unsigned n = static_cast<unsigned>(v < 0 ? -v : v) << 1 | (v < 0 ? 1u : 0u);
    while (n >= 64) {
        s += static_cast<char>(63 + (n & 63));
        n >>= 6;
    }
    s += static_cast<char>(191 + n);
}

} // namespace

std::string MakeRealisticPlot(std::size_t bytes, unsigned seed, bool penWidths)
{
    std::string s;
    s.reserve(bytes + 4096);
    s += penWidths ? "IN;SP1;PW0.35;LT;\n" : "IN;SP1;PW0;LT;\n";
    std::mt19937 rng(seed);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int x = kPageW / 2, y = kPageH / 2;
    const auto step = [&](int reach) {
        // The clamp keeps the point on the page, so relative instructions write the difference
        // after the step and not the draw: from x = 39,900 a draw of 250 gives 40,000, a delta of
        // 100.
        x = std::clamp(x + uniform(-reach, reach), 0, kPageW);
        y = std::clamp(y + uniform(-reach, reach), 0, kPageH);
    };
    const auto pair = [&](long a, long b) {
        AppendInt(s, a);
        s += ',';
        AppendInt(s, b);
    };
    // PA comes first so that the pair is read as absolute whatever mode was left before. The
    // caller adds the closing ';'.
    const auto penUpHere = [&] {
        s += "PA;PU";
        pair(x, y);
    };
    // Pen-down points of an absolute walk, comma-separated.
    const auto walk = [&](int points, int reach) {
        for (int i = 0; i < points; ++i) {
            step(reach);
            if (i)
                s += ',';
            pair(x, y);
        }
    };
    long n = 0;
    while (s.size() < bytes) {
        const int kind = uniform(0, 99);
        if (kind < 3) {
            s += "SP";
            AppendInt(s, uniform(1, 8));
            s += ";PW";
            if (penWidths) {
                s += "0.";
                AppendInt(s, uniform(1, 9));
            } else {
                s += '0';
            }
            s += ";\n";
        } else if (kind < 45) {
            // Absolute polyline: a random walk of short strokes.
            penUpHere();
            s += ";PD";
            walk(uniform(4, 40), 300);
            s += ";\n";
        } else if (kind < 70) {
            // Relative polyline.
            penUpHere();
            s += ";PR;PD";
            const int points = uniform(4, 40);
            for (int i = 0; i < points; ++i) {
                const int ox = x, oy = y;
                step(250);
                if (i)
                    s += ',';
                pair(x - ox, y - oy);
            }
            s += ";PA;\n";
        } else if (kind < 82) {
            // Encoded polyline: an absolute start, then relative steps pen down.
            s += "PE<=";
            // '<' lifts the pen and '=' makes the coordinates absolute, both for this one pair, so
            // the deltas below draw.
            AppendPENumber(s, x);
            AppendPENumber(s, y);
            const int points = uniform(4, 40);
            for (int i = 0; i < points; ++i) {
                const int ox = x, oy = y;
                step(250);
                AppendPENumber(s, x - ox);
                AppendPENumber(s, y - oy);
            }
            s += ";\n";
        } else if (kind < 90) {
            penUpHere();
            s += ";DI";
            // The rise is fixed at 1, so the direction cannot become 0,0 when the draw is 0.
            AppendInt(s, uniform(-1, 1));
            s += ",1;SI0.";
            AppendInt(s, uniform(15, 40));
            s += ",0.";
            AppendInt(s, uniform(20, 60));
            s += ";LBPART ";
            AppendInt(s, ++n);
            // A label ends at ETX; a ';' would be part of its text.
            s += " REV A\x03\n";
        } else if (kind < 94) {
            penUpHere();
            s += ";CI";
            AppendInt(s, uniform(50, 1500));
            s += ";\n";
        } else if (kind < 97) {
            penUpHere();
            s += ";FT";
            AppendInt(s, uniform(1, 4) == 1 ? 1 : 3);
            s += ",";
            AppendInt(s, uniform(60, 200));
            s += ",45;RA";
            // A statement of its own fixes which draw comes first, as the order in which arguments
            // are evaluated is unspecified.
            const int right = std::min(kPageW, x + uniform(200, 2000));
            pair(right, std::min(kPageH, y + uniform(200, 2000)));
            // Back to solid, so that later polygon fills do not inherit the hatch.
            s += ";FT1;\n";
        } else {
            // A polygon filled through the polygon buffer.
            penUpHere();
            s += ";PM0;PD";
            walk(uniform(3, 12), 800);
            s += ";PM2;FP;PU;\n";
        }
    }
    s += "PU;SP0;";
    return s;
}

} // namespace qx::test
