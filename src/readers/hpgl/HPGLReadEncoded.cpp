// Encoded polylines (PE): flag characters and coordinates written as variable-length base-64 or
// base-32 numbers, and the polyline accumulator through which they are drawn.
#include "readers/hpgl/HPGLRead.h"

#include "readers/hpgl/HpglHelpers.h"

#include <algorithm>
#include <cmath>

using namespace hpgl;

// Decodes the byte stream of one PE command and draws it as runs of connected points.
// DecodePolyline handles the flag characters and reads coordinates through DecodePECoordinate,
// whose m_bPEEnd tells it that the data ended inside a number. Points gather in m_run in user
// units until a pen-up move, a pen change, a full run or the end flushes them to EmitPolyline. A
// run of one point draws nothing, so each run has to begin with the point its first line starts
// from. In polygon mode points go to DrawTo and MoveTo instead.
void HPGLRead::FlushPolyline()
{
    if (m_run.count >= 2) {
        for (int i = 0; i < m_run.count; ++i)
            ToPlotter(m_run.x[i], m_run.y[i], m_runPoints[i].x, m_runPoints[i].y);
        EmitPolyline(m_run.count, m_runPoints);
    }
    m_run.count = 0;
}

void HPGLRead::AppendPolylinePoint(double x, double y)
{
    if (m_run.count >= kPolylineRun) {
        // A long run continues as a new polyline from the last point drawn.
        const double lx = m_run.x[m_run.count - 1], ly = m_run.y[m_run.count - 1];
        FlushPolyline();
        m_run.x[0] = lx;
        m_run.y[0] = ly;
        m_run.count = 1;
    }
    m_run.x[m_run.count] = x;
    m_run.y[m_run.count] = y;
    ++m_run.count;
    m_dPenX = x;
    m_dPenY = y;
}

double HPGLRead::DecodePECoordinate()
{
    BYTE c;
    do
        c = GetByte(false);
    while (c <= 32 && !AtStop());
    // No digit byte is below 63, so a ';' here (or the end of the input) ends the data instead
    // of being taken as a digit and swallowing the next instruction.
    if (c == '7' || c == ';') {
        m_bPEEnd = true;
        return 0;
    }
    // Digits come lowest first, and the lowest bit of the first one is the sign. With the
    // defaults, byte 211 gives 20 and so 10, and 212 gives 21 and so -10. Bytes 71 and 194 give
    // 0.5 * 8 + 32 * 3 = 100.
    const int d0 = (c + 1) & m_nPEMask;
    double w = (d0 & 1) ? -m_dPEFraction : m_dPEFraction;
    double value = w * (d0 & ~1);
    BYTE last = c;
    // A byte below the threshold means that more digits follow.
    while (last < m_nPEThreshold && !AtStop() && !m_bPEEnd) {
        const BYTE b = GetByte(false);
        if (b == ';' || b == '7') {
            m_bPEEnd = true;
            break;
        }
        w *= m_nPEBase;
        value += w * ((b + 1) & m_nPEMask);
        last = b;
    }
    return value;
}

bool HPGLRead::DecodePEInteger(int& value)
{
    const bool sevenBit = m_nPEBits == 5;
    const int maxNonFinal = sevenBit ? 3 : 2;
    const int nonFinalHigh = sevenBit ? 94 : 126;
    const int finalLow = sevenBit ? 95 : 191;
    const int finalHigh = sevenBit ? 126 : 254;
    std::uint32_t n = 0;
    for (int i = 0;; ++i) {
        const BYTE b = GetByte(false);
        if (AtStop())
            return false;
        if (b >= finalLow && b <= finalHigh) {
            n |= static_cast<std::uint32_t>(b - finalLow) << (m_nPEBits * i);
            break;
        }
        // At most three base-64 or four base-32 digits are accepted, so the shifts stay within 32
        // bits. The offending byte is put back and value is left untouched.
        if (b < 63 || b > nonFinalHigh || i == maxNonFinal) {
            UngetByte();
            return false;
        }
        n |= static_cast<std::uint32_t>(b - 63) << (m_nPEBits * i);
    }
    const int magnitude = static_cast<int>(n >> 1);
    value = (n & 1) ? -magnitude : magnitude;
    return true;
}

