// Each figure of the record library beside the engine's own floor for the same work, measured in
// the same run (plain SQL through the engine's own client, sqlite3 or psql, or through Qt SQL,
// with no program logic), with their ratio: absolute times on a busy machine vary by two and
// more, a ratio does not. The library is the assets benchmark's (a million tests, 10,010 assets,
// 5 expectations on each of the 10,000 bays and relays: run assets_bench and verdicts_bench
// first); on PostgreSQL a server of the benchmark's own is started with its data kept in
// build/bench-data/postgres/ and loaded from that library once.
//
// floors_bench [sqlite|postgresql|both] [--only assess,history,sorts,export,assets,pdf]

#include "TesterDownloads.h"
#include "assessment/ValueRange.h"
#include "base/CNumberConventions.h"
#include "floors/BenchEngine.h"
#include "floors/FloorFigure.h"
#include "library/Assets.h"
#include "library/DownloadCounts.h"
#include "library/DueDates.h"
#include "library/LibraryError.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "records/RecordTableModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace {

using varne::bench::BenchEngine;
using varne::bench::ClientFormat;
using varne::bench::FloorGoal;
using varne::bench::MedianMs;
using varne::bench::PrintCommandFigure;
using varne::bench::PrintFigure;
using varne::bench::RunProcess;

// The number of runs each median is taken over.
constexpr int kRuns = 5;

// The varne program is expected in the same directory as this benchmark.
QString varneProgram() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/varne");
}

// arguments is taken by value so that --library can be added to this copy; the command's output is
// thrown away and only its time is kept.
double varneMs(const BenchEngine& engine, QStringList arguments) {
    arguments << QStringLiteral("--library") << engine.library;
    return RunProcess(varneProgram(), arguments).milliseconds;
}

// The order of every listing (the newest test first, the undated last), as the library's index
// of it has it.
const QString kTestOrder = QStringLiteral(
    "(CASE WHEN r.tested_at IS NULL THEN 1 ELSE 0 END), r.tested_at DESC, r.id DESC");

// What history prints of a test, with the asset and verdict it shows.
const QString kHistoryRows = QStringLiteral(
    "SELECT r.fingerprint, r.tested_at, r.heading, r.date_text, r.result, a.path, "
    "COALESCE(v.verdict, 'not assessed') FROM records r LEFT JOIN assignments s ON s.record_id "
    "= r.id LEFT JOIN assets a ON a.id = s.asset_id LEFT JOIN verdicts v ON v.record_id = r.id "
    "AND v.asset_id = s.asset_id");

// What the records window shows of a test: history's columns, its downloads (their number and
// the first one's time) and its notes (their number and the latest).
const QString kWindowRows = QStringLiteral(
    "SELECT r.fingerprint, r.tested_at, r.heading, r.date_text, r.result, a.path, "
    "COALESCE(v.verdict, 'not assessed'), (SELECT COUNT(DISTINCT dr.download_id) FROM "
    "download_records dr WHERE dr.record_id = r.id), (SELECT d.local_time FROM download_records dr "
    "JOIN downloads d ON d.id = dr.download_id WHERE dr.record_id = r.id ORDER BY "
    "d.downloaded_at, d.id LIMIT 1), (SELECT COUNT(*) FROM notes n WHERE n.record_id = r.id), "
    "(SELECT n.text FROM notes n WHERE n.record_id = r.id ORDER BY n.written_at DESC, n.id DESC "
    "LIMIT 1) FROM records r LEFT JOIN assignments s ON s.record_id = r.id LEFT JOIN assets a ON "
    "a.id = s.asset_id LEFT JOIN verdicts v ON v.record_id = r.id AND v.asset_id = s.asset_id");

