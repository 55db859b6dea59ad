// The window's long work runs off its thread: a bar of its progress, Cancel and a busy cursor
// while it runs, the window answering all along, and a cancelled job leaving the library and
// the files as they were.

#include "MadeTests.h"
#include "RecordsWindowFixture.h"
#include "library/Assessing.h"
#include "library/RecordLibrary.h"
#include "library/TestKey.h"
#include "library/TestList.h"
#include "records/BackgroundJob.h"
#include "records/ExportPrintController.h"
#include "records/MessageBar.h"
#include "records/RecordsSettings.h"
#include "support/PdfFiles.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace varne::test {
namespace {

class RecordsJobsTest : public RecordsWindowFixture {
protected:
    // The library's stored verdicts and checks, one line each.
    QStringList kept() {
        library::RecordLibrary reader(location(), library::RecordLibrary::Access::Read);
        QStringList rows;
        QSqlQuery q(reader.database());
        EXPECT_TRUE(q.exec("SELECT record_id, verdict, assessed_at FROM verdicts ORDER BY "
                           "record_id"));
        while (q.next()) {
            rows << q.value(0).toString() + " " + q.value(1).toString() + " " +
                        q.value(2).toString();
        }
        EXPECT_TRUE(q.exec("SELECT record_id, ordinal, verdict FROM checks ORDER BY record_id, "
                           "ordinal"));
        while (q.next()) {
            rows << q.value(0).toString() + "/" + q.value(1).toString() + " " +
                        q.value(2).toString();
        }
        return rows;
    }

    // Pick-ups of an asset, assessed on a rule of at most 8 A; then a rule they all fail, not
    // yet assessed: assessing them again changes their verdicts.
    void assessedOnce() {
        openFilled();
        ASSERT_EQ(varne("asset", {"add", "Plant A/Relay"}).exitCode, 0);
        ASSERT_EQ(varne("expect", {"Plant A/Relay", "--test-kind", "pick up", "--quantity",
                                   "pick up", "--max", "8A"})
                      .exitCode,
                  0);
        ASSERT_EQ(varne("assign", {"Plant A/Relay", "--kind", "Pick Up"}).exitCode, 0);
        ASSERT_EQ(varne("expect", {"Plant A/Relay", "--test-kind", "pick up", "--quantity",
                                   "pick up", "--max", "1A"})
                      .exitCode,
                  0);
        window_.action("reload")->trigger();
        window_.waitForAssetReads();
        ASSERT_FALSE(kept().isEmpty());
    }
};

// The assessment's edit is rolled back whole when its progress says stop after tests were
// written, and the verdicts are as they were.
TEST_P(RecordsJobsTest, AStoppedAssessmentChangesNothing) {
    assessedOnce();
    const QStringList before = kept();
    {
        library::RecordLibrary writer(location(), library::RecordLibrary::Access::Edit);
        const auto tests = library::SelectTestKeys(writer, {});
        ASSERT_GT(tests.size(), 10u);
        std::vector<std::pair<std::size_t, std::size_t>> told;
        EXPECT_THROW(library::AssessTests(writer, tests,
                                          [&](std::size_t done, std::size_t total) {
                                              told.emplace_back(done, total);
                                              if (done == total) {
                                                  throw records::JobCancelled{};
                                              }
                                          }),
                     records::JobCancelled);
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told.front(), std::make_pair(std::size_t{0}, tests.size()));
    }
    EXPECT_EQ(kept(), before);

    // Not stopped, the same changes them.
    library::RecordLibrary writer(location(), library::RecordLibrary::Access::Edit);
    library::AssessTests(writer, library::SelectTestKeys(writer, {}));
    EXPECT_NE(kept(), before);
}

