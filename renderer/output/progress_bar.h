// A progress bar on a terminal, redrawn only when what it shows changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// How often a drawing, while it waits for its workers, lets its caller show how far it has come.
inline constexpr auto kTimeBetweenProgress = std::chrono::milliseconds(10);

class ProgressBar {
public:
    explicit ProgressBar(std::FILE* terminal) : terminal_(terminal) {}

    // Shows `done` of `total` as a bar and a percentage, then the note.
    void Show(uint64_t done, uint64_t total, std::string_view note = {});
    // Blanks the line of a bar that was shown.
    void Clear();

private:
    std::FILE* terminal_;
    std::string shown_;
};

// "1824/4864 rows", and once the work has run a few seconds ", about 12 s left", estimated from what
// is done so far.
std::string DoneAndTimeLeft(uint64_t done, uint64_t total, std::string_view unit, double elapsedSeconds);

// The bar on standard error when it is a terminal, shown once the work has run a second, with what
// is done of the total in the unit given and the time left; blanked at the end.
class TerminalProgress {
public:
    TerminalProgress(uint64_t total, std::string unit);
    ~TerminalProgress() { bar_.Clear(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(uint64_t done);

private:
    using Clock = std::chrono::steady_clock;
    const uint64_t total_;
    const std::string unit_;
    const bool onTerminal_;
    const Clock::time_point start_ = Clock::now();
    ProgressBar bar_{stderr};
};
