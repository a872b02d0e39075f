// A progress bar on a terminal, redrawn only when the figure it shows changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ProgressBar {
public:
    explicit ProgressBar(std::FILE* terminal) : terminal_(terminal) {}

    // Shows `done` of `total` as a bar and a percentage.
    void Show(uint64_t done, uint64_t total);
    // Blanks the line of a bar that was shown.
    void Clear();

private:
    std::FILE* terminal_;
    std::string shown_;
};
