/*
 * Times child programs and prints each timing beside its floor. RunProcess measures wall time from
 * starting a program to its exit and ends the whole benchmark when a program fails, so its callers
 * only ever get runs that succeeded. MedianMs reduces repeated timings to one figure, and the two
 * print functions turn a figure and its floor into a ratio and a meets or MISSES verdict against a
 * FloorGoal.
 */
#include "floors/FloorFigure.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace varne::bench {

ProcessRun RunProcess(const QString& program, const QStringList& arguments, const QByteArray& input,
                      bool keepOutput) {
    QProcess process;
    // Output nobody reads goes to the null device, so a large export cannot fill the pipe.
    if (!keepOutput) {
        process.setStandardOutputFile(QProcess::nullDevice());
    }
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    // When the program has not started within 60000 ms, the benchmark ends with exit code 1.
    if (!process.waitForStarted(60000)) {
        std::fprintf(stderr, "floors_bench: %s did not start\n", qPrintable(program));
        std::exit(1);
    }
    if (!input.isEmpty()) {
        process.write(input);
    }
    // Closing standard input gives the client end of input after the SQL; without it, sqlite3 or
    // psql would wait for more statements.
    process.closeWriteChannel();
    QByteArray output;
    // Polls every 100 ms and drains standard output as it goes, so the child does not block on a
    // full pipe; a process that is already NotRunning ends the loop.
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning) {
            break;
        }
        if (keepOutput) {
            output += process.readAllStandardOutput();
        }
    }
    // Read before the final drain, so the time covers start, running and exit but not reading what
    // is left of the output.
    const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (keepOutput) {
        output += process.readAllStandardOutput();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "floors_bench: %s %s failed: %s\n", qPrintable(program),
                     qPrintable(arguments.join(' ')), process.readAllStandardError().constData());
        std::exit(1);
    }
    return {elapsed, output};
}

// Needs runs of at least 1. times[size/2] is the middle run for odd counts (5 runs gives index 2)
// and the upper of the two middle runs for even counts (4 runs gives index 2).
double MedianMs(int runs, const std::function<double()>& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(run());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool PrintFigure(const QString& what, double figureMs, double floorMs, const FloorGoal& goal) {
    // A floor of 0 gives a ratio of 0, which passes any ratio goal.
    const double ratio = floorMs > 0 ? figureMs / floorMs : 0;
    // For example, a figure of 120 ms over a floor of 50 ms gives 2.4, which misses a goal of 2.0;
    // a time limit, when given, must also hold.
    const bool meets = ratio <= goal.ratio && (!goal.milliseconds || figureMs < *goal.milliseconds);
    QString goalText = QStringLiteral("<= %1x").arg(goal.ratio, 0, 'g', 3);
    if (goal.milliseconds) {
        goalText += QStringLiteral(", < %1 ms").arg(*goal.milliseconds, 0, 'f', 0);
    }
    std::printf("%-58s %9.1f ms  floor %9.1f ms  ratio %5.2f  (goal %s)  %s\n", qPrintable(what),
                figureMs, floorMs, ratio, qPrintable(goalText), meets ? "meets" : "MISSES");
    return meets;
}

bool PrintCommandFigure(const QString& what, double commandMs, double clientMs, double programMs,
                        double floorMs, const FloorGoal& goal) {
    // The ratio compares the in-process query with its floor, while the time limit applies to the
    // whole command; with no limit, the printed limit reads 0.
    const double ratio = floorMs > 0 ? programMs / floorMs : 0;
    const bool meets =
        ratio <= goal.ratio && (!goal.milliseconds || commandMs < *goal.milliseconds);
    std::printf("%-58s command %7.1f ms (client %6.1f ms); query %7.1f ms  floor %7.1f ms  ratio "
                "%5.2f  (goal <= %gx, < %.0f ms)  %s\n",
                qPrintable(what), commandMs, clientMs, programMs, floorMs, ratio, goal.ratio,
                goal.milliseconds.value_or(0), meets ? "meets" : "MISSES");
    return meets;
}

} // namespace varne::bench
