// The view's printing: preparing a job (dialog, print-to printer, paper orientation), the scale
// and page count of the job, and each printed page - fitted or at a real scale, centred, shifted
// by the printer offsets, a displayed portion, a selected region or one tile of a poster.
#include "app/Settings.h"
#include "docview/FrameServices.h"
#include "docview/PrinterDevice.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/print/PrintInfo.h"
#include "docview/print/PrinterRecord.h"
#include "docview/print/QXPrintDialog.h"
#include "export/pdf/PdfPaintDevice.h"
#include "markup/Annotate.h"
#include "model/WorkLimit.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "util/Geometry.h"
#include "util/PathHelpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QPrintPreviewDialog>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using qx::print::kTextNoPrinter;
const QString kTextPrintToPdf = QStringLiteral("The print dialog can print to a PDF file instead.");

constexpr auto Trunc = &qx::util::TruncToInt;

// One band picture holds at most this much: a page of any size and resolution is rasterised a
// band at a time.
constexpr std::int64_t kBandBytes = 32LL * 1024 * 1024;
// The finest resolution a printed picture needs: paper shows nothing finer of a highlighted area,
// and a preview is looked at on a screen.
constexpr int kPrintRasterDpi = 600;
constexpr int kPreviewRasterDpi = 150;
// A preview page is one picture made at about screen resolution and of at most this many pixels,
// whatever the paper: its memory stays bounded where a recording of a large plot's vectors would
// hold every one of them.
constexpr int kPreviewPageDpi = 96;
constexpr double kPreviewPagePixels = 16.0e6;
// The search for where transparent markup lies looks at a picture of at most this many pixels.
constexpr double kProbePixels = 2.0e6;

// The status text of a job at a page, and at a band of its pictures when it has more than one.
void ShowPrintProgress(const CPrintInfo& info, int band, int bands)
{
    const int pages = std::max(1, info.m_nPagesToDo);
    const double within = bands > 0 ? static_cast<double>(band) / bands : 0.0;
    qx::Progress().SetProgress(static_cast<int>(100.0 * (info.m_nPagesDone + within) / pages));
    qx::docview::CFrameServices* frame = qx::docview::Frame();
    if (!frame)
        return;
    QString text = QStringLiteral("Printing file... page %1 of %2").arg(info.m_nPagesDone + 1).arg(pages);
    if (bands > 1)
        text += QStringLiteral(", picture band %1 of %2").arg(std::min(band + 1, bands)).arg(bands);
    frame->SetStatusMessage(text + QStringLiteral(" (Esc cancels)"));
}

// The box of what is not white in the picture; empty when all of it is.
QRect InkBounds(const QImage& picture)
{
    int left = picture.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Why a page stops when its picture cannot be made.
QString NoMemoryForPicture(int width, int height)
{
    return QStringLiteral("there is not enough memory for a picture of %1 x %2 pixels")
        .arg(width)
        .arg(height);
}

// The metrics of a page scaled down by `f` (at most 1), as a picture standing for it has them.
PRINTMETRICS ScaledMetrics(const PRINTMETRICS& m, double f)
{
    const auto scaled = [f](int v) { return std::max(1, Trunc(v * f + 0.5)); };
    PRINTMETRICS s = m;
    s.horzRes = scaled(m.horzRes);
    s.vertRes = scaled(m.vertRes);
    s.logPixelsX = scaled(m.logPixelsX);
    s.logPixelsY = scaled(m.logPixelsY);
    s.physicalOffsetX = Trunc(m.physicalOffsetX * f + 0.5);
    s.physicalOffsetY = Trunc(m.physicalOffsetY * f + 0.5);
    s.physicalWidth = scaled(m.physicalWidth);
    s.physicalHeight = scaled(m.physicalHeight);
    return s;
}

// Whole sheets needed to cover `extent` device pixels with sheets of `sheet` pixels.
int SheetsFor(double extent, int sheet)
{
    if (sheet <= 0 || !(extent > 0))
        return 1;
    const double n = std::ceil(extent / sheet);
    return n >= 65535.0 ? 65535 : std::max(1, static_cast<int>(n));
}

} // namespace

