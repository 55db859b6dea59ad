// Verdicts on the assets benchmark's library (SQLite, build/bench-data/assets-library.sqlite,
// made by assets_bench, or the file named as the first argument): a million tests with their
// quantities, 10,000 assets (the bays and their relays) with 5 expectations each. Goals: `varne
// assess --all` under 30 s, `history --verdict fail --limit 100` under 50 ms, the PDF of an asset
// with 200 tests and its drift plots under 1 s. The quantities, the expectations and the PDF's
// asset are added to the library once and kept.

#include "assessment/Expectation.h"
#include "base/CNumberConventions.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/Assignments.h"
#include "library/Expectations.h"
#include "library/LibraryLocation.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using varne::library::AssetPath;
using varne::library::RecordLibrary;

// Each timed measurement runs this many times; an odd count makes the median one run's own time
// rather than the mean of two.
constexpr int kRuns = 5;

// Runs a query whose first row's first column is a count, on the benchmark's own connection. It
// returns -1 when the query fails or yields no row.
qlonglong count(RecordLibrary& library, const QString& sql) {
    QSqlQuery query(library.database());
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

// Converts nanoseconds to milliseconds as a double, so short times keep their fraction: 1,234,567
// ns gives 1.234567 ms.
double elapsedMs(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// The median time of kRuns runs, in milliseconds.
double timed(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        times.push_back(elapsedMs(clock));
    }
    // Sorted ascending, index 5 / 2 = 2 is the middle of five. For example, 9, 4, 7, 30 and 5 ms
    // sort to 4, 5, 7, 9, 30 and give 7, so one slow run does not move the result.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Starts the varne program from the benchmark's own directory and returns its standard output. A
// crash or a non-zero exit status prints varne's standard error and ends the benchmark with status
// 1, so no timing is printed for a command that did not succeed.
QByteArray runVarne(const QStringList& arguments) {
    QProcess varne;
    varne.start(QCoreApplication::applicationDirPath() + "/varne", arguments);
    varne.waitForFinished(600000);
    if (varne.exitStatus() != QProcess::NormalExit || varne.exitCode() != 0) {
        std::fprintf(stderr, "verdicts_bench: varne %s failed: %s\n",
                     qPrintable(arguments.join(' ')), varne.readAllStandardError().constData());
        std::exit(1);
    }
    return varne.readAllStandardOutput();
}

// Each test's quantities as its result gives them (the assets benchmark writes the result
// only): a pick-up of 1.000 A .. 1.099 A, a drop-off of 0.953 A, a ratio of 0.951.
void addQuantities(RecordLibrary& library) {
    QElapsedTimer clock;
    clock.start();
    // BEGIN IMMEDIATE takes SQLite's write lock at the start, and the three inserts commit
    // together as one transaction.
    varne::library::WriteStatement(library, QStringLiteral("BEGIN IMMEDIATE"));
    // Each SELECT makes one row per test, with ordinals 0, 1 and 2 ordering the quantities within
    // a test. The pick-up varies with the id: id 37 gives 1.0 + 37 / 1000.0 = 1.037, and id 100
    // gives 1.000.
    for (const QString& select :
         {QStringLiteral("SELECT id, 0, 'Pick up', 1.0 + (id % 100) / 1000.0, 'A' FROM records"),
          QStringLiteral("SELECT id, 1, 'Drop off', 0.953, 'A' FROM records"),
          QStringLiteral("SELECT id, 2, 'Ratio', 0.951, '' FROM records")}) {
        varne::library::WriteStatement(
            library,
            QStringLiteral("INSERT INTO quantities (record_id, ordinal, name, value, unit) ") +
                select);
    }
    varne::library::WriteStatement(library, QStringLiteral("COMMIT"));
    std::printf("added the tests' quantities in %.1f s\n", elapsedMs(clock) / 1000);
}

// The assets below the substations: the 200 bays and the 9,800 relays.
const QString kExpectingAssets =
    QStringLiteral("parent_id IS NOT NULL AND path NOT LIKE 'Bench/%'");

// Five expectations for each of those 10,000 assets: a nominal with its tolerance (some tests
// fail it), a minimum, a nominal of a ratio, and two rules that find nothing to check (no knee
// point, no trip time).
void addExpectations(RecordLibrary& library) {
    QElapsedTimer clock;
    clock.start();
    varne::library::WriteStatement(library, QStringLiteral("BEGIN IMMEDIATE"));
    // The expectations of these assets are deleted first, so a rerun after a wrong count starts
    // from none instead of adding a second set. Assets under Bench/ keep theirs because
    // kExpectingAssets leaves them out.
    varne::library::WriteStatement(
        library, QStringLiteral("DELETE FROM expectations WHERE asset_id IN (SELECT id FROM "
                                "assets WHERE ") +
                     kExpectingAssets + QStringLiteral(")"));
    // Each rule holds, as SQL literals in column order, the test kind, quantity, nominal,
    // tolerance, minimum and maximum, with NULL where the rule has no such value.
    for (const QString& rule : {
             QStringLiteral("'Pick Up', 'Pick up', '1.05A', '4%', NULL, NULL"),
             QStringLiteral("'Pick Up', 'Drop off', NULL, NULL, '0.9A', NULL"),
             QStringLiteral("'Pick Up', 'Ratio', '0.95', '1%', NULL, NULL"),
             QStringLiteral("'CT Test', 'Knee voltage', NULL, NULL, '100V', NULL"),
             QStringLiteral("'Pick Up', 'Trip Time', NULL, NULL, NULL, '40ms'"),
         }) {
        // One INSERT ... SELECT per rule gives that rule to every matching asset. So 10,000 assets
        // times 5 rules make the 50,000 rows that main checks for.
        varne::library::WriteStatement(
            library, QStringLiteral("INSERT INTO expectations (asset_id, test_kind, quantity, "
                                    "nominal, tolerance, min_value, max_value, added_at, "
                                    "user_name) SELECT id, ") +
                         rule +
                         QStringLiteral(", '2027-01-01T00:00:00Z', 'bench' FROM assets WHERE ") +
                         kExpectingAssets + QStringLiteral(" ORDER BY id"));
    }
    varne::library::WriteStatement(library, QStringLiteral("COMMIT"));
    std::printf("added 5 expectations to each of the bays and relays in %.1f s\n",
                elapsedMs(clock) / 1000);
}

AssetPath pathOf(const char* text) {
    std::string error;
    return *AssetPath::parse(text, error);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    varne::KeepCNumberConventions();
    // Without an argument, the path is taken relative to the binary and cleaned: a binary in
    // /x/build/bench gives /x/build/bench/../bench-data/assets-library.sqlite, which becomes
    // /x/build/bench-data/assets-library.sqlite.
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                    "/../bench-data/assets-library.sqlite");
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "verdicts_bench: %s is missing; run assets_bench first\n",
                     qPrintable(file));
        return 1;
    }
    varne::library::LibraryLocation location;
    location.file = file.toStdString();
    // The library is opened for writing because quantities, expectations and the PDF asset may be
    // added. The same connection later reads the verdicts that the varne subprocesses write.
    RecordLibrary library(location, RecordLibrary::Access::Write);
    if (count(library, "SELECT COUNT(*) FROM quantities") == 0) {
        addQuantities(library);
    }
    // Anything but exactly 5 expectations for each of the 10,000 assets, a partial set included,
    // makes addExpectations replace them all.
    if (count(library, QStringLiteral("SELECT COUNT(*) FROM expectations e JOIN assets a ON "
                                      "a.id = e.asset_id WHERE a.") +
                           kExpectingAssets) != 50'000) {
        addExpectations(library);
    }
    // An asset of 200 tests for the PDF, with the expectations of a relay.
    const AssetPath pdfAsset = pathOf("Bench/PDF relay");
    // The PDF asset is set up only when it is missing, so its expectations and its 200 tests are
    // made once. Lying under Bench, it stays out of the 50,000 count.
    if (!varne::library::FindAsset(library, pdfAsset)) {
        varne::library::AddAsset(library, pdfAsset, {});
        // These are the same five rules as the bays and relays get, in the same field order: test
        // kind, quantity, nominal, tolerance, minimum, maximum.
        for (const varne::assessment::ExpectationText& text :
             {varne::assessment::ExpectationText{"Pick Up", "Pick up", "1.05A", "4%", {}, {}},
              varne::assessment::ExpectationText{"Pick Up", "Drop off", {}, {}, "0.9A", {}},
              varne::assessment::ExpectationText{"Pick Up", "Ratio", "0.95", "1%", {}, {}},
              varne::assessment::ExpectationText{"CT Test", "Knee voltage", {}, {}, "100V", {}},
              varne::assessment::ExpectationText{"Pick Up", "Trip Time", {}, {}, {}, "40ms"}}) {
            varne::library::AddExpectation(library, pdfAsset, text, "bench");
        }
        // Only tests without an asset are picked, at most 200, so passing false for moving changes
        // nothing here.
        varne::library::RecordFilter free;
        free.unassigned = true;
        free.limit = 200;
        varne::library::AssignTests(library, pdfAsset,
                                    varne::library::SelectTestKeys(library, free), false, "bench");
    }
    std::printf("%lld tests, %lld quantities, %lld assets with expectations, %lld expectations\n",
                count(library, "SELECT COUNT(*) FROM records"),
                count(library, "SELECT COUNT(*) FROM quantities"),
                count(library, "SELECT COUNT(DISTINCT asset_id) FROM expectations"),
                count(library, "SELECT COUNT(*) FROM expectations"));

    // assess --all is timed once rather than as a median. It replaces every stored verdict, and
    // its time includes starting the process.
    QElapsedTimer clock;
    clock.start();
    const QByteArray assessed = runVarne({"assess", "--all", "--library", file});
    std::printf("varne assess --all: %.1f s, the whole command (goal < 30 s)\n  %s",
                elapsedMs(clock) / 1000, assessed.constData());
    std::printf("%lld verdicts, %lld checks, %lld failed tests\n",
                count(library, "SELECT COUNT(*) FROM verdicts"),
                count(library, "SELECT COUNT(*) FROM checks"),
                count(library, "SELECT COUNT(*) FROM verdicts WHERE verdict = 'fail'"));

    varne::library::RecordFilter failed;
    failed.verdict = varne::assessment::Verdict::Fail;
    failed.limit = 100;
    std::size_t listed = 0;
    // The in-process query is the median of five runs; listed keeps the number of tests from the
    // last run.
    const double history = timed([&] {
        listed =
            varne::library::SelectRecords(library, failed, varne::library::RecordDetail::Summary)
                .size();
    });
    // The same selection is run as a whole command, so process start and opening the library
    // count. The 50 ms goal is printed against this figure.
    const double historyCommand = timed([&] {
        runVarne({"history", "--verdict", "fail", "--limit", "100", "--library", file});
    });
    std::printf("history --verdict fail --limit 100: %.1f ms in the program (%zu tests), %.0f ms "
                "the whole command (goal < 50 ms)\n",
                history, listed, historyCommand);

    // The PDF goes to the temporary directory, is rewritten on each of the five runs and is
    // removed at the end. Its printed size comes from the last run.
    const QString pdf = QDir::temp().filePath("verdicts_bench.pdf");
    const double pdfCommand = timed([&] {
        runVarne({"export", "--format", "pdf", "--asset", "Bench/PDF relay", "--output", pdf,
                  "--tested-by", "Bench", "--library", file});
    });
    std::printf("export --format pdf --asset \"Bench/PDF relay\" (200 tests, drift plots): "
                "%.0f ms the whole command (goal < 1000 ms), %lld bytes\n",
                pdfCommand, static_cast<long long>(QFileInfo(pdf).size()));
    QFile::remove(pdf);
    return 0;
}
