/*
 * Gives a benchmark library whose tests are already written the downloads a tester's user would
 * make. Downloads are generated in test order, each ending at a newest test 4 to 20 tests after
 * the previous one, and written in batched multi-row inserts together with a temporary table
 * holding each download's newest test. One recursive statement then turns every download into up
 * to 30 slots, newest first. Nothing is written when download_records already has rows, and on
 * PostgreSQL the downloads id sequence is moved past the ids given.
 */
#include "TesterDownloads.h"

#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariantList>
#include <algorithm>
#include <cstdint>

namespace varne::bench {

namespace {

// Slots per download: slot s holds the test s places before the newest.
constexpr int kTesterSlots = 30;

// How many tests the user does between two downloads: 4 to 20, spread as a busy team's are.
int testsBetweenDownloads(std::uint64_t download) {
    // Mixes the download's index so the gaps look scattered yet are the same on every run; index 0
    // mixes to 0 and gives a gap of 4.
    download = (download ^ (download >> 31)) * 0x9E3779B97F4A7C15ULL;
    // The top bits modulo 17 give 0 .. 16, so the gap is 4 .. 20.
    return 4 + static_cast<int>((download >> 33) % 17);
}

// First column of the first row, or 0 when there is no row.
long long countOf(library::RecordLibrary& library, const QString& sql) {
    library::LibraryStatement count(library, sql);
    return count.next() ? count.value(0).toLongLong() : 0;
}

} // namespace

long long AddTesterDownloads(library::RecordLibrary& library, long long tests) {
    // Any slot already present means the downloads were given before, so a second call adds
    // nothing.
    if (countOf(library, QStringLiteral("SELECT COUNT(*) FROM download_records")) > 0) {
        return 0;
    }
    // Ids continue after the downloads already there: 1 in an empty table.
    const long long firstId =
        countOf(library, QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM downloads")) + 1;
    // Each download's newest test, beside the download: its slots are made from it in one
    // statement.
    library::WriteStatement(library,
                            QStringLiteral("CREATE TEMP TABLE bench_download_ends (download_id "
                                           "BIGINT NOT NULL, last_test BIGINT NOT NULL)"));
    const QDateTime firstTest(QDate(2017, 1, 1), QTime(0, 0), QTimeZone::utc());
    constexpr std::size_t kColumns = 8;
    // Rows per insert, so that rows times 8 columns stays within the per-statement value limit.
    constexpr std::size_t kRows = library::kValuesPerStatement / kColumns;
    QVariantList downloads;
    QVariantList ends;
    std::size_t pending = 0;
    // Writes the pending downloads and their newest tests as one insert each, then empties both
    // lists; called when a batch is full and once after the loop for the rest.
    const auto flush = [&] {
        if (pending == 0) {
            return;
        }
        library::WriteStatement(library,
                                QStringLiteral("INSERT INTO downloads (id, downloaded_at, "
                                               "local_time, port, handshake, byte_count, sha256, "
                                               "raw_path) VALUES") +
                                    library::SqlRows(pending, kColumns),
                                downloads);
        library::WriteStatement(
            library,
            QStringLiteral("INSERT INTO bench_download_ends (download_id, last_test) VALUES") +
                library::SqlRows(pending, 2),
            ends);
        downloads.clear();
        ends.clear();
        pending = 0;
    };
    long long id = firstId;
    // last is the newest test of the download being made; the loop is left by the break once a
    // download reaches test `tests`.
    for (long long last = testsBetweenDownloads(0); last - kTesterSlots < tests; ++id) {
        const long long newest = std::min(last, tests);
        // Downloaded ten minutes after its newest test.
        const QDateTime when = firstTest.addSecs(newest * 300 + 600);
        downloads << id << when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"))
                  << when.toOffsetFromUtc(3600).toString(Qt::ISODate)
                  << QStringLiteral("/dev/ttyUSB0") << 7 << 5121
                  << QStringLiteral("bench-%1").arg(id, 16, 16, QLatin1Char('0'))
                  << QStringLiteral("Varne_Report/raw/bench-%1.bin").arg(id);
        ends << id << newest;
        if (++pending == kRows) {
            flush();
        }
        if (newest == tests) {
            break;
        }
        // The next gap is drawn from the count of downloads made so far, 1 for the second
        // download, so the sequence depends only on that count.
        last += testsBetweenDownloads(static_cast<std::uint64_t>(id - firstId + 1));
    }
    flush();
    // Slots 0 .. 29 of each download get tests last_test, last_test - 1, and so on; ids below 1
    // are skipped, so a download ending at test 4 gets only slots 0 .. 3.
    library::WriteStatement(
        library,
        QStringLiteral("WITH RECURSIVE slots (n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM slots "
                       "WHERE n < %1) INSERT INTO download_records (download_id, slot, "
                       "record_id) SELECT e.download_id, s.n, e.last_test - s.n FROM "
                       "bench_download_ends e CROSS JOIN slots s WHERE e.last_test - s.n >= 1")
            .arg(kTesterSlots - 1));
    library::WriteStatement(library, QStringLiteral("DROP TABLE bench_download_ends"));
    if (library.dialect().engine() == library::LibraryLocation::Engine::PostgreSQL) {
        // The ids were given: the next download the program adds numbers on after them.
        library::LibraryStatement(
            library, QStringLiteral("SELECT setval(pg_get_serial_sequence('downloads', "
                                    "'id'), (SELECT MAX(id) FROM downloads))"));
    }
    // Counts all slot rows, which equals those written here since there were none before.
    return countOf(library, QStringLiteral("SELECT COUNT(*) FROM download_records"));
}

} // namespace varne::bench
