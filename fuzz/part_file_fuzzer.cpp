// Fuzzes reading the files that a join and --keep-existing read: parts and frames, which come from
// other machines and other runs. The input is one file, or several with kNextFile between them.
//
// Each file is read up to its image data and checked as a complete picture or part of the size and
// with the text chunks that it records, and the files are joined, alone and all together: once as
// given, and once more with each chunk's CRC made right where one was wrong, so that a changed byte
// reaches the checks behind the CRC. Beyond running clean under the sanitizers: a join that succeeds
// writes a complete PNG.
#include "renderer/parts/part_join.h"
#include "renderer/png/png_check.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kNextFile = "\n==next file==\n";

// A file in memory, named by a path that the readers open as any other.
class MemoryFile {
public:
    explicit MemoryFile(std::string_view bytes) : fd_(memfd_create("fuzzed", 0))
    {
        if (fd_ < 0 || write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
            std::perror("part_file_fuzzer: memfd");
            std::abort();
        }
    }
    ~MemoryFile() { close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// The file with each whole chunk's CRC made right.
std::string WithRightCrcs(std::string bytes)
{
    const auto byte = [&](size_t at) { return uint32_t(uint8_t(bytes[at])); };
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (length > bytes.size() - at - 12)
            break;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4);
        for (size_t i = 0; i < 4; ++i)
            bytes[at + 8 + length + i] = char(crc >> (24 - 8 * i));
        at += 12 + size_t(length);
    }
    return bytes;
}

// The file's chunks up to its image data; none when they cannot be read.
std::optional<PngStart> StartOf(const std::string& path)
{
    try {
        return ReadPngStart(path);
    } catch (const PngFault&) {
        return std::nullopt;
    }
}

// Joins the files; a join that succeeds must have written a complete PNG.
void Join(const std::vector<std::string>& paths)
{
    std::string joined;
    const auto fault = JoinParts(paths, [&](const uint8_t* bytes, size_t size) {
        joined.append(reinterpret_cast<const char*>(bytes), size);
        return true;
    });
    if (fault)
        return;
    const MemoryFile file(joined);
    const auto start = StartOf(file.Path());
    if (!start || !IsCompletePng(file.Path(), start->width, start->height, start->texts, StreamEnd::Whole)) {
        std::fprintf(stderr, "part_file_fuzzer: a join wrote a PNG that is not complete\n");
        std::abort();
    }
}

// Reads and joins the files.
void ReadAll(const std::vector<std::string>& contents)
{
    std::vector<std::unique_ptr<MemoryFile>> files;
    std::vector<std::string> paths;
    for (const std::string& content : contents) {
        files.push_back(std::make_unique<MemoryFile>(content));
        paths.push_back(files.back()->Path());
        if (const auto start = StartOf(paths.back()))
            for (const StreamEnd end : {StreamEnd::Whole, StreamEnd::Joinable})
                IsCompletePng(paths.back(), start->width, start->height, start->texts, end);
        Join({paths.back()});
    }
    if (paths.size() > 1)
        Join(paths);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> given;
    for (size_t start = 0;;) {
        const size_t end = std::min(input.find(kNextFile, start), input.size());
        given.emplace_back(input.substr(start, end - start));
        if (end == input.size())
            break;
        start = end + kNextFile.size();
    }
    ReadAll(given);
    std::vector<std::string> mended;
    for (const std::string& file : given)
        mended.push_back(WithRightCrcs(file));
    if (mended != given)
        ReadAll(mended);
    return 0;
}
