// The drawing calls of the raster output device on its page. On a page large enough for several
// bands (see BandsForPicture) the calls are kept in order and played onto the page in horizontal
// bands at once, each band on a thread of its own replaying the calls that may reach its rows
// through a context clipped to them: every call is drawn exactly as one pass would draw it, so
// the page comes out the same. Kept calls are played, on one player thread and in the order they
// came, while the next ones are kept. On a smaller
// page every call goes straight to the context. A page may instead be held as its calls (HoldCalls)
// and drawn only band by band while its rows are read, so that the whole page never exists.
//
// The context itself always takes the state (pen, brush, raster operation, fill mode, text
// colour), so that it can be read back; calls that the canvas does not keep (pictures) are
// drawn on the context after Flush.
#pragma once

#include "platform/DeviceContext.h"
#include "platform/LargeImage.h"
#include "platform/Types.h"
#include "platform/WorkerPool.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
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

    // From now on, while the kept calls take at most mostBytes, none is drawn on the page: its
    // rows are read through Rows, drawn a few at a time into memory of their own, and the page's
    // own pixels are never touched (so the system gives them no memory). Rows start all zero, as
    // fresh memory from the system does, whatever the page held. Beyond the bound, or at Flush,
    // the calls are drawn on the page after all. Only before any call, and only on a page drawn
    // in bands.
    void HoldCalls(std::size_t mostBytes);
    // Whether the page is still only its held calls.
    bool Holds() const { return m_hold; }
    // Ends the batch being kept (held, or drawn when the held calls outgrow their bound); whether
    // the page is still held.
    bool Settle();

    // The rows of a held page from the top, drawn from the held calls band after band (of
    // bandRows rows; 0: as many as some megabytes hold): the next band is drawn on other threads
    // while the caller reads this one. Reading the rows changes nothing of the canvas, which must
    // be Settled and not drawn on while they are read.
    class Rows {
    public:
        explicit Rows(CBandedCanvas& canvas, int bandRows = 0);
        ~Rows();
        Rows(const Rows&) = delete;
        Rows& operator=(const Rows&) = delete;
        // Row y (0 .. height - 1, in order); null when memory for the bands ran out.
        const QRgb* Row(int y);

    private:
        struct Band;
        void Start(Band& band, int top);
        void Draw(Band& band) const;
        // Lists the calls each band plays (m_always, m_draws).
        void Sort();

        CBandedCanvas& m_canvas;
        qsizetype m_stride = 0;
        int m_rows = 0;
        std::unique_ptr<Band> m_bands[2];
        int m_current = -1;
        // The first call paints every pixel: the bands need no clearing.
        bool m_covered = false;
        // The places of the calls each band plays, in each held batch: those every band plays
        // (the state and the pen's moves), and for each band the draws that may reach its rows.
        // A plot's strokes are short, so a band goes through its own few instead of all of them.
        // Empty when memory ran out (every call is then gone through).
        std::vector<std::vector<std::uint32_t>> m_always;
        std::vector<std::vector<std::vector<std::uint32_t>>> m_draws;
    };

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
        // A polyline of two points, kept in the call itself.
        Line,
        Polyline,
        Polygon,
        PolyPolygon,
        PolyPolyline,
        Ellipse,
        Rectangle,
        FillRect,
    };
    // One kept call: a draw with the rows top..bottom it may reach; a, b, c, d its numbers (a
    // value, a place in the pens, brushes, points or counts, a count, corners). Plots keep
    // millions of them, each written to fresh memory, so they are packed into 28 bytes.
    struct Call {
        Op op;
        int top = 0;
        int bottom = -1;
        int a = 0;
        int b = 0;
        int c = 0;
        int d = 0;
    };

    struct FreeLarge {
        void operator()(uchar* memory) const;
    };
    using LargeBlock = std::unique_ptr<uchar[], FreeLarge>;
    // The calls a held batch has room for: as many as it may keep before it is put aside.
    static const std::size_t kHeldCalls;

    // Calls kept to be played together, with what they refer to.
    struct Batch {
        std::vector<Call, qx::LargeAllocator<Call>> calls;
        std::vector<POINT, qx::LargeAllocator<POINT>> points;
        std::vector<int> counts;
        std::vector<qx::DcPen> pens;
        std::vector<qx::DcBrush> brushes;
        void Clear();
        // The memory its calls and what they refer to take.
        std::size_t Bytes() const;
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
    // Gives the kept calls to the player (once the batches handed before leave room for them) and
    // keeps on in a new batch.
    void Hand();
    // Whether the player thread runs, starting it if need be.
    bool StartPlayer();
    // The player thread: draws the handed batches in order until the canvas ends.
    void PlayHanded();
    // Waits until every handed batch is drawn.
    void Wait();
    void PlayBands(const Batch& batch) const;
    // Places of calls of a batch, in order, in two lists that are played merged.
    struct CallOrder {
        const std::vector<std::uint32_t>& always;
        const std::vector<std::uint32_t>& draws;
    };
    // Draws the calls of the batch that reach rows top..bottom; with order, only the calls at
    // the places it lists, which must hold all those.
    static void Play(const Batch& batch, qx::CDeviceContext& dc, int top, int bottom,
                     const CallOrder* order = nullptr);

    // Whether the first held call to draw is a solid fill of the whole page.
    bool FirstCallCoversPage() const;
    // Keeps a batch while the page is held; once the kept calls outgrow their bound, hands them to
    // be drawn.
    void Hold();
    // Hands the held calls to the player to be drawn onto the page and stops holding.
    void Release();
    // Reserves the room of the next held batch and has a worker fault it in.
    void PrepareCalls();
    // Gives the memory made ready ahead back, once the workers are done with it.
    void DropReadyMemory();
    // Rows of a band of Rows: bandRows, or 0 for as many as some megabytes hold.
    static int RowsPerBand(const QImage& page, int bandRows);

    qx::CDeviceContext& m_dc;
    QImage& m_page;
    int m_bands = 1;
    // The calls kept so far, in order, while nothing is drawn on the page.
    bool m_hold = false;
    std::deque<Batch> m_held;
    std::size_t m_heldBytes = 0;
    std::size_t m_mostHeldBytes = 0;
    uchar* m_pixels = nullptr;
    POINT m_current{0, 0};
    Batch m_kept;
    // The batches handed to the player, in order; the first is the one being drawn. A handed
    // batch waits while the ones not yet drawn take more than m_mostHandedBytes with it: none
    // as the page is drawn while its calls come (one batch drawn while the next is kept), the
    // bound of the held calls once they were released, so that the producer goes on while the
    // player works through them.
    std::deque<Batch> m_handed;
    std::size_t m_handedBytes = 0;
    std::size_t m_mostHandedBytes = 0;
    // The last batch drawn, emptied, whose memory the next kept calls use again.
    Batch m_spare;
    bool m_ending = false;
    // Memory faulted in ahead on a worker while the calls are held: the system clears fresh pages
    // slowly, and the workers have nothing else to do before the page is drawn. The room of the
    // next held batch, and the two bands a held page's rows will be drawn in.
    std::vector<Call, qx::LargeAllocator<Call>> m_nextCalls;
    LargeBlock m_readyBands[2];
    std::size_t m_readyBandBytes = 0;
    qx::CPoolTask m_populate;
    qx::CPoolTask m_populateBands;
    // Tells the workers to leave the memory they fault in as it is.
    std::atomic<bool> m_stopPopulating{false};
    std::mutex m_lock;
    // Signalled when a batch is handed or drawn, and when the canvas ends.
    std::condition_variable m_changed;
    std::thread m_player;
};
