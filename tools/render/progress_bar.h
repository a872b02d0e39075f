// A progress bar on a terminal, redrawn only when what it shows changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

// "1824/4864 rows", and once the drawing has run a few seconds ", about 12 s left", estimated from
// the rows written so far.
std::string RowsAndTimeLeft(uint64_t rows, uint64_t total, double elapsedSeconds);
