// Tests of counting the processors that the process may use: the affinity mask and a cgroup quota.
#include "fractal/engine/usable_processors.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

TEST(UsableProcessors, ReadsACgroupQuotaRoundedUpToWholeProcessors)
{
    const struct {
        std::string_view cpuMax;
        std::optional<unsigned> processors;
    } cases[] = {
        {"max 100000", std::nullopt},   {"100000 100000", 1u}, {"50000 100000", 1u}, {"150000 100000", 2u},
        {"400000 100000", 4u},          {"1 100000", 1u},      {"", std::nullopt},   {"100000", std::nullopt},
        {"abc 100000", std::nullopt},   {"100000 0", std::nullopt}, {"-5 100000", std::nullopt},
    };
    for (const auto& [cpuMax, processors] : cases)
        EXPECT_EQ(ProcessorsOfQuota(cpuMax), processors) << "'" << cpuMax << "'";
}

// What `count` gives on a thread whose affinity mask holds only the first `processors` processors of
// the process's mask; none when the process has fewer.
std::optional<unsigned> OnProcessors(int processors, const std::function<unsigned()>& count)
{
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < processors)
        return std::nullopt;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = 0; CPU_COUNT(&some) < processors; ++cpu)
        if (CPU_ISSET(cpu, &all))
            CPU_SET(cpu, &some);
    std::optional<unsigned> counted;
    std::thread([&] { // sched_setaffinity(0, ...) sets the mask of the calling thread alone
        if (sched_setaffinity(0, sizeof some, &some) == 0)
            counted = count();
    }).join();
    return counted;
}

// A file system's root in a folder of its own: /proc/self's mountinfo and cgroup, and a cgroup v2
// hierarchy mounted at /sys/fs/cgroup with each level's cpu.max, none where the text is null.
class CgroupTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cgroup-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string Hierarchy() const { return root + "/sys/fs/cgroup"; }

    void Set(const std::string& path, const char* cpuMax)
    {
        std::filesystem::create_directories(Hierarchy() + path);
        if (cpuMax)
            std::ofstream(Hierarchy() + path + "/cpu.max") << cpuMax << "\n";
    }

    // Makes the process's cgroup the one at `path`, as /proc/self says.
    void Enter(const std::string& path)
    {
        std::filesystem::create_directories(root + "/proc/self");
        std::ofstream(root + "/proc/self/mountinfo")
            << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
            << "30 22 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n";
        std::ofstream(root + "/proc/self/cgroup") << "0::" << path << "\n";
    }

    std::string root;
};

TEST_F(CgroupTree, TheLowestQuotaOfTheProcesssCgroupAndThoseAboveItCounts)
{
    Set("/", nullptr);
    Set("/machine", "max 100000");
    Set("/machine/job", "300000 100000");
    Set("/machine/job/step", "max 100000");
    Set("/machine/job/step/task", nullptr);
    EXPECT_EQ(CgroupQuotaProcessors(Hierarchy(), "/machine/job/step/task"), 3u);
    EXPECT_EQ(CgroupQuotaProcessors(Hierarchy(), "/machine"), std::nullopt);
    Set("/machine", "150000 100000");
    EXPECT_EQ(CgroupQuotaProcessors(Hierarchy(), "/machine/job/step/task"), 2u) << "a lower quota above";
    Set("/", "50000 100000");
    EXPECT_EQ(CgroupQuotaProcessors(Hierarchy(), "/machine/job/step/task"), 1u) << "the hierarchy's root";
    EXPECT_EQ(CgroupQuotaProcessors(Hierarchy(), "/"), 1u);
    EXPECT_EQ(CgroupQuotaProcessors("", "/machine"), std::nullopt) << "no cgroup v2 hierarchy";
}

TEST(UsableProcessors, AreBetweenOneAndTheAffinityMasksProcessors)
{
    cpu_set_t mask;
    ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
    const unsigned usable = UsableProcessors();
    EXPECT_GE(usable, 1u);
    EXPECT_LE(usable, unsigned(CPU_COUNT(&mask)));
}

TEST_F(CgroupTree, UsableProcessorsFollowTheAffinityMaskWithoutAQuota)
{
    Enter("/job");
    Set("/job", "max 100000");
    const auto usable = [this] { return UsableProcessors(root); };
    EXPECT_EQ(OnProcessors(1, usable), 1u);
    if (const auto two = OnProcessors(2, usable))
        EXPECT_EQ(*two, 2u);
    else
        GTEST_SKIP() << "the process may use one processor only";
}

TEST_F(CgroupTree, UsableProcessorsAreLoweredToTheQuota)
{
    if (!OnProcessors(2, [] { return 0u; }))
        GTEST_SKIP() << "the process may use one processor only";
    const struct {
        const char* job;
        const char* step;
        unsigned usable; // on two processors
    } cases[] = {
        {"max 100000", "max 100000", 2},
        {"max 100000", "100000 100000", 1},
        {"max 100000", "50000 100000", 1},
        {"100000 100000", "max 100000", 1},
        {"150000 100000", "max 100000", 2},
        {"800000 100000", "max 100000", 2},
    };
    Enter("/job/step");
    for (const auto& [job, step, usable] : cases) {
        Set("/job", job);
        Set("/job/step", step);
        EXPECT_EQ(OnProcessors(2, [this] { return UsableProcessors(root); }), usable)
            << "job " << job << ", step " << step;
    }
}

} // namespace
