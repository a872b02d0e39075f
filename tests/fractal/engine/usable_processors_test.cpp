// Tests of counting the processors that the process may use: the affinity mask and a cgroup quota.
#include "fractal/engine/usable_processors.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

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

// A cgroup hierarchy in a folder of its own: each level's cpu.max, none where the text is null.
class CgroupTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/cgroup-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void Set(const std::string& path, const char* cpuMax)
    {
        std::filesystem::create_directories(root + path);
        if (cpuMax)
            std::ofstream(root + path + "/cpu.max") << cpuMax << "\n";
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
    EXPECT_EQ(CgroupQuotaProcessors(root, "/machine/job/step/task"), 3u);
    EXPECT_EQ(CgroupQuotaProcessors(root, "/machine"), std::nullopt);
    Set("/machine", "150000 100000");
    EXPECT_EQ(CgroupQuotaProcessors(root, "/machine/job/step/task"), 2u) << "a lower quota above";
    Set("/", "50000 100000");
    EXPECT_EQ(CgroupQuotaProcessors(root, "/machine/job/step/task"), 1u) << "the hierarchy's root";
    EXPECT_EQ(CgroupQuotaProcessors(root, "/"), 1u);
    EXPECT_EQ(CgroupQuotaProcessors("", "/machine"), std::nullopt) << "no cgroup v2 hierarchy";
}

TEST(UsableProcessors, FollowTheAffinityMask)
{
    cpu_set_t kept;
    ASSERT_EQ(sched_getaffinity(0, sizeof kept, &kept), 0);
    const unsigned all = UsableProcessors();
    EXPECT_GE(all, 1u);
    EXPECT_LE(all, unsigned(CPU_COUNT(&kept)));

    int first = 0;
    while (!CPU_ISSET(first, &kept))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(UsableProcessors(), 1u);
    ASSERT_EQ(sched_setaffinity(0, sizeof kept, &kept), 0);
}

} // namespace
