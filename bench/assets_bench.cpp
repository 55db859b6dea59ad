// Assets on a large record library (SQLite): a million tests, 10,010 assets (10 substations of
// 20 bays of 49 devices), 900,000 tests assigned to the devices with their kept changes and
// 100,000 of no asset, the tests in the downloads a tester's user makes. Goals: `varne assign`
// of 10,000 tests under 1 s, `varne due` under 200 ms, `history --asset` with --limit 100 under
// 50 ms. The library is built once, in one
// transaction, and kept for later runs (in build/bench-data/, or the file named as the first
// argument); a run assigns 10,000 tests and takes them off again.

#include "TesterDownloads.h"
#include "base/CNumberConventions.h"
#include "library/AssetPath.h"
#include "library/AssetSummaries.h"
#include "library/Assets.h"
#include "library/Assignments.h"
#include "library/DueDates.h"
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
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

using varne::library::AssetPath;
using varne::library::RecordLibrary;

constexpr int kTests = 1'000'000;
// Tests 1 .. 900,000 go to devices; tests 900,001 .. 1,000,000 get no asset.
constexpr int kAssigned = 900'000;
constexpr int kSubstations = 10;
constexpr int kBays = 20;
constexpr int kDevices = 49;
// Each substation, each of its 20 bays and each bay's 49 devices: 10 * (1 + 20 * 50) = 10,010
// assets.
constexpr int kAssets = kSubstations * (1 + kBays * (1 + kDevices));
// Runs per timing; the median of five is the third fastest.
constexpr int kRuns = 5;

std::uint64_t mixed(std::uint64_t x) { // splitmix64: fingerprints spread like SHA-256's
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

QString fingerprintOf(int n) {
    QString out;
    // 64 hex digits from four mixed 64-bit words of 4n .. 4n + 3, so no two tests share an input
    // to the mix.
    for (std::uint64_t part = 0; part < 4; ++part) {
        out += QStringLiteral("%1").arg(mixed(static_cast<std::uint64_t>(n) * 4 + part), 16, 16,
                                        QLatin1Char('0'));
    }
    return out;
}

// Test n was done n * 5 minutes after 1 January 2017: ten years of tests.
QString testTimeOf(int n) {
    // Days are counted as Julian day numbers so the date needs no calendar arithmetic here: test
    // 300 is 90,000 s in, day 2 at 3,600 s, giving 2017-01-02T01:00:00.
    static const qint64 firstDay = QDate(2017, 1, 1).toJulianDay();
    const qint64 seconds = static_cast<qint64>(n) * 300;
    const QDate day = QDate::fromJulianDay(firstDay + seconds / 86400);
    const auto second = static_cast<int>(seconds % 86400);
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", day.year(), day.month(), day.day(),
                             second / 3600, second / 60 % 60, second % 60);
}

// Device 1234 is in substation 1234 / 980 = 1, bay 1234 / 49 % 20 = 5 and relay 1234 % 49 = 9,
// shown counted from 1: Substation 2/Bay 6/Relay 10.
QString devicePath(int device) { // device 0 .. kSubstations * kBays * kDevices - 1
    const int substation = device / (kBays * kDevices);
    const int bay = device / kDevices % kBays;
    return QStringLiteral("Substation %1/Bay %2/Relay %3")
        .arg(substation + 1)
        .arg(bay + 1)
        .arg(device % kDevices + 1);
}

// Inserts rows of `columns` values, as many to a statement as the engines take.
class BulkInsert {
public:
    // Each statement takes kValuesPerStatement / columns rows, the most whose values fit the
    // engines' limit.
    BulkInsert(RecordLibrary& library, QString head, std::size_t columns)
        : library_(library), head_(std::move(head)), columns_(columns),
          perStatement_(varne::library::kValuesPerStatement / columns) {}
    // Writes the last, partial batch when the inserter leaves scope, which is why each inserter
    // below lives in its own block.
    ~BulkInsert() { flush(); }
    // Appends the row's values and writes a full statement once perStatement_ rows are held; each
    // row must have `columns` values for the placeholders to line up.
    void add(const QVariantList& row) {
        values_ << row;
        if (++rows_ == perStatement_) {
            flush();
        }
    }
    void flush() {
        if (rows_ == 0) {
            return;
        }
        varne::library::WriteStatement(library_, head_ + varne::library::SqlRows(rows_, columns_),
                                       values_);
        values_.clear();
        rows_ = 0;
    }

private:
    RecordLibrary& library_;
    QString head_;
    std::size_t columns_;
    std::size_t perStatement_;
    QVariantList values_;
    std::size_t rows_ = 0;
};

