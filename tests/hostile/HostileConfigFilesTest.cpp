/*
 * Feeds the configuration reader and the Word report hostile input and checks that each copes
 * without stalling or breaking: label files with megabyte lines, NUL bytes, invalid UTF-8 or too
 * many values; port files of binary junk; configuration paths that are FIFOs, directories, devices
 * or too large; and labels that name no bookmark. Each test gets a temporary directory with a
 * Configure folder, the paths BuildPaths derives from it, and a recording sink for messages and
 * details.
 */
#include "base/BoundedFile.h"
#include "base/ConfigFiles.h"
#include "report/image/ReportImageBuilder.h"
#include "report/text/ReportDriver.h"
#include "report/word/WordReport.h"
#include "support/RecordingMessageSink.h"
#include "word/DocxFiles.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varne {
namespace {

namespace fs = std::filesystem;

// Options that save the report to exactly `file` and open nothing.
WordReportOptions writingTo(const fs::path& file) {
    WordReportOptions options;
    options.outputFile = file;
    return options;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Fixed seeds make the junk the same on every run, so a failure repeats; each byte is drawn evenly
// from 0 to 255.
std::string binaryJunk(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string junk(size, '\0');
    for (auto& c : junk) {
        c = static_cast<char>(byte(generator));
    }
    return junk;
}

class HostileConfigFilesTest : public ::testing::Test {
protected:
    HostileConfigFilesTest() {
        fs::create_directories(directory_.path() / "Configure");
        paths_ = BuildPaths(directory_.path());
    }

    test::TemporaryDirectory directory_;
    ConfigPaths paths_;
    test::RecordingMessageSink messages_;
};

TEST_F(HostileConfigFilesTest, OddLabelFilesFillTheTableByPositionAndKeepTheirBytes) {
    std::string tenThousandLines;
    for (int i = 0; i < 10000; ++i) {
        tenThousandLines += "L" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    }
    const std::string megabyte(1 << 20, 'x');
    struct Case {
        std::string name;
        std::string file;
        std::vector<std::string> entries; // the leading entries; all later ones stay empty
        bool warnsAboutExtraValues = false;
    };
    // Each value lands by its position in the file whatever its key: a line without '=' is a value
    // too, NUL bytes and invalid UTF-8 are kept as bytes, and a trailing CR is dropped.
    const std::vector<Case> cases = {
        {"one line of 1 MB", "A=" + megabyte, {megabyte}},
        {"one line of 1 MB without a key", megabyte + "\r\n", {megabyte}},
        {"NUL bytes",
         std::string("He\0ad=Na\0me\nDate=\0\n*\n", 22),
         {std::string("Na\0me", 5), std::string("\0", 1)}},
        {"invalid UTF-8", "\xFF\xFE=\xC3\x28\n\x80\xBF\xF5\n*\n", {"\xC3\x28", "\x80\xBF\xF5"}},
        {"10,000 lines", tenThousandLines, {"v0", "v1"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(paths_.labelPath, c.file);
        Configuration config;
        // The sink belongs to the fixture and lives across all cases, so earlier messages are
        // cleared first.
        messages_.messages.clear();
        // Surplus values are warned about on standard error, not through the sink, so both are
        // checked.
        testing::internal::CaptureStderr();
        ReadConfigFiles(paths_, config, messages_);
        const std::string warnings = testing::internal::GetCapturedStderr();

        EXPECT_TRUE(messages_.messages.empty());
        EXPECT_EQ(config.m_strDevice2, "\\Device\\slabser0");
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(config.m_strLabel[i], c.entries[i]) << "entry " << i;
        }
        // The table holds 150 labels: L0 to L149 fill it, so the last entry is v149, and the 10000
        // - 150 = 9850 lines after it are counted in one warning.
        if (c.warnsAboutExtraValues) {
            EXPECT_EQ(config.m_strLabel.back(), "v149");
            EXPECT_NE(warnings.find("9850 value(s) beyond the 150 labels"), std::string::npos)
                << warnings;
        } else {
            for (std::size_t i = c.entries.size(); i < kLabelCount; ++i) {
                EXPECT_EQ(config.m_strLabel[i], "") << "entry " << i;
            }
            EXPECT_EQ(warnings, "");
        }
    }
}

TEST_F(HostileConfigFilesTest, APortFileOfBinaryJunkNamesNoPort) {
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        writeFile(paths_.portFilePath, binaryJunk(4096, seed));
        Configuration config;
        // Set beforehand so the test sees the reader clear the port, not merely leave it unset.
        config.m_strFilePort = "stale";
        ReadConfigFiles(paths_, config, messages_);
        EXPECT_EQ(config.m_strFilePort, "");
    }
    // Junk between the markers is no port name anyone could open, but it is what the file
    // says: the serial driver then fails to open it and says so.
    std::string junkName = binaryJunk(64, 4);
    // Line breaks are removed so the junk is a single line between the markers and comes back
    // whole.
    std::erase(junkName, '\n');
    std::erase(junkName, '\r');
    writeFile(paths_.portFilePath, "COMSTART\n" + junkName + "\nCOMEND\n");
    Configuration config;
    ReadConfigFiles(paths_, config, messages_);
    EXPECT_EQ(config.m_strFilePort, junkName);
}

// A configuration file that is a FIFO, a directory, a device or endless is told and skipped at
// once: nothing waits for a writer that never comes or reads until the memory is full.
TEST_F(HostileConfigFilesTest, ConfigurationFilesThatAreNoRegularFilesAreToldAndNeverWaitedOn) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file (a FIFO)"},
        {"a directory", [](const fs::path& p) { fs::create_directory(p); },
         "not a regular file (a directory)"},
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file (a character device)"},
        {"larger than the bound",
         [](const fs::path& p) { writeFile(p, std::string(kConfigurationFileBound + 1, 'x')); },
         "larger than " + std::to_string(kConfigurationFileBound) + " bytes"},
    };
    // A valid label file for the port-file rounds, showing that the labels are still read when the
    // port file is skipped.
    const std::string labels = "Title=Heading1\n*\n";
    for (const bool portFile : {true, false}) {
        const fs::path& odd = portFile ? paths_.portFilePath : paths_.labelPath;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(portFile ? "port file: " : "label file: ") + c.what);
            // remove_all, since an earlier case may have left a directory at either path; in the
            // label-file rounds the port file stays absent.
            fs::remove_all(paths_.portFilePath);
            fs::remove_all(paths_.labelPath);
            if (portFile) {
                writeFile(paths_.labelPath, labels);
            }
            c.make(odd);
            messages_.messages.clear();
            messages_.details.clear();
            Configuration config;
            config.m_strFilePort = "stale";
            // Read on its own thread so that a reader stuck opening the FIFO fails the test after
            // 5 s instead of hanging it.
            auto reading =
                std::async(std::launch::async, [&] { ReadConfigFiles(paths_, config, messages_); });
            if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                // Let the reader go before failing: a writer on the FIFO ends its wait.
                const int writer = ::open(odd.c_str(), O_WRONLY | O_NONBLOCK);
                ::close(writer);
                // config and messages_ are captured by reference, so the thread must end before
                // the loop moves on and they go away.
                reading.wait();
                ADD_FAILURE() << "still waiting on it after 5 s";
                continue;
            }
            EXPECT_EQ(config.m_strFilePort, "");
            ASSERT_EQ(messages_.messages.size(), 1u);
            // An odd port file costs one warning naming the path and reason, and the labels are
            // still read; an odd label file gives the same error as a missing one, with path and
            // reason as its detail, and leaves the labels empty.
            if (portFile) {
                EXPECT_EQ(messages_.messages[0],
                          (test::RecordedMessage{"", odd.string() + " is ignored: " + c.reason,
                                                 MessageKind::Warning}));
                EXPECT_EQ(config.m_strLabel[0], "Heading1");
            } else {
                EXPECT_EQ(messages_.messages[0],
                          (test::RecordedMessage{"", "Can not find Varne_wordlabel.abl!!!",
                                                 MessageKind::Error}));
                EXPECT_EQ(messages_.details[0], odd.string() + ": " + c.reason);
                EXPECT_EQ(config.m_strLabel[0], "");
            }
        }
    }
}

