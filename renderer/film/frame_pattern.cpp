// The names of a film's frame files: a pattern with a printf-style frame number, as zoom-%05d.png.
#include "frame_pattern.h"

namespace {

// Splits a file name pattern into the literal text around one frame number, then builds names from
// it. Parse fills before_ until a number sets width_, and after_ from there on; Name pads the
// number and joins the three.
constexpr int kWidestNumber = 20;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::variant<FramePattern, std::string> FramePattern::Parse(const std::string& pattern)
{
    FramePattern parsed;
    const auto fault = [&](const std::string& what) {
        return "the frame pattern '" + pattern + "' " + what +
               "; write the frame number as %d, %5d or %05d, and a '%' as %%";
    };
    for (size_t at = 0; at < pattern.size(); ++at) {
        std::string& text = parsed.HasFrameNumber() ? parsed.after_ : parsed.before_;
        if (pattern[at] != '%') {
            text += pattern[at];
            continue;
        }
        // Tested ahead of the number, so that %%05d gives the literal text %05d.
        if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
            text += '%';
            ++at;
            continue;
        }
        if (parsed.HasFrameNumber())
            return fault("has two frame numbers");
        size_t end = at + 1;
        const char pad = end < pattern.size() && pattern[end] == '0' ? '0' : ' ';
        int width = 0;
        // Stops once the width passes kWidestNumber, so a long run of digits cannot overflow it.
        // In %05d the 0 sets the pad and adds nothing to the width of 5.
        for (; end < pattern.size() && IsDigit(pattern[end]) && width <= kWidestNumber; ++end)
            width = width * 10 + (pattern[end] - '0');
        if (end >= pattern.size() || pattern[end] != 'd' || width > kWidestNumber)
            return fault("has a '%' that is no frame number");
        parsed.width_ = width;
        parsed.pad_ = pad;
        at = end;
    }
    return parsed;
}

std::string FramePattern::Name(uint32_t frame) const
{
    if (!HasFrameNumber())
        return before_;
    std::string number = std::to_string(frame);
    // The width is a minimum: with %05d, frame 42 becomes 00042 and frame 123456 stays whole.
    if (int(number.size()) < width_)
        number.insert(0, size_t(width_) - number.size(), pad_);
    return before_ + number + after_;
}