// Row count of a table, or -1 when the count cannot be read; only given fixed table names.
qlonglong count(RecordLibrary& library, const char* table) {
    QSqlQuery query(library.database());
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) && query.next()
               ? query.value(0).toLongLong()
               : -1;
}

void build(RecordLibrary& library) {
    QElapsedTimer clock;
    clock.start();
    // A negative cache size is in KiB in SQLite: 262,144 KiB, that is 256 MiB, for the bulk load.
    QSqlQuery(library.database()).exec(QStringLiteral("PRAGMA cache_size = -262144"));
    // One transaction holds the whole build, up to the COMMIT below.
    varne::library::WriteStatement(library, QStringLiteral("BEGIN IMMEDIATE"));
    // The indexes are made again once the rows are in: far faster than keeping them up row by
    // row, and the same indexes.
    QStringList indexes;
    {
        QSqlQuery names(library.database());
        // Indexes without SQL are the ones SQLite makes itself for keys and constraints and cannot
        // be dropped, so only the others are saved and dropped.
        names.exec(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
        // Names are gathered first and dropped only after the SELECT has been stepped to its end.
        QStringList dropped;
        while (names.next()) {
            dropped << names.value(0).toString();
            indexes << names.value(1).toString();
        }
        for (const QString& name : dropped) {
            varne::library::WriteStatement(library, QStringLiteral("DROP INDEX %1").arg(name));
        }
    }
    // The single download every record below names as its first download, id 1.
    varne::library::WriteStatement(
        library, QStringLiteral("INSERT INTO downloads (downloaded_at, local_time, port, "
                                "handshake, byte_count, sha256, raw_path) VALUES "
                                "('2027-01-01T00:00:00Z', '2027-01-01T01:00:00+01:00', "
                                "'/dev/ttyUSB0', 7, 5121, 'bench', NULL)"));
    {
        BulkInsert records(library,
                           QStringLiteral("INSERT INTO records (id, fingerprint, type_code, "
                                          "subtype_code, option_code, kind, subkind, tested_at, "
                                          "heading, heading_folded, date_text, result, "
                                          "first_download_id) VALUES "),
                           13);
        for (int n = 1; n <= kTests; ++n) {
            // Every ninth test is a CT excitation curve; the rest are pick-up tests.
            const bool ct = n % 9 == 0;
            const QString time = testTimeOf(n);
            const QString kind = ct ? QStringLiteral("CT Test") : QStringLiteral("Pick Up");
            const QString subkind =
                ct ? QStringLiteral("Excitation Curve") : QStringLiteral("AC-I1");
            // For n = 123 the result reads Pick up:  1.023A, from 1.0 + 23 / 1000; date_text is
            // tested_at with a space in place of the T.
            records.add({n, fingerprintOf(n), ct ? 5 : 0, ct ? 2 : 0, 0, kind, subkind, time,
                         kind + "\n " + subkind, (kind + "\n " + subkind).toCaseFolded(),
                         QString(time).replace('T', ' '),
                         QStringLiteral("Pick up:  %1A\nDrop off:  0.953A\nRatio:  0.951\n")
                             .arg(1.0 + (n % 100) / 1000.0, 0, 'f', 3),
                         1});
        }
    }
    // The downloads a tester's user makes, each holding the tester's last 30 tests.
    varne::bench::AddTesterDownloads(library, kTests);
    {
        BulkInsert assets(library,
                          QStringLiteral("INSERT INTO assets (id, parent_id, path, path_folded, "
                                         "kind, maker, model, serial, interval_months, notes, "
                                         "created_at) VALUES "),
                          11);
        // Ids are given in tree order, a substation, then each bay followed by its 49 devices, so
        // substation s has id 1 + 1,001 * s.
        int id = 0;
        for (int s = 0; s < kSubstations; ++s) {
            const int substation = ++id;
            const QString sPath = QStringLiteral("Substation %1").arg(s + 1);
            // Substations and bays have no parent or interval, written as typed nulls.
            assets.add({substation, QVariant(QMetaType::fromType<qlonglong>()), sPath,
                        sPath.toCaseFolded(), "", "", "", "", QVariant(QMetaType::fromType<int>()),
                        "", "2027-01-01T00:00:00Z"});
            for (int b = 0; b < kBays; ++b) {
                const int bay = ++id;
                const QString bPath = sPath + QStringLiteral("/Bay %1").arg(b + 1);
                assets.add({bay, substation, bPath, bPath.toCaseFolded(), "", "", "", "",
                            QVariant(QMetaType::fromType<int>()), "", "2027-01-01T00:00:00Z"});
                for (int d = 0; d < kDevices; ++d) {
                    const QString dPath = bPath + QStringLiteral("/Relay %1").arg(d + 1);
                    // Devices fall due every 12, 24, 36 or 48 months by their position in the bay.
                    assets.add({++id, bay, dPath, dPath.toCaseFolded(), "relay", "ACME", "R-100",
                                QStringLiteral("SN %1").arg(id), 12 * (1 + d % 4), "",
                                "2027-01-01T00:00:00Z"});
                }
            }
        }
    }
    {
        // Test n goes to device n mod 9800; the devices' ids follow their bays' and
        // substations'.
        const auto deviceId = [](int device) {
            // Same tree-order ids as the insert above: device 0 is id 3, after substation 1 and
            // bay 2, and device 1234 is 1,002 + 1 + 250 + 1 + 9 = 1,263.
            const int substation = device / (kBays * kDevices);
            const int bay = device / kDevices % kBays;
            return 1 + substation * (1 + kBays * (1 + kDevices)) + 1 + bay * (1 + kDevices) + 1 +
                   device % kDevices;
        };
        constexpr int kDeviceCount = kSubstations * kBays * kDevices;
        BulkInsert assignments(library,
                               QStringLiteral("INSERT INTO assignments (record_id, asset_id, "
                                              "tested_at, assigned_at) VALUES "),
                               4);
        BulkInsert changes(library,
                           QStringLiteral("INSERT INTO assignment_changes (record_id, "
                                          "changed_at, user_name, from_asset_id, from_path, "
                                          "to_asset_id, to_path) VALUES "),
                           7);
        for (int n = 1; n <= kAssigned; ++n) {
            // Test 9,800 wraps back to device 0, so each device gets about 92 tests.
            const int device = n % kDeviceCount;
            assignments.add({n, deviceId(device), testTimeOf(n), "2027-01-01T00:00:00Z"});
            // Each assignment gets one kept change, from no asset to its device.
            changes.add(
                {n, "2027-01-01T00:00:00Z", "bench", QVariant(QMetaType::fromType<qlonglong>()),
                 QVariant(QMetaType::fromType<QString>()), deviceId(device), devicePath(device)});
        }
    }
    // Recreates the saved indexes from their own SQL once all rows are in.
    for (const QString& index : indexes) {
        varne::library::WriteStatement(library, index);
    }
    // The rows written as they are: the summaries the program keeps of them made from them.
    varne::library::RebuildAssetSummaries(library);
    varne::library::WriteStatement(library, QStringLiteral("COMMIT"));
    // Statistics for the query planner, gathered after the commit over the finished tables.
    QSqlQuery(library.database()).exec(QStringLiteral("ANALYZE"));
    std::printf("built the library in %.1f s\n", static_cast<double>(clock.elapsed()) / 1000);
}

// Sorts a copy and picks the middle element; the list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of `kRuns` runs of `run`, in milliseconds; `after` runs between them untimed.
double timed(const std::function<void()>& run, const std::function<void()>& after = {}) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        // after also runs after the last run, so the library is back as it was when timed returns.
        if (after) {
            after();
        }
    }
    return median(times);
}

