// The records window and `varne history` over a team's library: a synthetic SQLite library of
// 1,000,000 tests (built once in one transaction, then kept in the build tree and reused), on
// the offscreen platform.
// Goals: start until the first rows are shown < 1 s; a filter or search change to its result
// < 300 ms; resident memory after scrolling from the first row to the last < 300 MB;
// `varne history --limit 100` with each filter < 50 ms.

#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "library/SavedDownload.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"
#include "records/RecordsWindow.h"
#include "report/image/ReportImageBuilder.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestRecordDecoder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using varne::library::RecordLibrary;
constexpr int kTests = 1'000'000;
constexpr int kTestsPerDownload = 30;

// Test n of a busy team: a mix of kinds (every ninth an excitation curve), one test an hour
// from 2014 on, its own values.
void putTest(varne::ReportImageBuilder& builder, std::size_t slot, int n) {
    struct Kind {
        std::uint8_t type, subtype;
    };
    static constexpr Kind kinds[] = {{0, 0}, {2, 0}, {5, 0},  {5, 2}, {8, 0},
                                     {4, 1}, {0, 2}, {12, 0}, {5, 3}};
    const Kind& kind = kinds[static_cast<std::size_t>(n) % std::size(kinds)];
    const QDateTime time = QDateTime(QDate(2014, 1, 1), QTime(0, 0), Qt::UTC).addSecs(n * 600LL);
    varne::EntryFields fields;
    fields.year = static_cast<std::uint8_t>(time.date().year() - 2000);
    fields.month = static_cast<std::uint8_t>(time.date().month());
    fields.day = static_cast<std::uint8_t>(time.date().day());
    fields.hour = static_cast<std::uint8_t>(time.time().hour());
    fields.minute = static_cast<std::uint8_t>(time.time().minute());
    fields.testType = kind.type;
    fields.subType = kind.subtype;
    builder.entry(slot, fields)
        .values(slot, static_cast<float>(n % 5000) * 0.01f + 0.5f,
                static_cast<float>(n / 5000) * 0.25f, 0.75f);
    if (kind.type == 5 && kind.subtype == 3) {
        std::vector<std::pair<float, float>> curve;
        for (int p = 1; p <= 10; ++p) {
            curve.emplace_back(0.005f * static_cast<float>(p * p),
                               20.0f * static_cast<float>(p) + static_cast<float>(n % 7));
        }
        builder.curve(slot, curve, 10);
    }
}

