// The names of a film's frame files: a pattern with a printf-style frame number, as zoom-%05d.png.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

class FramePattern {
public:
    // The pattern, or why it is not one: '%' starts a frame number (%d, %5d, %05d) or stands for
    // itself written twice (%%); at most one frame number.
    static std::variant<FramePattern, std::string> Parse(const std::string& pattern);

    bool HasFrameNumber() const { return width_ >= 0; }
    // The name of frame `frame`; the pattern as it stands (with %% as %) when it has no frame number.
    std::string Name(uint32_t frame) const;

private:
    std::string before_;
    std::string after_;
    int width_ = -1; // of the frame number; -1 for none
    char pad_ = ' ';
};
