// What the renderer's commands say on standard error, and how they quote what the user wrote.
#pragma once

#include "fractal/fields/field_texts.h"
#include "fractal/fields/views.h"

#include <chrono>
#include <string>
#include <string_view>

inline constexpr int kUsageError = 2;

// Writes "kvirlamo-render: MESSAGE" on standard error; returns kUsageError.
int Fail(const std::string& message);
// Writes "kvirlamo-render: MESSAGE" on standard error, for a note that does not stop the command.
void Note(const std::string& message);

// Tells the user, on standard error, that the field's text is no number and which value it takes.
void NoteFallback(View view, const std::string& name, const std::string& text);
// The same for each of the fields.
void NoteFallbacks(View view, const ViewFields& fields);
// Writes, for --time, how long the drawing of `what` took and on how many threads, on standard error:
// "WHAT drawn in 5.4 ms by 2 threads" (just "drawn in ..." when `what` is empty).
void ReportDrawingTime(const std::string& what, std::chrono::duration<double> drawing, unsigned threads);

// A text quoted in an error line: whole when short, a long one cut to its two ends.
std::string Quoted(std::string_view text);

// A word as a shell reads it back: as it is when it holds only safe characters, otherwise quoted.
std::string ShellWord(const std::string& word);