PRINTMETRICS PRINTMETRICS::Of(const QPrinter& printer)
{
    PRINTMETRICS m;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    m.horzRes = page.width();
    m.vertRes = page.height();
    m.logPixelsX = printer.logicalDpiX();
    m.logPixelsY = printer.logicalDpiY();
    m.physicalOffsetX = page.left() - paper.left();
    m.physicalOffsetY = page.top() - paper.top();
    m.physicalWidth = paper.width();
    m.physicalHeight = paper.height();
    m.bitsPixel = printer.colorMode() == QPrinter::Color ? 24 : 8;
    return m;
}

void CQuorvexView::CapturePrintClient()
{
    m_rcPrintClient = RECT{0, 0, viewport()->width(), viewport()->height()};
}

BOOL CQuorvexView::StorePrintRegion(const RECT& region)
{
    RECT r{std::min(region.left, region.right), std::min(region.top, region.bottom),
           std::max(region.left, region.right), std::max(region.top, region.bottom)};
    m_rcPrintRegion = r;
    // A slip of the mouse is not a region: both sides need 6 drawing units.
    m_bPrintRegionSelected =
        (static_cast<long long>(r.right) - r.left >= 6 && static_cast<long long>(r.bottom) - r.top >= 6)
            ? TRUE
            : FALSE;
    return m_bPrintRegionSelected;
}

void CQuorvexView::SetPrintRegion(const RECT& region)
{
    if (StorePrintRegion(region))
        QMetaObject::invokeMethod(
            this, [this] { OnFilePrint(); }, Qt::QueuedConnection);
}

void CQuorvexView::ClearPrintRegion()
{
    m_bPrintRegionSelected = FALSE;
}

void CQuorvexView::OnSelectPrintRegion()
{
    if (!m_pDocument)
        return;
    if (m_nToolMode == TOOLMODE_PRINTREGION) {
        m_nToolMode = TOOLMODE_NONE;
        SetToolCursor(0);
    } else {
        EndMarkupMode();
        m_nToolMode = TOOLMODE_PRINTREGION;
        SetToolCursor(16);
    }
}

