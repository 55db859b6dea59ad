/*
 * Runs the due command: it reads and checks --within, --today and --state, opens the record
 * library for reading, then prints one line for each asset that library::DueAssets yields for that
 * date and window, skipping the states not asked for. All usage checks happen before the library
 * is opened, so a bad option never touches it. The library work runs inside runOnLibrary.
 */
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommand.h"
#include "library/DueDates.h"

#include <QDate>
#include <QRegularExpression>
#include <cstdio>
#include <iterator>
#include <set>

namespace varne::cli {

namespace {

// kDefaultWithinDays is the window when --within is absent; kLongestWithinDays is the largest
// value --within accepts.
constexpr int kDefaultWithinDays = 30;
constexpr int kLongestWithinDays = 36600;

// Renders an optional date as YYYY-MM-DD, or as "-" when there is none, for the due and
// counts-from columns.
std::string dateText(const std::optional<QDate>& date) {
    return date ? library::IsoDateText(*date) : "-";
}

} // namespace

int runDue(const QStringList& arguments) {
    CommandUsage usage("varne due");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Lists the assets that want attention, one a line: state, due date, path, the latest "
        "dated test with its verdict (\"2026-06-12 (fail)\", \"-\" for none), the date the state "
        "counts from (YYYY-MM-DD, \"-\" for none), separated by \" | \". The states, in the "
        "order listed: failed (the latest test of some kind that an expectation checks failed; "
        "it counts from that test), never tested, overdue, due (within DAYS; both count from the "
        "test the due date counts from). A failed asset is listed whatever its due date, with or "
        "without an interval. An asset with an interval is due its interval after the date of "
        "its latest assigned test that did not fail (the same day of the month, or the month's "
        "last day where that day does not exist): a relay that failed its latest test stays "
        "due. Failed assets come first (the earliest failure first), then the assets never "
        "tested, then the overdue (the most overdue first), then those due within DAYS; "
        "nothing else. A relay's functions (assets of kind function below it) are rolled up "
        "into it: it failed when one of them did, and is due when any of them is, each with "
        "its own interval or else the relay's.\n"
        "Exit status: 0 listed, 1 bad usage, 5 the library cannot be opened or read.");
    parser.addHelpOption();
    const QCommandLineOption withinOption(
        "within", "List the assets due within DAYS from today too (default 30).", "DAYS");
    const QCommandLineOption todayOption(
        "today", "Take DATE as today (YYYY-MM-DD) instead of the computer's date.", "DATE");
    const QCommandLineOption stateOption(
        "state",
        "List only the assets in these states: failed, never-tested, overdue, due, separated by "
        "commas.",
        "STATE[,STATE]");
    usage.addOptions(parser, {withinOption, todayOption, stateOption});
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Refused)) {
        return *done;
    }
    int within = kDefaultWithinDays;
    if (parser.isSet(withinOption)) {
        bool ok = false;
        // Parsing in base 10 with the ok flag refuses "3x" and an empty value; the range test then
        // refuses negatives and anything above kLongestWithinDays.
        within = parser.value(withinOption).toInt(&ok, 10);
        if (!ok || within < 0 || within > kLongestWithinDays) {
            return usage.error("--within wants a number of days from 0 to " +
                               QString::number(kLongestWithinDays) + ", not '" +
                               parser.value(withinOption) + "'");
        }
    }
    QDate today = QDate::currentDate();
    if (parser.isSet(todayOption)) {
        // The pattern insists on exactly YYYY-MM-DD before Qt parses the text; a well-shaped but
        // impossible day such as 2026-02-30 still yields an invalid QDate and is refused below.
        static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString text = parser.value(todayOption);
        today = shape.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
        if (!today.isValid()) {
            return usage.error("--today wants a date YYYY-MM-DD, not '" + text + "'");
        }
    }

    // Without --state every state is listed; with it, the set starts empty and holds only the
    // states named.
    std::set<library::DueState> states(std::begin(library::kDueStates),
                                       std::end(library::kDueStates));
    if (parser.isSet(stateOption)) {
        states.clear();
        // --state may be given several times, and each value is split on commas, so "--state
        // failed,due --state due" yields {failed, due}, with the set dropping the repeat. Each
        // item is trimmed, so "failed, due" works too.
        for (const QString& values : parser.values(stateOption)) {
            for (const QString& text : values.split(QLatin1Char(','))) {
                const auto state = library::ParseDueState(text.trimmed().toStdString());
                if (!state) {
                    return usage.error(
                        "--state wants failed, never-tested, overdue or due (separated by "
                        "commas), not '" +
                        text + "'");
                }
                states.insert(*state);
            }
        }
    }

    int exitCode = ExitOk;
    const auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Read, exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary("varne due", [&]() -> int {
        // Each line reads "state | due | path | latest test | counts from", for example "failed |
        // - | A/B | 2026-06-12 (fail) | 2026-06-12".
        for (const library::DueAsset& due : library::DueAssets(*library, today, within)) {
            if (!states.contains(due.state)) {
                continue;
            }
            std::printf(
                "%s | %s | %s | %s | %s\n", std::string(library::DueStateText(due.state)).c_str(),
                dateText(due.due).c_str(), due.path.c_str(),
                library::LatestTestText(due.latestTest).c_str(), dateText(due.countsFrom).c_str());
        }
        return ExitOk;
    });
}

} // namespace varne::cli
