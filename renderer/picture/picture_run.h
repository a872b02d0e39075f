// Carrying out what the command line asks: drawing a picture or a part into a PNG.
// Each returns the program's exit status, having written any error as one line on standard error.
#pragma once

#include "renderer/command_line/render_request.h"

#include "fractal/engine/drawing_workers.h"

#include <chrono>
#include <optional>
#include <string>

inline constexpr int kUsageError = 2;

// Writes "kvirlamo-render: MESSAGE" on standard error; returns kUsageError.
int Fail(const std::string& message);

// Makes the workers that draw the request: its number of threads (one per usable processor unless
// given) running its kernel (the best unless given); the reason when this processor cannot run the
// kernel.
std::optional<std::string> SetUpWorkers(const RenderRequest& request, std::optional<DrawingWorkers>& workers);
// Tells the user, on standard error, that the field's text is no number and which value it takes.
void NoteFallback(View view, const std::string& name, const std::string& text);
// The same for each of the fields.
void NoteFallbacks(View view, const ViewFields& fields);
// Writes, for --time, how long the drawing of `what` took and on how many threads, on standard error:
// "WHAT drawn in 5.4 ms by 2 threads" (just "drawn in ..." when `what` is empty).
void ReportDrawingTime(const std::string& what, std::chrono::duration<double> drawing, unsigned threads);

int RunRender(const RenderRequest& request, const std::string& version);
