// An image control: shows its bitmap stretched over the control in three bands and reports
// double-clicks with the left button.
#pragma once

#include "image_bitmap.h"

#include <QWidget>

class PictureView : public QWidget {
    Q_OBJECT

public:
    PictureView(const QImage& picture, QWidget* parent);

    ImageBitmap& Bitmap() { return bitmap_; }

signals:
    void doubleClicked();
    // The bitmap was written and unmapped; the new pixels show at the next repaint.
    void bitmapChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    ImageBitmap bitmap_;
};
