/*
 * Tests DownloadOutputs::WriteReport against a folder of its own for each test. Each case builds a
 * one-entry report image with ReportImageBuilder into a SharedState. It hands that state, the
 * archive and report paths, a label table, a message sink and optional library callbacks to
 * DownloadOutputs, and calls WriteReport once. It then checks the result, whether the image was
 * archived, the report file on disk and the messages the sink recorded. The fixture creates the
 * folder before each test and, after it, gives raw/ its owner permissions back so the whole tree
 * can be removed.
 */
#include "download/DownloadOutputs.h"

#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/RecordSelection.h"
#include "link/SharedState.h"
#include "report/image/ReportImageBuilder.h"
#include "support/RecordingMessageSink.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace varne {
namespace {

namespace fs = std::filesystem;

// Gives each test a clean temporary folder; the tests put the archive, the report and the record
// library under dir_.
class DownloadOutputsTest : public testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so two tests never share one. remove_all
        // first clears whatever an earlier run that did not tear down left behind.
        dir_ = fs::temp_directory_path() /
               ("varne-archive-" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        // Permissions are restored before removing because remove_all cannot delete the contents
        // of raw/ once its search bit is gone, which the "not searchable" case leaves behind. The
        // error_code overloads keep a missing raw/ or a failed removal from throwing during
        // teardown.
        fs::permissions(dir_ / "raw", fs::perms::owner_all, ignored);
        fs::remove_all(dir_, ignored);
    }

    fs::path dir_;
};

// A raw/ folder the program cannot look into does not stop the report: the user is told that
// the download was not archived, and the report is written.
TEST_F(DownloadOutputsTest, AnUnsearchableArchiveStillGivesTheReport) {
    struct Case {
        const char* what;
        fs::path archive;
    };
    // A folder that can be made, but so deep that no name in it can be looked up (PATH_MAX),
    // whoever runs the test.
    constexpr std::size_t kArchiveLength = 4085;
    // The loop adds 200-character components while more than 250 characters remain. The last
    // component then takes the remaining length less 5, which leaves deep at 4081 characters, so
    // deep / "raw" comes to exactly kArchiveLength. Every component stays at most 245 characters
    // long.
    fs::path deep = dir_ / "deep";
    while (kArchiveLength - deep.native().size() > 250) {
        deep /= std::string(200, 'd');
    }
    deep /= std::string(kArchiveLength - deep.native().size() - 5, 'd');
    std::vector<Case> cases{{"too deep to name its files", deep / "raw"}};
    if (::geteuid() != 0) {
        // Without search permission (an administrator would still get in).
        cases.push_back({"not searchable", dir_ / "raw"});
        // Read and write are kept and only owner_exec is dropped, which is what denies search into
        // raw/.
        fs::create_directories(dir_ / "raw");
        fs::permissions(dir_ / "raw", fs::perms::owner_read | fs::perms::owner_write);
    }
    for (const Case& c : cases) {
        // Each case gets its own state, builder, labels and sink, so the two-message count below
        // belongs to that case alone.
        SharedState shared;
        ReportImageBuilder builder;
        builder.entry(3, {21, 3, 9, 14, 7, 30, 0, 0, 0}).values(3, 1.5f, 1.25f, 0.75f);
        // The builder's reply payload becomes the image the report is made from; the assert stops
        // the case if SharedState refuses it.
        ASSERT_TRUE(shared.reportImage.assign(builder.replyPayload()));
        shared.handshakeValue = 7;
        LabelTable labels;
        test::RecordingMessageSink messages;
        // The folder named after the case does not exist beforehand, so the is_regular_file check
        // below also needs WriteReport to create it.
        const fs::path report = dir_ / c.what / "Varne_Report.txt";
        // The options go in by position: the shared state, the archive folder, the report path,
        // the label table, a callback that chooses text output, and the message sink. The empty
        // and null slots stay at their defaults, with no library attached here.
        DownloadOutputs generator({shared,
                                   c.archive,
                                   report,
                                   {},
                                   labels,
                                   [] { return ReportOutput::Text; },
                                   {},
                                   nullptr,
                                   nullptr,
                                   messages,
                                   {},
                                   {}});

        generator.WriteReport();

        EXPECT_EQ(generator.lastResult(), WriteReportResult::Written) << c.what;
        EXPECT_FALSE(generator.lastArchivedImage()) << c.what;
        EXPECT_TRUE(fs::is_regular_file(report)) << c.what;
        // Exactly two messages are expected: first the warning that archiving failed, then the
        // usual success box. A warning that raised an error dialog instead would change the count.
        ASSERT_EQ(messages.messages.size(), 2u) << c.what;
        EXPECT_NE(messages.messages[0].text.find("could not be archived: cannot search"),
                  std::string::npos)
            << messages.messages[0].text;
        EXPECT_EQ(messages.messages[1].caption, "Save Success!!!");
    }
}

