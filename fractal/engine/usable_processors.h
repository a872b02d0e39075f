// How many processors this process may use: its CPU affinity, lowered by a cgroup v2 CPU quota.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The processors in the affinity mask (sched_getaffinity), lowered to the quota of cpu.max in the
// process's cgroup or any cgroup above it, rounded up; at least 1. The process's cgroup and the
// hierarchy's mount are read from /proc/self and the cpu.max files from the hierarchy, all below
// `root`: "" for the machine's own, a folder for a tree made to stand for one.
unsigned UsableProcessors(const std::string& root = "");

// The quota that lowers UsableProcessors, read as it reads it; none when no cgroup sets one.
std::optional<unsigned> ProcessQuotaProcessors(const std::string& root = "");

// The lowest quota that a cpu.max file sets in the cgroup at `path` below the hierarchy's `mount` or in
// any cgroup above it; none when none sets one.
std::optional<unsigned> CgroupQuotaProcessors(const std::string& mount, std::string path);

// The processors that a cpu.max text ("QUOTA PERIOD" or "max PERIOD") allows, rounded up; none when
// it sets no quota or cannot be read.
std::optional<unsigned> ProcessorsOfQuota(std::string_view cpuMax);
