// The image control: its bitmap as a pixel target, the three bands it is shown in, and which
// double-clicks it reports.
#include "ui/picture_view.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// A picture whose every row has a colour of its own.
QImage RowColoredPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            picture.setPixel(column, row, qRgb(row * 7 % 256, row * 3 % 256, 255 - row % 256));
    return picture;
}

TEST(ImageBitmap, WritesOpaquePixelsInPlaceAndReportsEachUnmapAfterAWrite)
{
    int unmaps = 0;
    ImageBitmap bitmap(RowColoredPicture(4, 3), [&unmaps] { ++unmaps; });
    EXPECT_EQ(bitmap.Width(), 4u);
    EXPECT_EQ(bitmap.Height(), 3u);
    const QImage before = bitmap.Image();
    ASSERT_TRUE(bitmap.Map());
    bitmap.SetPixel(3, 2, 0xFF123456);
    bitmap.SetPixel(0, 0, 0xFFFFFFFE);
    bitmap.Unmap();
    EXPECT_EQ(unmaps, 1);
    EXPECT_EQ(bitmap.Image().pixel(3, 2), 0xFF123456u);
    EXPECT_EQ(bitmap.Image().pixel(0, 0), 0xFFFFFFFEu);
    EXPECT_EQ(bitmap.Image().pixel(1, 1), before.pixel(1, 1));
    EXPECT_EQ(before.pixel(3, 2), RowColoredPicture(4, 3).pixel(3, 2)) << "a copy taken before stays as it was";

    // Mapped and unmapped around an event pump while a block is computed: nothing new to show.
    ASSERT_TRUE(bitmap.Map());
    bitmap.Unmap();
    EXPECT_EQ(unmaps, 1);
}

TEST(ImageBitmap, ABitmapWithoutPixelsCannotBeMapped)
{
    ImageBitmap bitmap(QImage(), [] {});
    EXPECT_FALSE(bitmap.Map());
}

TEST(PictureView, ShowsTheBitmapInThreeBandsWithoutSmoothing)
{
    const QImage picture = RowColoredPicture(20, 40);
    PictureView view(picture, nullptr);
    view.resize(50, 115);
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(50, 115));

    // The top 10 and bottom 5 rows one unit each, the 25 rows between over the remaining 100.
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(shown.pixel(25, row), picture.pixel(0, row)) << "top row " << row;
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(shown.pixel(25, 110 + row), picture.pixel(0, 35 + row)) << "bottom row " << row;
    for (int row = 10; row < 110; ++row)
        EXPECT_EQ(shown.pixel(25, row), picture.pixel(0, 10 + (row - 10) / 4)) << "middle row " << row;
    std::set<QRgb> colors;
    for (int row = 0; row < shown.height(); ++row)
        for (int column = 0; column < shown.width(); ++column)
            colors.insert(shown.pixel(column, row));
    EXPECT_EQ(colors.size(), 40u) << "only the bitmap's own colours, nothing blended";
}

TEST(PictureView, ReportsADoubleClickWithTheLeftButtonOnly)
{
    PictureView view(RowColoredPicture(8, 20), nullptr);
    view.resize(30, 30);
    QSignalSpy doubleClicks(&view, &PictureView::doubleClicked);
    QTest::mouseDClick(&view, Qt::RightButton);
    QTest::mouseDClick(&view, Qt::MiddleButton);
    EXPECT_EQ(doubleClicks.count(), 0);
    QTest::mouseDClick(&view, Qt::LeftButton);
    EXPECT_EQ(doubleClicks.count(), 1);
}

TEST(PictureView, AnnouncesEachChangeOfItsBitmap)
{
    PictureView view(RowColoredPicture(8, 20), nullptr);
    QSignalSpy changes(&view, &PictureView::bitmapChanged);
    ASSERT_TRUE(view.Bitmap().Map());
    view.Bitmap().SetPixel(0, 0, 0xFF000000);
    view.Bitmap().Unmap();
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
