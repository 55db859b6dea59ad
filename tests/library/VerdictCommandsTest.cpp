#include "LibraryCommandTest.h"
#include "library/RecordLibrary.h"
#include "support/PdfFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <array>
#include <gtest/gtest.h>
#include <optional>

namespace varne::test {
namespace {

// Output of a poppler tool; empty when it fails.
QByteArray popplerOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return {};
    }
    return process.readAllStandardOutput();
}

// Page 1 of a PDF in gray at one pixel a point, and where its words stand.
class GrayPage {
public:
    explicit GrayPage(const QString& pdf) {
        const QByteArray pgm =
            popplerOutput("pdftoppm", {"-gray", "-r", "72", "-f", "1", "-l", "1", pdf});
        const auto match = QRegularExpression("^P5\\s+(\\d+)\\s+(\\d+)\\s+255\\s")
                               .match(QString::fromLatin1(pgm.left(32)));
        if (match.hasMatch()) {
            width_ = match.captured(1).toInt();
            pixels_ = pgm.mid(match.capturedLength());
        }
        words_ = QString::fromUtf8(
            popplerOutput("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"}));
    }
    // The box of the first word `text` on the page: left, top, right, bottom in points.
    std::optional<std::array<double, 4>> word(const QString& text) const {
        const auto match =
            QRegularExpression(QStringLiteral("xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                              "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">") +
                               QRegularExpression::escape(text) + "</word>")
                .match(words_);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        return std::array{match.captured(1).toDouble(), match.captured(2).toDouble(),
                          match.captured(3).toDouble(), match.captured(4).toDouble()};
    }
    // The darkest gray (0 black, 255 white) on the row of pixels at `y` from the left edge to `x`.
    int darkestBefore(double x, double y) const {
        int darkest = 255;
        const auto row = static_cast<qsizetype>(y) * width_;
        for (qsizetype i = 0; i < static_cast<qsizetype>(x) && row + i < pixels_.size(); ++i) {
            darkest =
                std::min(darkest, static_cast<int>(static_cast<unsigned char>(pixels_[row + i])));
        }
        return darkest;
    }

private:
    int width_ = 0;
    QByteArray pixels_;
    QString words_;
};

class VerdictCommandsTest : public LibraryCommandTest {
protected:
    // Runs a command that must succeed and gives its standard output.
    QString run(const QString& command, const QStringList& arguments) {
        const ProcessResult result = varne(command, arguments);
        EXPECT_EQ(result.exitCode, 0)
            << command.toStdString() << " " << arguments.join(' ').toStdString() << ": "
            << result.err.constData();
        return QString::fromUtf8(result.out);
    }
    qsizetype historyLines(const QStringList& options) {
        return nonEmptyLines(run("history", options).toUtf8()).size();
    }
    // The report number in the footer of an asset's PDF report.
    QString reportNumber(const QString& file) {
        const auto match =
            QRegularExpression("Report no\\. ([0-9a-f]{12})").match(pdfText(path(file)));
        EXPECT_TRUE(match.hasMatch()) << file.toStdString();
        return match.captured(1);
    }
};

