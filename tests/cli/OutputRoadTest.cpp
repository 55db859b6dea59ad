// Every output of varne (render's text, Word and PDF reports, export's CSV, JSON and PDF) written
// to every kind of target a Unix user names: new and existing files, links, a FIFO with a reader,
// standard output in its three spellings, a name that is not UTF-8, and targets that fail.

#include "support/DemoReport.h"
#include "support/PdfFiles.h"
#include "support/ProcessRunner.h"
#include "support/RawProcess.h"
#include "word/DocxFiles.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace varne {
namespace {

namespace fs = std::filesystem;

enum class Content { Bytes, Docx, Pdf };

struct Output {
    const char* name;
    std::vector<std::string> before; // the command and its options before --output FILE
    std::vector<std::string> after;  // and after it
    int failureExit;
    Content content;
};

void PrintTo(const Output& output, std::ostream* out) {
    *out << output.name;
}

const Output kOutputs[] = {
    {"render_txt", {"render", "--format", "txt"}, {"demo.bin"}, 5, Content::Bytes},
    {"render_docx", {"render", "--format", "docx"}, {"demo.bin"}, 5, Content::Docx},
    {"render_pdf", {"render", "--format", "pdf"}, {"demo.bin"}, 5, Content::Pdf},
    {"export_csv", {"export", "--library", "lib.sqlite", "--format", "csv"}, {}, 1, Content::Bytes},
    {"export_json",
     {"export", "--library", "lib.sqlite", "--format", "json"},
     {},
     1,
     Content::Bytes},
    {"export_pdf", {"export", "--library", "lib.sqlite", "--format", "pdf"}, {}, 5, Content::Pdf},
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

void writeAll(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Where two outputs part, without printing kilobytes of either.
std::string describeDifference(const std::string& actual, const std::string& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return std::to_string(actual.size()) + " bytes instead of " + std::to_string(expected.size()) +
           ", first different at byte " + std::to_string(at) + ": \"" + actual.substr(at, 60) +
           "\"";
}

// Every name below `directory`, hidden ones included: a temporary file left behind shows here.
std::set<std::string> namesBelow(const fs::path& directory) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        names.insert(entry.path().lexically_relative(directory).string());
    }
    return names;
}

// The system's own device names, as the tests may name them. An administrator could replace
// /dev/stdout or /dev/full with a regular file, so a program that got its output road wrong
// would damage the machine running its tests: run as root, the tests name standard output as
// /dev/fd/1 (nothing can be put in /proc) and a full device of their own.
bool runAsAdministrator() {
    return ::geteuid() == 0;
}

std::string standardOutputDevice() {
    return runAsAdministrator() ? "/dev/fd/1" : "/dev/stdout";
}

fs::path fullDevice(const fs::path& directory) {
    const fs::path own = directory / "full";
    if (runAsAdministrator() && ::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        return own;
    }
    return "/dev/full";
}

// Reads a FIFO while a writer comes and goes, so that neither waits on the other: opened
// before the program starts (the program's open never blocks), read until the program has
// ended and closed its end.
class FifoReader {
public:
    explicit FifoReader(const fs::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          thread_([this] { readUntilDone(); }) {}
    ~FifoReader() {
        finish();
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // After the writer has ended: everything it wrote.
    std::string finish() {
        writerDone_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        return bytes_;
    }

private:
    void readUntilDone() {
        char buffer[8192];
        while (fd_ >= 0) {
            pollfd ready{fd_, POLLIN, 0};
            ::poll(&ready, 1, 20);
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                bytes_.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 && writerDone_) {
                return; // no writer, and none to come
            }
        }
    }

    int fd_;
    std::atomic<bool> writerDone_{false};
    std::string bytes_;
    std::thread thread_;
};

class OutputRoadTest : public testing::TestWithParam<Output> {
protected:
    void SetUp() override {
        work_ = dir_.path() / "work";
        fs::create_directories(work_ / "Configure");
        for (const char* name : {"Varne_Report.docx", "Varne_wordlabel.abl"}) {
            fs::copy_file(test::SourceDirectory() / "res" / "Configure" / name,
                          work_ / "Configure" / name);
        }
        const auto payload = test::demoPayload();
        writeAll(work_ / "demo.bin", std::string(payload.begin(), payload.end()));
        const auto imported = varne({"import", "--library", "lib.sqlite", "demo.bin"});
        ASSERT_EQ(imported.exitCode, 0) << imported.err;

        const auto reference = writeTo("reference.out");
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        reference_ = readAll(work_ / "reference.out");
        ASSERT_GT(reference_.size(), 100u);
    }