BOOL CQuorvexView::OnPreparePrinting(CPrintInfo& info)
{
    QPrinter& printer = *info.m_pPrinter;
    if (info.m_bDirect) {
        CapturePrintClient();
        // A print-to request names its printer (or takes the application's); the paper and
        // orientation of the plot settings apply to it.
        const bool printTo = !info.m_strPrinterName.isEmpty() || info.m_bPrintTo;
        if (!info.m_strPrinterName.isEmpty() && !qx::print::SelectPrinter(printer, info.m_strPrinterName))
            return FALSE;
        if (printTo && (theSettings.PaperSize != -1 || theSettings.Orientation != 1 ||
                        !theSettings.PrintPaperName.isEmpty())) {
            bool apply = true;
            if (theSettings.PrintPaperName.isEmpty()) {
                if (theSettings.PaperSize != -1) {
                    const QPageSize::PageSizeId id = QPageSize::id(theSettings.PaperSize);
                    if (id != QPageSize::Custom)
                        printer.setPageSize(QPageSize(id));
                }
            } else {
                PAPERINFO paper;
                apply = CSettings::FindPaperSizeW(theSettings.PrintPaperName, paper) != FALSE;
                if (apply) {
                    const double f = paper.unit == 0 ? 1.0 : 25.4;
                    const QPageSize size(QSizeF(paper.width * f, paper.height * f), QPageSize::Millimeter,
                                         QString(), QPageSize::FuzzyMatch);
                    apply = size.isValid();
                    if (apply)
                        printer.setPageSize(size);
                }
            }
            if (apply)
                printer.setPageOrientation(theSettings.Orientation == 2 ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
        }
        // A bin named by the plot settings feeds the job, also when they name nothing else; a
        // printer without it keeps its own.
        if (printTo && !theSettings.PrintPaperBin.isEmpty())
            qx::print::SelectPaperBin(printer, theSettings.PrintPaperBin);
    } else {
        CQXPrintDialog dialog(printer, this);
        dialog.m_bPortionChosen = theSettings.PrintPortion ? TRUE : FALSE;
        dialog.m_nMinPage = 1;
        dialog.m_nMaxPage = m_pDocument ? std::max(1, m_pDocument->GetPageCount()) : 1;
        dialog.m_bSelectedAreaEnabled = m_bPrintRegionSelected;
        const int result = dialog.DoModal();
        info.m_bSelectedArea = dialog.m_bSelectedArea;
        info.m_bPreviewRequested = dialog.m_bPreviewRequested;
        if (dialog.m_bPreviewRequested) {
            if (!dialog.m_bSelectedArea)
                m_bPrintRegionSelected = FALSE;
            QMetaObject::invokeMethod(
                this, [this] { OnFilePrintPreview(); }, Qt::QueuedConnection);
            return FALSE;
        }
        if (result != QDialog::Accepted)
            return FALSE;
        info.m_bPageRange = dialog.PageRangeChosen() ? TRUE : FALSE;
        info.m_nFromPage = dialog.FromPage();
        info.m_nToPage = dialog.ToPage();
        // The printer chosen here is the one the next print (and the next start) uses.
        qx::print::RememberPrinter(printer);
    }
    if (theSettings.AutoRotate && m_pDocument) {
        double wr = 0, hr = 0;
        GetRotatedPageSize(wr, hr);
        const PRINTMETRICS m = PRINTMETRICS::Of(printer);
        const bool paperPortrait = m.vertRes >= m.horzRes;
        const bool drawingPortrait = hr >= wr;
        if (paperPortrait != drawingPortrait) {
            const bool landscapeNow = printer.pageLayout().orientation() == QPageLayout::Landscape;
            printer.setPageOrientation(landscapeNow ? QPageLayout::Portrait : QPageLayout::Landscape);
        }
    }
    return TRUE;
}

void CQuorvexView::OnBeginPrinting(const PRINTMETRICS& m, CPrintInfo& info)
{
    m_nPrintWidth = m.horzRes;
    m_nPrintHeight = m.vertRes;
    m_bPrintRegion = info.m_bDirect ? FALSE : info.m_bSelectedArea;
    m_bPreview = info.m_bPreview;
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    // The displayed portion chosen in the print dialog stays chosen for the next prints from the
    // window; a batch, a hot folder or the command line prints the whole drawing, not what a
    // window it never showed would show.
    m_bPrintPortion = theSettings.PrintPortion && !info.m_bUnattended && !m_bPrintRegion && m_dZoom > 0;
    const bool portion = m_bPrintPortion;
    const int pageCount = m_pDocument ? std::max(1, m_pDocument->GetPageCount()) : 1;
    m_nPosterColumns = 1;
    m_nPosterRows = 1;
    if (theSettings.FitToPage) {
        double wf = wr, hf = hr;
        if (m_bPrintRegion) {
            wf = static_cast<double>(m_rcPrintRegion.right) - m_rcPrintRegion.left;
            hf = static_cast<double>(m_rcPrintRegion.bottom) - m_rcPrintRegion.top;
        } else if (portion) {
            wf = std::min(wr, (m_rcPrintClient.right - m_rcPrintClient.left) / m_dZoom);
            hf = std::min(hr, (m_rcPrintClient.bottom - m_rcPrintClient.top) / m_dZoom);
        }
        // An empty page or region has nothing to scale to: it prints blank.
        m_dPrintZoom = (wf > 0 && hf > 0) ? std::min(m_nPrintHeight / hf, m_nPrintWidth / wf) : 0.0;
        m_nPosterRows = (m_bPrintRegion || portion) ? 1 : pageCount;
    } else {
        const int res = m_pDocument ? m_pDocument->GetResolution() : 0;
        m_dPrintZoom = res > 0 ? m.logPixelsX / static_cast<double>(res) * theSettings.PrintScale : 0.0;
        if (m_bPrintRegion || portion) {
        } else if (theSettings.PosterMode) {
            m_nPosterColumns = SheetsFor(wr * m_dPrintZoom, m_nPrintWidth);
            m_nPosterRows = SheetsFor(hr * m_dPrintZoom, m_nPrintHeight);
            if (theSettings.PosterPagesX > 0 && theSettings.PosterPagesY > 0) {
                m_nPosterColumns = std::min(m_nPosterColumns, theSettings.PosterPagesX);
                m_nPosterRows = std::min(m_nPosterRows, theSettings.PosterPagesY);
            }
        } else {
            m_nPosterRows = pageCount;
        }
    }
    info.m_nMinPage = 1;
    info.m_nMaxPage = static_cast<int>(std::min<long long>(65535LL, 1LL * m_nPosterColumns * m_nPosterRows));
}

void CQuorvexView::OnPrint(qx::CDeviceContext& dc, const PRINTMETRICS& m, CPrintInfo& info)
{
    m_nPrintPage = info.m_nCurPage - 1;
    DrawPrintedPage(dc, m, info);
}

void CQuorvexView::OnEndPrinting()
{
    m_bPrintRegion = FALSE;
}

bool CQuorvexView::DrawPrintedMarkup(qx::CDeviceContext& dc, const PRINTMETRICS& m, CPrintInfo& info,
                                     double z, int ox, int oy, const RECT& clip, int page)
{
    CAnnotate* markup = m_pDocument->GetAnnotate();
    const BOOL printing = m_bPreview ? FALSE : TRUE;
    // The markup is printed in the colours of the drawing under it: "Print In Monochrome" turns
    // both black, whatever the window shows.
    const auto draw = [&](qx::CDeviceContext& target, double zoom, int x, int y, const RECT& area,
                          CAnnotate::Part part) {
        markup->Draw(&target, zoom, x, y, -m_dRotation, &area, printing, m_bMirror, m_bFlip,
                     theSettings.PrintMonochrome, theSettings.Grayscale, 0xFFFFFF, page, part);
    };
    if (dc.HasRasterOps() || dc.BlendsMask()) {
        draw(dc, z, ox, oy, clip, CAnnotate::Part::All);
        return true;
    }
    // A printer takes the opaque elements as they are: lines, shapes and texts stay vectors.
    draw(dc, z, ox, oy, clip, CAnnotate::Part::Opaque);
    if (!markup->HasTransparentElements(page))
        return true;

    // Transparent elements show the drawing through them, which needs the drawing's pixels: the
    // part of the page they cover is printed as pictures of drawing and markup together, made
    // at the resolution the paper needs and a band at a time.
    const int width = clip.right - clip.left;
    const int height = clip.bottom - clip.top;
    if (width <= 0 || height <= 0)
        return true;
    const double fp = std::min(1.0, std::sqrt(kProbePixels / (static_cast<double>(width) * height)));
    QImage probe(std::max(1, Trunc(width * fp + 1)), std::max(1, Trunc(height * fp + 1)),
                 QImage::Format_RGB32);
    if (probe.isNull())
        return true;
    probe.fill(0xFFFFFFFFu);
    {
        qx::CDeviceContext probeDc(probe);
        probeDc.SetLogPixels(std::max(1, Trunc(dc.LogPixelsX() * fp)),
                             std::max(1, Trunc(dc.LogPixelsY() * fp)));
        const RECT all{0, 0, probe.width(), probe.height()};
        draw(probeDc, z * fp, Trunc((ox - clip.left) * fp), Trunc((oy - clip.top) * fp), all,
             CAnnotate::Part::Transparent);
    }
    const QRect ink = InkBounds(probe);
    if (ink.isEmpty())
        return true;
    // A probe pixel stands for 1 / fp device pixels; a margin of two of them takes in what the
    // coarse picture rounded away.
    const int margin = Trunc(2 / fp) + 2;
    const int left = std::max(clip.left, clip.left + Trunc(ink.left() / fp) - margin);
    const int top = std::max(clip.top, clip.top + Trunc(ink.top() / fp) - margin);
    const int right = std::min(clip.right, clip.left + Trunc((ink.right() + 1) / fp) + margin);
    const int bottom = std::min(clip.bottom, clip.top + Trunc((ink.bottom() + 1) / fp) + margin);
    if (right <= left || bottom <= top)
        return true;

    const int dpi = std::max(1, m.logPixelsX);
    const double f =
        std::min(1.0, static_cast<double>(m_bPreview ? kPreviewRasterDpi : kPrintRasterDpi) / dpi);
    const int columns = std::max(1, Trunc((right - left) * f + 0.999));
    const int rows = std::max(1, Trunc((bottom - top) * f + 0.999));
    const int bandRows = static_cast<int>(
        std::clamp<std::int64_t>(kBandBytes / (4LL * columns), 1, static_cast<std::int64_t>(rows)));
    const int bands = (rows + bandRows - 1) / bandRows;
    QPainter& painter = dc.Painter();
    // One picture serves every band: memory a page of bands touches once, not again for each.
    QImage sheet(columns, bandRows, QImage::Format_RGB32);
    if (sheet.isNull()) {
        info.m_strStopReason = NoMemoryForPicture(columns, bandRows);
        return true;
    }
    for (int band = 0; band < bands; ++band) {
        ShowPrintProgress(info, band, bands);
        if (!qx::Progress().SetProgress(-1))
            return false;
        const int first = band * bandRows;
        const int count = std::min(bandRows, rows - first);
        // A shorter last band uses the top rows of the picture.
        sheet.fill(0xFFFFFFFFu);
        {
            qx::CDeviceContext band(sheet);
            band.SetLogPixels(std::max(1, Trunc(dc.LogPixelsX() * f)),
                              std::max(1, Trunc(dc.LogPixelsY() * f)));
            const RECT area{0, 0, columns, count};
            const int x = Trunc((ox - left) * f);
            const int y = Trunc((oy - top) * f - first);
            m_pDocument->Draw(band, z * f, x, y, -m_dRotation, &area, printing, m_bFill, m_bMirror, m_bFlip,
                              theSettings.PrintMonochrome, theSettings.Grayscale, 0xFFFFFF, m_PenTable.data(),
                              m_PenVisible.data(), 0);
            draw(band, z * f, x, y, area, CAnnotate::Part::All);
        }
        // The band's rows are handed over as a picture of their own over the same pixels: a
        // writer given part of a picture copies that part out first.
        const QImage rowsOfBand(sheet.constBits(), columns, count, sheet.bytesPerLine(), sheet.format());
        painter.drawImage(QRectF(left, top + first / f, columns / f, count / f), rowsOfBand);
    }
    ShowPrintProgress(info, bands, bands);
    return qx::Progress().SetProgress(-1) != FALSE;
}

void CQuorvexView::DrawPrintedPage(qx::CDeviceContext& dc, const PRINTMETRICS& m, CPrintInfo& info)
{
    if (!m_pDocument)
        return;
    QPainter& painter = dc.Painter();
    if (theSettings.WatermarkEnable && theSettings.WatermarkOrder == 0)
        DrawWatermark(dc, m, m.horzRes, m.vertRes);

    const double z = m_dPrintZoom;
    int pw = m_nPrintWidth;
    int ph = m_nPrintHeight;
    const bool poster = !theSettings.FitToPage && theSettings.PosterMode;
    const bool portion = m_bPrintPortion;
    double wr = 0, hr = 0;
    GetRotatedPageSize(wr, hr);
    const double regionW = static_cast<double>(m_rcPrintRegion.right) - m_rcPrintRegion.left;
    const double regionH = static_cast<double>(m_rcPrintRegion.bottom) - m_rcPrintRegion.top;
    const double clientW = (m_rcPrintClient.right - m_rcPrintClient.left) / (m_dZoom > 0 ? m_dZoom : 1.0);
    const double clientH = (m_rcPrintClient.bottom - m_rcPrintClient.top) / (m_dZoom > 0 ? m_dZoom : 1.0);

    painter.save();
    RECT clip{0, 0, pw, ph};
    bool clipSet = false;
    if (theSettings.CenterOnPage) {
        double wd = wr, hd = hr;
        if (m_bPrintRegion) {
            wd = std::min(wd, regionW);
            hd = std::min(hd, regionH);
        } else if (portion) {
            wd = std::min(wd, clientW);
            hd = std::min(hd, clientH);
        }
        const double dw = wd * z, dh = hd * z, aw = pw, ah = ph;
        double cx = 0, cy = 0;
        if (dw < aw) {
            cx = (aw - dw) / 2;
        } else if (!poster) {
            cx = -(dw - aw) / 2;
            pw += Trunc((dw - aw) / 2);
        }
        if (ah > dh) {
            cy = (ah - dh) / 2;
        } else if (!poster) {
            cy = -(dh - ah) / 2;
            ph += Trunc((dh - ah) / 2);
        }
        painter.translate(Trunc(cx), Trunc(cy));
        if (m_bPrintRegion || portion) {
            const int c1 = cx < 0 ? Trunc(-cx) : 0;
            const int c2 = cy < 0 ? Trunc(-cy) : 0;
            clip = RECT{c1, c2, Trunc(dw - c1), Trunc(dh - c2)};
            clipSet = true;
        }
    } else if (m_bPrintRegion) {
        clip = RECT{0, 0, Trunc(regionW * z), Trunc(regionH * z)};
        clipSet = true;
    } else if (portion) {
        clip = RECT{0, 0, Trunc(clientW * z), Trunc(clientH * z)};
        clipSet = true;
    }

    int ox = 0, oy = 0;
    int drawnPage = m_nPage;
    if (m_bPrintRegion) {
        ox = -Trunc(m_rcPrintRegion.left * z);
        oy = -Trunc(z * m_rcPrintRegion.top);
    } else if (portion) {
        const int sx = horizontalScrollBar() ? horizontalScrollBar()->value() : 0;
        const int sy = verticalScrollBar() ? verticalScrollBar()->value() : 0;
        ox = -Trunc(sx / m_dZoom * z);
        oy = -Trunc(z * sy / m_dZoom);
    } else {
        clip = RECT{0, 0, pw, ph};
        if (poster && (m_nPosterColumns > 1 || m_nPosterRows > 1)) {
            const int columns = std::max(1, m_nPosterColumns);
            ox = -(m_nPrintPage % columns) * pw;
            oy = -(m_nPrintPage / columns) * ph;
        } else if (!poster) {
            int loaded = 0;
            m_pDocument->SetPage(m_nPrintPage, loaded);
            drawnPage = m_nPrintPage;
        }
    }
    ox += Trunc(theSettings.XOffset * m.logPixelsX);
    oy += Trunc(theSettings.YOffset * m.logPixelsY);

    if (clipSet)
        dc.SetClipRect(&clip);
    if (z > 0) {
        // A page drawn only in part must not pass for the whole page: the renders that ran out of
        // their steps are counted, and a picture that could not be made says so in its result.
        CZuvezed* model = m_pDocument->GetModel();
        const std::int64_t cutsBefore = model ? qx::model::RenderWorkCuts(*model) : 0;
        // Raster operations and transparent pictures go through a memory picture of the page.
        qx::docview::CPrinterDevice device(&dc);
        device.m_nHorzRes = m_nPrintWidth;
        device.m_nVertRes = m_nPrintHeight;
        device.m_nBitsPixel = m.bitsPixel;
        ShowPrintProgress(info, 0, 0);
        const int drawn =
            m_pDocument->Draw(dc, z, ox, oy, -m_dRotation, &clip, m_bPreview ? 0 : 1, m_bFill, m_bMirror,
                              m_bFlip, theSettings.PrintMonochrome, theSettings.Grayscale, 0xFFFFFF,
                              m_PenTable.data(), m_PenVisible.data(), 0, &device);
        bool going = qx::Progress().SetProgress(-1) != FALSE;
        if (going && m_bShowMarkup) {
            going = DrawPrintedMarkup(dc, m, info, z, ox, oy, clip, drawnPage);
            m_pDocument->GetAnnotate()->SetPage(m_nPage);
        }
        if (!going) {
            info.m_bCancelled = TRUE;
        } else if (model && qx::model::RenderWorkCuts(*model) != cutsBefore) {
            info.m_strStopReason =
                QStringLiteral("drawing it takes more work than a file of its size may (%1 million steps, "
                               "setting \"WorkPerInputByte\")")
                    .arg((qx::model::WorkAllowed(*model) + 999999) / 1000000);
        } else if (drawn < 0) {
            info.m_strStopReason = QStringLiteral("a picture of the drawing needs more memory than the "
                                                  "document may use (setting \"DocumentMemoryMB\")");
        }
        if (!info.m_strStopReason.isEmpty())
            info.m_nStoppedPage = info.m_nCurPage;
    }
    dc.SetClipRect(nullptr);
    painter.restore();

    if (theSettings.WatermarkEnable && theSettings.WatermarkOrder == 1)
        DrawWatermark(dc, m, m.horzRes, m.vertRes);
    DrawHeaderFooter(dc, m);
    if (m_pDocument->GetCurrentPage() != m_nPage) {
        int loaded = 0;
        m_pDocument->SetPage(m_nPage, loaded);
    }
}

BOOL CQuorvexView::PrintPages(QPrinter& printer, CPrintInfo& info)
{
    info.m_pPrinter = &printer;
    const PRINTMETRICS device = PRINTMETRICS::Of(printer);
    // A PDF file is written by our own writer, several times faster than the printer's, with the
    // printer's paper, margins and resolution. Grey printing stays with the printer.
    std::unique_ptr<CPdfPaintDevice> file;
    if (!info.m_bPreview && printer.outputFormat() == QPrinter::PdfFormat &&
        !printer.outputFileName().isEmpty() && printer.colorMode() == QPrinter::Color) {
        file =
            std::make_unique<CPdfPaintDevice>(printer.pageLayout(), printer.resolution(), printer.fullPage());
        file->SetTitle(printer.docName());
        if (!file->Open(printer.outputFileName()))
            return FALSE;
    }
    qx::CDeviceContext dc(file ? static_cast<QPaintDevice&>(*file) : printer);
    if (!dc.Painter().isActive())
        return FALSE;
    // Our writer blends highlights with the drawing below them: they stay vectors.
    dc.SetBlendsMask(file != nullptr);
    // A preview draws each page into a picture at screen resolution and shows that.
    double previewScale = 1.0;
    if (info.m_bPreview && device.horzRes > 0 && device.vertRes > 0) {
        previewScale = std::min(
            {1.0, static_cast<double>(kPreviewPageDpi) / std::max(1, device.logPixelsX),
             std::sqrt(kPreviewPagePixels / (static_cast<double>(device.horzRes) * device.vertRes))});
    }
    const PRINTMETRICS metrics = info.m_bPreview ? ScaledMetrics(device, previewScale) : device;
    OnBeginPrinting(metrics, info);
    int first = info.m_nMinPage, last = info.m_nMaxPage;
    if (info.m_bPageRange) {
        first = std::max(first, info.m_nFromPage);
        last = std::min(last, info.m_nToPage);
    }
    // A printer that makes no copies of its own (a PDF file) is given the pages once for each
    // copy: the whole range, then again, unless the copies are not to be collated.
    const int count = last - first + 1;
    const int copies =
        info.m_bPreview || printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    const bool collate = printer.collateCopies();
    // Escape (or a batch that is being cancelled) stops a job between its pages and between the
    // bands of a page's pictures; a preview then shows the pages made so far.
    const int sheets = count > 0 ? count * copies : 0;
    info.m_nPagesToDo = sheets;
    for (int sheet = 0; sheet < sheets && info.m_bContinuePrinting; ++sheet) {
        const int page = first + (collate ? sheet % count : sheet / copies);
        info.m_nPagesDone = sheet;
        if (!qx::Progress().SetProgress(static_cast<int>(100LL * sheet / sheets))) {
            info.m_bCancelled = TRUE;
            break;
        }
        if (sheet != 0)
            file ? file->NewPage() : printer.newPage();
        info.m_nCurPage = page;
        if (info.m_bPreview) {
            QImage picture(metrics.horzRes, metrics.vertRes, QImage::Format_RGB32);
            if (picture.isNull()) {
                info.m_strStopReason = NoMemoryForPicture(metrics.horzRes, metrics.vertRes);
                info.m_nStoppedPage = page;
                break;
            }
            picture.fill(0xFFFFFFFFu);
            {
                qx::CDeviceContext pageDc(picture);
                pageDc.SetLogPixels(metrics.logPixelsX, metrics.logPixelsY);
                OnPrint(pageDc, metrics, info);
            }
            dc.Painter().drawImage(QRect(0, 0, device.horzRes, device.vertRes), picture);
        } else {
            OnPrint(dc, metrics, info);
        }
        if (info.m_bCancelled || info.m_nStoppedPage != 0)
            break;
    }
    if (!info.m_bCancelled && info.m_nStoppedPage == 0 && !qx::Progress().SetProgress(100))
        info.m_bCancelled = TRUE;
    if (info.m_bCancelled || info.m_nStoppedPage != 0)
        info.m_bContinuePrinting = FALSE;
    OnEndPrinting();
    if (info.m_nStoppedPage != 0) {
        // Said before the job ends: the person knows why the output is missing.
        qx::ShowMessage(QStringLiteral("Page %1 cannot be printed whole: %2. %3")
                            .arg(info.m_nStoppedPage)
                            .arg(info.m_strStopReason)
                            .arg(info.m_bPreview ? QStringLiteral("The preview ends before it.")
                                                 : QStringLiteral("Nothing was printed.")),
                        QStringLiteral("Print"), qx::PromptIcon::Warning);
    }
    if (!info.m_bContinuePrinting && !info.m_bPreview) {
        // A job that did not end whole is aborted where the printer can, and a PDF printer's file
        // of it would pass for the whole drawing.
        if (file) {
            dc.Painter().end();
            file->Discard();
            return FALSE;
        }
        printer.abort();
        dc.Painter().end();
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            QFile::remove(printer.outputFileName());
        return FALSE;
    }
    bool ended = dc.Painter().end();
    if (file)
        ended = file->Finish() && ended;
    return ended && info.m_bContinuePrinting ? TRUE : FALSE;
}

BOOL CQuorvexView::PrintJob(CPrintInfo& info, QPrinter* given)
{
    QPrinter own(QPrinter::HighResolution);
    QPrinter& printer = given ? *given : own;
    if (!given && !qx::print::SetupAppPrinter(printer) && info.m_strPrinterName.isEmpty()) {
        // Somebody at the window is told in a box (a run without one gets the line on stderr);
        // the print dialog still offers a PDF file to print to.
        if (info.m_bDirect) {
            qx::ShowMessage(kTextNoPrinter, QStringLiteral("Print"), qx::PromptIcon::Warning);
            return FALSE;
        }
        qx::ShowMessage(kTextNoPrinter + u'\n' + kTextPrintToPdf, QStringLiteral("Print"),
                        qx::PromptIcon::Warning);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString());
        // The paper Print Setup chose for printing without a printer.
        if (qx::print::AppPrinter().mode)
            qx::print::ApplyMode(printer, *qx::print::AppPrinter().mode);
    }
    info.m_pPrinter = &printer;
    if (!OnPreparePrinting(info))
        return FALSE;
    // The job carries the drawing's file name (the queue's job list, a PDF's title).
    if (m_pDocument)
        printer.setDocName(qx::util::FindFileName(m_pDocument->GetPathName()));
    qx::print::NumberJobFile(printer);
    // A file the print dialog or -pt named is this job's; the application's PDF-file printer,
    // used without the dialog, and a plot configuration's (which a hot folder uses for every file
    // it prints, and once for each copy) give each job a file of its own.
    qx::print::CJobFile jobFile;
    const bool ownFile = info.m_strPrinterName.isEmpty() || info.m_bPrintTo;
    if (info.m_bDirect && ownFile && !given && !jobFile.Claim(printer)) {
        qx::ShowMessage(
            QStringLiteral("%1 and the numbered names after it are all taken: nothing was printed.")
                .arg(printer.outputFileName()),
            QStringLiteral("Print"), qx::PromptIcon::Warning);
        return FALSE;
    }
    // The progress display lets Escape through to the job and forgets a press from before.
    qx::docview::FrameProgressScope progress(qx::docview::kProgressPrinting);
    return qx::print::PrintFromChosenBin(
               printer, [this, &info](QPrinter& target) { return PrintPages(target, info) != FALSE; })
               ? TRUE
               : FALSE;
}