// Labels with NUL bytes, invalid UTF-8 or a megabyte of text name no bookmark: the Word report is
// still written, well-formed, with the other bookmarks filled.
TEST_F(HostileConfigFilesTest, HostileLabelsGiveAWellFormedWordReport) {
    // Entries 0 to 2 are hostile and 3 to 5 are plain names; the checks below expect the first
    // record's bookmarks left as shipped and Heading2 filled.
    LabelTable labels;
    labels[0] = std::string("Heading1\0junk", 13);
    labels[1] = "\xFF\xFE\xC3\x28";
    labels[2] = std::string(1 << 20, 'R');
    labels[3] = "Heading2";
    labels[4] = "Date2";
    labels[5] = "Result2";

    ReportImageBuilder builder;
    builder.entry(0, {.year = 21, .testType = 1}).entry(1, {.year = 22, .testType = 1});
    const auto image = builder.image();
    const fs::path output = directory_.path() / "Varne_Report.docx";
    CWordReport word(messages_, writingTo(output));
    ReportJob job;
    job.image = image;
    job.output = ReportOutput::Word;
    job.templatePath = test::ShippedTemplate();
    job.labels = &labels;
    job.wordWriter = &word;
    RecordTexts texts;

    ASSERT_EQ(WriteReport(job, texts, messages_), WriteReportResult::Written);
    ASSERT_EQ(texts.m_nRecordCount, 2u);

    pugi::xml_document filled;
    ASSERT_TRUE(test::LoadDocumentXml(output, filled));
    pugi::xml_document shipped;
    ASSERT_TRUE(test::LoadDocumentXml(test::ShippedTemplate(), shipped));
    // A label that names no bookmark leaves that bookmark's paragraph as the template has it.
    for (const std::string name : {"Heading1", "Date1", "Result1"}) {
        EXPECT_EQ(test::ParagraphText(test::BookmarkParagraph(filled, name)),
                  test::ParagraphText(test::BookmarkParagraph(shipped, name)))
            << name;
    }
    EXPECT_NE(test::ParagraphText(test::BookmarkParagraph(filled, "Heading2")),
              test::ParagraphText(test::BookmarkParagraph(shipped, "Heading2")));
}

} // namespace
} // namespace varne
