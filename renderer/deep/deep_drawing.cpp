// What the renderer's commands share about deep Mandelbrot pictures.
#include "renderer/deep/deep_drawing.h"

#include "renderer/output/messages.h"
#include "renderer/picture/one_color.h"

#include <cstdio>
#include <string>

namespace {

// The top byte of a pixel. DeepBands sets it in every pixel that DrawRows leaves, whatever that
// byte held before.
constexpr uint32_t kOpaque = 0xFF000000;

// For the message only, so a 64-bit result is enough: mpfr_sub takes the edges in full and rounds
// just the difference, so nearly equal edges lose nothing. The absolute value covers an X0 to the
// right of X1.
std::string WidthText(const DeepWindow& window)
{
    BigReal width(64);
    mpfr_sub(width.get(), window.x1.get(), window.x0.get(), MPFR_RNDN);
    mpfr_abs(width.get(), width.get(), MPFR_RNDN);
    return width.Decimal(2);
}

} // namespace

std::variant<std::monostate, DeepWindow, std::string> DeepWindowOf(View view, const ViewFields& fields, PictureSize size)
{
    const auto* window = std::get_if<MandelbrotFields>(&fields);
    // The null test must come before NeedsDeepDrawing, which is given the dereferenced fields.
    if (view != View::Mandelbrot || window == nullptr || !NeedsDeepDrawing(*window, size))
        return std::monostate{};
    auto read = ReadDeepWindow(*window, size);
    if (auto* reason = std::get_if<std::string>(&read))
        return std::move(*reason);
    return std::get<DeepWindow>(std::move(read));
}

void NoteDeepDrawing(const DeepPicture& picture)
{
    const DeepCounts counts = picture.Counts();
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", counts.referenceTime.count());
    Note("drawing deep: " + WidthText(picture.Window()) + " wide, " + std::to_string(DeepBits(picture.Window())) +
         " bits, a reference orbit of " + std::to_string(counts.referenceSteps) + " steps (" + time + ")");
}

BandDrawer DeepBands(DeepPicture& picture, unsigned threads, const std::function<void()>& afterBand)
{
    // The picture is held by reference and must outlive the returned drawer; the thread count and
    // the callback are copied.
    return [&picture, threads, afterBand](RowRange band, uint32_t* pixels) {
        picture.DrawRows(band.first, band.count, pixels, threads);
        // The buffer holds this band alone, so its first pixel belongs to row band.first. The
        // count is widened before the product.
        const size_t count = size_t(band.count) * picture.Window().width;
        for (size_t i = 0; i < count; ++i)
            pixels[i] |= kOpaque;
        afterBand();
    };
}

std::string DeepOneColorReason(const DeepPicture& picture, uint32_t adder, uint32_t color)
{
    // The reasons that look at the edges' doubles see a window of no width, or too narrow for doubles,
    // where the exact edges differ: they are shown edges that differ exactly where those do.
    const DeepWindow& window = picture.Window();
    DrawParameters standIn;
    standIn.adder = adder;
    standIn.xmin = -1.0;
    // The comparison is exact: edges 0.25 and 0.25 + 1e-40 are one double but still give -1 and 1,
    // while equal edges give -1 twice and so a width of zero.
    standIn.xmax = mpfr_equal_p(window.x0.get(), window.x1.get()) ? -1.0 : 1.0;
    standIn.ymin = -1.0;
    standIn.ymax = mpfr_equal_p(window.y0.get(), window.y1.get()) ? -1.0 : 1.0;
    return OneColorReason(View::Mandelbrot, standIn, color);
}

void ReportDeepCounts(const DeepPicture& picture, std::chrono::duration<double> drawing)
{
    const DeepCounts counts = picture.Counts();
    // The rate adds both kinds of steps and divides in doubles by the drawing time in seconds.
    std::fprintf(stderr,
                 "deep: %llu steps one by one and %llu in bulk (%.3g per second), %llu rebases, %llu pixels "
                 "finished in many bits (%llu steps), %llu undecided\n",
                 (unsigned long long)counts.followedSteps, (unsigned long long)counts.bulkSteps,
                 double(counts.followedSteps + counts.bulkSteps) / drawing.count(),
                 (unsigned long long)counts.rebases, (unsigned long long)counts.exactPixels,
                 (unsigned long long)counts.exactSteps, (unsigned long long)counts.undecidedPixels);
}
