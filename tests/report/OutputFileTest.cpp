// The output road in the program's own process: what the commands' tests cannot reach (a write
// failing half-way, the program's own descriptors, names claimed by many writers at once).

#include "report/files/OutputFile.h"

#include "report/files/ReportFileName.h"

#include <barrier>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varne {
namespace {

namespace fs = std::filesystem;

// Returns "<missing>" when the file cannot be opened. A comparison with expected content then
// fails visibly instead of matching an empty string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

// Every entry is listed, temporary files included. Tests compare this set with the exact names
// they expect, to prove nothing else was left behind.
std::set<std::string> namesIn(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The directory name carries the process id and the test name. Concurrent runs of the binary
// therefore never share a directory.
class OutputFileTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("varne_output_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
};

TEST_F(OutputFileTest, AWriteFailingHalfWayLeavesTheEarlierFileAndNoTemporaryOne) {
    const fs::path report = dir_ / "report.txt";
    std::ofstream(report) << "the earlier report";
    const std::string large(256 * 1024, 'x');

    // The file size limit cuts the write short: EFBIG instead of the signal that would end us.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Only the soft limit drops to 64 KiB, and the hard limit stays as it was, so the old limit
    // can be restored afterwards. The 256 KiB of data is four times the new limit.
    const rlimit small{64 * 1024, previous.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = writeOutputFile(report, large, error);
    std::string newFileError;
    const NewFileResult newFile = writeNewFile(dir_ / "new.txt", large, newFileError);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write " + report.string() + ": File too large");
    EXPECT_EQ(newFile, NewFileResult::Failed);
    EXPECT_NE(newFileError.find("File too large"), std::string::npos) << newFileError;
    // The earlier report must be whole, and the directory must hold only it. Neither the
    // replacement's temporary file nor a partial new.txt may remain.
    EXPECT_EQ(readAll(report), "the earlier report");
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"report.txt"});
}

// An output made as it is written that stops halfway leaves every kind of target as it was: a
// new name free, an earlier file (also through a link) whole, a descriptor without a byte; and
// no temporary file anywhere. Let run, each target gets all of it.
TEST_F(OutputFileTest, AMadeOutputThatStopsHalfWayWritesNothing) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // A non-blocking read end lets pending() drain what the pipe holds and stop when read fails
    // with EAGAIN, instead of waiting on an empty pipe.
    ASSERT_EQ(::fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK), 0);
    const auto pending = [&] {
        std::string received;
        char buffer[4096];
        for (ssize_t n = 0; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
        return received;
    };
    std::ofstream(dir_ / "earlier.txt") << "the earlier report";
    fs::create_symlink("earlier.txt", dir_ / "link");
    const std::string half(40 * 1024, 'h'); // within what a pipe holds
    // The stopping writer writes all 40 KiB and then returns ECANCELED, whose strerror text is
    // "Operation canceled". If the write itself fails it returns that errno instead. The whole
    // writer returns 0 only after a complete write.
    const OutputWriter stops = [&](int fd) {
        return ::write(fd, half.data(), half.size()) < 0 ? errno : ECANCELED;
    };
    const OutputWriter whole = [&](int fd) {
        return ::write(fd, half.data(), half.size()) == static_cast<ssize_t>(half.size()) ? 0 : EIO;
    };
    // This path names the pipe's write end through /dev/fd, so it is a descriptor target rather
    // than a file.
    const fs::path descriptor = "/dev/fd/" + std::to_string(pipeEnds[1]);
    for (const fs::path& target :
         {dir_ / "new.txt", dir_ / "earlier.txt", dir_ / "link", descriptor}) {
        std::string error;
        EXPECT_FALSE(writeOutputFileBy(target, stops, error)) << target;
        EXPECT_EQ(error, "cannot write " + target.string() + ": Operation canceled");
        // The pipe must still be empty after a stopped writer, so its 40 KiB never reached the
        // descriptor target.
        EXPECT_EQ(pending(), "") << target;
    }
    EXPECT_EQ(readAll(dir_ / "earlier.txt"), "the earlier report");
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"earlier.txt", "link"}));
    std::string error;
    // The Reports directory is expected to exist afterwards but hold nothing, so a stopped report
    // leaves no file in it.
    const auto report = writeNewReportFileBy(dir_ / "Reports", std::chrono::system_clock::now(),
                                             ".pdf", stops, error);
    EXPECT_FALSE(report);
    EXPECT_TRUE(fs::is_empty(dir_ / "Reports"));

    // When the writer runs to the end, the new name and the link's target both hold the full 40
    // KiB. The link stays a link, so the write went through it to earlier.txt.
    for (const fs::path& target : {dir_ / "new.txt", dir_ / "link"}) {
        EXPECT_TRUE(writeOutputFileBy(target, whole, error)) << error;
        EXPECT_EQ(readAll(target), half) << target;
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_TRUE(writeOutputFileBy(descriptor, whole, error)) << error;
    EXPECT_EQ(pending(), half);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

// Three spellings of the same open descriptor, and a link to one of them, must each write into the
// pipe in call order. The concatenated text checked below proves that order, and the link still
// being a link shows no file replaced it.
TEST_F(OutputFileTest, TheProgramsOwnDescriptorsAreWrittenAsTheyAreOpen) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string number = std::to_string(pipeEnds[1]);
    std::string error;
    for (const std::string& name : {"/dev/fd/" + number, "/proc/self/fd/" + number,
                                    "/proc/" + std::to_string(::getpid()) + "/fd/" + number}) {
        EXPECT_TRUE(writeOutputFile(name, std::string("[" + name + "]"), error)) << error;
    }
    fs::create_symlink("/dev/fd/" + number, dir_ / "link");
    EXPECT_TRUE(writeOutputFile(dir_ / "link", std::string("[link]"), error)) << error;
    ::close(pipeEnds[1]);
    std::string received;
    char buffer[256];
    for (ssize_t n = 0; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        received.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    EXPECT_EQ(received, "[/dev/fd/" + number + "][/proc/self/fd/" + number + "][/proc/" +
                            std::to_string(::getpid()) + "/fd/" + number + "][link]");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));

    // A descriptor that is not open is told, and nothing is made in its place.
    EXPECT_FALSE(writeOutputFile("/dev/fd/987654", std::string("x"), error));
    EXPECT_EQ(error, "cannot write /dev/fd/987654: Bad file descriptor");
}

