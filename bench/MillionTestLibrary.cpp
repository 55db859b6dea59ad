/*
 * Builds a benchmark library of 1,000,000 synthetic tests by packing them 30 at a time into a
 * report image, decoding that image as a download would be, and writing the decoded downloads,
 * records, quantities, curve points and slots straight into the library with prepared statements.
 * putTest fills one slot of a ReportImageBuilder from the test number alone, so the same number
 * always gives the same test. BuildMillionTestLibrary opens the library for writing, drops its
 * search table, triggers and secondary indexes, and writes everything inside one immediate
 * transaction that it commits at the end. Record ids run from 1 in test order and tie each
 * record's quantities, points and slot to it.
 */
#include "MillionTestLibrary.h"

#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "report/image/ReportImageBuilder.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestRecordDecoder.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <utility>
#include <vector>

namespace varne::bench {

namespace {

using varne::library::RecordLibrary;
// Caps the records written; the last download's builder holds more tests than remain, and writing
// stops at this count.
constexpr int kTests = 1'000'000;
// Thirty tests ten minutes apart span 18,000 s, the same step as between downloads' times below,
// so download d holds tests 30d .. 30d + 29.
constexpr int kTestsPerDownload = 30;

// Test n of a busy team: a mix of kinds (every ninth an excitation curve), one test an hour
// from 2014 on, its own values.
void putTest(varne::ReportImageBuilder& builder, std::size_t slot, int n) {
    // Type and subtype codes written into a test's entry.
    struct Kind {
        std::uint8_t type, subtype;
    };
    // Nine kinds taken in turn by test number; only the last, {5, 3}, gets a curve below, so the
    // tests with n % 9 == 8 carry one.
    static constexpr Kind kinds[] = {{0, 0}, {2, 0}, {5, 0},  {5, 2}, {8, 0},
                                     {4, 1}, {0, 2}, {12, 0}, {5, 3}};
    const Kind& kind = kinds[static_cast<std::size_t>(n) % std::size(kinds)];
    // Test n is n * 600 s after midnight UTC on 1 January 2014: test 145 is 87,000 s in, one day
    // and 600 s, so 00:10 on 2 January.
    const QDateTime time = QDateTime(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n * 600LL);
    varne::EntryFields fields;
    // The year is kept as years since 2000 in a byte, so 2014 becomes 14.
    fields.year = static_cast<std::uint8_t>(time.date().year() - 2000);
    fields.month = static_cast<std::uint8_t>(time.date().month());
    fields.day = static_cast<std::uint8_t>(time.date().day());
    fields.hour = static_cast<std::uint8_t>(time.time().hour());
    fields.minute = static_cast<std::uint8_t>(time.time().minute());
    fields.testType = kind.type;
    fields.subType = kind.subtype;
    // Values made from n so neighbouring tests differ: test 12,345 gets 2,345 * 0.01 + 0.5 = 23.95
    // and 2 * 0.25 = 0.5, with 0.75 the same for every test.
    builder.entry(slot, fields)
        .values(slot, static_cast<float>(n % 5000) * 0.01f + 0.5f,
                static_cast<float>(n / 5000) * 0.25f, 0.75f);
    if (kind.type == 5 && kind.subtype == 3) {
        std::vector<std::pair<float, float>> curve;
        // Ten points with current 0.005 * p squared (0.005 to 0.5) and voltage 20p plus n % 7, so
        // the curve rises with p and shifts a little from test to test.
        for (int p = 1; p <= 10; ++p) {
            curve.emplace_back(0.005f * static_cast<float>(p * p),
                               20.0f * static_cast<float>(p) + static_cast<float>(n % 7));
        }
        builder.curve(slot, curve, 10);
    }
}

// Runs a prepared statement with its bound values, printing the driver's error on standard error
// and giving false when it fails; the caller stops writing at the first false.
bool run(QSqlQuery& query) {
    if (!query.exec()) {
        std::fprintf(stderr, "records_bench: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

} // namespace

// Writes the library: the program's own schema and indexes, then every download and test in
// one transaction.
bool BuildMillionTestLibrary(const QString& file) {
    varne::library::LibraryLocation location;
    location.file = file.toStdString();
    RecordLibrary library(location, RecordLibrary::Access::Write);
    QSqlDatabase& db = library.database();
    // A bulk load: the indexes that writers add when missing are left out while it runs, and
    // the next writer adds them (timed below).
    for (const char* sql :
         {"DROP TRIGGER IF EXISTS records_search_added",
          "DROP TRIGGER IF EXISTS records_search_removed",
          "DROP TRIGGER IF EXISTS records_search_changed", "DROP TABLE IF EXISTS records_search",
          "DROP INDEX IF EXISTS records_by_test_order", "DROP INDEX IF EXISTS records_by_kind",
          "DROP INDEX IF EXISTS download_records_by_record_download",
          "DROP INDEX IF EXISTS records_by_heading_order",
          "DROP INDEX IF EXISTS records_by_heading_order_desc",
          "DROP INDEX IF EXISTS records_by_result_order",
          "DROP INDEX IF EXISTS records_by_result_order_desc"}) {
        // Each drop is IF EXISTS, so a library lacking any of these objects is accepted; the
        // results are not checked.
        QSqlQuery(db).exec(QString::fromLatin1(sql));
    }
    // SQLite skips its syncs to disk for the rest of the load, trading the file's safety on a
    // crash for speed.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    // IMMEDIATE takes the write lock at once, so no other writer can come in between the first
    // insert and COMMIT.
    QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    // Five statements prepared once and bound again for each row, so no SQL is parsed per row.
    QSqlQuery download(db), record(db), quantity(db), point(db), slot(db);
    // Port, handshake and byte count are the same for every download; only the id, the two times,
    // the sha256 column and the raw path vary.
    download.prepare(QStringLiteral(
        "INSERT INTO downloads (id, downloaded_at, local_time, port, handshake, byte_count, "
        "sha256, raw_path) VALUES (?, ?, ?, '/dev/ttyUSB0', 7, 5121, ?, ?)"));
    record.prepare(QStringLiteral(
        "INSERT INTO records (id, fingerprint, type_code, subtype_code, option_code, kind, "
        "subkind, tested_at, heading, heading_folded, date_text, result, first_download_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    quantity.prepare(QStringLiteral(
        "INSERT INTO quantities (record_id, ordinal, name, value, unit) VALUES (?, ?, ?, ?, ?)"));
    point.prepare(QStringLiteral(
        "INSERT INTO curve_points (record_id, ordinal, current_a, voltage_v) VALUES (?, ?, ?, ?)"));
    slot.prepare(QStringLiteral(
        "INSERT INTO download_records (download_id, slot, record_id) VALUES (?, ?, ?)"));
    // Last record id written; ids start at 1 and the same counter enforces the million cap.
    qlonglong recordId = 0;
    // Download d is stamped 18:00 UTC on 1 January 2014 plus d * 5 hours.
    const QDateTime first(QDate(2014, 1, 1), QTime(18, 0), Qt::UTC);
    // d runs 0 .. 33,333: 33,333 * 30 = 999,990 is still below a million, so the last download is
    // built with 30 tests of which only 10 are written.
    for (int d = 0; d * kTestsPerDownload < kTests; ++d) {
        varne::ReportImageBuilder builder;
        for (int s = 0; s < kTestsPerDownload; ++s) {
            putTest(builder, static_cast<std::size_t>(s), d * kTestsPerDownload + s);
        }
        const auto payload = builder.replyPayload();
        // The builder's payload goes through the decoder, so the rows hold what decoding makes of
        // the tests, fingerprints and headings included.
        const auto decoded = varne::DecodeReportImage(payload, 7);
        const auto* tests = &decoded->records;
        const QDateTime when = first.addSecs(d * 18000LL);
        download.bindValue(0, d + 1);
        download.bindValue(1, when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")));
        download.bindValue(2, when.toString(Qt::ISODate));
        // The download number as 64 hex digits, zero-padded: d = 255 gives 62 zeros then ff, a
        // different value for each download.
        download.bindValue(3, QStringLiteral("%1").arg(d, 64, 16, QLatin1Char('0')));
        download.bindValue(4, QStringLiteral("Varne_Report/raw/%1.bin").arg(d));
        if (!run(download)) {
            return false;
        }
        for (const varne::TestRecord& t : *tests) {
            // Stops inside the last download once record 1,000,000 has been written.
            if (recordId >= kTests) {
                break;
            }
            ++recordId;
            record.bindValue(0, recordId);
            record.bindValue(1, QString::fromStdString(varne::RecordFingerprint(t.identityBytes)));
            record.bindValue(2, int{t.type});
            record.bindValue(3, int{t.subtype});
            record.bindValue(4, int{t.option});
            record.bindValue(5, QString::fromStdString(t.kind));
            record.bindValue(6, QString::fromStdString(t.subkind));
            // tested_at as text to the second, or a null of string type when the decoder found no
            // time.
            record.bindValue(
                7, t.testedAt ? QVariant(QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d",
                                                           t.testedAt->year, t.testedAt->month,
                                                           t.testedAt->day, t.testedAt->hour,
                                                           t.testedAt->minute, t.testedAt->second))
                              : QVariant(QMetaType::fromType<QString>()));
            record.bindValue(8, QString::fromStdString(t.heading));
            record.bindValue(9, QString::fromStdString(varne::library::FoldHeading(t.heading)));
            record.bindValue(10, QString::fromStdString(t.date));
            record.bindValue(11, QString::fromStdString(t.result));
            // first_download_id is this download's id, d + 1, as downloads are numbered from 1.
            record.bindValue(12, d + 1);
            if (!run(record)) {
                return false;
            }
            // Quantities keep the decoder's order as ordinals 0, 1, 2 and so on.
            for (std::size_t i = 0; i < t.quantities.size(); ++i) {
                quantity.bindValue(0, recordId);
                quantity.bindValue(1, static_cast<int>(i));
                quantity.bindValue(2, QString::fromStdString(t.quantities[i].name));
                quantity.bindValue(3, t.quantities[i].value);
                quantity.bindValue(4, QString::fromStdString(t.quantities[i].unit));
                if (!run(quantity)) {
                    return false;
                }
            }
            for (std::size_t i = 0; i < t.curve.size(); ++i) {
                point.bindValue(0, recordId);
                point.bindValue(1, static_cast<int>(i));
                point.bindValue(2, static_cast<double>(t.curve[i].current));
                point.bindValue(3, static_cast<double>(t.curve[i].voltage));
                if (!run(point)) {
                    return false;
                }
            }
            // Ties each record to its download and the slot it was decoded from.
            slot.bindValue(0, d + 1);
            slot.bindValue(1, static_cast<int>(t.slot));
            slot.bindValue(2, recordId);
            if (!run(slot)) {
                return false;
            }
        }
    }
    // The whole load becomes visible only here; the COMMIT's success is the function's result.
    return QSqlQuery(db).exec(QStringLiteral("COMMIT"));
}

} // namespace varne::bench
