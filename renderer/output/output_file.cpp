// Where the renderer's picture goes: standard output, a device or FIFO written in place, or a
// regular file that is replaced only once the picture is complete.
#include "output_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sends bytes to standard output, to an existing special file, or to a temporary file that is
// renamed over its target. Open chooses among the three, Write may follow repeatedly, and Commit
// closes and renames; without a successful Commit the destructor removes the temporary file. A
// global copy of the temporary's path lets the signal handler remove it too, and holds one path at
// a time.
constexpr int kMostLinksFollowed = 40;
constexpr const char* kTemporarySuffix = ".tmp";
const int kCleanedUpSignals[] = {SIGHUP, SIGINT, SIGTERM};

// The temporary file to remove when the renderer is interrupted; empty while there is none.
char gInterruptedTemporary[PATH_MAX];

void RemoveTemporaryAndDie(int signal)
{
    if (gInterruptedTemporary[0] != '\0')
        unlink(gInterruptedTemporary);
    // With the default action back, raising the signal again ends the process by that signal,
    // which its parent can see.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveOnInterrupt(const std::string& path)
{
    if (path.size() >= sizeof gInterruptedTemporary)
        return;
    // The path is complete before the handlers that read it are installed; KeepOnInterrupt undoes
    // this in the reverse order.
    std::memcpy(gInterruptedTemporary, path.c_str(), path.size() + 1);
    for (int signal : kCleanedUpSignals)
        std::signal(signal, RemoveTemporaryAndDie);
}

void KeepOnInterrupt()
{
    for (int signal : kCleanedUpSignals)
        std::signal(signal, SIG_DFL);
    gInterruptedTemporary[0] = '\0';
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The path with symbolic links at its end followed, even to a target not there yet; false (errno
// ELOOP) for a chain too long.
bool FollowLinks(std::string& path)
{
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        struct stat status {};
        // A path that cannot be examined also ends the search with success; the stat in Open then
        // tells a new file from a real error.
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        // Some file systems report a size of 0 for a link, hence the PATH_MAX buffer.
        std::string link(size_t(status.st_size > 0 ? status.st_size : PATH_MAX), '\0');
        const ssize_t length = readlink(path.c_str(), link.data(), link.size());
        if (length < 0)
            return false;
        link.resize(size_t(length));
        // A relative link counts from the directory that holds it: out/a.png linking to b.png
        // gives out/b.png.
        path = link.starts_with('/') ? link : DirectoryOf(path) + link;
    }
    errno = ELOOP;
    return false;
}

mode_t NewFileMode()
{
    // The mask can be read only by setting it, so it is put back at once; a mask of 022 gives mode
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::~OutputFile()
{
    if (ownsFd_)
        close(fd_);
    RemoveTemporary();
}

bool OutputFile::Open(const std::string& path)
{
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        if (isatty(fd_) != 1)
            return true;
        error_ = "standard output is a terminal";
        return false;
    }
    target_ = path;
    if (!FollowLinks(target_))
        return Fail();
    struct stat status {};
    const bool exists = stat(target_.c_str(), &status) == 0;
    if (!exists && errno != ENOENT)
        return Fail();
    if (exists && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            errno = EISDIR;
            return Fail();
        }
        // Without O_CREAT this opens only what exists; a FIFO blocks here until it has a reader.
        fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        ownsFd_ = fd_ >= 0;
        return ownsFd_ || Fail();
    }

    // Being in the target's directory keeps the later rename within one file system. The call
    // replaces the six X's in the pattern itself, which then holds the real name.
    std::string pattern = target_ + ".XXXXXX" + kTemporarySuffix;
    fd_ = mkostemps(pattern.data(), int(std::strlen(kTemporarySuffix)), O_CLOEXEC);
    if (fd_ < 0)
        return Fail();
    ownsFd_ = true;
    temporary_ = pattern;
    RemoveOnInterrupt(temporary_);
    // mkostemps creates the file for its owner alone, so it takes the replaced file's mode or that
    // of an ordinary new file.
    if (fchmod(fd_, exists ? status.st_mode & 07777 : NewFileMode()) != 0)
        return Fail();
    return true;
}

bool OutputFile::Write(const uint8_t* bytes, size_t size)
{
    while (size > 0) {
        // A write may take only part of the bytes; the loop goes on with the rest.
        const ssize_t written = write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Fail();
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

bool OutputFile::Commit()
{
    if (ownsFd_) {
        // Cleared before closing, so that the destructor does not close the descriptor again even
        // if this close fails.
        ownsFd_ = false;
        // Closing can report a delayed write error, so it comes before the rename, while the old
        // target is still untouched.
        if (close(fd_) != 0)
            return Fail();
    }
    if (!temporary_.empty()) {
        if (rename(temporary_.c_str(), target_.c_str()) != 0)
            return Fail();
        temporary_.clear();
        KeepOnInterrupt();
    }
    return true;
}

bool OutputFile::Fail()
{
    // Reads errno, so it must run before another call can change it.
    error_ = std::strerror(errno);
    return false;
}

void OutputFile::RemoveTemporary()
{
    if (temporary_.empty())
        return;
    unlink(temporary_.c_str());
    temporary_.clear();
    KeepOnInterrupt();
}