    test::RawResult varne(const std::vector<std::string>& arguments,
                          const std::string& appendOutputTo = {}) const {
        return test::runRaw({test::binaryPath("varne").toStdString(),
                             arguments,
                             work_.string(),
                             {},
                             appendOutputTo});
    }
    test::RawResult writeTo(const std::string& target,
                            const std::string& appendOutputTo = {}) const {
        std::vector<std::string> arguments = GetParam().before;
        arguments.insert(arguments.end(), {"--output", target});
        arguments.insert(arguments.end(), GetParam().after.begin(), GetParam().after.end());
        return varne(arguments, appendOutputTo);
    }

    // Whether `bytes` are the reference report: the same bytes, the same document parts of a
    // Word report, the same text of a PDF (whose creation time may differ).
    void expectTheReport(const std::string& bytes, const std::string& where) const {
        SCOPED_TRACE(where);
        if (GetParam().content == Content::Bytes) {
            EXPECT_TRUE(bytes == reference_) << describeDifference(bytes, reference_);
            return;
        }
        const fs::path copy = dir_.path() / "compared";
        writeAll(copy, bytes);
        if (GetParam().content == Content::Docx) {
            EXPECT_EQ(test::ReadZipEntries(copy), test::ReadZipEntries(work_ / "reference.out"));
        } else {
            EXPECT_TRUE(bytes.starts_with("%PDF-"));
            EXPECT_EQ(test::pdfText(QString::fromStdString(copy.string())),
                      test::pdfText(QString::fromStdString((work_ / "reference.out").string())));
        }
    }

