// The records window stays responsive while its long work runs: a download from the tester
// simulator paced at 38400 baud (its reply takes about 1.3 s), Assess Again over about 90,000
// tests of a 1,000,000-test library, a CSV export of them and the drift plot of their asset, in
// the real window on the offscreen platform, while a timer on the window's thread ticks every
// 10 ms. The largest gap between two ticks is how long the window could not answer.
// Goal: the largest gap < 100 ms.
//
// The library is the one records_bench builds (build/bench-data/records-1m.sqlite), copied once
// to records-gui.sqlite and given an asset with an expectation and those tests (assigning them
// assesses them once).

#include "MillionTestLibrary.h"
#include "base/ShippedDefaults.h"
#include "library/RecordLibrary.h"
#include "records/AssetTree.h"
#include "records/BackgroundJob.h"
#include "records/DownloadFromTester.h"
#include "records/DriftPlotDock.h"
#include "records/MessageBar.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"
#include "records/RecordsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

using varne::library::RecordLibrary;

// The tests of 2014-01-01 .. 2015-09-16: one every ten minutes, about 90,000 of them.
const QDate kFirstDay(2014, 1, 1);
const QDate kLastDay(2015, 9, 16);

bool runVarne(const QStringList& arguments) {
    QProcess varne;
    varne.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    varne.setStandardOutputFile(QProcess::nullDevice());
    varne.start(QStringLiteral(VARNE_BUILD_BIN_DIR "/varne"), arguments);
    if (!varne.waitForFinished(-1) || varne.exitCode() != 0) {
        std::fprintf(stderr, "records_gui_bench: varne %s failed\n",
                     qPrintable(arguments.join(' ')));
        return false;
    }
    return true;
}

bool prepareLibrary(const QString& million, const QString& file, int argc, char** argv) {
    if (QFileInfo::exists(file)) {
        std::printf("reusing the library with an asset of 90,000 tests: %s\n", qPrintable(file));
        return true;
    }
    QDir().mkpath(QFileInfo(million).path());
    if (!QFileInfo::exists(million)) {
        QCoreApplication core(argc, argv);
        const QString partial = million + QStringLiteral(".part");
        QFile::remove(partial);
        if (!varne::bench::BuildMillionTestLibrary(partial) || !QFile::rename(partial, million)) {
            return false;
        }
    }
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(million, partial)) {
        return false;
    }
    const QString range = kFirstDay.toString(Qt::ISODate);
    if (!runVarne({"asset", "--library", partial, "add", "Bench/Relay"}) ||
        !runVarne({"expect", "--library", partial, "Bench/Relay", "--test-kind", "pick up",
                   "--quantity", "pick up", "--max", "30A"}) ||
        !runVarne({"assign", "--library", partial, "Bench/Relay", "--since", range, "--until",
                   kLastDay.toString(Qt::ISODate)})) {
        return false;
    }
    return QFile::rename(partial, file);
}

// The largest gap between two ticks of a 10 ms timer on the window's thread while `work` runs.
template <class Work> qint64 largestGap(Work work) {
    QElapsedTimer since;
    qint64 largest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { largest = std::max(largest, since.restart()); });
    since.start();
    tick.start();
    work();
    tick.stop();
    return std::max(largest, since.elapsed());
}

