// A picture control that leaves every magenta pixel (RGB 255, 0, 255) of its bitmap transparent,
// so the dialog's own background shows through; without a bitmap it paints nothing of its own.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

class CTransparentImage : public QWidget {
    Q_OBJECT
public:
    explicit CTransparentImage(QWidget* parent = nullptr);

    // The control takes the bitmap's size.
    void SetBitmap(const QImage& bitmap);
    const QImage& GetBitmap() const { return m_bitmap; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_bitmap;
    QPixmap m_masked;
};
