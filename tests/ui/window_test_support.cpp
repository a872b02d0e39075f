// Shared helpers of the window tests: a shown window, the core's reference pictures, and events
// delivered from within a drawing's event pump.
#include "window_test_support.h"

#include "fractal/engine/drawing_setup.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The reading leaves in `params` all that the view's presets do not set.
std::vector<uint32_t> ReferenceAfterReading(View view, DrawParameters params, uint32_t width, uint32_t height)
{
    // The presets must be in `params` before the drawing is prepared, because the setup is
    // computed from them. `params` is a copy, so the caller's values stay as they were read.
    ApplyPresets(view, params);
    const DrawingSetup setup = PrepareDrawing(view, params, width, height);
    // One factor is widened to `size_t` first, so the product is not cut to 32 bits; the index
    // below does the same.
    std::vector<uint32_t> pixels(size_t(width) * height);
    // Pixels are laid out by row * width + column, the order in which BitmapPixels returns them,
    // so both vectors can be compared index by index. Adding 0xFF000000 gives the opaque alpha
    // that `QImage::pixel` reports, provided the reference colour leaves its top byte zero.
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column)
            pixels[size_t(row) * width + column] = 0xFF000000 + ReferenceColor(setup, column, row);
    return pixels;
}

} // namespace

std::unique_ptr<TTabbedForm> ShowWindow()
{
    auto window = std::make_unique<TTabbedForm>();
    window->show();
    // The function returns a value, so an ASSERT macro cannot be used here; a window that is not
    // exposed in time marks the test as failed, yet is still returned.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

std::vector<uint32_t> BitmapPixels(PictureView& picture)
{
    const QImage& image = picture.Bitmap().Image();
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(image.width()) * image.height());
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column)
            pixels.push_back(image.pixel(column, row));
    return pixels;
}

std::vector<uint32_t> BlankPicture(PictureView& picture)
{
    // A drawn pixel that happens to have exactly this grey cannot be told from one left unwritten.
    constexpr uint32_t kBlank = 0xFF808080;
    ImageBitmap& bitmap = picture.Bitmap();
    EXPECT_TRUE(bitmap.Map());
    for (uint32_t y = 0; y < bitmap.Height(); ++y)
        for (uint32_t x = 0; x < bitmap.Width(); ++x)
            bitmap.SetPixel(x, y, kBlank);
    // Unmapping after a write emits `bitmapChanged` once, so blanking counts as a change for a
    // DuringPumpAfterChange handler that was installed earlier.
    bitmap.Unmap();
    return BitmapPixels(picture);
}

std::vector<uint32_t> ReferencePicture(const MandelbrotFields& fields, uint32_t width, uint32_t height)
{
    DrawParameters params;
    ReadMandelbrotFields(fields, params);
    return ReferenceAfterReading(View::Mandelbrot, params, width, height);
}

std::vector<uint32_t> ReferencePicture(const JuliaFields& fields, uint32_t width, uint32_t height)
{
    DrawParameters params;
    ReadJuliaFields(fields, params);
    return ReferenceAfterReading(View::Julia, params, width, height);
}

std::vector<uint32_t> ReferencePicture(const DragonFields& fields, uint32_t width, uint32_t height)
{
    DrawParameters params;
    ReadDragonFields(fields, params);
    return ReferenceAfterReading(View::Dragon, params, width, height);
}

testing::AssertionResult SameColumns(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                                     uint32_t width, uint32_t firstColumn, uint32_t endColumn)
{
    // The sizes are compared first because the loop reads both vectors with one index.
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "pictures of " << actual.size() << " and " << expected.size()
                                           << " pixels";
    for (size_t index = 0; index < actual.size(); ++index) {
        // With a width of 100, index 250 is column 50 of row 2. The division by `width` is not
        // reached when both pictures are empty.
        const uint32_t column = uint32_t(index % width);
        if (column >= firstColumn && column < endColumn && actual[index] != expected[index])
            return testing::AssertionFailure()
                   << "pixel (" << column << ", " << index / width << ") is " << std::hex << actual[index]
                   << ", expected " << expected[index];
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ShowsStoredTextsDrawing(PictureView& picture, View view, uint32_t firstColumn,
                                                 uint32_t endColumn)
{
    const uint32_t width = picture.Bitmap().Width();
    const uint32_t height = picture.Bitmap().Height();
    // The view is known only at run time, while the fields' type depends on it at compile time.
    // WithView hands the lambda an object whose type carries the view as a constant, which selects
    // the fields type and through it the ReferencePicture overload. Value-initialised fields
    // supply the stored texts.
    const std::vector<uint32_t> reference = WithView(
        view, [&](auto shown) { return ReferencePicture(FieldsOf<decltype(shown)::value>{}, width, height); });
    return SameColumns(BitmapPixels(picture), reference, width, firstColumn, std::min(endColumn, width));
}

void DuringPumpAfterChange(PictureView& picture, int change, std::function<void()> action)
{
    // The handler outlives this call, so its counter is shared rather than a local captured by
    // reference. Counting starts at 1 with the first change, so a `change` of 0 never matches.
    auto changes = std::make_shared<int>(0);
    // The handler needs the connection in order to end it, but `connect` returns that only after
    // the handler is built. An empty one is therefore allocated first, captured, and filled by the
    // assignment.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&picture, &PictureView::bitmapChanged, &picture,
                                   [changes, connection, change, action = std::move(action)] {
                                       if (++*changes != change)
                                           return;
                                       // Later changes, including those that the action itself
                                       // causes, no longer reach the handler, so the action is
                                       // posted once at most.
                                       QObject::disconnect(*connection);
                                       // Posted now, handled by the pump that follows the change.
                                       QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
                                   });
}

void DoubleClickOver(TTabbedForm& window, QWidget& control, Qt::MouseButton button)
{
    // The event goes to the native window, so its position must be in the window's coordinates,
    // not the control's. `windowHandle()` is null before the native window exists, so the window
    // has to be shown first.
    const QPoint centre = control.mapTo(&window, control.rect().center());
    QTest::mouseDClick(window.windowHandle(), button, {}, centre);
}

void DoubleTapOver(TTabbedForm& window, QWidget& control)
{
    // Created on the first call and reused, since each `createTouchDevice` call registers a
    // further device.
    static QPointingDevice* const touchScreen = QTest::createTouchDevice();
    const QPoint centre = control.mapTo(&window, control.rect().center());
    for (int tap = 0; tap < 2; ++tap) {
        // The temporary sequence sends its event when it is destroyed at the end of the statement,
        // so press and release arrive as two separate events.
        QTest::touchEvent(window.windowHandle(), touchScreen).press(0, centre);
        QTest::touchEvent(window.windowHandle(), touchScreen).release(0, centre);
    }
}