// Lets the window's events run until `done`.
template <class Done> void runUntil(Done done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// Downloads from `varne simulate` (paced as the tester's line) in a window of its own, in a
// working directory whose port file names the simulator's terminal; the download's tests go to
// a new library there. False when the download did not write its report.
bool benchDownload() {
    QTemporaryDir dir;
    QProcess simulator;
    simulator.setStandardInputFile(QProcess::nullDevice());
    simulator.setStandardErrorFile(QProcess::nullDevice());
    simulator.start(QStringLiteral(VARNE_BUILD_BIN_DIR "/varne"), {QStringLiteral("simulate")});
    while (simulator.waitForStarted(10000) && !simulator.canReadLine() &&
           simulator.waitForReadyRead(10000)) {
    }
    const QString device = QString::fromLocal8Bit(simulator.readLine()).trimmed();
    if (!dir.isValid() || device.isEmpty()) {
        std::fprintf(stderr, "records_gui_bench: the simulator did not start\n");
        return false;
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path().toStdString());
    std::filesystem::create_directories("Configure");
    std::filesystem::copy_file(varne::ShippedConfigureDirectory(VARNE_BUILD_BIN_DIR) /
                                   "Varne_wordlabel.abl",
                               "Configure/Varne_wordlabel.abl");
    QFile port(QStringLiteral("Configure/Varne_Com.txt"));
    bool written = false;
    if (port.open(QIODevice::WriteOnly)) {
        port.write("COMSTART\n" + device.toLocal8Bit() + "\nCOMEND\n");
        port.close();
        varne::records::RecordsWindow window;
        window.resize(1280, 800);
        window.show();
        QAction* get = window.action(QStringLiteral("downloadFromTester"));
        window.action(QStringLiteral("output_txt"))->trigger();
        QElapsedTimer clock;
        clock.start();
        runUntil([&] { return get->isEnabled() || clock.elapsed() > 10000; });
        clock.start();
        const qint64 gap = largestGap([&] {
            if (get->isEnabled()) {
                get->trigger();
                runUntil([&] { return !window.tester().running(); });
            }
        });
        written = QFileInfo::exists(QStringLiteral("Varne_Report/Varne_Report.txt"));
        std::printf("Download from the simulator paced at 38400 baud: %.1f s (%s); the largest gap "
                    "between the window's 10 ms ticks: %lld ms (goal < 100 ms)\n",
                    static_cast<double>(clock.elapsed()) / 1000,
                    written ? "report written" : "NOT written", static_cast<long long>(gap));
    }
    std::filesystem::current_path(before);
    simulator.terminate();
    simulator.waitForFinished(5000);
    return written;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString million = QStringLiteral(VARNE_BENCH_DATA_DIR "/records-1m.sqlite");
    const QString file = QStringLiteral(VARNE_BENCH_DATA_DIR "/records-gui.sqlite");
    if (!prepareLibrary(million, file, argc, argv)) {
        std::fprintf(stderr, "records_gui_bench: the library could not be made\n");
        return 1;
    }

    QApplication application(argc, argv);
    const bool downloaded = benchDownload();

    varne::records::RecordsWindow window;
    window.resize(1280, 800);
    window.show();
    varne::library::LibraryLocation location;
    location.file = file.toStdString();
    if (!window.openLibrary(location)) {
        std::fprintf(stderr, "records_gui_bench: the library did not open\n");
        return 1;
    }
    varne::records::RecordFilterBar& bar = window.filterBar();
    bar.sinceEdit()->setDate(kFirstDay);
    bar.sinceCheck()->setChecked(true);
    bar.untilEdit()->setDate(kLastDay);
    bar.untilCheck()->setChecked(true);
    while (window.model().counting()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    window.table().selectAll();
    const long long tests = window.model().shownCount();

    QElapsedTimer clock;
    clock.start();
    const qint64 assessGap = largestGap([&] {
        window.action(QStringLiteral("assessAgain"))->trigger();
        window.jobs().waitUntilEnded();
    });
    std::printf("Assess Again over %lld tests: %.1f s; the largest gap between the window's "
                "10 ms ticks: %lld ms (goal < 100 ms)\n  %s\n",
                tests, static_cast<double>(clock.elapsed()) / 1000,
                static_cast<long long>(assessGap),
                qPrintable(window.messageBar().text().section('\n', 0, 0)));

    const QString csv = QDir::temp().filePath(QStringLiteral("records_gui_bench.csv"));
    clock.start();
    bool written = false;
    const qint64 exportGap = largestGap([&] { written = window.exportTo(csv); });
    std::printf("CSV export of %lld tests: %.1f s (%s); the largest gap between the window's "
                "10 ms ticks: %lld ms (goal < 100 ms)\n",
                tests, static_cast<double>(clock.elapsed()) / 1000,
                written ? "written" : "NOT written", static_cast<long long>(exportGap));
    QFile::remove(csv);

    // The whole library sorted by asset, then by verdict: the sorted rows are read off the
    // window's thread.
    bar.sinceCheck()->setChecked(false);
    bar.untilCheck()->setChecked(false);
    runUntil([&] { return !window.model().counting(); });
    for (const auto& [column, name] :
         {std::pair{varne::records::RecordTableModel::AssetColumn, "asset"},
          std::pair{varne::records::RecordTableModel::VerdictColumn, "verdict"}}) {
        clock.start();
        const qint64 sortGap = largestGap([&] {
            window.table().sortByColumn(column, Qt::AscendingOrder);
            window.model().waitForSort();
        });
        std::printf("Sort of the %lld tests by %s: %.1f s to its first rows; the largest gap "
                    "between the window's 10 ms ticks: %lld ms (goal < 100 ms)\n",
                    static_cast<long long>(window.model().shownCount()), name,
                    static_cast<double>(clock.elapsed()) / 1000, static_cast<long long>(sortGap));
    }

    // The drift plot of the asset of those tests, read as the tree's click asks for it.
    window.action(QStringLiteral("driftPlot"))->trigger();
    varne::records::DriftPlotDock& drift = window.driftPlot();
    clock.start();
    window.waitForAssetReads();
    qint64 clickMs = 0;
    qint64 rowsMs = 0;
    const qint64 driftGap = largestGap([&] {
        QElapsedTimer click;
        click.start();
        window.assetTree().choose(
            {varne::records::AssetScope::Kind::Asset, QStringLiteral("Bench/Relay")});
        clickMs = click.elapsed();
        runUntil([&] { return !window.model().sorting(); });
        rowsMs = click.elapsed();
        runUntil([&] { return !drift.loading(); });
        // The plot is drawn off the window's thread once its series are in, and then shown.
        QElapsedTimer drawn;
        drawn.start();
        runUntil([&] { return drawn.elapsed() > 300 && !drift.plot().drawing(); });
    });
    std::printf("Drift plot of Bench/Relay (%zu series, read and drawn): %.1f s; the largest gap "
                "between the "
                "window's 10 ms ticks: %lld ms (goal < 100 ms)\n",
                drift.allSeries().size(), static_cast<double>(clock.elapsed()) / 1000,
                static_cast<long long>(driftGap));
    std::printf("  the click itself: %lld ms; the asset's tests sorted by verdict shown after "
                "%lld ms\n",
                static_cast<long long>(clickMs), static_cast<long long>(rowsMs));
    return written && downloaded ? 0 : 1;
}