TEST_F(OutputFileTest, LinksInACircleAreToldAndNoNameIsTakenOverALink) {
    // a and b point at each other, so following them fails with ELOOP, worded "Too many levels of
    // symbolic links".
    fs::create_symlink("b", dir_ / "a");
    fs::create_symlink("a", dir_ / "b");
    std::string error;
    EXPECT_FALSE(writeOutputFile(dir_ / "a", std::string("x"), error));
    EXPECT_EQ(error,
              "cannot write " + (dir_ / "a").string() + ": Too many levels of symbolic links");

    // A new file never goes over anything, a link to nowhere included.
    fs::create_symlink("nowhere", dir_ / "dangling");
    // The dangling link counts as Taken, not Failed. Its missing target, nowhere, must not be
    // created through it.
    EXPECT_EQ(writeNewFile(dir_ / "dangling", std::string("x"), error), NewFileResult::Taken);
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"a", "b", "dangling"}));
}

// An output never makes a directory, named or reached through a link: only the program's own
// folder is made, by MakeOwnOutputFolder.
TEST_F(OutputFileTest, AMissingDirectoryIsToldAndNeverMade) {
    std::string error;
    // A missing directory is named in the error. When a link's target directory is missing, the
    // error says so as the link's target. In neither case is a directory made.
    EXPECT_FALSE(writeOutputFile(dir_ / "missing" / "x.csv", std::string("x"), error));
    EXPECT_NE(error.find("the directory " + (dir_ / "missing").string() + " is not there"),
              std::string::npos)
        << error;
    fs::create_symlink(dir_ / "gone" / "dir" / "x.csv", dir_ / "link.csv");
    error.clear();
    EXPECT_FALSE(writeOutputFile(dir_ / "link.csv", std::string("x"), error));
    EXPECT_NE(error.find("of the link's target"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(writeNewFile(dir_ / "missing" / "new.txt", std::string("x"), error),
              NewFileResult::Failed);
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
    EXPECT_FALSE(fs::exists(dir_ / "gone"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.csv"));

    // MakeOwnOutputFolder is the one call allowed to make a directory, and a write into it then
    // succeeds.
    ASSERT_TRUE(MakeOwnOutputFolder(dir_ / "Varne_Report", error)) << error;
    EXPECT_TRUE(
        writeOutputFile(dir_ / "Varne_Report" / "Varne_Report.txt", std::string("x"), error))
        << error;
}

TEST_F(OutputFileTest, ANewFileIsMadeAsTheUmaskSays) {
    fs::create_directories(dir_ / "sub");
    // Under umask 027 a file created with mode 0666 ends as 0640: group write and all other bits
    // are cleared. The umask is restored before the assertion so a failure cannot leak it into
    // later tests.
    const mode_t previous = ::umask(027);
    std::string error;
    const bool written = writeOutputFile(dir_ / "sub" / "new.txt", std::string("x"), error);
    ::umask(previous);
    ASSERT_TRUE(written) << error;
    struct stat status {};
    ASSERT_EQ(::stat((dir_ / "sub" / "new.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// Writers in the same second each keep a report of their own, however their name searches
// interleave.
TEST_F(OutputFileTest, ReportsOfManyWritersInOneSecondAreAllKept) {
    constexpr int kWriters = 8;
    const auto now = std::chrono::system_clock::now();
    // The barrier releases all eight threads together. Given the same now, they all search for
    // names in the same second at the same time.
    std::barrier start(kWriters);
    std::vector<std::optional<fs::path>> written(kWriters);
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            const std::string bytes = "report " + std::to_string(i);
            std::string error;
            start.arrive_and_wait();
            written[static_cast<std::size_t>(i)] =
                writeNewReportFile(dir_, now, ".pdf", bytes, error);
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    std::set<fs::path> paths;
    for (int i = 0; i < kWriters; ++i) {
        const auto& path = written[static_cast<std::size_t>(i)];
        ASSERT_TRUE(path.has_value()) << i;
        EXPECT_EQ(readAll(*path), "report " + std::to_string(i));
        paths.insert(*path);
    }
    // Eight distinct paths means no writer lost its report to another. The unnumbered name and the
    // one ReportFileName builds with number kWriters must each be among them.
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(kWriters));
    EXPECT_EQ(paths.count(ReportFileName(dir_, now, ".pdf")), 1u);
    EXPECT_EQ(paths.count(ReportFileName(dir_, now, ".pdf", kWriters)), 1u);
    // Exactly eight entries remain, so no temporary file was left behind.
    EXPECT_EQ(namesIn(dir_).size(), static_cast<std::size_t>(kWriters)) << "no temporary file left";
}

} // namespace
} // namespace varne