// The floor through Qt SQL in this process: the statement run and every column of every row read.
double qtSqlMs(varne::library::RecordLibrary& library, const QString& sql) {
    // The clock starts before the query is made, so the figure covers preparing, running and
    // reading.
    QElapsedTimer clock;
    clock.start();
    QSqlQuery q(library.database());
    // Forward-only, so the driver does not have to keep the rows it has already passed.
    q.setForwardOnly(true);
    if (!q.exec(sql)) {
        std::fprintf(stderr, "floors_bench: %s: %s\n", qPrintable(sql),
                     qPrintable(q.lastError().text()));
        std::exit(1);
    }
    // Each value is read and thrown away, so every row is fetched and converted as a caller would
    // do it.
    const int columns = q.record().count();
    while (q.next()) {
        for (int column = 0; column < columns; ++column) {
            (void)q.value(column);
        }
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Wall time in milliseconds of a single call of run.
double elapsedMs(const std::function<void()>& run) {
    QElapsedTimer clock;
    clock.start();
    run();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// --- varne assess --all --------------------------------------------------------------------

// The checks computed from the stored rules in one INSERT ... SELECT, the verdicts by a GROUP
// BY, both stored in place of those before, in one transaction; then the counts of each. A rule
// the program made again (its numbers read back otherwise than they were loaded, say) is kept
// beside the earlier one: the newest of each expectation's quantity is the one in force.
const QByteArray kAssessFloor = R"(BEGIN;
DELETE FROM checks;
DELETE FROM verdicts;
CREATE TEMP TABLE floor_checks AS
SELECT s.record_id, s.asset_id, e.id AS expectation_id, cr.id AS rule_id, q.value AS measured,
  CASE WHEN q.value IS NULL THEN 'not assessed'
       WHEN (cr.low IS NULL OR q.value >= cr.low) AND (cr.high IS NULL OR q.value <= cr.high)
        AND (cr.min_value IS NULL OR q.value >= cr.min_value)
        AND (cr.max_value IS NULL OR q.value <= cr.max_value) THEN 'pass'
       ELSE 'fail' END AS verdict
FROM assignments s
JOIN records r ON r.id = s.record_id
JOIN expectations e ON e.asset_id = s.asset_id
 AND r.heading_folded LIKE '%' || LOWER(e.test_kind) || '%'
JOIN (SELECT * FROM check_rules kept WHERE NOT EXISTS (SELECT 1 FROM check_rules newer
  WHERE newer.expectation_id = kept.expectation_id AND newer.quantity = kept.quantity
  AND newer.id > kept.id)) cr ON cr.expectation_id = e.id
LEFT JOIN quantities q ON q.record_id = s.record_id AND LOWER(q.name) = LOWER(cr.quantity);
INSERT INTO verdicts (record_id, asset_id, verdict, assessed_at)
SELECT s.record_id, s.asset_id,
  CASE WHEN MAX(CASE WHEN f.verdict = 'fail' THEN 1 ELSE 0 END) = 1 THEN 'fail'
       WHEN MAX(CASE WHEN f.verdict = 'pass' THEN 1 ELSE 0 END) = 1 THEN 'pass'
       ELSE 'not assessed' END, '2027-01-01T00:00:00Z'
FROM assignments s LEFT JOIN floor_checks f ON f.record_id = s.record_id
GROUP BY s.record_id, s.asset_id;
INSERT INTO checks (record_id, ordinal, rule_id, measured, verdict, reason)
SELECT record_id, ROW_NUMBER() OVER (PARTITION BY record_id ORDER BY expectation_id) - 1,
  rule_id, measured, verdict, '' FROM floor_checks;
COMMIT;
)";

// Rows such as checks|fail|N sorted by verdict, so two runs that stored the same counts print the
// same text; assessFigures compares that text.
const QByteArray kCheckCounts =
    "SELECT 'checks', verdict, COUNT(*) FROM checks GROUP BY verdict ORDER BY verdict;\n"
    "SELECT 'tests', verdict, COUNT(*) FROM verdicts GROUP BY verdict ORDER BY verdict;\n";

// The floor and the program each replace all checks and verdicts, so in each pair the program
// starts from what the floor just stored, and the next floor starts from what the program stored.
void assessFigures(const BenchEngine& engine) {
    if (engine.client("SELECT COUNT(*) FROM check_rules", ClientFormat::List, true)
            .output.trimmed() == "0") {
        // Runs only when no rules are stored, since the floor's SQL reads check_rules and the
        // program's assess --all makes them.
        varneMs(engine, {"assess", "--all"}); // the rules the floor reads
    }
    std::vector<double> program;
    std::vector<double> floor;
    QByteArray floorCounts;
    QByteArray programCounts;
    QByteArray programText;
    for (int run = 0; run < 2; ++run) {
        floor.push_back(engine.client(kAssessFloor, ClientFormat::List).milliseconds);
        floorCounts = engine.client(kCheckCounts, ClientFormat::List, true).output;
        const auto assessed =
            RunProcess(varneProgram(), {"assess", "--all", "--library", engine.library}, {}, true);
        program.push_back(assessed.milliseconds);
        programText = assessed.output;
        programCounts = engine.client(kCheckCounts, ClientFormat::List, true).output;
    }
    // The best of two runs for each side, with a goal of at most 2x and no time limit.
    PrintFigure(QStringLiteral("varne assess --all (best of 2)"),
                *std::min_element(program.begin(), program.end()),
                *std::min_element(floor.begin(), floor.end()), {2.0, {}});
    // Only the counts from the last pair are printed and compared.
    std::printf("  the program: %s  its stored counts: %s\n  the floor's counts:    %s\n  %s\n",
                programText.trimmed().constData(),
                programCounts.trimmed().replace('\n', "; ").constData(),
                floorCounts.trimmed().replace('\n', "; ").constData(),
                programCounts == floorCounts ? "the counts agree" : "THE COUNTS DISAGREE");
}

// --- history --limit 100 ------------------------------------------------------------------

struct HistoryCase {
    // The label printed after "history --limit 100 ".
    QString name;
    // The varne command-line options of the case.
    QStringList options;
    QString where; // the floor's condition over the history rows
    QString order = kTestOrder;
    // Sets the in-process RecordFilter to the same selection as options; when left empty, the
    // filter stays as it is, with only its limit set.
    std::function<void(varne::library::RecordFilter&)> filter = {};
};

// Each case is timed four ways: the client running the floor SQL, the whole varne command, the
// same SQL through Qt SQL, and SelectRecords in this process.
void historyFigures(const BenchEngine& engine) {
    varne::library::RecordLibrary library(engine.location,
                                          varne::library::RecordLibrary::Access::Read);
    // The dated case drops the undated-last term from its order, since its condition already
    // excludes a NULL tested_at; its until bound is the day followed by T24, which sorts as text
    // after every time on that day.
    const std::vector<HistoryCase> cases{
        {"no filter", {}, {}},
        {"--kind \"ct test\"",
         {"--kind", "ct test"},
         "r.heading_folded LIKE '%ct test%'",
         kTestOrder,
         [](auto& f) { f.kind = "ct test"; }},
        {"--search 1.042a",
         {"--search", "1.042a"},
         "(r.heading_folded LIKE '%1.042a%' OR lower(r.date_text) LIKE '%1.042a%' OR "
         "lower(r.result) LIKE '%1.042a%')",
         kTestOrder,
         [](auto& f) { f.search = "1.042a"; }},
        {"--verdict fail",
         {"--verdict", "fail"},
         "v.verdict = 'fail'",
         kTestOrder,
         [](auto& f) { f.verdict = varne::assessment::Verdict::Fail; }},
        {"--asset \"Substation 4/Bay 11\"",
         {"--asset", "Substation 4/Bay 11"},
         "(a.path_folded = 'substation 4/bay 11' OR a.path_folded LIKE 'substation 4/bay 11/%')",
         kTestOrder,
         [](auto& f) { f.asset = "Substation 4/Bay 11"; }},
        {"--since 2024-01-01 --until 2024-01-31",
         {"--since", "2024-01-01", "--until", "2024-01-31"},
         "r.tested_at >= '2024-01-01' AND r.tested_at < '2024-01-31T24'",
         "r.tested_at DESC, r.id DESC",
         [](auto& f) {
             f.since = QDate(2024, 1, 1);
             f.until = QDate(2024, 1, 31);
         }},
        {"--value \"Pick up=1.09A..1.095A\"",
         {"--value", "Pick up=1.09A..1.095A"},
         "EXISTS (SELECT 1 FROM quantities q WHERE q.record_id = r.id AND lower(q.name) = "
         "'pick up' AND q.value >= 1.09 AND q.value <= 1.095)",
         kTestOrder,
         [](auto& f) {
             f.values.push_back(*varne::assessment::ParseValueRange("Pick up=1.09A..1.095A"));
         }},
        {"--unassigned",
         {"--unassigned"},
         "s.record_id IS NULL",
         kTestOrder,
         [](auto& f) { f.unassigned = true; }},
    };
    for (const HistoryCase& c : cases) {
        // For example, --unassigned gives kHistoryRows, then " WHERE s.record_id IS NULL ORDER BY
        // " and kTestOrder, then " LIMIT 100;".
        const QByteArray sql =
            (kHistoryRows + (c.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.where) +
             QStringLiteral(" ORDER BY ") + c.order + QStringLiteral(" LIMIT 100;\n"))
                .toUtf8();
        const double client =
            MedianMs(kRuns, [&] { return engine.client(sql, ClientFormat::List).milliseconds; });
        const double command = MedianMs(kRuns, [&] {
            return varneMs(engine, QStringList{"history", "--limit", "100"} + c.options);
        });
        varne::library::RecordFilter filter;
        // Matches the floor's LIMIT 100.
        filter.limit = 100;
        if (c.filter) {
            c.filter(filter);
        }
        const double floor =
            MedianMs(kRuns, [&] { return qtSqlMs(library, QString::fromUtf8(sql)); });
        const double program = MedianMs(kRuns, [&] {
            return elapsedMs([&] {
                varne::library::SelectRecords(library, filter, varne::library::RecordDetail::Line);
            });
        });
        // Goal: at most 3x the floor in this process and under 50 ms for the whole command.
        PrintCommandFigure(QStringLiteral("history --limit 100 ") + c.name, command, client,
                           program, floor, {3.0, 50.0});
    }
}

// --- the records window's first page in each sort -------------------------------------------

struct SortCase {
    QString name;
    int column;
    Qt::SortOrder order;
    // The ORDER BY the floor query uses for this column and direction.
    QString floorOrder;
};

void sortFigures(const BenchEngine& engine) {
    using Model = varne::records::RecordTableModel;
    varne::library::RecordLibrary library(engine.location,
                                          varne::library::RecordLibrary::Access::Read);
    // Appended after a sort key, so that ties fall back to the usual test order.
    const QString then = QStringLiteral(", ") + kTestOrder;
    // The downloads of each test: the count the library keeps where it does, else counted.
    const QString downloads =
        varne::library::KeepsDownloadCounts(library)
            ? QStringLiteral("r.download_count")
            : QStringLiteral(
                  "(SELECT COUNT(*) FROM download_records dr WHERE dr.record_id = r.id)");
    // Only the fingerprint sort has no tie-break; the oldest-first sort reverses each term of
    // kTestOrder.
    const std::vector<SortCase> cases{
        {"time, newest first", Model::TimeColumn, Qt::DescendingOrder, kTestOrder},
        {"time, oldest first", Model::TimeColumn, Qt::AscendingOrder,
         "(CASE WHEN r.tested_at IS NULL THEN 1 ELSE 0 END) DESC, r.tested_at ASC, r.id ASC"},
        {"ID", Model::IdColumn, Qt::AscendingOrder, "r.fingerprint ASC"},
        {"test", Model::TestColumn, Qt::AscendingOrder, "r.heading_folded ASC" + then},
        {"asset", Model::AssetColumn, Qt::AscendingOrder, "COALESCE(a.path_folded, '') ASC" + then},
        {"notes", Model::NotesColumn, Qt::AscendingOrder,
         "(SELECT COUNT(*) FROM notes n WHERE n.record_id = r.id) ASC" + then},
        {"verdict", Model::VerdictColumn, Qt::AscendingOrder,
         "COALESCE(v.verdict, 'not assessed') ASC" + then},
        {"result", Model::ResultColumn, Qt::AscendingOrder, "lower(r.result) ASC" + then},
        {"downloads, fewest first", Model::DownloadsColumn, Qt::AscendingOrder,
         downloads + " ASC" + then},
        {"downloads, most first", Model::DownloadsColumn, Qt::DescendingOrder,
         downloads + " DESC" + then},
    };
    Model model;
    model.setLibrary(&library);
    // Timings are kept per case name, so the median of each case is taken across all runs.
    std::map<QString, std::vector<double>> programTimes;
    std::map<QString, std::vector<double>> floorTimes;
    // The window's sort and the floor's query, each timed, the window's rows shown.
    const auto measure = [&](const SortCase& c) {
        // From another order first: the same one again would be kept as it is.
        model.sort(c.column == Model::IdColumn ? Model::TimeColumn : Model::IdColumn,
                   Qt::AscendingOrder);
        // The preparatory sort is finished before the clock starts, so it is not counted.
        model.waitForSort();
        QElapsedTimer clock;
        clock.start();
        model.sort(c.column, c.order);
        // Events are processed while the model is sorting, so its results can arrive; the figure
        // covers the sort until rows 0 and 99 are checked.
        while (model.sorting()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // Both rows must be present for the first page to count as shown; a missing row prints the
        // model's read error but the run is still timed.
        const bool shown = model.rowAt(0).has_value() && model.rowAt(99).has_value();
        const double program = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        model.waitForSort(); // the pages below and the count, before the floor is timed
        if (!shown) {
            std::fprintf(stderr, "floors_bench: the window showed no rows sorted by %s: %s\n",
                         qPrintable(c.name), qPrintable(model.readError()));
        }
        // The same columns as the window, in the case's order, limited to one page of kPageRows.
        const double floor =
            qtSqlMs(library, kWindowRows + QStringLiteral(" ORDER BY ") + c.floorOrder +
                                 QStringLiteral(" LIMIT %1").arg(Model::kPageRows));
        // Handles events left pending from the model before the next measure.
        QCoreApplication::processEvents();
        return std::make_pair(program, floor);
    };
    // Each case is measured three times, and its median is the middle of those three.
    constexpr int kSortRuns = 3;
    for (int run = 0; run < kSortRuns; ++run) {
        for (const SortCase& c : cases) {
            // Both read once untimed: each is timed on the pages the other has just read, not
            // on what an earlier case's sort of every test left in the caches.
            measure(c);
            const auto [program, floor] = measure(c);
            programTimes[c.name].push_back(program);
            floorTimes[c.name].push_back(floor);
        }
    }
    for (const SortCase& c : cases) {
        auto& p = programTimes[c.name];
        auto& f = floorTimes[c.name];
        std::sort(p.begin(), p.end());
        // The middle of each sorted list is printed, at most 3x the floor and under 50 ms.
        std::sort(f.begin(), f.end());
        PrintFigure(
            QStringLiteral("window's first %1 rows by %2").arg(Model::kPageRows).arg(c.name),
            p[p.size() / 2], f[f.size() / 2], {3.0, 50.0});
    }
}

// --- exports of 90,000 tests ---------------------------------------------------------------

const QString kSubstation =
    QStringLiteral("(a.path_folded = 'substation 3' OR a.path_folded LIKE 'substation 3/%')");

// SQLite's group_concat and PostgreSQL's string_agg both join a test's notes with " / ", so both
// engines produce the same column.
QString exportRowsSql(const BenchEngine& engine) {
    const QString aggregate =
        engine.postgres ? QStringLiteral("string_agg") : QStringLiteral("group_concat");
    return QStringLiteral(
               "SELECT r.fingerprint, r.tested_at, r.kind, r.subkind, r.heading, r.result, "
               "(SELECT MIN(d.downloaded_at) FROM download_records dr JOIN downloads d ON d.id = "
               "dr.download_id WHERE dr.record_id = r.id), (SELECT MAX(d.downloaded_at) FROM "
               "download_records dr JOIN downloads d ON d.id = dr.download_id WHERE dr.record_id "
               "= r.id), a.path, (SELECT %1(n.text, ' / ') FROM notes n WHERE n.record_id = "
               "r.id), COALESCE(v.verdict, 'not assessed') FROM records r JOIN assignments s ON "
               "s.record_id = r.id JOIN assets a ON a.id = s.asset_id LEFT JOIN verdicts v ON "
               "v.record_id = r.id AND v.asset_id = s.asset_id WHERE ")
               .arg(aggregate) +
           kSubstation + QStringLiteral(" ORDER BY ") + kTestOrder;
}

// The JSON's further rows: each test's quantities, curve points, downloads and checks.
QStringList exportDetailSql() {
    // The ids of the tests assigned to Substation 3 or to any asset below it.
    const QString selected =
        QStringLiteral("(SELECT s.record_id FROM assignments s JOIN assets a ON a.id = "
                       "s.asset_id WHERE ") +
        kSubstation + QStringLiteral(")");
    return {
        QStringLiteral("SELECT q.record_id, q.name, q.value, q.unit FROM quantities q WHERE "
                       "q.record_id IN ") +
            selected + QStringLiteral(" ORDER BY q.record_id, q.ordinal"),
        QStringLiteral("SELECT c.record_id, c.current_a, c.voltage_v FROM curve_points c WHERE "
                       "c.record_id IN ") +
            selected + QStringLiteral(" ORDER BY c.record_id, c.ordinal"),
        QStringLiteral("SELECT dr.record_id, d.downloaded_at FROM download_records dr JOIN "
                       "downloads d ON d.id = dr.download_id WHERE dr.record_id IN ") +
            selected + QStringLiteral(" ORDER BY dr.record_id, d.downloaded_at"),
        QStringLiteral("SELECT c.record_id, c.ordinal, c.measured, c.verdict, c.reason, "
                       "cr.quantity, cr.unit, cr.nominal, cr.tolerance, cr.low, cr.high, "
                       "cr.min_value, cr.max_value FROM checks c JOIN check_rules cr ON cr.id = "
                       "c.rule_id WHERE c.record_id IN ") +
            selected + QStringLiteral(" ORDER BY c.record_id, c.ordinal"),
    };
}

void exportFigures(const BenchEngine& engine) {
    const QByteArray csv = (exportRowsSql(engine) + QStringLiteral(";\n")).toUtf8();
    QString jsonText;
    // On PostgreSQL each select is wrapped in json_agg, because psql in this mode prints text, so
    // each statement gives one JSON array; sqlite3 -json formats the rows itself.
    for (const QString& select : QStringList{exportRowsSql(engine)} + exportDetailSql()) {
        jsonText += engine.postgres
                        ? QStringLiteral("SELECT json_agg(t) FROM (%1) t;\n").arg(select)
                        : select + QStringLiteral(";\n");
    }
    const QByteArray json = jsonText.toUtf8();
    constexpr int kExportRuns = 3;
    for (const auto& [format, sql, clientFormat] : {std::tuple{"csv", csv, ClientFormat::Csv},
                                                    std::tuple{"json", json, ClientFormat::Json}}) {
        // The floor is the client running all the SQL; the program writes its export to standard
        // output ("-"), which RunProcess throws away.
        const double floor =
            MedianMs(kExportRuns, [&] { return engine.client(sql, clientFormat).milliseconds; });
        const double program = MedianMs(kExportRuns, [&] {
            return varneMs(
                engine, {"export", "--format", format, "--asset", "Substation 3", "--output", "-"});
        });
        // The median of three runs, at most 2x the floor and with no time limit.
        PrintFigure(QStringLiteral("export --format %1 of 90,000 tests").arg(format), program,
                    floor, {2.0, {}});
    }
}

// --- varne due, varne asset list -----------------------------------------------------------

const QString kLatestTest = QStringLiteral(
    "(SELECT s.tested_at FROM assignments s WHERE s.asset_id = a.id AND s.tested_at IS NOT NULL "
    "ORDER BY s.tested_at DESC, s.record_id DESC LIMIT 1), (SELECT COALESCE((SELECT v.verdict "
    "FROM verdicts v WHERE v.record_id = s.record_id AND v.asset_id = s.asset_id), 'not "
    "assessed') FROM assignments s WHERE s.asset_id = a.id AND s.tested_at IS NOT NULL ORDER BY "
    "s.tested_at DESC, s.record_id DESC LIMIT 1)");
// The newest dated test of the asset that has no fail verdict for it; each row gives one column.
const QString kLatestPassed = QStringLiteral(
    "(SELECT s.tested_at FROM assignments s WHERE s.asset_id = a.id AND s.tested_at IS NOT NULL "
    "AND NOT EXISTS (SELECT 1 FROM verdicts v WHERE v.record_id = s.record_id AND v.asset_id = "
    "s.asset_id AND v.verdict = 'fail') ORDER BY s.tested_at DESC LIMIT 1)");

void assetFigures(const BenchEngine& engine) {
    // The floor query for varne due; kLatestPassed comes before kLatestTest here, while list puts
    // them the other way round.
    const QByteArray due = (QStringLiteral("SELECT a.path, a.interval_months, a.kind, ") +
                            kLatestPassed + QStringLiteral(", ") + kLatestTest +
                            QStringLiteral(" FROM assets a ORDER BY a.path_folded;\n"))
                               .toUtf8();
    const QByteArray list =
        (QStringLiteral("SELECT a.path, a.kind, a.serial, (SELECT COUNT(*) FROM assignments s "
                        "WHERE s.asset_id = a.id), ") +
         kLatestTest + QStringLiteral(", ") + kLatestPassed +
         QStringLiteral(" FROM assets a ORDER BY a.path_folded;\n"))
            .toUtf8();
    varne::library::RecordLibrary library(engine.location,
                                          varne::library::RecordLibrary::Access::Read);
    // The same day the due command is given with --today, so the in-process call and the command
    // select the same assets.
    const QDate today(2027, 6, 1);
    // Held as std::function, so both tuples in the loop below have the same type.
    const std::function<void()> dueInProgram = [&] {
        varne::library::DueAssets(library, today, 30);
    };
    const std::function<void()> listInProgram = [&] {
        varne::library::ListAssets(library, std::nullopt);
    };
    for (const auto& [name, arguments, sql, inProgram] :
         {std::tuple{"varne due over 10,010 assets", QStringList{"due", "--today", "2027-06-01"},
                     due, dueInProgram},
          std::tuple{"varne asset list over 10,010 assets", QStringList{"asset", "list"}, list,
                     listInProgram}}) {
        const double client =
            MedianMs(kRuns, [&] { return engine.client(sql, ClientFormat::List).milliseconds; });
        const double command = MedianMs(kRuns, [&] { return varneMs(engine, arguments); });
        const double floor =
            MedianMs(kRuns, [&] { return qtSqlMs(library, QString::fromUtf8(sql)); });
        const double program = MedianMs(kRuns, [&] { return elapsedMs(inProgram); });
        // Goal: at most 3x the floor in this process and under 200 ms for the whole command.
        PrintCommandFigure(QString::fromLatin1(name), command, client, program, floor,
                           {3.0, 200.0});
    }
}

// --- the PDF of one substation's tests -----------------------------------------------------

int pagesOf(const QString& file) {
    // A file that cannot be opened counts as 0 pages.
    QFile pdf(file);
    if (!pdf.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray bytes = pdf.readAll();
    int pages = 0;
    // Counts each "/Type /Page" not followed by 's' (11 is the length of that text), so a "/Type
    // /Pages" entry is not counted as a page.
    for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0;
         at = bytes.indexOf("/Type /Page", at + 1)) {
        if (at + 11 >= bytes.size() || bytes[at + 11] != 's') {
            ++pages;
        }
    }
    return pages;
}

void pdfFigures(const BenchEngine& engine) {
    // The PDF and the memory figure go into a temporary directory that is removed when the
    // function returns.
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("bench.pdf"));
    const QString peak = directory.filePath(QStringLiteral("peak"));
    // Seconds per 1,000 pages of each size: time linear in pages keeps them alike.
    std::vector<double> perThousandPages;
    // A single bay first, then the whole substation, so per-page times can be compared across two
    // sizes of export.
    for (const char* asset : {"Substation 3/Bay 7", "Substation 3"}) {
        // GNU time reports the peak resident memory of the command (KB) into its own file.
        const auto run = RunProcess(QStringLiteral("/usr/bin/time"),
                                    {"-f", "%M", "-o", peak, varneProgram(), "export", "--format",
                                     "pdf", "--asset", asset, "--output", file, "--tested-by",
                                     "Bench", "--library", engine.library});
        QFile peakFile(peak);
        peakFile.open(QIODevice::ReadOnly);
        // GNU time writes the peak in KB, and dividing by 1024 gives MB, so 204800 gives 200 MB;
        // an empty or unreadable file gives 0.
        const double megabytes = peakFile.readAll().trimmed().toDouble() / 1024;
        const int pages = pagesOf(file);
        const double seconds = run.milliseconds / 1000;
        std::printf("PDF of \"%s\": %d pages in %.1f s, peak resident memory %.0f MB (goal < 300 "
                    "MB: %s); %.2f s and %.1f MB of PDF per 1,000 pages\n",
                    asset, pages, seconds, megabytes, megabytes < 300 ? "meets" : "MISSES",
                    pages > 0 ? seconds * 1000 / pages : 0.0,
                    pages > 0 ? static_cast<double>(QFileInfo(file).size()) / 1e6 * 1000 / pages
                              : 0.0);
        // An export with no pages records 0, which the comparison below skips when it is the
        // first.
        perThousandPages.push_back(pages > 0 ? seconds * 1000 / pages : 0.0);
    }
    // For example, 2.0 s per 1,000 pages for the substation against 1.6 s for the bay gives 1.25,
    // which meets the goal.
    if (perThousandPages.size() == 2 && perThousandPages[0] > 0) {
        std::printf("PDF time per page, one substation against one bay: %.2f (goal: linear in "
                    "pages, at most 1.5: %s)\n",
                    perThousandPages[1] / perThousandPages[0],
                    perThousandPages[1] / perThousandPages[0] <= 1.5 ? "meets" : "MISSES");
    }
}

// A library built before its tests had their downloads gets them, once: the downloads column
// counts what a real tester's downloads give.
bool addTesterDownloads(const BenchEngine& engine) {
    // A LibraryError from opening or writing prints its message and returns false, and main then
    // ends with exit code 1.
    try {
        varne::library::RecordLibrary library(engine.location,
                                              varne::library::RecordLibrary::Access::Write);
        QElapsedTimer clock;
        clock.start();
        long long written = 0;
        {
            varne::library::EditTransaction edit(library);
            written = varne::bench::AddTesterDownloads(library, 1'000'000);
            edit.commit();
        }
        // ANALYZE and the message happen only when slots were written.
        if (written > 0) {
            for (const char* table : {"downloads", "download_records"}) {
                // Refreshes the planner's statistics on the two tables just written to.
                varne::library::WriteStatement(library, QStringLiteral("ANALYZE %1").arg(table));
            }
            std::printf("gave the tests %lld download slots in %.1f s\n", written,
                        static_cast<double>(clock.elapsed()) / 1000);
        }
        return true;
    } catch (const varne::library::LibraryError& e) {
        std::fprintf(stderr, "floors_bench: %s\n", e.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    varne::KeepCNumberConventions();
    // Line-buffered, so each figure appears as soon as it is printed, even when stdout is a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QStringList arguments = app.arguments().mid(1);
    QString engines = QStringLiteral("sqlite");
    QStringList only{"assess", "history", "sorts", "export", "assets", "pdf"};
    // --only takes the next argument as a comma list; any other argument names the engines, and
    // the last one wins. A word that matches no engine leaves the engine list empty, so nothing is
    // measured and the exit code is 0.
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--only") && i + 1 < arguments.size()) {
            only = arguments[++i].split(',');
        } else {
            engines = arguments[i];
        }
    }
    // bench-data is looked for in the parent of the directory that holds this program.
    const QString data =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data"));
    const QString sqliteFile = data + QStringLiteral("/assets-library.sqlite");
    if (!QFile::exists(sqliteFile)) {
        std::fprintf(stderr,
                     "floors_bench: %s is missing; run assets_bench and verdicts_bench "
                     "first\n",
                     qPrintable(sqliteFile));
        return 1;
    }
    std::vector<BenchEngine> targets;
    std::unique_ptr<varne::bench::BenchPostgres> server;
    if (engines == QStringLiteral("sqlite") || engines == QStringLiteral("both")) {
        targets.push_back(varne::bench::SqliteEngine(sqliteFile));
    }
    if (engines == QStringLiteral("postgresql") || engines == QStringLiteral("both")) {
        // server lives until main returns, so its destructor stops PostgreSQL only after every
        // section has run.
        server = varne::bench::BenchPostgres::Start(data + QStringLiteral("/postgres"), sqliteFile);
        if (!server) {
            return 1;
        }
        // The engine is copied, which leaves it valid for the loop below.
        targets.push_back(server->engine());
    }
    for (const BenchEngine& engine : targets) {
        std::printf("== %s: %s\n", qPrintable(engine.name), qPrintable(engine.library));
        if (!addTesterDownloads(engine)) {
            return 1;
        }
        const std::map<QString, void (*)(const BenchEngine&)> sections{
            {"assess", assessFigures}, {"history", historyFigures}, {"sorts", sortFigures},
            {"export", exportFigures}, {"assets", assetFigures},    {"pdf", pdfFigures}};
        // Sections run in this fixed order, whatever order --only lists them in.
        for (const char* name : {"assess", "history", "sorts", "export", "assets", "pdf"}) {
            if (only.contains(QLatin1String(name))) {
                sections.at(QLatin1String(name))(engine);
            }
        }
    }
    return 0;
}