void HPGLRead::DecodePolyline()
{
    m_dPEFraction = 0.5;
    m_nPEThreshold = 191;
    m_nPEMask = 63;
    m_nPEBits = 6;
    m_nPEBase = 64;
    m_bPEEnd = false;
    bool penFlag = true;
    // A '<' lifts the pen for the next pair only; the pair after that draws again.
    bool penUpPending = false;
    bool rectangles = false;
    bool absoluteNext = false;
    int pen = 0;

    m_run.count = 0;
    // The run starts at the pen, so the first pair draws a line from there.
    AppendPolylinePoint(m_dPenX, m_dPenY);
    const auto finish = [&] {
        m_bPenDown = penFlag;
        FlushPolyline();
    };
    for (;;) {
        const BYTE b = GetByte(false);
        if (b == ';' || m_bAbort || m_bPEEnd || m_bEnd) {
            finish();
            return;
        }
        if (b <= 32)
            continue;
        // The high bit is ignored, so a flag is recognised with or without it.
        switch (b & 0x7F) {
        case '7':
            m_nPEThreshold = 95;
            m_nPEMask = 31;
            m_nPEBits = 5;
            m_nPEBase = 32;
            continue;
        case '9':
            // Not an HPGL/2 flag: some drivers use it for filled rectangles.
            FlushPolyline();
            rectangles = true;
            continue;
        case ':': {
            int v = 0;
            if (DecodePEInteger(v))
                pen = v;
            if (!m_bPolygonMode) {
                // Points gathered so far must be drawn with the old pen; the new run then restarts
                // from the same position.
                FlushPolyline();
                SelectPenNumber(pen);
                AppendPolylinePoint(m_dPenX, m_dPenY);
            }
            continue;
        }
        case '<':
            penFlag = false;
            rectangles = false;
            penUpPending = true;
            continue;
        case '=':
            absoluteNext = true;
            continue;
        case '>': {
            int k = 0;
            // 0.5 makes up for the sign bit, and each fraction bit halves it again: k = 7 gives
            // 1/256. The cap keeps k + 1 from overflowing.
            if (DecodePEInteger(k))
                m_dPEFraction = std::ldexp(1.0, k < 0 ? -1 : -(std::min(k, 2000) + 1));
            continue;
        }
        default:
            break;
        }
        UngetByte();
        double x = DecodePECoordinate();
        double y = DecodePECoordinate();
        // A pair cut short is dropped, and the byte that ended it goes back to the stream.
        if (m_bPEEnd) {
            UngetByte();
            finish();
            return;
        }
        if (penUpPending)
            penUpPending = false;
        else
            penFlag = true;
        if (!absoluteNext) {
            x += m_dPenX;
            y += m_dPenY;
        }
        if (rectangles) {
            const double w = DecodePECoordinate();
            const double h = DecodePECoordinate();
            if (m_bPEEnd) {
                UngetByte();
                finish();
                return;
            }
            const POINT a = ToPlotter(x, y);
            const POINT c = ToPlotter(x + w, y + h);
            FilledRectangle(a.x, a.y, c.x, c.y);
            MoveTo(x, y);
            penFlag = false;
        } else if (m_bPolygonMode) {
            if (penFlag)
                DrawTo(x, y);
            else
                MoveTo(x, y);
        } else {
            // Flushing first makes the new point the start of a fresh run, so no line leads to it.
            if (!penFlag)
                FlushPolyline();
            AppendPolylinePoint(x, y);
        }
        if (!rectangles && m_cSymbolMode) {
            const double px = m_dPenX, py = m_dPenY;
            DrawSymbol(px - m_dCharWidth / 2, py - m_dCharHeight / 2);
            m_dPenX = px;
            m_dPenY = py;
        }
        absoluteNext = false;
    }
}