// With an asset asked for, the download's tests of no asset go to it once the download is in
// the library; an asset that went away meanwhile is told, and the download stays added.
TEST_F(DownloadOutputsTest, TheTestsOfNoAssetGoToTheAssetAskedFor) {
    library::LibraryLocation location;
    location.file = dir_ / "records.sqlite";
    {
        library::RecordLibrary library(location, library::RecordLibrary::Access::Write);
        std::string error;
        // The dereference relies on "North/Relay" parsing; error is not looked at.
        library::AddAsset(library, *library::AssetPath::parse("North/Relay", error), {});
    }
    struct Case {
        const char* asset;
        std::size_t assigned; // 0: none, a warning instead
    };
    int values = 0;
    // "north/relay" differs only in case from the stored asset and is still expected to be
    // assigned, under the stored spelling. "Gone/Relay" was never added.
    for (const Case& c : {Case{"north/relay", 1}, Case{"Gone/Relay", 0}}) {
        SharedState shared;
        ReportImageBuilder builder;
        builder.entry(3, {21, 3, 9, 14, 7, 30, 0, 0, 0})
            .values(3, 1.5f + static_cast<float>(++values), 1.25f, 0.75f);
        ASSERT_TRUE(shared.reportImage.assign(builder.replyPayload()));
        shared.handshakeValue = 7;
        LabelTable labels;
        test::RecordingMessageSink messages;
        std::vector<library::AssignmentOutcome> outcomes;
        DownloadOutputs generator(
            {shared,
             dir_ / "raw",
             dir_ / "Varne_Report.txt",
             {},
             labels,
             [] { return ReportOutput::Text; },
             {},
             nullptr,
             nullptr,
             messages,
             [&location](std::string&) { return std::optional(location); },
             {},
             c.asset,
             [&outcomes](const library::AssignmentOutcome& o) { outcomes.push_back(o); }});

        generator.WriteReport();

        EXPECT_EQ(generator.lastResult(), WriteReportResult::Written) << c.asset;
        // The library is reopened read-only after WriteReport, to see what the download left in
        // it.
        library::RecordLibrary library(location, library::RecordLibrary::Access::Read);
        library::RecordFilter fresh;
        fresh.onlyNew = true;
        // The onlyNew filter must find exactly one record in each case, including the case whose
        // asset was not found.
        const auto added = SelectRecords(library, fresh, library::RecordDetail::Summary);
        ASSERT_EQ(added.size(), 1u) << c.asset << ": the download is in the library";
        if (c.assigned > 0) {
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_EQ(outcomes[0].changed, c.assigned);
            EXPECT_EQ(outcomes[0].asset, "North/Relay");
            EXPECT_EQ(added[0].asset, "North/Relay");
        } else {
            EXPECT_TRUE(outcomes.empty());
            EXPECT_FALSE(added[0].asset.has_value());
            ASSERT_FALSE(messages.messages.empty());
            EXPECT_NE(messages.messages.back().text.find("not assigned to Gone/Relay"),
                      std::string::npos)
                << messages.messages.back().text;
        }
    }
}

} // namespace
} // namespace varne
