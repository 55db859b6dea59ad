// A library whose file was damaged (pages overwritten by noise, as a bad sector or a half-copied
// file leaves it): every command that reads its rows fails, and none passes a shortened
// selection for the whole one. The due list and the asset list read the small summary the
// library keeps of each asset's tests: where the noise missed it, they give the whole answer.
#include "LibraryCommandTest.h"
#include "MadeTests.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace varne::test {
namespace {

constexpr int kTests = 4000;

class DamagedLibraryTest : public LibraryCommandTest {
protected:
    // A library of kTests tests, all of asset S/R (with a note and an expectation), then noise
    // over its pages: every table of many rows, and every index over one, is hit, and so are
    // the rows of a single test.
    void SetUp() override {
        LibraryCommandTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        {
            library::RecordLibrary library(location(), library::RecordLibrary::Access::Write);
            library.addDownload(madeDownload(1), madeTests(0, kTests));
        }
        for (const QStringList& arguments :
             {QStringList{"asset", "add", "S/R", "--interval", "12"},
              QStringList{"asset", "add", "S/Q"}, QStringList{"assign", "S/R", "--all"},
              QStringList{"expect", "S/R", "--test-kind", "Overcurrent", "--quantity", "Pick up",
                          "--min", "0"},
              QStringList{"assess", "--all"}}) {
            const ProcessResult made = varne(arguments.front(), arguments.mid(1));
            ASSERT_EQ(made.exitCode, 0) << arguments.join(' ').toStdString() << made.err.data();
        }
        const QStringList lines = nonEmptyLines(varne("history", {}).out);
        ASSERT_EQ(lines.size(), kTests);
        middleId_ = lines[kTests / 2].section(' ', 0, 0);
        ASSERT_EQ(varne("note", {middleId_, "checked"}).exitCode, 0);
        for (const QStringList& arguments : summaryReadings()) {
            const ProcessResult read = varne(arguments.front(), arguments.mid(1));
            ASSERT_EQ(read.exitCode, 0) << read.err.data();
            undamaged_.push_back(read.out);
        }
        ASSERT_FALSE(QFileInfo::exists(libraryUrl() + "-wal"));
        ASSERT_TRUE(overwritePagesWithNoise(libraryUrl()));
        before_ = readFile(libraryUrl());
    }

    static std::vector<QStringList> summaryReadings() {
        return {{"due", "--today", "2027-12-01"}, {"asset", "list"}};
    }

    QString middleId_;
    QByteArray before_;
    std::vector<QByteArray> undamaged_; // of summaryReadings(), before the damage
};

TEST_P(DamagedLibraryTest, EveryCommandThatReadsRowsFailsAndChangesNothing) {
    struct Case {
        QStringList arguments;
        QString output; // the file the command would write
    };
    const std::vector<QStringList> summaries = summaryReadings();
    const Case cases[] = {
        {{"history"}, {}},
        {{"history", "--kind", "overcurrent"}, {}},
        {{"show", middleId_}, {}},
        {{"export", "--format", "csv", "--output", "out.csv"}, "out.csv"},
        {{"export", "--format", "json", "--output", "out.json"}, "out.json"},
        {{"export", "--format", "pdf", "--output", "out.pdf"}, "out.pdf"},
        {{"assign", "S/Q", "--all", "--move"}, {}},
        {{"unassign", "--all"}, {}},
        {{"assess", "--kind", "pick"}, {}},
        {{"assess", "--all"}, {}},
        {summaries[0], {}},
        {summaries[1], {}},
    };
    for (const Case& c : cases) {
        const std::string name = c.arguments.join(' ').toStdString();
        const ProcessResult result = varne(c.arguments.front(), c.arguments.mid(1));
        const auto summary = std::find(summaries.begin(), summaries.end(), c.arguments);
        if (summary != summaries.end() && result.exitCode == 0) {
            EXPECT_EQ(result.out, undamaged_[static_cast<std::size_t>(summary - summaries.begin())])
                << name;
        } else {
            EXPECT_EQ(result.exitCode, 5) << name << "\n" << result.out.data() << result.err.data();
            EXPECT_TRUE(result.err.contains(": the library is damaged: "))
                << name << result.err.data();
            EXPECT_TRUE(result.out.isEmpty()) << name << result.out.data();
        }
        if (!c.output.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(path(c.output))) << name;
        }
        // Nothing written: the file as it was, and no change left in a journal.
        EXPECT_EQ(readFile(libraryUrl()), before_) << name;
        EXPECT_FALSE(QFileInfo::exists(libraryUrl() + "-wal") &&
                     QFileInfo(libraryUrl() + "-wal").size() > 0)
            << name;
        for (const QString& left : QDir(dir_.path()).entryList(QDir::Files)) {
            EXPECT_FALSE(left.startsWith("out.")) << name << " left " << left.toStdString();
        }
    }
}

// The library's own reading fails as the commands do: the damage is thrown, never the rows
// read up to it.
TEST_P(DamagedLibraryTest, SelectingThrowsTheDamage) {
    library::RecordLibrary library(location(), library::RecordLibrary::Access::Read);
    EXPECT_THROW(library::SelectRecords(library, {}, library::RecordDetail::Summary),
                 library::LibraryDamaged);
    EXPECT_THROW(library::SelectTestKeys(library, {}), library::LibraryDamaged);
}

INSTANTIATE_TEST_SUITE_P(Engines, DamagedLibraryTest, testing::Values(Engine::SQLite), engineName);

} // namespace
} // namespace varne::test
