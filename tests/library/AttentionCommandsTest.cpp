#include "LibraryCommandTest.h"
#include "library/AssetSummaries.h"
#include "library/Assets.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/VerdictSnapshot.h"
#include "report/image/ReportImageBuilder.h"
#include "report/image/TestCatalogue.h"
#include "support/PdfFiles.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace varne::test {
namespace {

// One test of a made download, done in November 2026.
struct MadeTest {
    std::uint8_t type = testcode::PickUp;
    std::uint8_t subType = 0;
    float value = 0; // the pick-up in A, or the resistance in mohm
    int day = 1;
    int hour = 9;
};

// One step of single precision above 1.05: a pick-up that fails 1 A ± 5 % by a hair.
const float kJustAbove = std::nextafter(1.05F, 2.0F);

class AttentionCommandsTest : public LibraryCommandTest {
protected:
    void saveDownloadOf(const QString& name, const std::vector<MadeTest>& tests) {
        ReportImageBuilder builder;
        for (std::size_t i = 0; i < tests.size(); ++i) {
            const MadeTest& t = tests[i];
            EntryFields fields;
            fields.year = 26;
            fields.month = 11;
            fields.day = static_cast<std::uint8_t>(t.day);
            fields.hour = static_cast<std::uint8_t>(t.hour);
            fields.testType = t.type;
            fields.subType = t.subType;
            builder.entry(i, fields).values(i, t.value, 0.5F, 1.0F);
            if (IsExcitationCurve(t.type, t.subType)) {
                // Its knee point a little above 100 V.
                const std::vector<std::pair<float, float>> curve{
                    {0.001F, 20},  {0.002F, 40},  {0.003F, 60}, {0.004F, 80}, {0.005F, 100},
                    {0.007F, 110}, {0.012F, 118}, {0.03F, 125}, {0.08F, 130}, {0.2F, 133}};
                builder.curve(i, curve, 10);
            }
        }
        const auto payload = builder.replyPayload();
        writeFile(path(name), QByteArray(reinterpret_cast<const char*>(payload.data()),
                                         static_cast<qsizetype>(payload.size())));
        QJsonObject sidecar;
        sidecar["handshake"] = 7;
        sidecar["port"] = "/dev/ttyUSB0";
        sidecar["time"] = "2026-12-01T10:00:00+01:00";
        QString json = name;
        json.replace(".bin", ".json");
        writeFile(path(json), QJsonDocument(sidecar).toJson());
    }
    // The assets both tests file the day's tests to.
    const QString ct = "North/Bay 3/CT";
    const QString relay = "North/Bay 3/Relay";
    const QString stage = relay + "/I>";
    const QString other = "North/Bay 4/Relay";

