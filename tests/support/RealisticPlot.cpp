#include "support/RealisticPlot.h"

#include <algorithm>
#include <random>

namespace qx::test {

namespace {

constexpr int kPageW = 40000; // about 1 m x 0.75 m in plotter units
constexpr int kPageH = 30000;

void AppendInt(std::string& s, long v) { s += std::to_string(v); }

// One PE coordinate: sign in the low bit, base-64 digits low first, the last one marked.
void AppendPENumber(std::string& s, int v)
{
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
        x = std::clamp(x + uniform(-reach, reach), 0, kPageW);
        y = std::clamp(y + uniform(-reach, reach), 0, kPageH);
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
            s += "PA;PU";
            AppendInt(s, x);
            s += ',';
            AppendInt(s, y);
            s += ";PD";
            const int points = uniform(4, 40);
            for (int i = 0; i < points; ++i) {
                step(300);
                if (i)
                    s += ',';
                AppendInt(s, x);
                s += ',';
                AppendInt(s, y);
            }
            s += ";\n";
        } else if (kind < 70) {
            // Relative polyline.
            s += "PA;PU";
            AppendInt(s, x);
            s += ',';
            AppendInt(s, y);
            s += ";PR;PD";
            const int points = uniform(4, 40);
            for (int i = 0; i < points; ++i) {
                const int ox = x, oy = y;
                step(250);
                if (i)
                    s += ',';
                AppendInt(s, x - ox);
                s += ',';
                AppendInt(s, y - oy);
            }
            s += ";PA;\n";
        } else if (kind < 82) {
            // Encoded polyline: an absolute start, then relative steps pen down.
            s += "PE<=";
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
            s += "PA;PU";
            AppendInt(s, x);
            s += ',';
            AppendInt(s, y);
            s += ";DI";
            AppendInt(s, uniform(-1, 1));
            s += ",1;SI0.";
            AppendInt(s, uniform(15, 40));
            s += ",0.";
            AppendInt(s, uniform(20, 60));
            s += ";LBPART ";
            AppendInt(s, ++n);
            s += " REV A\x03\n";
        } else if (kind < 94) {
            s += "PA;PU";
            AppendInt(s, x);
            s += ',';
            AppendInt(s, y);
            s += ";CI";
            AppendInt(s, uniform(50, 1500));
            s += ";\n";
        } else if (kind < 97) {
            s += "PA;PU";
            AppendInt(s, x);
            s += ',';
            AppendInt(s, y);
            s += ";FT";
            AppendInt(s, uniform(1, 4) == 1 ? 1 : 3);
            s += ",";
            AppendInt(s, uniform(60, 200));
            s += ",45;RA";
            AppendInt(s, std::min(kPageW, x + uniform(200, 2000)));
            s += ',';
            AppendInt(s, std::min(kPageH, y + uniform(200, 2000)));
            s += ";FT1;\n";
        } else {
            // A polygon filled through the polygon buffer.
            s += "PA;PU";
            AppendInt(s, x);
            s += ',';
            AppendInt(s, y);
            s += ";PM0;PD";
            const int points = uniform(3, 12);
            for (int i = 0; i < points; ++i) {
                step(800);
                if (i)
                    s += ',';
                AppendInt(s, x);
                s += ',';
                AppendInt(s, y);
            }
            s += ";PM2;FP;PU;\n";
        }
    }
    s += "PU;SP0;";
    return s;
}

} // namespace qx::test