    test::TemporaryDirectory dir_;
    fs::path work_;
    std::string reference_;
};

TEST_P(OutputRoadTest, EveryKindOfTargetGetsTheWholeReportAndStaysWhatItWas) {
    const std::set<std::string> before = namesBelow(work_);

    // An existing file: replaced whole, its mode (and, where the program may give it, its
    // owner and group) kept.
    writeAll(work_ / "existing.out", "an earlier file");
    fs::permissions(work_ / "existing.out", fs::perms(0640));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((work_ / "existing.out").c_str(), 4321, 4322), 0);
    }
    auto result = writeTo("existing.out");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    expectTheReport(readAll(work_ / "existing.out"), "existing file");
    struct stat status {};
    ASSERT_EQ(::stat((work_ / "existing.out").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(status.st_uid, 4321u);
        EXPECT_EQ(status.st_gid, 4322u);
    }

    // A link to a file in another folder, and a link to a file still to be made in a folder
    // that is there: the links stay links, the files at their ends get the report.
    writeAll(work_ / "elsewhere" / "target", "an earlier file");
    fs::create_directories(work_ / "made");
    fs::create_symlink("elsewhere/target", work_ / "link.out");
    fs::create_symlink("made/later.out", work_ / "dangling.out");
    for (const auto& [link, end] :
         {std::pair{"link.out", "elsewhere/target"}, std::pair{"dangling.out", "made/later.out"}}) {
        result = writeTo(link);
        ASSERT_EQ(result.exitCode, 0) << link << ": " << result.err;
        EXPECT_TRUE(fs::is_symlink(work_ / link)) << link;
        expectTheReport(readAll(work_ / end), link);
    }

    // A FIFO with a reader: the reader gets the report, the FIFO stays a FIFO.
    ASSERT_EQ(::mkfifo((work_ / "fifo.out").c_str(), 0600), 0);
    {
        FifoReader reader(work_ / "fifo.out");
        result = writeTo("fifo.out");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        expectTheReport(reader.finish(), "FIFO");
    }
    EXPECT_TRUE(fs::is_fifo(work_ / "fifo.out"));

    // Standard output, as "-", as its device and through a link to /proc/self/fd/1: the report
    // alone (the messages go to standard error).
    fs::create_symlink("/proc/self/fd/1", work_ / "to-stdout.out");
    for (const std::string& target :
         {std::string("-"), standardOutputDevice(), std::string("to-stdout.out")}) {
        result = writeTo(target);
        ASSERT_EQ(result.exitCode, 0) << target << ": " << result.err;
        expectTheReport(result.out, target);
    }
    EXPECT_TRUE(fs::is_symlink(work_ / "to-stdout.out"));
    // Standard output appending to a file appends, as the shell's >> asked.
    writeAll(work_ / "log.out", "earlier lines\n");
    result = writeTo(standardOutputDevice(), (work_ / "log.out").string());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string log = readAll(work_ / "log.out");
    ASSERT_TRUE(log.starts_with("earlier lines\n")) << log.substr(0, 40);
    expectTheReport(log.substr(14), "appended to standard output");

    // A name that is not UTF-8 is the name written.
    const std::string latin1 = "report\xE9.out";
    result = writeTo(latin1);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    expectTheReport(readAll(work_ / latin1), "Latin-1 name");

    std::set<std::string> expected = before;
    expected.insert({"existing.out", "elsewhere", "elsewhere/target", "link.out", "dangling.out",
                     "made", "made/later.out", "fifo.out", "to-stdout.out", "log.out", latin1});
    EXPECT_EQ(namesBelow(work_), expected) << "no temporary file is left";
}

TEST_P(OutputRoadTest, AFailedWriteGivesTheCommandsFailureAndReplacesNothing) {
    struct Case {
        std::string target;
        std::string reason;
    };
    fs::create_directories(work_ / "folder.out");
    std::vector<Case> cases{{"folder.out", "Is a directory"}};
    // An output never makes a directory, named or reached through a link: a missing one is
    // most likely mistyped.
    const fs::path nowhere = dir_.path() / "missing" / "dir";
    fs::create_symlink(nowhere / "x.out", work_ / "link-to-nowhere.out");
    cases.push_back(
        {"link-to-nowhere.out", "the directory " + nowhere.string() + " of the link's target"});
    cases.push_back({"nodir/x.out", "the directory nodir is not there"});
    if (::geteuid() != 0) {
        // An administrator may write anything; a user may not write a file made read-only.
        writeAll(work_ / "locked.out", "keep me");
        fs::permissions(work_ / "locked.out", fs::perms(0444));
        cases.push_back({"locked.out", "Permission denied"});
    }
    const std::set<std::string> before = namesBelow(work_);
    for (const Case& c : cases) {
        const auto result = writeTo(c.target);
        EXPECT_EQ(result.exitCode, GetParam().failureExit) << c.target;
        EXPECT_NE(result.err.find(c.target + ": " + c.reason), std::string::npos) << result.err;
    }
    EXPECT_TRUE(fs::is_directory(work_ / "folder.out"));
    EXPECT_FALSE(fs::exists(dir_.path() / "missing")) << "no directory made for a link";
    EXPECT_FALSE(fs::exists(work_ / "nodir")) << "no directory made for a name";
    if (::geteuid() != 0) {
        EXPECT_EQ(readAll(work_ / "locked.out"), "keep me");
    }
    EXPECT_EQ(namesBelow(work_), before) << "no temporary file is left";
}

TEST_P(OutputRoadTest, AFullDeviceIsToldAndStaysTheDevice) {
    const fs::path device = fullDevice(dir_.path());
    struct stat before {};
    ASSERT_EQ(::stat(device.c_str(), &before), 0);
    ASSERT_TRUE(S_ISCHR(before.st_mode));

    const auto result = writeTo(device.string());

    EXPECT_EQ(result.exitCode, GetParam().failureExit);
    EXPECT_NE(result.err.find(device.string() + ": No space left on device"), std::string::npos)
        << result.err;
    struct stat after {};
    ASSERT_EQ(::stat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Outputs, OutputRoadTest, testing::ValuesIn(kOutputs),
                         [](const testing::TestParamInfo<Output>& output) {
                             return std::string(output.param.name);
                         });

} // namespace
} // namespace varne