    // A day's download: a CT's knee point that fails and its winding resistance that passes on
    // the 5th, and pick-ups on the 3rd, 4th (a fail, then one just above) and 6th.
    void saveDayOfTests(const QString& name) {
        using namespace testcode;
        saveDownloadOf(name, {
                                 {CtTest, CtExcitationCurve, 0, 5, 9},
                                 {CtTest, CtWindingResistance, 250, 5, 10},
                                 {PickUp, 0, 1.0F, 3, 9},
                                 {PickUp, 0, 1.2F, 4, 9},
                                 {PickUp, 0, kJustAbove, 4, 11},
                                 {PickUp, 0, 1.01F, 6, 11},
                             });
    }
    QString run(const QString& command, const QStringList& arguments) {
        const ProcessResult result = varne(command, arguments);
        EXPECT_EQ(result.exitCode, 0)
            << command.toStdString() << " " << arguments.join(' ').toStdString() << ": "
            << result.err.constData();
        return QString::fromUtf8(result.out);
    }
    // Assigns the tests of the download in these slots to an asset.
    void assignSlots(const QString& asset, const QStringList& ids) {
        QStringList arguments{asset};
        for (const QString& id : ids) {
            arguments << "--test" << id;
        }
        run("assign", arguments);
    }
    // The ID of the test done on that day of November 2026 at that hour.
    QString idOf(int day, int hour) {
        const QString time = QStringLiteral("2026-11-%1T%2:")
                                 .arg(day, 2, 10, QChar('0'))
                                 .arg(hour, 2, 10, QChar('0'));
        const QJsonArray tests =
            QJsonDocument::fromJson(run("export", {"--format", "json"}).toUtf8()).array();
        for (const QJsonValue& test : tests) {
            if (test["tested_at"].toString().startsWith(time)) {
                return test["id"].toString();
            }
        }
        ADD_FAILURE() << "no test at " << time.toStdString();
        return {};
    }
};

// A CT failed its knee-point check and passed a winding-resistance test of another kind the same
// day: it is failed, not due two years on. A failure of one kind is cleared by a later test of
// that kind that passes; a relay answers for its function's failure; an asset without an
// interval that failed is listed too.
TEST_P(AttentionCommandsTest, AnAssetWhoseLatestTestOfAKindFailedIsListedFirstAsFailed) {
    using namespace testcode;
    saveDayOfTests("day.bin");
    ASSERT_EQ(varne("import", {"day.bin"}).exitCode, 0);
    run("asset", {"add", ct, "--kind", "ct", "--interval", "24"});
    run("asset", {"add", relay, "--kind", "relay"});
    run("asset", {"add", stage, "--kind", "function"});
    run("asset", {"add", other, "--kind", "relay", "--interval", "12"});
    run("asset", {"add", "North/Bay 5/Relay", "--kind", "relay", "--interval", "12"});
    run("expect", {ct, "--test-kind", "excitation", "--quantity", "Knee voltage", "--min", "120V"});
    run("expect", {ct, "--test-kind", "winding", "--quantity", "Resistance", "--max", "300mohm"});
    for (const QString& asset : {stage, other}) {
        run("expect", {asset, "--test-kind", "pick up", "--quantity", "Pick up", "--nominal", "1A",
                       "--tolerance", "5%"});
    }
    assignSlots(ct, {idOf(5, 9), idOf(5, 10)});
    assignSlots(stage, {idOf(3, 9), idOf(4, 9)});
    assignSlots(other, {idOf(4, 11), idOf(6, 11)});

    EXPECT_EQ(run("due", {"--today", "2027-01-10"}).toStdString(),
              "failed | - | North/Bay 3/Relay | 2026-11-04 (fail) | 2026-11-04\n"
              "failed | 2028-11-05 | North/Bay 3/CT | 2026-11-05 (pass) | 2026-11-05\n"
              "never tested | - | North/Bay 5/Relay | - | -\n");
    EXPECT_EQ(run("due", {"--today", "2027-10-20", "--within", "30"}).toStdString(),
              "failed | - | North/Bay 3/Relay | 2026-11-04 (fail) | 2026-11-04\n"
              "failed | 2028-11-05 | North/Bay 3/CT | 2026-11-05 (pass) | 2026-11-05\n"
              "never tested | - | North/Bay 5/Relay | - | -\n"
              "due | 2027-11-06 | North/Bay 4/Relay | 2026-11-06 (pass) | 2026-11-06\n")
        << "the pick-up that failed on 4 November passed on the 6th";

    struct Selection {
        QStringList states;
        QStringList paths;
    };
    const Selection selections[] = {
        {{"failed"}, {relay, ct}},
        {{"never-tested,due"}, {"North/Bay 5/Relay", other}},
        {{"due", "failed"}, {relay, ct, other}},
        {{"never tested"}, {"North/Bay 5/Relay"}},
        {{"overdue"}, {}},
    };
    for (const Selection& s : selections) {
        QStringList arguments{"--today", "2027-10-20"};
        for (const QString& state : s.states) {
            arguments << "--state" << state;
        }
        QStringList paths;
        for (const QString& line : nonEmptyLines(run("due", arguments).toUtf8())) {
            paths << line.section(" | ", 2, 2);
        }
        EXPECT_EQ(paths, s.paths) << s.states.join(' ').toStdString();
    }
    for (const QString bad : {"broken", "failed,", "FAILED", "failed;due"}) {
        const ProcessResult result = varne("due", {"--state", bad});
        EXPECT_EQ(result.exitCode, 1) << bad.toStdString();
        EXPECT_TRUE(result.err.contains("--state wants failed, never-tested, overdue or due"))
            << result.err.constData();
        EXPECT_TRUE(result.out.isEmpty());
    }

    // A kind that no longer has an expectation fails nothing: the CT is due in two years again.
    run("expect", {ct, "--remove", "1"});
    EXPECT_EQ(run("due", {"--today", "2027-01-10", "--state", "failed"}).toStdString(),
              "failed | - | North/Bay 3/Relay | 2026-11-04 (fail) | 2026-11-04\n");

    // The value that failed by a hair is shown beyond its limit wherever its check is told.
    const QString hair =
        "Pick up 1.0500001 A: nominal 1.000 A \u00B1 0.050 A, +5.0 %: fail (above the high "
        "limit 1.050 A)";
    EXPECT_TRUE(run("show", {idOf(4, 11)}).contains("  " + hair + "\n"));
    run("export", {"--format", "pdf", "--asset", other, "--output", "other.pdf", "--tested-by",
                   "Dana Reyes"});
    EXPECT_TRUE(normalisedLines(pdfText(path("other.pdf"))).contains(hair))
        << pdfText(path("other.pdf")).toStdString();
}

// What the library keeps of each asset's tests (the counts, the latest tests, the latest test of
// each kind and whether it failed) follows every change that can alter it: after each, the
// library's check finds it as the tests give it, and the due list and the asset list read the
// same from it as from the tests themselves.
TEST_P(AttentionCommandsTest, TheKeptSummaryOfTheAssetsTestsFollowsEveryChange) {
    using namespace testcode;
    saveDayOfTests("day.bin");
    saveDownloadOf("later.bin", {
                                    {PickUp, 0, 1.3F, 8, 9},
                                    {PickUp, 0, 1.0F, 9, 9},
                                    {CtTest, CtWindingResistance, 400, 7, 9},
                                });
    ASSERT_EQ(varne("import", {"day.bin"}).exitCode, 0);
    run("asset", {"add", ct, "--kind", "ct", "--interval", "24"});
    run("asset", {"add", relay, "--kind", "relay", "--interval", "12"});
    run("asset", {"add", stage, "--kind", "function"});
    run("asset", {"add", other, "--kind", "relay", "--interval", "12"});
    run("expect", {ct, "--test-kind", "excitation", "--quantity", "Knee voltage", "--min", "120V"});
    run("expect", {ct, "--test-kind", "WINDING", "--quantity", "Resistance", "--max", "300mohm"});
    for (const QString& asset : {stage, other}) {
        run("expect", {asset, "--test-kind", "pick up", "--quantity", "Pick up", "--nominal", "1A",
                       "--tolerance", "5%"});
    }

    const QStringList due{"--today", "2027-01-10", "--within", "400"};
    const auto readings = [&] { return std::pair(run("due", due), run("asset", {"list"})); };
    const auto setMarker = [&](bool present) {
        if (present) {
            run("library", {"upgrade"});
            return;
        }
        // Without the index that marks them made, the readers work it all out from the tests.
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
        QSqlQuery sql(library.database());
        ASSERT_TRUE(sql.exec(
            QStringLiteral("DROP INDEX %1").arg(QLatin1String(library::kAssetSummariesIndex))))
            << sql.lastError().text().toStdString();
    };
    const auto expectKept = [&](const std::string& step) {
        const ProcessResult check = varne("library", {"check"});
        EXPECT_EQ(check.exitCode, 0) << step << ": " << check.out.constData();
        const auto kept = readings();
        setMarker(false);
        EXPECT_EQ(readings(), kept) << step;
        setMarker(true);
    };

    expectKept("assets without tests");
    assignSlots(ct, {idOf(5, 9), idOf(5, 10)});
    assignSlots(stage, {idOf(3, 9), idOf(4, 9)});
    assignSlots(other, {idOf(4, 11), idOf(6, 11)});
    ASSERT_TRUE(run("due", due).contains("failed | 2028-11-05 | North/Bay 3/CT"));
    expectKept("assigned");
    run("assign", {stage, "--test", idOf(6, 11), "--move"});
    expectKept("moved");
    run("unassign", {"--test", idOf(5, 9)});
    EXPECT_FALSE(run("due", due).contains("failed | 2028-11-05 | North/Bay 3/CT"))
        << "the knee point that failed is no longer the CT's";
    expectKept("unassigned");
    run("import", {"--asset", ct, "later.bin"});
    expectKept("imported to an asset");
    run("expect", {other, "--test-kind", "pick up", "--quantity", "Pick up", "--max", "1.1A"});
    expectKept("an expectation added");
    run("assess", {"--asset", "North"});
    expectKept("assessed");
    run("expect", {ct, "--remove", "2"});
    expectKept("an expectation removed");
    run("assess", {"--all"});
    expectKept("all assessed");

    // The window assesses an asset's tests again and takes that back.
    run("expect", {stage, "--test-kind", "pick up", "--quantity", "Pick up", "--min", "1.25A"});
    library::AssetAssessment assessed;
    {
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
        std::string error;
        const auto path = library::AssetPath::parse(stage.toStdString(), error);
        ASSERT_TRUE(path) << error;
        assessed = library::AssessAssetTests(library, library::FindAsset(library, *path)->id);
    }
    const QString afterAssessing = run("due", due);
    expectKept("assessed in the window");
    {
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
        library::EditTransaction edit(library);
        library::RestoreVerdicts(library, assessed.before);
        edit.commit();
    }
    EXPECT_NE(run("due", due), afterAssessing) << "the relay's stage failed only on the new rule";
    expectKept("an assessment taken back");

    run("unassign", {"--asset", "North/Bay 4"});
    expectKept("tests taken off an asset");
    run("asset", {"remove", "North/Bay 4"});
    expectKept("an asset removed");

    // Rows changed behind the program's back are found, and made again by an upgrade.
    {
        library::RecordLibrary library(location(), library::RecordLibrary::Access::Edit);
        QSqlQuery sql(library.database());
        ASSERT_TRUE(sql.exec("UPDATE asset_kind_latest_tests SET failed = 1 - failed"))
            << sql.lastError().text().toStdString();
    }
    const ProcessResult stale = varne("library", {"check"});
    EXPECT_EQ(stale.exitCode, 5);
    EXPECT_TRUE(stale.out.contains("rows of the assets' kept summaries differ from their tests"))
        << stale.out.constData();
    run("library", {"upgrade"});
    EXPECT_EQ(varne("library", {"check"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, AttentionCommandsTest,
                         testing::Values(Engine::SQLite, Engine::PostgreSQL), engineName);

} // namespace
} // namespace varne::test
