// A change waits for another program's change to the library as long as that takes: it says
// so once after two seconds, and Ctrl-C ends the wait with nothing changed. The other program's
// change is an edit held open (of assets and assignments: one at a time on either engine).
#include "LibraryCommandTest.h"
#include "MadeTests.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

namespace varne::test {
namespace {

constexpr int kHoldMs = 4000;
const QByteArray kNotice = "Waiting for another program's change to the library";

class ChangeWaitTest : public LibraryCommandTest {
protected:
    void SetUp() override {
        LibraryCommandTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        {
            library::RecordLibrary library(location(), library::RecordLibrary::Access::Write);
            library.addDownload(madeDownload(1), madeTests(0, 5));
        }
        id_ = nonEmptyLines(varne("history", {"--limit", "1"}).out).value(0).section(' ', 0, 0);
        ASSERT_FALSE(id_.isEmpty());
        ASSERT_EQ(varne("asset", {"add", "S/R"}).exitCode, 0);
    }

    // `varne assign S/R` of the test, started in the background.
    void startAssign(QProcess& process) {
        process.setWorkingDirectory(dir_.path());
        process.start(binaryPath("varne"),
                      {"assign", "--library", libraryUrl(), "S/R", "--test", id_});
        ASSERT_TRUE(process.waitForStarted());
    }

    // Whether the test belongs to S/R.
    bool assigned() {
        const ProcessResult show = varne("show", {id_});
        EXPECT_EQ(show.exitCode, 0) << show.err.data();
        return show.out.contains("\nAsset: S/R\n");
    }

    QString id_;
};

TEST_P(ChangeWaitTest, AChangeWaitsForAnotherProgramsChangeAndSaysSoOnce) {
    library::RecordLibrary holder(location(), library::RecordLibrary::Access::Edit);
    std::optional<library::EditTransaction> change(std::in_place, holder);

    QProcess assign;
    QElapsedTimer waited;
    waited.start();
    startAssign(assign);
    EXPECT_FALSE(assign.waitForFinished(kHoldMs));
    change->commit();
    change.reset();
    ASSERT_TRUE(assign.waitForFinished(30000));
    const QByteArray err = assign.readAllStandardError();
    EXPECT_EQ(assign.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(assign.exitCode(), 0) << err.data();
    EXPECT_GE(waited.elapsed(), kHoldMs);
    EXPECT_EQ(err.count(kNotice), 1) << err.data();
    EXPECT_TRUE(assigned());
}

TEST_P(ChangeWaitTest, CtrlCEndsTheWaitWithNothingChanged) {
    library::RecordLibrary holder(location(), library::RecordLibrary::Access::Edit);
    std::optional<library::EditTransaction> change(std::in_place, holder);

    QProcess assign;
    startAssign(assign);
    // Interrupted once it says that it waits.
    QByteArray err;
    QElapsedTimer waited;
    waited.start();
    while (!err.contains(kNotice) && waited.elapsed() < kHoldMs) {
        assign.waitForReadyRead(100);
        err += assign.readAllStandardError();
    }
    ASSERT_TRUE(err.contains(kNotice)) << err.data();
    ::kill(static_cast<pid_t>(assign.processId()), SIGINT);
    ASSERT_TRUE(assign.waitForFinished(5000));
    EXPECT_TRUE(assign.exitStatus() == QProcess::CrashExit || assign.exitCode() != 0);

    change->commit();
    change.reset();
    EXPECT_FALSE(assigned());
    // The library takes changes again at once.
    const ProcessResult again = varne("assign", {"S/R", "--test", id_});
    EXPECT_EQ(again.exitCode, 0) << again.err.data();
    EXPECT_TRUE(again.err.isEmpty()) << again.err.data();
    EXPECT_TRUE(assigned());
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangeWaitTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
