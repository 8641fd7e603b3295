// The PDF paint device: what a painter draws on it reads back, rendered by an outside reader, as
// the same drawing made on a picture; pages, title and text reach the file; an unfinished file
// never takes the name.
#include "export/pdf/PdfPaintDevice.h"

#include "support/ImageCompare.h"
#include "support/OutsideTools.h"
#include "PdfTestSupport.h"
#include "support/TempFolder.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int kDpi = 100;

// A6 without margins: the device's pixels are the page's, at 100 dpi as the renderer gives them.
QPageLayout Paper()
{
    return QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Strokes of several pens, a clip, an even-odd fill, a texture with transparent cells, a picture
// with a transparent part, a darkening blend and a moved and turned painter.
void Scene(QPainter& p)
{
    p.fillRect(QRect(10, 10, 150, 60), QColor(0, 0, 255));
    p.setPen(QPen(Qt::black, 0));
    for (int x = 20; x < 300; x += 15)
        p.drawLine(x, 100, x + 40, 380);
    p.setPen(QPen(QColor(200, 0, 0), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPoint zig[] = {{30, 400}, {120, 330}, {200, 400}, {300, 330}};
    p.drawPolyline(zig, 4);

    p.save();
    p.setClipRect(QRect(180, 20, 100, 80));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 0));
    p.drawEllipse(QRect(150, 0, 160, 160));
    p.restore();

    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRect(40, 430, 120, 100);
    ring.addRect(70, 460, 60, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 0, 120));
    p.drawPath(ring);

    QImage cell(8, 8, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    for (int i = 0; i < 8; ++i)
        cell.setPixel(i, i, 0xFF000000u);
    p.setBrush(QBrush(cell));
    p.drawRect(QRect(190, 430, 100, 100));

    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(0xFFFF8000u);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            picture.setPixel(x, y, 0x00000000u);
    p.drawImage(QRect(20, 260, 160, 80), picture);

    p.setCompositionMode(QPainter::CompositionMode_Darken);
    p.setBrush(QColor(255, 255, 0));
    p.drawRect(QRect(20, 120, 120, 60));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    p.translate(250, 250);
    p.rotate(30);
    p.setBrush(QColor(0, 200, 200));
    p.drawRect(QRect(-30, -15, 60, 30));
}

QImage Rendered(const QString& pdf, const QString& stem, int page = 1)
{
    qx::test::RunTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-f"),
                       QString::number(page), QStringLiteral("-l"), QString::number(page),
                       QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, stem});
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool Write(CPdfPaintDevice& device, const QString& path, int pages)
{
    if (!device.Open(path))
        return false;
    QPainter p(&device);
    for (int page = 0; page < pages; ++page) {
        if (page)
            device.NewPage();
        Scene(p);
        p.resetTransform();
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        p.setPen(Qt::black);
        p.drawText(QPoint(20, 90), QStringLiteral("Sheet %1 (A)").arg(page + 1));
    }
    p.end();
    return device.Finish();
}

} // namespace

