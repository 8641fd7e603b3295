/*
 * Draws page 0 of a model onto a white QImage. The public functions only work out the picture size
 * and the page's offset in it, and all end in one helper that fills the options and renders.
 */
#include "support/RenderImage.h"

#include "app/Settings.h"
#include "model/RenderOptions.h"
#include "model/RenderPage.h"
#include "model/Zuvezed.h"
#include "platform/DeviceContext.h"

namespace qx::test {

namespace {

QImage Render(CZuvezed& model, double scale, QSize size, QPoint offset)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    RENDEROPTIONS o;
    // The program settings come first and the fixed values after them, so an option not set below
    // follows theSettings.
    qx::model::GetRenderOptions(theSettings, o);
    o.scale = scale;
    o.offsetX = offset.x();
    o.offsetY = offset.y();
    o.showFills = 1;
    o.background = 0xFFFFFF;
    o.monoColour = 0xFFFFFFFFu;
    qx::CDeviceContext dc(image);
    qx::model::RenderPage(model, dc, o);
    return image;
}

} // namespace

QImage RenderPageImage(CZuvezed& model, double scale, int margin)
{
    const PAGEINFO& page = model.GetPage(0);
    // The scaled extent is cut to whole pixels before the margins are added: maxX 100.7 at scale 2
    // with margin 5 gives 201 + 10 = 211.
    const QSize size(static_cast<int>(page.maxX * scale) + 2 * margin,
                     static_cast<int>(page.maxY * scale) + 2 * margin);
    return Render(model, scale, size, QPoint(margin, margin));
}

QImage RenderPageImage(CZuvezed& model, double scale, QSize size)
{
    return Render(model, scale, size, QPoint(0, 0));
}

QImage RenderPageMiddle(CZuvezed& model, double scale, QSize size)
{
    const PAGEINFO& page = model.GetPage(0);
    // The offset turns negative when the scaled page is larger than the picture: width 200 and
    // maxX 1000 at scale 1 give 100 - 500 = -400.
    return Render(model, scale, size,
                  QPoint(size.width() / 2 - static_cast<int>(page.maxX * scale / 2),
                         size.height() / 2 - static_cast<int>(page.maxY * scale / 2)));
}

} // namespace qx::test
