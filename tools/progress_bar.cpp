// A progress bar on a terminal, redrawn only when the figure it shows changes.
#include "progress_bar.h"

namespace {

constexpr int kBarWidth = 40;

} // namespace

void ProgressBar::Show(uint64_t done, uint64_t total)
{
    const int filled = int(done * kBarWidth / total);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3u%%", unsigned(done * 100 / total));
    const std::string line =
        "\r[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), ' ') + "] " + percent;
    if (line == shown_)
        return;
    std::fputs(line.c_str(), terminal_);
    std::fflush(terminal_);
    shown_ = line;
}

void ProgressBar::Clear()
{
    if (shown_.empty())
        return;
    std::fprintf(terminal_, "\r%*s\r", int(shown_.size() - 1), ""); // the line less its carriage return
    std::fflush(terminal_);
    shown_.clear();
}