TEST(PdfPaintDevice, PageRendersAsTheSameDrawingOnAPicture)
{
    if (!qx::test::HaveTools({"pdftoppm", "qpdf"}))
        GTEST_SKIP() << "no pdftoppm or qpdf";
    qx::test::TempFolder dir;
    CPdfPaintDevice device(Paper(), kDpi);
    ASSERT_EQ(device.width(), Paper().fullRectPixels(kDpi).width());
    const QString pdf = dir.File(QStringLiteral("scene.pdf"));
    ASSERT_TRUE(device.Open(pdf));
    {
        QPainter p(&device);
        Scene(p);
    }
    ASSERT_TRUE(device.Finish());
    qx::test::ExpectQpdfCheckClean(pdf);

    QImage expected(device.width(), device.height(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter p(&expected);
        Scene(p);
    }
    const QImage page = Rendered(pdf, dir.File(QStringLiteral("scene")));
    ASSERT_FALSE(page.isNull());
    const QImage same = page.copy(0, 0, expected.width(), expected.height());
    // Two rasterisers of the same outlines differ along edges; a misplaced or missing part, a
    // clip not kept, a wrong fill rule, colour or blend differs over whole areas.
    const qx::test::ImageDiff diff = qx::test::CompareImages(same, expected, 48);
    EXPECT_TRUE(diff.sameSize);
    EXPECT_LT(diff.differingPixels, expected.width() * expected.height() / 50) << diff.differingPixels;
    // Spot checks of what a slip would lose: the darkened line under the yellow, the yellow, the
    // transparent half of the picture, the hole of the ring, the clipped ellipse.
    EXPECT_EQ(qRgb(255, 255, 0), same.pixel(25, 170));
    int darkest = 255;
    for (int x = 22; x < 34; ++x)
        darkest = std::min(darkest, qRed(same.pixel(x, 150)));
    EXPECT_LT(darkest, 100);
    EXPECT_EQ(qRgb(255, 128, 0), same.pixel(60, 300));
    EXPECT_EQ(qRgb(255, 255, 255), same.pixel(160, 300));
    EXPECT_EQ(qRgb(255, 255, 255), same.pixel(100, 480));
    EXPECT_EQ(qRgb(120, 0, 120), same.pixel(50, 440));
    EXPECT_EQ(qRgb(255, 255, 255), same.pixel(236, 110));
    EXPECT_EQ(qRgb(0, 160, 0), same.pixel(230, 60));
}

TEST(PdfPaintDevice, PagesTitleAndTextReachTheFile)
{
    if (!qx::test::HaveTools({"pdfinfo", "pdftotext"}))
        GTEST_SKIP() << "no pdfinfo or pdftotext";
    qx::test::TempFolder dir;
    CPdfPaintDevice device(
        QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)), 300);
    device.SetTitle(QStringLiteral("Plan \u00e9 1"));
    const QString pdf = dir.File(QStringLiteral("pages.pdf"));
    ASSERT_TRUE(Write(device, pdf, 3));
    const QMap<QString, QString> info = qx::test::PdfInfo(pdf);
    EXPECT_EQ(info.value(QStringLiteral("Pages")), "3");
    EXPECT_EQ(info.value(QStringLiteral("Title")), QStringLiteral("Plan \u00e9 1"));
    double w = 0, h = 0;
    ASSERT_TRUE(qx::test::PdfPageSize(pdf, w, h));
    EXPECT_NEAR(w, 595.3, 1.0);
    EXPECT_NEAR(h, 419.5, 1.0);
    const QString text = QString::fromUtf8(qx::test::RunTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"),
                                      QStringLiteral("2"), pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(QStringLiteral("Sheet 2 (A)"))) << text.toStdString();
    // The glyphs themselves are drawn: black where the text stands, 10 mm in from the corner of the
    // paper (39 pixels at 100 dpi), on its baseline 30 pixels lower.
    if (!qx::test::HaveTools({"pdftoppm"}))
        return;
    const QImage page = Rendered(pdf, dir.File(QStringLiteral("pages")), 2);
    ASSERT_FALSE(page.isNull());
    int ink = 0;
    for (int y = 50; y < 72; ++y)
        for (int x = 40; x < 140; ++x)
            ink += qRed(page.pixel(x, y)) < 100 && qGreen(page.pixel(x, y)) < 100 &&
                   qBlue(page.pixel(x, y)) < 100;
    EXPECT_GT(ink, 40);
}

TEST(PdfPaintDevice, AnUnfinishedFileLeavesTheOlderOneAsItWas)
{
    qx::test::TempFolder dir;
    const QString pdf = dir.Write(QStringLiteral("old.pdf"), "older");
    {
        CPdfPaintDevice device(Paper(), kDpi);
        ASSERT_TRUE(device.Open(pdf));
        QPainter p(&device);
        Scene(p);
        p.end();
        device.Discard();
    }
    EXPECT_EQ(qx::test::FileContents(pdf), "older");
    {
        // Dropped without a word, as a job that stops on an error is.
        CPdfPaintDevice device(Paper(), kDpi);
        ASSERT_TRUE(device.Open(pdf));
        QPainter p(&device);
        Scene(p);
    }
    EXPECT_EQ(qx::test::FileContents(pdf), "older");
    CPdfPaintDevice device(Paper(), kDpi);
    ASSERT_TRUE(Write(device, pdf, 1));
    EXPECT_TRUE(qx::test::FileContents(pdf).startsWith("%PDF-1.4"));
}
