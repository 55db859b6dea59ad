// The records window and `varne history` over a team's library: a synthetic SQLite library of
// 1,000,000 tests (built once in one transaction, then kept in the build tree and reused), on
// the offscreen platform.
// Goals: start until the first rows are shown < 1 s; a filter or search change to its result
// < 300 ms; resident memory after scrolling from the first row to the last < 300 MB;
// `varne history --limit 100` with each filter < 50 ms.

#include "MillionTestLibrary.h"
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
// Used only to label the printed messages; the number of tests actually built is whatever
// BuildMillionTestLibrary writes.
constexpr int kTests = 1'000'000;

// Returns this process's resident memory in megabytes, read from the VmRSS line of
// /proc/self/status, which gives kilobytes: "VmRSS:    204800 kB" parses to 204800 and gives 200
// MB. It returns -1 when no such line is read, as when the file cannot be opened.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind with position 0 only tries a match at the start, so this is a prefix test;
        // std::stod then skips the leading blanks and stops at " kB".
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return -1;
}

// Lets the window paint what it shows now, as the screen would.
void paintNow(varne::records::RecordsWindow& window) {
    // Pending events are run first so the model's and view's updates have arrived; repaint then
    // paints at once instead of queueing a paint, so the measured time includes the drawing.
    QCoreApplication::processEvents();
    window.table().viewport()->repaint();
}

// One filter given two ways: as the change to the window's filter bar and as the options of `varne
// history`, so the window and the command are timed on the same filter.
struct FilterCase {
    const char* name;
    QStringList options;
    std::function<void(varne::records::RecordFilterBar&)> set;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Line-buffered so each result line appears as soon as it is printed, even when stdout is a
    // pipe and the library build takes long.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString binDir = QStringLiteral(VARNE_BUILD_BIN_DIR);
    const QString file = QStringLiteral(VARNE_BENCH_DATA_DIR "/records-1m.sqlite");
    QElapsedTimer clock;
    // The library is built under a ".part" name and renamed only after a successful build, so an
    // interrupted build never leaves a file that a later run would reuse as complete.
    if (!QFileInfo::exists(file)) {
        QDir().mkpath(QFileInfo(file).path());
        const QString partial = file + QStringLiteral(".part");
        QFile::remove(partial);
        clock.start();
        {
            // Scoped to this block so it is destroyed before any later application object is made,
            // since Qt allows only one at a time.
            QCoreApplication core(argc, argv);
            if (!varne::bench::BuildMillionTestLibrary(partial)) {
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
        // A temporary that is destroyed at the end of this statement; opening it here keeps that
        // index work out of the window's start time measured below.
        RecordLibrary(writable, RecordLibrary::Access::Write);
        std::printf("a writer opened it, adding the indexes it lacked, in %.1f s\n",
                    static_cast<double>(clock.elapsed()) / 1000);
    }

    // Started before the QApplication is created, so the start time includes making the
    // application and the window.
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
        // Each case starts from a cleared bar so filters do not add up, and the clearing is
        // painted before the clock starts so it is not counted.
        bar.clear();
        paintNow(window);
        clock.start();
        c.set(bar);
        if (!bar.searchBox()->text().isEmpty()) {
            emit bar.searchBox()->returnPressed(); // the search box without its typing pause
        }
        paintNow(window);
        // The time to the first painted rows; the model may still be counting matches after this,
        // which the loop below waits for, so the second printed time includes the count.
        const qint64 shown = clock.elapsed();
        // Waits for events at most 50 ms at a time instead of spinning while the count runs.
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
    // step runs from 0 to kSteps inclusive, so 1001 positions are painted and both the first and
    // the last row are reached.
    for (int step = 0; step <= kSteps; ++step) {
        // The product is taken in qlonglong because the maximum times a step of up to 1000 can
        // pass the int range; step 500 of a maximum of 999,980 gives 499,990.
        scroll->setValue(
            static_cast<int>(static_cast<qlonglong>(scroll->maximum()) * step / kSteps));
        paintNow(window);
    }
    std::printf("records window: scrolled from the first row to the last in %d steps in %lld ms; "
                "resident memory %.0f MB (goal < 300 MB)\n",
                kSteps, static_cast<long long>(clock.elapsed()), residentMegabytes());

    for (const FilterCase& c : cases) {
        // Each run starts the varne program afresh, so the time covers process start, opening the
        // library and the query, as the printed "the whole program" says.
        QStringList arguments{"history", "--library", file, "--limit", "100"};
        arguments << c.options;
        // The fastest of five runs is kept, so one slow run, such as the first with cold file
        // caches, does not set the figure.
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            QProcess history;
            history.setStandardOutputFile(QProcess::nullDevice());
            clock.start();
            history.start(binDir + QStringLiteral("/varne"), arguments);
            // A run still going after 60 s is left and measures about 60000 ms.
            history.waitForFinished(60000);
            best = std::min(best, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        std::printf("varne history --limit 100 %s: %.1f ms (best of 5, the whole program; goal < "
                    "50 ms)\n",
                    qPrintable(c.options.join(' ')), best);
    }
    return 0;
}
