#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommand.h"
#include "library/DueDates.h"

#include <QDate>
#include <QRegularExpression>
#include <cstdio>

namespace varne::cli {

namespace {

constexpr int kDefaultWithinDays = 30;
constexpr int kLongestWithinDays = 36600;

std::string dateText(const std::optional<QDate>& date) {
    return date ? date->toString(Qt::ISODate).toStdString() : "-";
}

} // namespace

int runDue(const QStringList& arguments) {
    CommandUsage usage("varne due");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Lists the assets with a test interval that want testing, one a line: state, due date, "
        "path, the latest dated test with its verdict (\"2026-06-12 (fail)\", \"-\" for none), "
        "the date the due date counts from (YYYY-MM-DD, \"-\" for none), separated by \" | \". "
        "An asset is due its interval after the date of its latest assigned test that did not "
        "fail (the same day of the month, or the month's last day where that day does not "
        "exist): a relay that failed its latest test stays due. First the assets "
        "never tested, then the overdue (the most overdue first), then those due within DAYS; "
        "nothing else. A relay's functions (assets of kind function below it) are rolled up "
        "into it: it is due when any of them is, each with its own interval or else the "
        "relay's.\n"
        "Exit status: 0 listed, 1 bad usage, 5 the library cannot be opened or read.");
    parser.addHelpOption();
    const QCommandLineOption withinOption(
        "within", "List the assets due within DAYS from today too (default 30).", "DAYS");
    const QCommandLineOption todayOption(
        "today", "Take DATE as today (YYYY-MM-DD) instead of the computer's date.", "DATE");
    usage.addOptions(parser, {withinOption, todayOption});
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Refused)) {
        return *done;
    }
    int within = kDefaultWithinDays;
    if (parser.isSet(withinOption)) {
        bool ok = false;
        within = parser.value(withinOption).toInt(&ok, 10);
        if (!ok || within < 0 || within > kLongestWithinDays) {
            return usage.error("--within wants a number of days from 0 to " +
                               QString::number(kLongestWithinDays) + ", not '" +
                               parser.value(withinOption) + "'");
        }
    }
    QDate today = QDate::currentDate();
    if (parser.isSet(todayOption)) {
        static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString text = parser.value(todayOption);
        today = shape.match(text).hasMatch() ? QDate::fromString(text, Qt::ISODate) : QDate();
        if (!today.isValid()) {
            return usage.error("--today wants a date YYYY-MM-DD, not '" + text + "'");
        }
    }

    int exitCode = ExitOk;
    const auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Read, exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary("varne due", [&]() -> int {
        for (const library::DueAsset& due : library::DueAssets(*library, today, within)) {
            std::printf(
                "%s | %s | %s | %s | %s\n", std::string(library::DueStateText(due.state)).c_str(),
                dateText(due.due).c_str(), due.path.c_str(),
                library::LatestTestText(due.latestTest).c_str(), dateText(due.countsFrom).c_str());
        }
        return ExitOk;
    });
}

} // namespace varne::cli