// Assess Again cancelled in the window while another program holds the verdicts: when it may
// go on it stops, and no verdict has changed. Let run, it changes them.
TEST_P(RecordsJobsTest, ACancelledAssessAgainKeepsEveryVerdict) {
    assessedOnce();
    const QStringList before = kept();
    window_.table().selectAll();
    records::BackgroundJob& jobs = window_.jobs();
    {
        library::RecordLibrary holder(location(), library::RecordLibrary::Access::Edit);
        QSqlQuery hold(holder.database());
        ASSERT_TRUE(hold.exec("BEGIN"));
        ASSERT_TRUE(hold.exec("UPDATE verdicts SET verdict = verdict"));
        window_.action("assessAgain")->trigger();
        ASSERT_TRUE(jobs.running());
        EXPECT_TRUE(jobs.progressBar().isVisible());
        EXPECT_TRUE(jobs.cancelButton().isVisible());
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
        // One job at a time.
        EXPECT_FALSE(window_.action("assessAgain")->isEnabled());
        EXPECT_FALSE(window_.action("export")->isEnabled());
        EXPECT_FALSE(window_.action("print")->isEnabled());
        // Under way, held at the verdicts it would write.
        waitFor([] { return false; }, 300);
        jobs.cancelButton().click();
        ASSERT_TRUE(hold.exec("ROLLBACK"));
    }
    jobs.waitUntilEnded();
    EXPECT_FALSE(jobs.progressBar().isVisible());
    EXPECT_FALSE(jobs.cancelButton().isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(window_.messageBar().text().contains("cancelled"))
        << window_.messageBar().text().toStdString();
    EXPECT_EQ(kept(), before);
    EXPECT_TRUE(window_.action("assessAgain")->isEnabled());
    EXPECT_TRUE(window_.action("export")->isEnabled());

    window_.action("assessAgain")->trigger();
    jobs.waitUntilEnded();
    EXPECT_EQ(window_.messageBar().kind(), records::MessageBar::Kind::Information);
    EXPECT_NE(kept(), before);
}

// A job's progress shows on its bar, the window's timers fire while it runs, Cancel stops it at
// its next check, and what it would have done is not done; closing the window waits for it.
TEST_P(RecordsJobsTest, AJobRunsBesideTheWindowAndStopsWhenCancelled) {
    openFilled();
    records::BackgroundJob& jobs = window_.jobs();
    std::atomic<bool> halfway{false};
    std::atomic<bool> stopped{false};
    bool applied = false;
    ASSERT_TRUE(jobs.start({"Working", "Stopped: nothing was done.", [&](records::JobProgress& p) {
                                p.report(5, 10);
                                halfway = true;
                                try {
                                    while (true) {
                                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                        p.check();
                                    }
                                } catch (const records::JobCancelled&) {
                                    stopped = true;
                                    throw;
                                }
                                return std::function<void()>([&applied] { applied = true; });
                            }}));
    EXPECT_FALSE(
        jobs.start({"Another", "", [](records::JobProgress&) { return std::function<void()>(); }}));
    EXPECT_TRUE(window_.messageBar().text().contains("under way"));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    ASSERT_TRUE(waitFor([&] { return halfway && jobs.progressBar().value() == 500; }, 10000));
    ASSERT_TRUE(waitFor([&] { return ticks >= 5; }, 10000));
    EXPECT_TRUE(jobs.running());
    jobs.cancelButton().click();
    jobs.waitUntilEnded();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(applied);
    EXPECT_EQ(window_.messageBar().text(), "Stopped: nothing was done.");

    // A job still running when the window closes is stopped and waited for.
    stopped = false;
    halfway = false;
    ASSERT_TRUE(jobs.start({"Working", "", [&](records::JobProgress& p) {
                                halfway = true;
                                try {
                                    while (true) {
                                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                        p.check();
                                    }
                                } catch (const records::JobCancelled&) {
                                    stopped = true;
                                    throw;
                                }
                                return std::function<void()>([&applied] { applied = true; });
                            }}));
    ASSERT_TRUE(waitFor([&] { return halfway.load(); }, 10000));
    window_.close();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(jobs.running());
    EXPECT_FALSE(applied);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A job cancelled before its thread began never begins its work.
TEST_P(RecordsJobsTest, AJobCancelledAtOnceNeverBegins) {
    openFilled();
    records::BackgroundJob& jobs = window_.jobs();
    std::atomic<bool> begun{false};
    const auto work = [&](records::JobProgress&) {
        begun = true;
        return std::function<void()>();
    };
    ASSERT_TRUE(jobs.start({"Working", "Cancelled.", work}));
    jobs.cancel();
    jobs.waitUntilEnded();
    EXPECT_FALSE(begun);
    EXPECT_EQ(window_.messageBar().text(), "Cancelled.");
    ASSERT_TRUE(jobs.start({"Working", "Cancelled.", work}));
    jobs.cancelAndWait();
    waitFor([] { return false; }, 100);
    EXPECT_FALSE(begun);
    EXPECT_FALSE(jobs.running());
}

// An export cancelled before it is written leaves no file, and an earlier file as it was; one let
// run writes it.
TEST_P(RecordsJobsTest, ACancelledExportWritesNothing) {
    openFilled();
    records::BackgroundJob& jobs = window_.jobs();
    auto* exporting = window_.findChild<records::ExportPrintController*>();
    ASSERT_NE(exporting, nullptr);
    for (const char* name : {"cancelled.csv", "cancelled.json", "cancelled.pdf"}) {
        ASSERT_TRUE(exporting->startExport(path(name), false)) << name;
        jobs.cancel();
        jobs.waitUntilEnded();
        EXPECT_FALSE(QFile::exists(path(name))) << name;
        EXPECT_TRUE(window_.messageBar().text().contains("nothing was written")) << name;
    }
    writeFile(path("earlier.csv"), "earlier\n");
    ASSERT_TRUE(exporting->startExport(path("earlier.csv"), false));
    jobs.cancel();
    jobs.waitUntilEnded();
    EXPECT_EQ(readFile(path("earlier.csv")), QByteArray("earlier\n"));

    EXPECT_TRUE(window_.exportTo(path("earlier.csv")));
    EXPECT_EQ(lines(readFile(path("earlier.csv"))).size(), 51);
}

// A PDF of more than a thousand tests is asked about first, with the pages it will take: refused,
// nothing is written; agreed, the PDF has those pages.
TEST_P(RecordsJobsTest, ALongPdfIsAskedAboutWithItsPages) {
    {
        library::RecordLibrary writer(location(), library::RecordLibrary::Access::Write);
        writer.addDownload(madeDownload(1), madeTests(0, 1001));
    }
    openWindow();
    auto* exporting = window_.findChild<records::ExportPrintController*>();
    ASSERT_NE(exporting, nullptr);
    records::BackgroundJob& jobs = window_.jobs();
    QString asked;
    QTimer answer;
    QMessageBox::StandardButton reply = QMessageBox::Cancel;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->button(reply)->click();
        }
    });
    answer.start(20);
    const QRegularExpression question(
        "^This PDF of 1001 tests will be about (\\d+) pages\\. Make it\\?$");

    ASSERT_TRUE(exporting->startExport(path("long.pdf"), true));
    jobs.waitUntilEnded();
    const auto refused = question.match(asked);
    ASSERT_TRUE(refused.hasMatch()) << asked.toStdString();
    EXPECT_FALSE(QFile::exists(path("long.pdf")));

    asked.clear();
    reply = QMessageBox::Yes;
    ASSERT_TRUE(exporting->startExport(path("long.pdf"), true));
    jobs.waitUntilEnded();
    const auto agreed = question.match(asked);
    ASSERT_TRUE(agreed.hasMatch()) << asked.toStdString();
    ASSERT_TRUE(QFile::exists(path("long.pdf"))) << window_.messageBar().text().toStdString();
    EXPECT_EQ(pdfInfo(path("long.pdf"))["Pages"], agreed.captured(1));
    EXPECT_GT(agreed.captured(1).toInt(), 1);

    // A print of them asks the same first; refused, no preview opens.
    asked.clear();
    reply = QMessageBox::Cancel;
    records::RecordsSettings().setTestedBy("A. Tester");
    window_.action("print")->trigger();
    jobs.waitUntilEnded();
    const auto printing = question.match(asked);
    ASSERT_TRUE(printing.hasMatch()) << asked.toStdString();
    EXPECT_EQ(printing.captured(1), agreed.captured(1));

    // A PDF of a thousand tests or fewer is made without asking.
    asked.clear();
    // Chosen through the selection itself: a key a test before left held would widen selectRow.
    window_.table().selectionModel()->select(window_.model().index(0, 0),
                                             QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    window_.table().selectionModel()->select(
        window_.model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_TRUE(exporting->startExport(path("short.pdf"), true));
    jobs.waitUntilEnded();
    EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    EXPECT_TRUE(QFile::exists(path("short.pdf")));
}

// A PDF's bar moves while its pages are made, and Cancel stops it there at once: nothing is
// written, no temporary file is left, an earlier file is as it was. Let run, it is written.
TEST_P(RecordsJobsTest, APdfShowsItsPagesComingAndCancelStopsThemMidway) {
    {
        library::RecordLibrary writer(location(), library::RecordLibrary::Access::Write);
        writer.addDownload(madeDownload(1), madeTests(0, 6000));
    }
    openWindow();
    auto* exporting = window_.findChild<records::ExportPrintController*>();
    ASSERT_NE(exporting, nullptr);
    records::BackgroundJob& jobs = window_.jobs();
    writeFile(path("pages.pdf"), "an earlier report\n");
    const auto temporaries = [&] {
        return QDir(dir_.path()).entryList({".varne-*.tmp"}, QDir::Files | QDir::Hidden);
    };
    std::set<int> seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (jobs.running()) {
            seen.insert(jobs.progressBar().value());
        }
    });
    watch.start(5);

    ASSERT_TRUE(exporting->startExport(path("pages.pdf"), false));
    // Past the laying out, the pages are being painted.
    ASSERT_TRUE(waitFor([&] { return jobs.progressBar().value() > 550; }, 60000));
    ASSERT_TRUE(jobs.running());
    QElapsedTimer stopping;
    stopping.start();
    jobs.cancelButton().click();
    jobs.waitUntilEnded();
    EXPECT_LT(stopping.elapsed(), 2000);
    EXPECT_TRUE(window_.messageBar().text().contains("nothing was written"))
        << window_.messageBar().text().toStdString();
    EXPECT_EQ(readFile(path("pages.pdf")), QByteArray("an earlier report\n"));
    EXPECT_TRUE(temporaries().isEmpty());

    EXPECT_TRUE(exporting->exportTo(path("pages.pdf")))
        << window_.messageBar().text().toStdString();
    EXPECT_GT(pdfInfo(path("pages.pdf"))["Pages"].toInt(), 100);
    EXPECT_TRUE(temporaries().isEmpty());
    // A step a test, not a few for the whole: the bar showed many values on the way.
    EXPECT_GE(std::count_if(seen.begin(), seen.end(), [](int v) { return v > 0 && v < 1000; }), 8);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordsJobsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