bool run(QSqlQuery& query) {
    if (!query.exec()) {
        std::fprintf(stderr, "records_bench: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    return true;
}

// Writes the library: the program's own schema and indexes, then every download and test in
// one transaction.
bool buildLibrary(const QString& file) {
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
          "DROP INDEX IF EXISTS download_records_by_record_download"}) {
        QSqlQuery(db).exec(QString::fromLatin1(sql));
    }
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF"));
    QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    QSqlQuery download(db), record(db), quantity(db), point(db), slot(db);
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
    qlonglong recordId = 0;
    const QDateTime first(QDate(2014, 1, 1), QTime(18, 0), Qt::UTC);
    for (int d = 0; d * kTestsPerDownload < kTests; ++d) {
        varne::ReportImageBuilder builder;
        for (int s = 0; s < kTestsPerDownload; ++s) {
            putTest(builder, static_cast<std::size_t>(s), d * kTestsPerDownload + s);
        }
        const auto payload = builder.replyPayload();
        const auto decoded = varne::DecodeReportImage(payload, 7);
        const auto* tests = &decoded->records;
        const QDateTime when = first.addSecs(d * 18000LL);
        download.bindValue(0, d + 1);
        download.bindValue(1, when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")));
        download.bindValue(2, when.toString(Qt::ISODate));
        download.bindValue(3, QStringLiteral("%1").arg(d, 64, 16, QLatin1Char('0')));
        download.bindValue(4, QStringLiteral("Varne_Report/raw/%1.bin").arg(d));
        if (!run(download)) {
            return false;
        }
        for (const varne::TestRecord& t : *tests) {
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
            record.bindValue(12, d + 1);
            if (!run(record)) {
                return false;
            }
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
            slot.bindValue(0, d + 1);
            slot.bindValue(1, static_cast<int>(t.slot));
            slot.bindValue(2, recordId);
            if (!run(slot)) {
                return false;
            }
        }
    }
    return QSqlQuery(db).exec(QStringLiteral("COMMIT"));
}

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

// Lets the window paint what it shows now, as the screen would.
void paintNow(varne::records::RecordsWindow& window) {
    QCoreApplication::processEvents();
    window.table().viewport()->repaint();
}

struct FilterCase {
    const char* name;
    QStringList options;
    std::function<void(varne::records::RecordFilterBar&)> set;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString binDir = QStringLiteral(VARNE_BUILD_BIN_DIR);
    const QString file = QStringLiteral(VARNE_BENCH_DATA_DIR "/records-1m.sqlite");
    QElapsedTimer clock;
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).path());
        const QString partial = file + QStringLiteral(".part");
        QFile::remove(partial);
        clock.start();
        {
            QCoreApplication core(argc, argv);
            if (!buildLibrary(partial)) {
                return 1;
            }
        }
        if (!QFile::rename(partial, file)) {
            std::fprintf(stderr, "records_bench: cannot keep %s\n", qPrintable(file));
            return 1;
        }
        std::printf("built the library of %d tests in one transaction in %.1f s: %s\n", kTests,
                    static_cast<double>(clock.elapsed()) / 1000, qPrintable(file));
    } else {
        std::printf("reusing the library of %d tests: %s\n", kTests, qPrintable(file));
    }
    {
        // As any writer (varne get, varne import, the dialog) does first: the indexes that the
        // library lacks are added, once.
        QCoreApplication core(argc, argv);
        clock.start();
        varne::library::LibraryLocation writable;
        writable.file = file.toStdString();
        RecordLibrary(writable, RecordLibrary::Access::Write);
        std::printf("a writer opened it, adding the indexes it lacked, in %.1f s\n",
                    static_cast<double>(clock.elapsed()) / 1000);
    }

    clock.start();
    QApplication application(argc, argv);
    varne::records::RecordsWindow window;
    window.resize(1280, 800);
    window.show();
    varne::library::LibraryLocation location;
    location.file = file.toStdString();
    if (!window.openLibrary(location)) {
        std::fprintf(stderr, "records_bench: the library did not open\n");
        return 1;
    }
    paintNow(window);
    std::printf("records window: start until the first rows are shown: %lld ms, %lld tests "
                "(goal < 1000 ms)\n",
                static_cast<long long>(clock.elapsed()),
                static_cast<long long>(window.model().rowCount()));

    varne::records::RecordFilterBar& bar = window.filterBar();
    const std::vector<FilterCase> cases{
        {"search \"excitation\"",
         {"--search", "excitation"},
         [](auto& b) { b.searchBox()->setText(QStringLiteral("excitation")); }},
        {"search \"ct 2019-03\"",
         {"--search", "ct 2019-03"},
         [](auto& b) { b.searchBox()->setText(QStringLiteral("ct 2019-03")); }},
        {"search \"no such words\"",
         {"--search", "no such words"},
         [](auto& b) { b.searchBox()->setText(QStringLiteral("no such words")); }},
        {"kind \"CT Test\"",
         {"--kind", "CT Test"},
         [](auto& b) { b.kindBox()->setCurrentIndex(b.kindBox()->findText("CT Test")); }},
        {"since 2020-06-01",
         {"--since", "2020-06-01"},
         [](auto& b) {
             b.sinceEdit()->setDate(QDate(2020, 6, 1));
             b.sinceCheck()->setChecked(true);
         }},
        {"until 2015-01-31",
         {"--until", "2015-01-31"},
         [](auto& b) {
             b.untilEdit()->setDate(QDate(2015, 1, 31));
             b.untilCheck()->setChecked(true);
         }},
        {"new in the latest download", {"--new"}, [](auto& b) { b.newCheck()->setChecked(true); }},
    };
    QCoreApplication::processEvents(); // the kinds are read after the first rows
    for (const FilterCase& c : cases) {
        bar.clear();
        paintNow(window);
        clock.start();
        c.set(bar);
        if (!bar.searchBox()->text().isEmpty()) {
            emit bar.searchBox()->returnPressed(); // the search box without its typing pause
        }
        paintNow(window);
        const qint64 shown = clock.elapsed();
        while (window.model().counting()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        std::printf("records window: filter %s: %lld ms to its first rows (goal < 300 ms); "
                    "counted %lld tests after %lld ms\n",
                    c.name, static_cast<long long>(shown),
                    static_cast<long long>(window.model().shownCount()),
                    static_cast<long long>(clock.elapsed()));
    }
    bar.clear();
    paintNow(window);

    clock.start();
    QScrollBar* scroll = window.table().verticalScrollBar();
    constexpr int kSteps = 1000;
    for (int step = 0; step <= kSteps; ++step) {
        scroll->setValue(
            static_cast<int>(static_cast<qlonglong>(scroll->maximum()) * step / kSteps));
        paintNow(window);
    }
    std::printf("records window: scrolled from the first row to the last in %d steps in %lld ms; "
                "resident memory %.0f MB (goal < 300 MB)\n",
                kSteps, static_cast<long long>(clock.elapsed()), residentMegabytes());

    for (const FilterCase& c : cases) {
        QStringList arguments{"history", "--library", file, "--limit", "100"};
        arguments << c.options;
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            QProcess history;
            history.setStandardOutputFile(QProcess::nullDevice());
            clock.start();
            history.start(binDir + QStringLiteral("/varne"), arguments);
            history.waitForFinished(60000);
            best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("varne history --limit 100 %s: %.1f ms (best of 5, the whole program; goal < "
                    "50 ms)\n",
                    qPrintable(c.options.join(' ')), best);
    }
    return 0;
}
