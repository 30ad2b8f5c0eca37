#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

// A painter that collects drawing for an area of a target in an off-screen
// image and copies it onto the target once, when it goes out of scope. Drawing
// uses the target's coordinates: the area's top-left lands on the image's first
// pixel. An all-zero area means the target's clip box (its whole area when it
// clips nothing).
class CMemDC : public QPainter
{
public:
    CMemDC(QPainter& target, const QRect& area = QRect());
    CMemDC(QPaintDevice& target, const QRect& area = QRect());
    ~CMemDC();

    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    QRect Area() const { return m_area; }

private:
    void BeginOffscreen(qreal devicePixelRatio);

    QPainter* m_pTargetDC = nullptr;
    QPaintDevice* m_pTargetDevice = nullptr;
    QRect m_area;
    QImage m_offscreenBitmap;
};