// Runs the varne binary from this program's own directory and waits up to 60 s; any failure ends
// the whole bench with status 1 after printing varne's standard error.
void runVarne(const QStringList& arguments) {
    QProcess varne;
    varne.start(QCoreApplication::applicationDirPath() + "/varne", arguments);
    varne.waitForFinished(60000);
    if (varne.exitStatus() != QProcess::NormalExit || varne.exitCode() != 0) {
        std::fprintf(stderr, "assets_bench: varne %s failed: %s\n", qPrintable(arguments.join(' ')),
                     varne.readAllStandardError().constData());
        std::exit(1);
    }
}

AssetPath pathOf(const char* text) {
    std::string error;
    return *AssetPath::parse(text, error);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    varne::KeepCNumberConventions();
    // The default file is in bench-data beside the directory holding this binary.
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                    "/../bench-data/assets-library.sqlite");
    // Makes the file's folder so the library can be created in it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    varne::library::LibraryLocation location;
    location.file = file.toStdString();

    RecordLibrary library(location, RecordLibrary::Access::Write);
    // Builds only when the records are not exactly a million or assets are missing; the target
    // asset added below raises later counts above kAssets, hence the comparison with <.
    if (count(library, "records") != kTests || count(library, "assets") < kAssets) {
        // An existing file holding other records is refused rather than written into.
        if (count(library, "records") != 0) {
            std::fprintf(stderr, "assets_bench: %s holds another library; remove it first\n",
                         qPrintable(file));
            return 1;
        }
        build(library);
    } else {
        std::printf("reusing the library %s\n", qPrintable(file));
    }
    std::printf("%lld tests, %lld assets, %lld assigned, %lld kept changes\n",
                count(library, "records"), count(library, "assets"), count(library, "assignments"),
                count(library, "assignment_changes"));
    const AssetPath target = pathOf("Bench/Assign target");
    // The target is added once and kept across runs.
    if (!varne::library::FindAsset(library, target)) {
        varne::library::AddAsset(library, target, {});
    }

    // Assigning the 10,000 newest tests of no asset, and taking them off again.
    varne::library::RecordFilter free;
    free.unassigned = true;
    // Tests with no asset, at most 10,000 of them.
    free.limit = 10'000;
    varne::library::RecordFilter onTarget;
    onTarget.asset = "Bench/Assign target";
    // Puts every test on the target back to no asset, so each timed run starts from the same
    // state.
    const auto takeOff = [&] {
        varne::library::UnassignTests(library, varne::library::SelectTestKeys(library, onTarget),
                                      "bench");
    };
    const QStringList assignArguments{
        "assign", "Bench/Assign target", "--unassigned", "--limit", "10000", "--library", file};
    // Times the whole command, process start included, with the tests taken off between runs.
    const double command = timed([&] { runVarne(assignArguments); }, takeOff);
    std::printf("varne assign of 10,000 tests (--unassigned --limit 10000): %.0f ms, the whole "
                "command (goal < 1000 ms)\n",
                command);
    double selecting = 0;
    // The same work in this process; selecting keeps only the last run's share.
    const double assigning = timed(
        [&] {
            QElapsedTimer clock;
            clock.start();
            const auto keys = varne::library::SelectTestKeys(library, free);
            selecting = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            varne::library::AssignTests(library, target, keys, false, "bench");
        },
        takeOff);
    std::printf("  in the program: %.0f ms (selecting them %.0f ms in the last run)\n", assigning,
                selecting);
    // Moving a bay's tests (about 4,600) to the target and back, with --move.
    varne::library::RecordFilter bay;
    bay.asset = "Substation 3/Bay 7";
    // The bay's test keys, and its fingerprints grouped by current asset, are gathered once,
    // outside the timing.
    const auto bayTests = varne::library::SelectTestKeys(library, bay);
    std::map<std::string, std::vector<std::string>> homeFingerprints;
    for (const auto& test :
         varne::library::SelectRecords(library, bay, varne::library::RecordDetail::Summary)) {
        // Tests with no asset fall under the empty text.
        homeFingerprints[test.asset.value_or("")].push_back(test.fingerprint);
    }
    std::map<std::string, std::vector<varne::library::TestKey>> homes;
    for (const auto& [home, fingerprints] : homeFingerprints) {
        // Each home's tests as keys, ready for moving them back.
        homes[home] = varne::library::TestKeysOf(library, fingerprints);
    }
    // Moves the bay's tests to the target with the fourth argument true, the --move case; after
    // each run every group goes back to its own home.
    const double moving =
        timed([&] { varne::library::AssignTests(library, target, bayTests, true, "bench"); },
              [&] { // back to where they were
                  for (const auto& [home, tests] : homes) {
                      std::string error;
                      varne::library::AssignTests(library, *AssetPath::parse(home, error), tests,
                                                  true, "bench");
                  }
              });
    std::printf("  moving %zu tests with --move: %.0f ms\n", bayTests.size(), moving);

    // A fixed day, so the due list does not change with the clock.
    const QDate today(2027, 6, 1);
    std::size_t dueCount = 0;
    const double due =
        timed([&] { dueCount = varne::library::DueAssets(library, today, 30).size(); });
    // The due command is run with the same day, as a separate process.
    const double dueCommand = timed([&] {
        runVarne({"due", "--today", "2027-06-01", "--library", file});
    });
    std::printf("varne due: %.1f ms in the program, %zu assets listed; %.0f ms the whole command "
                "(goal < 200 ms)\n",
                due, dueCount, dueCommand);

    // One device, its bay and its substation, each wider level covering more tests.
    for (const char* asset :
         {"Substation 4/Bay 11/Relay 17", "Substation 4/Bay 11", "Substation 4"}) {
        varne::library::RecordFilter filter;
        filter.asset = asset;
        filter.limit = 100;
        std::size_t listed = 0;
        const double history = timed([&] {
            listed = varne::library::SelectRecords(library, filter,
                                                   varne::library::RecordDetail::Summary)
                         .size();
        });
        const double historyCommand = timed([&] {
            runVarne({"history", "--asset", asset, "--limit", "100", "--library", file});
        });
        std::printf("history --asset \"%s\" --limit 100: %.1f ms in the program (%zu tests), "
                    "%.0f ms the whole command (goal < 50 ms)\n",
                    asset, history, listed, historyCommand);
    }
    return 0;
}
