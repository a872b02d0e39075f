// How many processors this process may use: its CPU affinity, lowered by a cgroup v2 CPU quota.
#include "fractal/engine/usable_processors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::optional<uint64_t> ReadNumber(std::string_view text)
{
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

unsigned AffinityProcessors()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0)
        return unsigned(CPU_COUNT(&mask));
    return std::thread::hardware_concurrency(); // a mask larger than cpu_set_t: more than 1024 processors
}

// Where the cgroup v2 hierarchy is mounted, from /proc/self/mountinfo below the root; empty when it is not.
std::string CgroupV2Mount(const std::string& root)
{
    std::ifstream mountinfo(root + "/proc/self/mountinfo");
    std::string line;
    while (std::getline(mountinfo, line)) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE SUPEROPTIONS
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos || !line.substr(separator + 3).starts_with("cgroup2 "))
            continue;
        std::istringstream fields(line.substr(0, separator));
        std::string id, parent, device, root, mountPoint;
        fields >> id >> parent >> device >> root >> mountPoint;
        return mountPoint;
    }
    return {};
}

// The process's cgroup in the v2 hierarchy, from the "0::PATH" line of /proc/self/cgroup below the root.
std::string CgroupV2Path(const std::string& root)
{
    std::ifstream cgroups(root + "/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroups, line))
        if (line.starts_with("0::"))
            return line.substr(3);
    return {};
}

} // namespace

std::optional<unsigned> CgroupQuotaProcessors(const std::string& mount, std::string path)
{
    if (mount.empty() || !path.starts_with('/'))
        return std::nullopt;
    std::optional<unsigned> lowest;
    while (true) {
        std::ifstream file(mount + path + (path.ends_with('/') ? "" : "/") + "cpu.max");
        std::string text;
        if (file && std::getline(file, text))
            if (const auto processors = ProcessorsOfQuota(text))
                lowest = std::min(lowest.value_or(*processors), *processors);
        if (path == "/")
            return lowest;
        path = path.substr(0, std::max<size_t>(1, path.rfind('/')));
    }
}

std::optional<unsigned> ProcessorsOfQuota(std::string_view cpuMax)
{
    const size_t space = cpuMax.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const auto quota = ReadNumber(cpuMax.substr(0, space));
    const auto period = ReadNumber(cpuMax.substr(space + 1));
    if (!quota || !period || *period == 0)
        return std::nullopt;
    return unsigned(std::max<uint64_t>(1, (*quota + *period - 1) / *period));
}

std::optional<unsigned> ProcessQuotaProcessors(const std::string& root)
{
    const std::string mount = CgroupV2Mount(root);
    return CgroupQuotaProcessors(mount.empty() ? "" : root + mount, CgroupV2Path(root));
}

unsigned UsableProcessors(const std::string& root)
{
    const unsigned affinity = std::max(1u, AffinityProcessors());
    const auto quota = ProcessQuotaProcessors(root);
    return quota ? std::min(affinity, *quota) : affinity;
}
