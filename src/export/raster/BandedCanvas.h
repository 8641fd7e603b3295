// The drawing calls of the raster output device on its page. On a page large enough for several
// bands (see BandsForPicture) the calls are kept in order and played onto the page in horizontal
// bands at once, each band on a thread of its own replaying the calls that may reach its rows
// through a context clipped to them: every call is drawn exactly as one pass would draw it, so
// the page comes out the same. Kept calls are played while the next ones are kept. On a smaller
// page every call goes straight to the context.
//
// The context itself always takes the state (pen, brush, raster operation, fill mode, text
// colour), so that it can be read back; calls that the canvas does not keep (pictures) are
// drawn on the context after Flush.
#pragma once

#include "platform/DeviceContext.h"
#include "platform/Types.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

class CBandedCanvas {
public:
    // dc draws on page, a 32-bit picture; both outlive the canvas. bands 0: as many as the page
    // is worth (BandsForPicture).
    CBandedCanvas(qx::CDeviceContext& dc, QImage& page, int bands = 0);
    ~CBandedCanvas();
    CBandedCanvas(const CBandedCanvas&) = delete;
    CBandedCanvas& operator=(const CBandedCanvas&) = delete;

    qx::DcPen SelectPen(const qx::DcPen& pen);
    qx::DcBrush SelectBrush(const qx::DcBrush& brush);
    int SetROP2(int rop2);
    int SetPolyFillMode(int mode);
    COLORREF SetTextColor(COLORREF color);
    int GetROP2() const { return m_dc.GetROP2(); }
    const qx::DcBrush& GetBrush() const { return m_dc.GetBrush(); }

    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Polyline(const POINT* points, int count);
    void Polygon(const POINT* points, int count);
    void PolyPolygon(const POINT* points, const int* counts, int polygonCount);
    void PolyPolyline(const POINT* points, const int* counts, int polylineCount);
    void Ellipse(int left, int top, int right, int bottom);
    void Rectangle(int left, int top, int right, int bottom);
    void FillRect(const RECT& rect, const qx::DcBrush& brush);

    // Draws every kept call onto the page; after it the page shows all that was asked.
    void Flush();

private:
    enum class Op : std::uint8_t {
        Pen,
        Brush,
        Rop2,
        FillMode,
        TextColor,
        BkColor,
        MoveTo,
        LineTo,
        Polyline,
        Polygon,
        PolyPolygon,
        PolyPolyline,
        Ellipse,
        Rectangle,
        FillRect,
    };
    // One kept call: a draw with the rows top..bottom it may reach; a, b, c, d its numbers (a
    // value, a place in the pens, brushes, points or counts, a count, corners).
    struct Call {
        Op op;
        int top = 0;
        int bottom = -1;
        std::int64_t a = 0;
        int b = 0;
        int c = 0;
        int d = 0;
    };

    // Calls kept to be played together, with what they refer to.
    struct Batch {
        std::vector<Call> calls;
        std::vector<POINT> points;
        std::vector<int> counts;
        std::vector<qx::DcPen> pens;
        std::vector<qx::DcBrush> brushes;
        void Clear();
    };

    bool Kept() const { return m_bands > 1; }
    // Before the first kept call the state the context has now, so that every band starts there.
    void Begin();
    // Rows from top to bottom widened by what the current pen can reach beyond its line.
    void Draw(Call call, long long top, long long bottom, bool pen = true);
    void KeepPoints(const POINT* points, int count, long long& top, long long& bottom);
    // A call with one run of points, or with several runs of counts[i] points.
    void Shape(Op op, void (qx::CDeviceContext::*draw)(const POINT*, int), const POINT* points, int count);
    void Shapes(Op op, void (qx::CDeviceContext::*draw)(const POINT*, const int*, int), const POINT* points,
                const int* counts, int shapeCount);
    // Starts playing the kept calls (once the batch before them is drawn) and keeps on in a new
    // batch.
    void Hand();
    // Waits until the batch being played is drawn.
    void Wait();
    void PlayBands(const Batch& batch) const;
    static void Play(const Batch& batch, qx::CDeviceContext& dc, int top, int bottom);

    qx::CDeviceContext& m_dc;
    QImage& m_page;
    int m_bands = 1;
    uchar* m_pixels = nullptr;
    POINT m_current{0, 0};
    Batch m_kept;
    Batch m_playing;
    std::thread m_player;
};
