#include "MadeTests.h"
#include "library/AssetFacts.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/Assignments.h"
#include "library/Expectations.h"
#include "library/FilterText.h"
#include "library/Notes.h"
#include "library/RecordBatches.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "pdf/PdfExport.h"
#include "support/PdfFiles.h"
#include "support/RecordingMessageSink.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace varne {
namespace {

constexpr int kTests = 600; // several batches

library::AssetPath pathOf(const std::string& text) {
    std::string error;
    return *library::AssetPath::parse(text, error);
}

// A library of 600 tests: 200 on a relay with a rule that passes some and fails others, 100 on
// a stage below it, the rest on no asset; a few of them with notes, one long enough to wrap.
class PdfStreamTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir("out"));
        location_.file = dir_.filePath("records.sqlite").toStdString();
        library::RecordLibrary library(location_, library::RecordLibrary::Access::Write);
        library.addDownload(test::madeDownload(1), test::madeTests(0, kTests));
        library::AddAsset(library, pathOf("Plant/Relay"), {});
        library::AddAsset(library, pathOf("Plant/Relay/I>"), {});
        library::AddExpectation(library, pathOf("Plant/Relay"),
                                {"Overcurrent", "Pick up", std::nullopt, std::nullopt,
                                 std::string("1A"), std::string("500A")},
                                "tester");
        const auto keys = library::SelectTestKeys(library, {});
        ASSERT_EQ(keys.size(), static_cast<std::size_t>(kTests));
        library::AssignTests(library, pathOf("Plant/Relay"), std::span(keys).subspan(0, 200), false,
                             "tester");
        library::AssignTests(library, pathOf("Plant/Relay/I>"), std::span(keys).subspan(200, 100),
                             false, "tester");
        library::AddNote(library, keys[3], "tester", "Checked again");
        library::AddNote(library, keys[260], "tester",
                         "A note long enough to take more than one line under its row: " +
                             std::string(40, 'x') + " " + std::string(60, 'y') + " and more.");
        library::AddNote(library, keys[599], "tester", "The last test");
    }

    QString out(const QString& name) const { return dir_.filePath("out/" + name); }

    // The report of the filter's tests as the exports make it, with its tests read whole
    // (`batched` false) or a batch at a time.
    bool write(const library::RecordFilter& filter, bool batched, const QString& file,
               const PdfProgress& progress = {}) {
        library::RecordLibrary library(location_, library::RecordLibrary::Access::Read);
        PdfExportOptions options;
        options.testedBy = "A. Tester";
        if (!filter.asset.empty()) {
            options.leadingFacts = library::SelectionReportFacts(library, filter);
            options.assetReport = true;
            options.assetLevels = library::SelectionAssetLevels(filter);
        }
        const std::string words = library::FilterWords(filter);
        const std::filesystem::path path = QFile::encodeName(file).toStdString();
        if (!batched) {
            const auto whole = library::SelectRecords(library, filter, library::RecordDetail::Full);
            return WritePdfExport(whole, words, path, messages_, options);
        }
        library::RecordBatches batches(library, filter);
        return WritePdfExport(PdfReportTests{batches.size(),
                                             [&](const auto& each) {
                                                 batches.visit(each, library::RecordDetail::Report);
                                             }},
                              words, path, messages_, options, progress);
    }

    QTemporaryDir dir_;
    library::LibraryLocation location_;
    test::RecordingMessageSink messages_;
};

// Read a batch at a time, the report is the one made of its tests read at once: the same pages
// with the same text, for tests of many assets (each row naming its asset) and for an asset's.
TEST_F(PdfStreamTest, TheReportOfTestsReadInBatchesIsTheReportOfThemReadWhole) {
    library::RecordFilter asset;
    asset.asset = "Plant/Relay";
    for (const auto& [name, filter, wanted] :
         {std::tuple{"all", library::RecordFilter{},
                     QStringList{"Asset Plant/Relay/I>", "Asset none"}},
          std::tuple{"asset", asset,
                     QStringList{"Tested on I>", "Drift of the measured values", "Sign-off"}}}) {
        const QString whole = out(QString(name) + "-whole.pdf");
        const QString batched = out(QString(name) + "-batched.pdf");
        ASSERT_TRUE(write(filter, false, whole)) << name;
        ASSERT_TRUE(write(filter, true, batched)) << name;
        const QString text = test::pdfText(batched);
        EXPECT_EQ(text, test::pdfText(whole)) << name;
        EXPECT_EQ(test::pdfInfo(batched)["Pages"], test::pdfInfo(whole)["Pages"]) << name;
        EXPECT_GT(test::pdfInfo(batched)["Pages"].toInt(), 10) << name;
        QString missing;
        EXPECT_TRUE(test::containsInOrder(test::normalisedLines(text), wanted, missing))
            << name << ": " << missing.toStdString();
        EXPECT_TRUE(text.contains("FAIL") && text.contains("PASS")) << name;
    }
}

// The progress goes a step at a time, each test laid out and then painted, up to its total.
TEST_F(PdfStreamTest, TheProgressReachesItsTotal) {
    std::vector<std::size_t> done;
    std::size_t total = 0;
    ASSERT_TRUE(write({}, true, out("progress.pdf"), [&](std::size_t d, std::size_t t) {
        done.push_back(d);
        total = t;
        return true;
    }));
    EXPECT_EQ(total, 2u * kTests);
    ASSERT_EQ(done.size(), total);
    for (std::size_t i = 0; i < done.size(); ++i) {
        ASSERT_EQ(done[i], i + 1);
    }
}

// Stopped while its pages are laid out or painted, a report writes nothing: no file, no
// temporary file, an earlier file as it was; the message says it was stopped.
TEST_F(PdfStreamTest, AReportStoppedMidwayWritesNothing) {
    for (const std::size_t stopAt : {std::size_t{10}, std::size_t{kTests + 300}}) {
        for (const bool earlier : {false, true}) {
            const QString file = out("stopped.pdf");
            QFile::remove(file);
            if (earlier) {
                test::writeFile(file, "an earlier report\n");
            }
            messages_.messages.clear();
            std::size_t last = 0;
            EXPECT_FALSE(write({}, true, file, [&](std::size_t d, std::size_t) {
                last = d;
                return d < stopAt;
            }));
            EXPECT_EQ(last, stopAt);
            EXPECT_EQ(QFile::exists(file), earlier) << stopAt;
            if (earlier) {
                EXPECT_EQ(test::readFile(file), QByteArray("an earlier report\n")) << stopAt;
            }
            EXPECT_EQ(QDir(dir_.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(),
                      earlier ? 1 : 0)
                << stopAt;
            ASSERT_FALSE(messages_.messages.empty());
            EXPECT_EQ(messages_.messages.back().text,
                      "The PDF report was stopped: nothing was written.");
        }
    }
}

} // namespace
} // namespace varne
