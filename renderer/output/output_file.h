// Where the renderer's picture goes: standard output, a device or FIFO written in place, or a
// regular file that is replaced only once the picture is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Closes the output; a temporary file not committed is removed.
    ~OutputFile();

    // Opens `path` for writing ("-": standard output); a symbolic link is followed to its target.
    // A regular file, or one not there yet, is written as a temporary file beside it; anything else
    // that exists (a device, a FIFO) is written into directly. False, with Error(), on failure.
    bool Open(const std::string& path);
    bool Write(const uint8_t* bytes, size_t size);
    // Ends the writing; a temporary file takes the target's place.
    bool Commit();
    // Why the last call failed.
    const std::string& Error() const { return error_; }

private:
    bool Fail();
    void RemoveTemporary();

    int fd_ = -1;
    bool ownsFd_ = false;
    std::string target_;
    std::string temporary_;
    std::string error_;
};
