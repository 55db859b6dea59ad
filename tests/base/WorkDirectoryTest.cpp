/*
 * Tests EnterWorkDirectory. It creates a work folder with its Configure subfolder, copies in the
 * default configuration files the user lacks, and makes the folder the process's current
 * directory. It returns no value on success and a message for the user on failure. Each test
 * prepares a defaults folder with three files and one subdirectory. TearDown restores the earlier
 * current directory, because the call changes it for the whole test process.
 */
#include "base/WorkDirectory.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace varne {
namespace {

namespace fs = std::filesystem;

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Parent folders are made first, since the stream does not create them.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class WorkDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("varne_workdir_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        defaults_ = root_ / "share" / "Configure";
        write(defaults_ / "Varne_Com.txt", "COMSTART\n/dev/ttyUSB0\nCOMEND\n");
        write(defaults_ / "Varne_wordlabel.abl", "labels\n");
        write(defaults_ / "Varne_Report.docx", "template");
        // A directory among the defaults checks that only regular files are copied.
        fs::create_directories(defaults_ / "not-a-file");
        // Saved before any test moves the process, so TearDown can step out of root_ before
        // deleting it, and later tests do not start inside a removed folder.
        previous_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }

    fs::path root_;
    fs::path defaults_;
    fs::path previous_;
};

TEST_F(WorkDirectoryTest, FirstUseMakesTheFolderAndCopiesTheDefaults) {
    const fs::path work = root_ / "home" / "Varne Report";
    EXPECT_EQ(EnterWorkDirectory(work, defaults_), std::nullopt);
    EXPECT_EQ(fs::current_path(), work);
    EXPECT_EQ(contentOf(work / "Configure" / "Varne_Com.txt"), "COMSTART\n/dev/ttyUSB0\nCOMEND\n");
    EXPECT_EQ(contentOf(work / "Configure" / "Varne_wordlabel.abl"), "labels\n");
    EXPECT_EQ(contentOf(work / "Configure" / "Varne_Report.docx"), "template");
    EXPECT_FALSE(fs::exists(work / "Configure" / "not-a-file"));
}

// Files already in the work folder are left untouched, including a Varne_Report.txt outside
// Configure. A symbolic link whose target does not exist also counts as present. The default
// template is neither copied over it nor through it, which read_symlink would reveal.
TEST_F(WorkDirectoryTest, NeverReplacesTheUsersFiles) {
    const fs::path work = root_ / "work";
    write(work / "Configure" / "Varne_Com.txt", "COMSTART\n/dev/ttyUSB3\nCOMEND\n");
#ifdef _WIN32
    // (mingw's runtime makes no symbolic links: the user's own template is a file there)
    write(work / "Configure" / "Varne_Report.docx", "the user's own template");
#else
    fs::create_symlink("elsewhere.docx", work / "Configure" / "Varne_Report.docx");
#endif
    write(work / "Varne_Report" / "Varne_Report.txt", "an earlier report");

    EXPECT_EQ(EnterWorkDirectory(work, defaults_), std::nullopt);
    EXPECT_EQ(contentOf(work / "Configure" / "Varne_Com.txt"), "COMSTART\n/dev/ttyUSB3\nCOMEND\n");
#ifdef _WIN32
    EXPECT_EQ(contentOf(work / "Configure" / "Varne_Report.docx"), "the user's own template");
#else
    EXPECT_EQ(fs::read_symlink(work / "Configure" / "Varne_Report.docx"), "elsewhere.docx");
#endif
    EXPECT_EQ(contentOf(work / "Configure" / "Varne_wordlabel.abl"), "labels\n");
    EXPECT_EQ(contentOf(work / "Varne_Report" / "Varne_Report.txt"), "an earlier report");
}

TEST_F(WorkDirectoryTest, WithoutDefaultsTheFolderIsStillMade) {
    const fs::path work = root_ / "work";
    // A defaults folder that does not exist is not an error; Configure is still made, left empty,
    // and entered.
    EXPECT_EQ(EnterWorkDirectory(work, root_ / "missing"), std::nullopt);
    EXPECT_TRUE(fs::is_directory(work / "Configure"));
    EXPECT_TRUE(fs::is_empty(work / "Configure"));
    EXPECT_EQ(fs::current_path(), work);
}

// A regular file where the folder should go makes creation fail. The returned message names the
// path, and the current directory stays where it was.
TEST_F(WorkDirectoryTest, AFolderThatCannotBeMadeIsAProblemForTheUser) {
    write(root_ / "a file", "in the way");
    const auto problem = EnterWorkDirectory(root_ / "a file", defaults_);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("a file"), std::string::npos) << *problem;
    EXPECT_EQ(fs::current_path(), previous_);
}

} // namespace
} // namespace varne
