// A film's frames drawn alone, one after another in one process, without writing them: the drawing
// time that the film's whole run (bench/film_zoom.sh) is measured against.
#include "bench_pictures.h"

#include "renderer/film/field_path.h"

#include <benchmark/benchmark.h>

#include <variant>

namespace {

constexpr uint32_t kFrames = 300;
constexpr uint32_t kFramesApart = 10;

// The 1280x720, 300-frame zoom from the whole set (adder 21042) into the stored Mandelbrot window:
// its frames 0, 10, 20, ... 290 drawn through the whole frame, each timed; drawing_s is their time
// scaled to the 300 frames, frames_per_s the frames drawn a second.
void FilmZoomFramesDrawnAlone(benchmark::State& state)
{
    const MandelbrotFields first{"-2", "1.2", "-1.2", "1.2", "21042"};
    const auto path = std::get<FieldPath>(FieldPath::Make(first, MandelbrotFields{}, kFrames, {1280, 720}));
    TimedHost host;
    double seconds = 0;
    for (auto _ : state) {
        for (uint32_t frame = 0; frame < kFrames; frame += kFramesApart) {
            BenchPicture picture{View::Mandelbrot, {}, 1280, 720};
            ReadViewFields(path.Frame(frame), picture.params);
            seconds += host.Draw(picture);
        }
    }
    const double perFrame = seconds / double(state.iterations() * (kFrames / kFramesApart));
    state.counters["drawing_s"] = perFrame * kFrames;
    state.counters["frames_per_s"] = 1 / perFrame;
}

// Frame 40 of the same zoom in 120 frames: two thirds of its pixels lie in the cardioid near its neck
// and never escape, which the proof that such a point never escapes ends early.
void InteriorHeavyFilmFrame(benchmark::State& state)
{
    const MandelbrotFields frame40{"-0.7804363489090251", "-0.6911569632665542", "0.07511564179140096",
                                   "0.144366119515571", "21042"};
    BenchPicture picture{View::Mandelbrot, {}, 1280, 720};
    ReadViewFields(frame40, picture.params);
    TimedHost host;
    double seconds = 0;
    for (auto _ : state)
        seconds += host.Draw(picture);
    state.counters["frame_ms"] = seconds / double(state.iterations()) * 1e3;
}

} // namespace

BENCHMARK(FilmZoomFramesDrawnAlone)->Iterations(3)->Unit(benchmark::kSecond);
BENCHMARK(InteriorHeavyFilmFrame)->Iterations(15)->Unit(benchmark::kMillisecond);