void CQuorvexView::OnFilePrint()
{
    CapturePrintClient();
    CPrintInfo info;
    info.m_bDirect = theSettings.PrintWithoutDialog ? TRUE : FALSE;
    PrintJob(info);
}

BOOL CQuorvexView::PrintUnattended(const QString& printerName, QPrinter* printer, BOOL printTo)
{
    CPrintInfo info;
    info.m_bDirect = TRUE;
    info.m_bUnattended = TRUE;
    info.m_strPrinterName = printerName;
    info.m_bPrintTo = printTo;
    return PrintJob(info, printer);
}

void CQuorvexView::OnFilePrintPreview()
{
    CapturePrintClient();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // Without a printer the preview shows the pages on the paper that printing to a PDF file
    // would take, as the print dialog offers.
    if (!qx::print::SetupAppPrinter(*printer)) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString());
        if (qx::print::AppPrinter().mode)
            qx::print::ApplyMode(*printer, *qx::print::AppPrinter().mode);
    }
    CPrintInfo prepared;
    prepared.m_bDirect = TRUE; // the preview shows the printer's settings as they are
    prepared.m_pPrinter = printer.get();
    OnPreparePrinting(prepared);
    const BOOL region = m_bPrintRegionSelected;
    auto* preview = new QPrintPreviewDialog(printer.get(), this);
    preview->setObjectName(QStringLiteral("PrintPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this, region](QPrinter* target) {
        CPrintInfo info;
        info.m_bPreview = TRUE;
        // The region is previewed while one is selected: the dialog would have preselected it.
        info.m_bSelectedArea = region;
        // The preview is made page by page like a job: it shows its progress and Escape stops it.
        qx::docview::FrameProgressScope progress(qx::docview::kProgressPrinting);
        PrintPages(*target, info);
    });
    connect(preview, &QObject::destroyed, this, [printer] {});
    // The preview's Print button prints as Print... does, with the print dialog: the pages are
    // drawn anew for the printer, not copied from the preview's pictures at screen resolution.
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview->findChildren<QAction*>()) {
        if (action->text() != printText)
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, [this, preview] {
            preview->close();
            QMetaObject::invokeMethod(
                this, [this] { OnFilePrint(); }, Qt::QueuedConnection);
        });
    }
    preview->open();
}
