// A progress bar on a terminal, redrawn only when what it shows changes.
#include "progress_bar.h"

#include <cmath>
#include <unistd.h>

namespace {

// Draws a one-line progress bar that overwrites itself, with an estimate of the time left.
// TerminalProgress decides whether to show anything and passes the text of DoneAndTimeLeft to
// ProgressBar as its note; ProgressBar remembers the last line to skip repeats and blank
// leftovers.
constexpr int kBarWidth = 40;
constexpr double kSecondsBeforeEstimate = 3.0;
constexpr auto kQuietTime = std::chrono::seconds(1);

std::string Duration(double seconds)
{
    // Rounds up first, so 59.2 seconds reads 1 min 0 s; from an hour on the seconds are dropped.
    const auto whole = uint64_t(std::ceil(seconds));
    if (whole < 60)
        return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

} // namespace

void ProgressBar::Show(uint64_t done, uint64_t total, std::string_view note)
{
    // Needs a total above 0 and done no greater than it. 1824 of 4864 fills 15 of the 40 places
    // and shows 37%, both rounded down.
    const int filled = int(done * kBarWidth / total);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3u%%", unsigned(done * 100 / total));
    std::string line =
        "\r[" + std::string(size_t(filled), '#') + std::string(size_t(kBarWidth - filled), ' ') + "] " + percent;
    if (!note.empty())
        line += "  " + std::string(note);
    if (line.size() < shown_.size()) // blanks what is left of a longer line
        line += std::string(shown_.size() - line.size(), ' ');
    // The stored line includes its padding, so a repeated short text is padded to the same length
    // and compares equal.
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

std::string DoneAndTimeLeft(uint64_t done, uint64_t total, std::string_view unit, double elapsedSeconds)
{
    std::string text = std::to_string(done) + "/" + std::to_string(total) + " " + std::string(unit);
    // Assumes a steady pace: 1824 of 4864 after 6 seconds leaves 6 * 3040 / 1824, about 10 s.
    // Requiring done above 0 avoids dividing by zero.
    if (elapsedSeconds >= kSecondsBeforeEstimate && done > 0 && done < total)
        text += ", about " + Duration(elapsedSeconds * double(total - done) / double(done)) + " left";
    return text;
}

TerminalProgress::TerminalProgress(uint64_t total, std::string unit)
    : total_(total), unit_(std::move(unit)), onTerminal_(isatty(STDERR_FILENO) == 1)
{
}

void TerminalProgress::Show(uint64_t done)
{
    const std::chrono::duration<double> elapsed = Clock::now() - start_;
    // Work that ends within the quiet time shows no bar, and Clear then prints nothing.
    if (onTerminal_ && elapsed >= kQuietTime)
        bar_.Show(done, total_, DoneAndTimeLeft(done, total_, unit_, elapsed.count()));
}
