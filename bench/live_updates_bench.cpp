// The records window shows other programs' downloads as they come: the window is open on the
// million-test library of the assets benchmark while `varne import` adds a download of 30 new
// tests every second, as a team's testers would, and each download must show in the window's
// table and status bar within 3 s of its import having ended; none may be lost; and the window
// keeps answering meanwhile (its largest pause under 100 ms).
//
// Beside each delay the benchmark prints its floor: the engine answering, in the same run and on a
// connection of its own, the count of the library's tests that the window must show at least.
//
// live_updates_bench [sqlite|postgresql|both] [--downloads N]
//
// Run assets_bench and verdicts_bench first. The benchmark works on copies of its own (a SQLite
// file and a PostgreSQL server's data, in build/bench-data/), made once, so that the tests it adds
// change no other benchmark's library.

#include "base/CNumberConventions.h"
#include "floors/BenchEngine.h"
#include "library/RecordLibrary.h"
#include "records/RecordTableModel.h"
#include "records/RecordsWindow.h"
#include "report/image/ReportImageBuilder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

using varne::bench::BenchEngine;

constexpr int kTestsPerDownload = 30;
constexpr qint64 kGoalMs = 3000;
constexpr qint64 kGiveUpMs = 15000;

// Download `n` of the run `run` of the benchmark: 30 tests of a day in 2027, each with values of
// its own, so that every test it holds is new to the library, whatever earlier runs added.
std::vector<std::uint8_t> madeDownload(int n, qint64 run) {
    varne::ReportImageBuilder builder;
    for (int i = 0; i < kTestsPerDownload; ++i) {
        varne::EntryFields fields;
        fields.year = 27;
        fields.month = static_cast<std::uint8_t>(1 + n / 28 % 12);
        fields.day = static_cast<std::uint8_t>(1 + n % 28);
        fields.hour = static_cast<std::uint8_t>(i % 24);
        fields.minute = static_cast<std::uint8_t>(i / 24 + 7);
        fields.testType = i % 2 == 0 ? 0 : 5;
        const auto slot = static_cast<std::size_t>(i);
        builder.entry(slot, fields)
            .values(slot, 1.0f + static_cast<float>(n * kTestsPerDownload + i) * 0.001f,
                    0.5f + static_cast<float>(run % 1000) * 0.001f,
                    1.0f + static_cast<float>(run / 1000 % 1000) * 0.001f);
    }
    return builder.replyPayload();
}

bool writeDownload(const QString& file, int n, qint64 run) {
    const auto payload = madeDownload(n, run);
    QFile out(file);
    return out.open(QIODevice::WriteOnly) &&
           out.write(reinterpret_cast<const char*>(payload.data()),
                     static_cast<qint64>(payload.size())) == static_cast<qint64>(payload.size());
}

