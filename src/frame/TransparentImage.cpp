#include "frame/TransparentImage.h"

#include <QBitmap>
#include <QPainter>

CTransparentImage::CTransparentImage(QWidget* parent) : QWidget(parent) {}

void CTransparentImage::SetBitmap(const QImage& bitmap)
{
    m_bitmap = bitmap;
    m_masked = QPixmap();
    if (!bitmap.isNull()) {
        const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB32);
        m_masked = QPixmap::fromImage(rgb);
        // The mask image marks the magenta pixels; as a bitmap those are the see-through ones.
        m_masked.setMask(QBitmap::fromImage(rgb.createMaskFromColor(qRgb(255, 0, 255), Qt::MaskInColor)));
    }
    setFixedSize(sizeHint());
    update();
}

QSize CTransparentImage::sizeHint() const
{
    return m_bitmap.isNull() ? QSize(0, 0) : m_bitmap.size();
}

void CTransparentImage::paintEvent(QPaintEvent*)
{
    if (m_masked.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_masked);
}
