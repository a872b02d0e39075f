// An image control: shows its bitmap stretched over the control in three bands and reports
// double-clicks with the left button.
#include "picture_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The bitmap's top rows fill this many units at the top of the control, its bottom rows as many at
// the bottom; the rows between are stretched over the rest.
constexpr int kTopBand = 10;
constexpr int kBottomBand = 5;

} // namespace

PictureView::PictureView(const QImage& picture, QWidget* parent)
    : QWidget(parent), bitmap_(picture, [this] {
          update();
          emit bitmapChanged();
      })
{
}

void PictureView::paintEvent(QPaintEvent*)
{
    const QImage& image = bitmap_.Image();
    const int imageMiddle = image.height() - kTopBand - kBottomBand;
    const int viewMiddle = height() - kTopBand - kBottomBand;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(0, 0, width(), kTopBand), image, QRect(0, 0, image.width(), kTopBand));
    painter.drawImage(QRect(0, kTopBand, width(), viewMiddle), image,
                      QRect(0, kTopBand, image.width(), imageMiddle));
    painter.drawImage(QRect(0, height() - kBottomBand, width(), kBottomBand), image,
                      QRect(0, image.height() - kBottomBand, image.width(), kBottomBand));
}

void PictureView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
