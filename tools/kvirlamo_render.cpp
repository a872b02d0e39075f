// kvirlamo-render: draws one view without a window, exactly as the window would, into a PNG file.
#include "render_host.h"
#include "render_request.h"

#include "fractal/progressive_frame.h"

#include <QImage>
#include <QSaveFile>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kUsageError = 2;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "kvirlamo-render: %s\n", message.c_str());
    return kUsageError;
}

QImage ToImage(const MemoryTarget& bitmap)
{
    QImage image(int(bitmap.Width()), int(bitmap.Height()), QImage::Format_ARGB32);
    for (uint32_t y = 0; y < bitmap.Height(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(int(y)));
        for (uint32_t x = 0; x < bitmap.Width(); ++x)
            line[x] = bitmap.Pixel(x, y);
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    const auto parsed = ParseRenderRequest(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* reason = std::get_if<std::string>(&parsed))
        return Fail(*reason);
    const RenderRequest& request = std::get<RenderRequest>(parsed);

    // The picture goes to a temporary file that replaces the output only once it is complete.
    QSaveFile output(QString::fromStdString(request.output));
    if (!output.open(QIODevice::WriteOnly))
        return Fail("cannot write '" + request.output + "': " + output.errorString().toStdString());

    if (request.kernel && !UseKernel(*request.kernel))
        return Fail("this processor cannot run the kernel '" + std::string(KernelName(*request.kernel)) + "'");

    RenderHost host(request.view, request.size);
    ReadRequestFields(request);
    RunFrame(request.view, host);
    host.FinishProgress();
    if (request.reportTime)
        std::fprintf(stderr, "drawn in %lld ms\n", static_cast<long long>(host.DrawingMilliseconds()));

    if (!ToImage(host.Bitmap()).save(&output, "PNG") || !output.commit())
        return Fail("cannot write '" + request.output + "': " + output.errorString().toStdString());
    return 0;
}