// Test n of the made-up tester is a Pick Up test for even n, with a pick-up of n A, done n
// hours after 1 November 2026, 00:10.
TEST_P(VerdictCommandsTest, VerdictsAreStoredWithTheirRulesUntilAssessedAgain) {
    saveDownload("a.bin", 0, 30, 8); // 25 Pick Up tests, 0 A .. 48 A, 1 to 3 November
    saveDownload("b.bin", 30, 20, 9);
    ASSERT_EQ(varne("import", {"a.bin", "b.bin"}).exitCode, 0);
    run("asset", {"add", "Plant/Relay", "--interval", "12"});
    run("expect",
        {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--max", "40A"});
    EXPECT_EQ(run("expect", {"Plant/Relay", "--list"}).toStdString(),
              "1 | pick up | pick up | max 40A\n");
    EXPECT_EQ(historyLines({"--verdict", "not-assessed"}), 50) << "nothing assigned yet";

    run("assign", {"Plant/Relay", "--kind", "pick up"});
    EXPECT_EQ(historyLines({"--verdict", "fail"}), 4) << "42 A .. 48 A";
    EXPECT_EQ(historyLines({"--verdict", "pass"}), 21);
    EXPECT_EQ(historyLines({"--verdict", "not-assessed"}), 25) << "the CT tests of no asset";
    EXPECT_TRUE(run("history", {"--limit", "1", "--kind", "pick"}).contains(" | fail | "));
    // The latest test that did not fail (40 A, 2 November) sets the due date; the latest test
    // is shown as it is, failed (48 A, 3 November), and the relay is failed from that day.
    EXPECT_EQ(run("due", {"--today", "2027-10-25", "--within", "30"}).toStdString(),
              "failed | 2027-11-02 | Plant/Relay | 2026-11-03 (fail) | 2026-11-03\n");
    EXPECT_EQ(run("asset", {"list", "Plant/Relay"}).toStdString(),
              "Plant/Relay | - | - | 25 | 2026-11-03 (fail) | 2026-11-02 | 2027-11-02\n");

    run("export", {"--format", "pdf", "--asset", "Plant/Relay", "--output", "first.pdf",
                   "--tested-by", "Dana Reyes"});
    run("export", {"--format", "pdf", "--asset", "Plant/Relay", "--output", "again.pdf"});
    EXPECT_EQ(reportNumber("first.pdf"), reportNumber("again.pdf"))
        << "the same tests, verdicts and rules";
    // In black and white a failed row stands out by more than its word: a black bar down its
    // left edge, left of the row's number, where a passed row has none.
    const GrayPage page(path("first.pdf"));
    const auto number = page.word("No.");
    const auto fail = page.word("FAIL");
    const auto pass = page.word("PASS");
    ASSERT_TRUE(number && fail && pass);
    EXPECT_LT(page.darkestBefore((*number)[0], ((*fail)[1] + (*fail)[3]) / 2), 64);
    EXPECT_GT(page.darkestBefore((*number)[0], ((*pass)[1] + (*pass)[3]) / 2), 160);

    // A new rule changes no stored verdict until the tests are assessed again.
    run("expect", {"Plant/Relay", "--remove", "1"});
    run("expect", {"Plant/Relay", "--test-kind", "Pick Up", "--quantity", "Pick up", "--nominal",
                   "10A", "--tolerance", "20%"});
    EXPECT_EQ(historyLines({"--verdict", "fail"}), 4);
    run("assess", {"--asset", "Plant"});
    EXPECT_EQ(historyLines({"--verdict", "pass"}), 3) << "8 A, 10 A and 12 A";
    EXPECT_EQ(historyLines({"--verdict", "fail"}), 22);
    EXPECT_EQ(run("due", {"--today", "2027-10-25", "--within", "30"}).toStdString(),
              "failed | 2027-11-01 | Plant/Relay | 2026-11-03 (fail) | 2026-11-03\n");

    const QJsonArray tests =
        QJsonDocument::fromJson(run("export", {"--format", "json", "--asset", "Plant/Relay",
                                               "--verdict", "pass", "--limit", "1"})
                                    .toUtf8())
            .array();
    ASSERT_EQ(tests.size(), 1);
    const QJsonObject assessment = tests[0]["assessment"].toObject();
    EXPECT_EQ(assessment["verdict"], "pass");
    EXPECT_TRUE(QRegularExpression("^2\\d{3}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$")
                    .match(assessment["assessed_at"].toString())
                    .hasMatch());
    const QJsonObject check = assessment["checks"][0].toObject();
    EXPECT_EQ(check["measured"].toDouble(), 12);
    EXPECT_EQ(check["nominal"].toDouble(), 10);
    EXPECT_EQ(check["tolerance"].toDouble(), 2) << "20 % of 10 A, as the stored rule keeps it";
    EXPECT_EQ(check["high"].toDouble(), 12) << "the edge passes";

    run("export", {"--format", "pdf", "--asset", "Plant/Relay", "--output", "later.pdf",
                   "--tested-by", "Dana Reyes"});
    EXPECT_NE(reportNumber("later.pdf"), reportNumber("first.pdf")) << "other verdicts";
    QString missing;
    const QStringList lines = normalisedLines(pdfText(path("later.pdf")));
    EXPECT_TRUE(containsInOrder(
        lines,
        {"Asset Plant/Relay", "Latest test 2026-11-03 (fail)", "Due counts from 2026-11-01",
         "Due 2027-11-01", "3 passed, 22 failed, 0 not assessed", "Verdict", "FAIL",
         "Pick up 48.000 A: nominal 10.000 A ± 2.000 A, +380.0 %: fail", "PASS",
         "Pick up 12.000 A: nominal 10.000 A ± 2.000 A, +20.0 %: pass",
         "Drift of the measured values", "Pick up (A), Plant/Relay: 25 tests, 22 failed",
         "Sign-off", "Tested by", "Checked by", "Approved by", "Dana Reyes"},
        missing))
        << "missing " << missing.toStdString() << " in\n"
        << lines.join('\n').toStdString();

    // A test taken off its asset keeps no verdict of that asset's rules.
    const QString failed = run("history", {"--verdict", "fail", "--limit", "1"}).left(10);
    run("unassign", {"--test", failed});
    EXPECT_EQ(historyLines({"--verdict", "fail"}), 21);
    EXPECT_TRUE(
        run("history", {"--unassigned", "--kind", "pick"}).contains(failed + " | not assessed | "));

    for (const QStringList& bad :
         {QStringList{"history", "--verdict", "maybe"},
          QStringList{"expect", "Plant/Relay", "--test-kind", "pick", "--quantity", "Pick up",
                      "--nominal", "1A"},
          QStringList{"expect", "Plant/Relay", "--remove", "9"},
          QStringList{"expect", "Plant/None", "--list"},
          QStringList{"export", "--format", "csv", "--tested-by", "Dana"},
          QStringList{"export", "--format", "pdf", "--output", "x.pdf", "--tested-by", "a\nb"}}) {
        const ProcessResult result = varne(bad.front(), bad.mid(1));
        EXPECT_EQ(result.exitCode, 1) << bad.join(' ').toStdString() << result.err.constData();
    }
    EXPECT_EQ(run("expect", {"Plant/Relay", "--list"}).toStdString(),
              "1 | Pick Up | Pick up | nominal 10A ± 20%\n")
        << "a refused change changes nothing";
}

// With a limit, the newest tests of a verdict are the first lines of the whole listing: found
// among the assignments in the listing's order, past the newer tests of no asset and a test
// whose verdict no longer counts, or, in a library written before that order was indexed, along
// every test.
TEST_P(VerdictCommandsTest, TheNewestTestsOfAVerdictAreTheFirstOfTheListing) {
    saveDownload("a.bin", 0, 30, 8); // 25 Pick Up tests, 0 A .. 48 A, and 25 CT tests
    saveDownload("b.bin", 30, 20, 9);
    ASSERT_EQ(varne("import", {"a.bin", "b.bin"}).exitCode, 0);
    run("asset", {"add", "Plant/Relay"});
    run("asset", {"add", "Plant/Spare"});
    run("expect",
        {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--max", "40A"});
    run("assign", {"Plant/Relay", "--kind", "pick up"});
    // The newest failed test (48 A) moved: its verdict is the relay's, and no longer counts.
    const QString moved = run("history", {"--verdict", "fail", "--limit", "1"}).left(10);
    run("assign", {"Plant/Spare", "--test", moved, "--move"});
    ASSERT_EQ(historyLines({"--verdict", "fail"}), 3) << "42 A .. 46 A";

    const auto listings = [this] {
        QStringList out;
        for (const char* verdict : {"fail", "pass", "not-assessed"}) {
            const QString all = run("history", {"--verdict", verdict});
            out << all;
            const QStringList lines = all.split('\n');
            for (const int limit : {1, 2, 3, 30}) {
                const QString limited =
                    run("history", {"--verdict", verdict, "--limit", QString::number(limit)});
                const QStringList first =
                    lines.mid(0, std::min<qsizetype>(limit, lines.size() - 1));
                EXPECT_EQ(limited, first.join('\n') + '\n') << verdict << ", limit " << limit;
                out << limited;
            }
        }
        return out;
    };
    const QStringList indexed = listings();
    {
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Write);
        QSqlQuery drop(library.database());
        ASSERT_TRUE(drop.exec("DROP INDEX assignments_by_test_order"))
            << drop.lastError().text().toStdString();
    }
    EXPECT_EQ(listings(), indexed) << "the same without the index";
}

// Two rules on one quantity check each test twice: the test is still one test of the drift
// plot, failed when either rule failed it. A rule's numbers print in a bounded form however
// large, and a long name stays inside its box of the sign-off.
TEST_P(VerdictCommandsTest, TwoRulesOfOneQuantityCountEachTestOnce) {
    saveDownload("a.bin", 0, 30, 8);  // 15 Pick Up tests, 0 A .. 28 A
    saveDownload("b.bin", 30, 20, 9); // 10 more, 30 A .. 48 A
    ASSERT_EQ(varne("import", {"a.bin", "b.bin"}).exitCode, 0);
    run("asset", {"add", "Plant/Relay"});
    run("expect",
        {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--min", "10A"});
    run("expect",
        {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--max", "40A"});
    run("expect", {"Plant/Relay", "--test-kind", "pick up", "--quantity", "pick up", "--nominal",
                   "25A", "--tolerance", "1e306%"});
    run("assign", {"Plant/Relay", "--kind", "pick up"});
    EXPECT_EQ(historyLines({"--verdict", "fail"}), 9) << "0 A .. 8 A and 42 A .. 48 A";

    // The longest name --tested-by takes: far wider than its column.
    const QString name = "Dana Reyes" + QString(190, QChar('x'));
    run("export",
        {"--format", "pdf", "--asset", "Plant/Relay", "--output", "two.pdf", "--tested-by", name});
    const QString text = pdfText(path("two.pdf"));
    QString missing;
    EXPECT_TRUE(containsInOrder(normalisedLines(text),
                                {"Pick up 48.000 A: nominal 25.000 A ± 2.5e+305 A",
                                 "Drift of the measured values",
                                 "Pick up (A), Plant/Relay: 25 tests, 9 failed", "Sign-off",
                                 "Tested by", "Checked by", "Approved by", "Dana Reyes"},
                                missing))
        << "missing " << missing.toStdString() << " in\n"
        << text.toStdString();
    for (const QString& line : text.split('\n')) {
        EXPECT_LT(line.size(), 400)
            << "a text ran out of its box: " << line.left(200).toStdString();
    }
    EXPECT_FALSE(text.contains(QString(150, QChar('x')))) << "cut with an ellipsis in its column";

    const QString newest = run("history", {"--limit", "1", "--kind", "pick"}).left(10);
    for (const QString& line : run("show", {newest}).split('\n')) {
        EXPECT_LT(line.size(), 200) << line.left(200).toStdString();
    }
    EXPECT_TRUE(run("show", {newest}).contains("± 2.5e+305 A"));

    // Numbers as listed before the command; all or nothing.
    EXPECT_EQ(varne("expect", {"Plant/Relay", "--remove", "1", "--remove", "9"}).exitCode, 1);
    EXPECT_EQ(nonEmptyLines(run("expect", {"Plant/Relay", "--list"}).toUtf8()).size(), 3);
    EXPECT_EQ(run("expect", {"Plant/Relay", "--remove", "3", "--remove", "1"}).toStdString(),
              "Removed expectation 1 of Plant/Relay: pick up | pick up | min 10A\n"
              "Removed expectation 3 of Plant/Relay: pick up | pick up | nominal 25A ± 1e306%\n");
    EXPECT_EQ(run("expect", {"Plant/Relay", "--list"}).toStdString(),
              "1 | pick up | pick up | max 40A\n");
}

INSTANTIATE_TEST_SUITE_P(Engines, VerdictCommandsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
