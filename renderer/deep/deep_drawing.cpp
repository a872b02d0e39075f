// What the renderer's commands share about deep Mandelbrot pictures.
#include "renderer/deep/deep_drawing.h"

#include "renderer/output/messages.h"

#include <cstdio>
#include <string>

namespace {

constexpr uint32_t kOpaque = 0xFF000000;

std::string WidthText(const DeepWindow& window)
{
    BigReal width(64);
    mpfr_sub(width.get(), window.x1.get(), window.x0.get(), MPFR_RNDN);
    mpfr_abs(width.get(), width.get(), MPFR_RNDN);
    return width.Decimal(2);
}

} // namespace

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
    return [&picture, threads, afterBand](RowRange band, uint32_t* pixels) {
        picture.DrawRows(band.first, band.count, pixels, threads);
        const size_t count = size_t(band.count) * picture.Window().width;
        for (size_t i = 0; i < count; ++i)
            pixels[i] |= kOpaque;
        afterBand();
    };
}

void ReportDeepCounts(const DeepPicture& picture, std::chrono::duration<double> drawing)
{
    const DeepCounts counts = picture.Counts();
    std::fprintf(stderr,
                 "deep: %llu steps in doubles (%.3g per second), %llu skipped in bulk, %llu rebases, %llu pixels "
                 "finished in many bits (%llu steps), %llu undecided\n",
                 (unsigned long long)counts.followedSteps, double(counts.followedSteps) / drawing.count(),
                 (unsigned long long)counts.bulkSteps, (unsigned long long)counts.rebases, (unsigned long long)counts.exactPixels,
                 (unsigned long long)counts.exactSteps, (unsigned long long)counts.undecidedPixels);
}
