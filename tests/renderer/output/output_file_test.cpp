// Tests of where the renderer's picture goes: a regular file replaced only when complete, symbolic
// links followed up to the system's limit, and the errors of each way a file cannot be written.
#include "renderer/output/output_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kPicture = "the picture";

class OutputFileTest : public ::testing::Test {
protected:
    OutputFileTest() : dir_(fs::temp_directory_path() / ("output_file_test." + std::to_string(getpid())))
    {
        fs::remove_all(dir_);
        fs::create_directory(dir_);
    }
    ~OutputFileTest() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Opens, writes the picture and commits; the error of the first step that failed, or "".
    static std::string WritePicture(const std::string& path)
    {
        OutputFile file;
        if (!file.Open(path))
            return file.Error();
        if (!file.Write(reinterpret_cast<const uint8_t*>(kPicture.data()), kPicture.size()) || !file.Commit())
            return file.Error();
        return "";
    }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The names in the folder.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A chain of `links` symbolic links, link0 -> link1 -> ... -> target; returns link0's path.
    std::string LinkChain(int links)
    {
        for (int i = 0; i < links; ++i) {
            const std::string next = i + 1 < links ? "link" + std::to_string(i + 1) : "target";
            fs::create_symlink(next, dir_ / ("link" + std::to_string(i)));
        }
        return Path("link0");
    }

    fs::path dir_;
};

// As many links as the system follows in a path (40) are followed; one more is refused, as the system
// refuses it.
TEST_F(OutputFileTest, FollowsLinksUpToTheSystemsLimit)
{
    EXPECT_EQ(WritePicture(LinkChain(40)), "");
    EXPECT_EQ(Contents(Path("target")), kPicture);
    EXPECT_TRUE(fs::is_symlink(Path("link0")));

    fs::remove_all(dir_);
    fs::create_directory(dir_);
    EXPECT_EQ(WritePicture(LinkChain(41)), std::strerror(ELOOP));
    EXPECT_FALSE(fs::exists(Path("target")));
}

TEST_F(OutputFileTest, ReplacesARegularFileOnlyWhenCommittedAndKeepsItsMode)
{
    const std::string path = Path("picture.png");
    {
        std::ofstream(path) << "earlier";
    }
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    {
        OutputFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Write(reinterpret_cast<const uint8_t*>(kPicture.data()), kPicture.size()));
        EXPECT_EQ(Contents(path), "earlier");
        EXPECT_EQ(Names().size(), 2u); // beside it, the temporary file
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Contents(path), kPicture);
    EXPECT_EQ(Names(), std::vector<std::string>{"picture.png"});
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, LeavesNothingWhenNotCommitted)
{
    {
        OutputFile file;
        ASSERT_TRUE(file.Open(Path("picture.png")));
        ASSERT_TRUE(file.Write(reinterpret_cast<const uint8_t*>(kPicture.data()), kPicture.size()));
    }
    EXPECT_TRUE(Names().empty());
}

// Each path that cannot be written gives the system's reason, and leaves no file.
TEST_F(OutputFileTest, SaysWhyAPathCannotBeWritten)
{
    fs::create_directory(dir_ / "folder");
    fs::create_symlink("link", dir_ / "link"); // a link to itself
    std::ofstream(Path("file")) << "a file";
    const std::pair<std::string, int> cases[] = {
        {Path("folder"), EISDIR},
        {Path("missing/picture.png"), ENOENT},
        {Path("file/picture.png"), ENOTDIR},
        {Path("link"), ELOOP},
        {Path(std::string(300, 'n')), ENAMETOOLONG},
    };
    for (const auto& [path, error] : cases) {
        SCOPED_TRACE(path.substr(0, 80));
        EXPECT_EQ(WritePicture(path), std::strerror(error));
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"file", "folder", "link"}));
}

} // namespace