// The engine's own answer to what the window must show at least: the number of tests.
double floorMs(const BenchEngine& engine) {
    varne::library::RecordLibrary library(engine.location,
                                          varne::library::RecordLibrary::Access::Read);
    QElapsedTimer clock;
    clock.start();
    QSqlQuery count(library.database());
    if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM records")) || !count.next()) {
        std::fprintf(stderr, "live_updates_bench: %s\n", qPrintable(count.lastError().text()));
        return 0;
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

struct Import {
    qint64 startedMs = -1; // since the run began
    qint64 endedMs = -1;
    qint64 shownMs = -1;
    qlonglong totalAfter = 0;
};

// Adds `downloads` downloads, one a second, each by a `varne import` of its own, while the window
// shows the library; true when every one showed within the goal.
bool run(const BenchEngine& engine, int downloads) {
    varne::records::RecordsWindow window;
    window.resize(1280, 800);
    window.show();
    if (!window.openLibrary(engine.location)) {
        std::fprintf(stderr, "live_updates_bench: the window could not open %s\n",
                     qPrintable(engine.library));
        return false;
    }
    const varne::records::RecordTableModel& model = window.model();
    while (model.counting() || model.totalCount() <= 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const qlonglong before = model.totalCount();
    std::printf("the window shows %lld tests; %d downloads of %d new tests follow, one a second\n",
                before, downloads, kTestsPerDownload);

    QTemporaryDir files;
    const qint64 runSeed = QDateTime::currentSecsSinceEpoch();
    std::vector<Import> imports(static_cast<std::size_t>(downloads));
    std::vector<std::unique_ptr<QProcess>> running;
    QElapsedTimer clock;
    clock.start();
    int started = 0;
    int ended = 0;
    bool failed = false;
    QTimer cadence;
    cadence.setInterval(1000);
    QObject::connect(&cadence, &QTimer::timeout, [&] {
        if (started == downloads) {
            cadence.stop();
            return;
        }
        const int n = started++;
        const QString file = files.filePath(QStringLiteral("d%1.bin").arg(n));
        if (!writeDownload(file, n, runSeed)) {
            std::fprintf(stderr, "live_updates_bench: %s could not be written\n", qPrintable(file));
            failed = true;
            return;
        }
        imports[static_cast<std::size_t>(n)].startedMs = clock.elapsed();
        auto& process = running.emplace_back(std::make_unique<QProcess>());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        QObject::connect(process.get(), &QProcess::finished, [&, n](int exitCode) {
            ++ended;
            if (exitCode != 0) {
                std::fprintf(stderr, "live_updates_bench: the import of download %d failed\n", n);
                failed = true;
            }
            imports[static_cast<std::size_t>(n)].endedMs = clock.elapsed();
        });
        process->start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/varne"),
            {QStringLiteral("import"), QStringLiteral("--library"), engine.library, file});
    });
    // Imports end in the order they began (each waits for the one before to commit), so the n-th
    // download has shown once the window counts n downloads' tests more.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qlonglong added = model.totalCount() - before;
        for (std::size_t n = 0; n < imports.size(); ++n) {
            Import& import = imports[n];
            if (import.shownMs < 0 && import.endedMs >= 0 &&
                added >= static_cast<qlonglong>(n + 1) * kTestsPerDownload &&
                window.statusText().contains(QStringLiteral(" of %1").arg(model.totalCount()))) {
                import.shownMs = clock.elapsed();
                import.totalAfter = model.totalCount();
            }
        }
    });
    // How long the window's thread could not answer: the largest gap between its 10 ms ticks.
    QElapsedTimer sinceTick;
    qint64 largestGap = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { largestGap = std::max(largestGap, sinceTick.restart()); });
    sinceTick.start();
    tick.start();
    cadence.start();
    watch.start();
    while (!failed) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        const bool allShown = std::all_of(imports.begin(), imports.end(),
                                          [](const Import& i) { return i.shownMs >= 0; });
        if (allShown) {
            break;
        }
        if (ended == downloads && clock.elapsed() - imports.back().endedMs > kGiveUpMs) {
            break;
        }
    }
    watch.stop();
    tick.stop();
    for (auto& process : running) {
        process->waitForFinished(-1);
    }

    int lost = 0;
    qint64 largest = 0;
    qint64 largestFromStart = 0;
    std::vector<qint64> delays;
    std::vector<qint64> importMs;
    for (const Import& import : imports) {
        if (import.shownMs < 0) {
            ++lost;
            continue;
        }
        const qint64 delay = std::max<qint64>(import.shownMs - import.endedMs, 0);
        delays.push_back(delay);
        largest = std::max(largest, delay);
        largestFromStart = std::max(largestFromStart, import.shownMs - import.startedMs);
        importMs.push_back(import.endedMs - import.startedMs);
    }
    std::sort(importMs.begin(), importMs.end());
    if (!importMs.empty()) {
        std::printf("each import took %lld ms at the median, %lld ms at the most\n",
                    static_cast<long long>(importMs[importMs.size() / 2]),
                    static_cast<long long>(importMs.back()));
    }
    std::printf("the largest gap between the window's 10 ms ticks meanwhile: %lld ms (goal < 100 "
                "ms)\n",
                static_cast<long long>(largestGap));
    std::sort(delays.begin(), delays.end());
    const double floor = floorMs(engine);
    const qint64 median = delays.empty() ? 0 : delays[delays.size() / 2];
    const bool meets = !failed && lost == 0 && largest <= kGoalMs && largestGap < 100;
    std::printf("%s: %d of %d downloads shown, %d lost; after its import ended each showed in "
                "%lld ms at the median, %lld ms at the most (goal: none lost, each within %lld ms)"
                ", %lld ms at the most after it began; floor (the engine counting the tests) %.1f "
                "ms, ratio of the median %.0f: %s\n",
                qPrintable(engine.name), downloads - lost, downloads, lost,
                static_cast<long long>(median), static_cast<long long>(largest),
                static_cast<long long>(kGoalMs), static_cast<long long>(largestFromStart), floor,
                floor > 0 ? static_cast<double>(median) / floor : 0.0, meets ? "meets" : "misses");
    return meets;
}

// A copy of the assets benchmark's library for this benchmark's own use, made once.
QString ownCopy(const QString& data) {
    const QString source = data + QStringLiteral("/assets-library.sqlite");
    const QString copy = data + QStringLiteral("/live-library.sqlite");
    if (QFile::exists(copy)) {
        return copy;
    }
    if (!QFile::exists(source)) {
        std::fprintf(stderr,
                     "live_updates_bench: %s is missing; run assets_bench and "
                     "verdicts_bench first\n",
                     qPrintable(source));
        return {};
    }
    const QString partial = copy + QStringLiteral(".part");
    QFile::remove(partial);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {source, QStringLiteral(".backup '%1'").arg(partial)});
    if (!sqlite.waitForFinished(-1) || sqlite.exitCode() != 0 || !QFile::rename(partial, copy)) {
        std::fprintf(stderr, "live_updates_bench: %s could not be copied\n", qPrintable(source));
        return {};
    }
    return copy;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    varne::KeepCNumberConventions();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QString engines = QStringLiteral("both");
    int downloads = 30;
    const QStringList arguments = application.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--downloads") && i + 1 < arguments.size()) {
            downloads = std::max(1, arguments[++i].toInt());
        } else {
            engines = arguments[i];
        }
    }
    const QString data =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-data"));
    const QString sqliteFile = ownCopy(data);
    if (sqliteFile.isEmpty()) {
        return 1;
    }
    bool meets = true;
    if (engines == QStringLiteral("sqlite") || engines == QStringLiteral("both")) {
        std::printf("== SQLite: %s\n", qPrintable(sqliteFile));
        meets = run(varne::bench::SqliteEngine(sqliteFile), downloads) && meets;
    }
    if (engines == QStringLiteral("postgresql") || engines == QStringLiteral("both")) {
        const auto server =
            varne::bench::BenchPostgres::Start(data + QStringLiteral("/postgres-live"), sqliteFile);
        if (!server) {
            return 1;
        }
        std::printf("== PostgreSQL: %s\n", qPrintable(server->engine().library));
        meets = run(server->engine(), downloads) && meets;
    }
    return meets ? 0 : 1;
}
