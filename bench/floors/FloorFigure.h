#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace varne::bench {

// What a figure should reach: at most `ratio` times its floor, and under `milliseconds` when
// given.
struct FloorGoal {
    double ratio = 0;
    std::optional<double> milliseconds;
};

// A program run to its end: what it wrote on standard output and how long it took.
struct ProcessRun {
    double milliseconds = 0;
    QByteArray output;
};

// Runs `program` with `arguments`, `input` on its standard input; standard output is kept when
// `keepOutput`, else thrown away. Ends this benchmark with a message when the program fails.
ProcessRun RunProcess(const QString& program, const QStringList& arguments,
                      const QByteArray& input = {}, bool keepOutput = false);

// The median of `runs` timings of `run` (milliseconds).
double MedianMs(int runs, const std::function<double()>& run);

// Prints the figure beside its floor with their ratio and the goal, and whether it meets it;
// true when it does.
bool PrintFigure(const QString& what, double figureMs, double floorMs, const FloorGoal& goal);

// A short command's figure: the whole command beside the engine's client running the same SQL
// (both start a process and open the library), and the program's own query beside the same SQL
// through Qt SQL, in this process. A process start is most of a short command, so the ratio is
// taken in the process and the time limit on the whole command. True when it meets its goal.
bool PrintCommandFigure(const QString& what, double commandMs, double clientMs, double programMs,
                        double floorMs, const FloorGoal& goal);

} // namespace varne::bench
