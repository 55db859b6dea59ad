/*
 * Implements varne assess by parsing the test selection options, opening the library for editing,
 * selecting the tests and storing their verdicts through AssessTests. It then prints the summary
 * that AssessmentText makes of the result. Usage problems are reported before the library is
 * opened, so a bad command line leaves it untouched; the selection itself runs inside
 * runOnLibrary, after the library is open.
 */
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommand.h"
#include "cli/TestSelection.h"
#include "library/Assessing.h"
#include "library/AssignmentText.h"

#include <cstdio>

namespace varne::cli {

namespace {

constexpr const char* kUsageLine =
    "varne assess [--test ID]... [--since DATE] [--until DATE] [--kind TEXT] [--search TEXT] "
    "[--new] [--limit N] [--value QUANTITY=LOW..HIGH] [--asset PATH] [--unassigned] "
    "[--verdict VERDICT] [--all] "
    "[--library LOCATION]";

} // namespace

int runAssess(const QStringList& arguments) {
    const CommandUsage usage("varne assess", kUsageLine);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Assesses tests again on the expectations of the assets they belong to (varne expect) "
        "and stores each test's verdict with its checks, every check with the rule it used and "
        "the time (UTC); the verdicts stored before are replaced. A test is fail when any check "
        "fails, pass when none fails and at least one passes, else not assessed; a test of no "
        "asset is not assessed and keeps no verdict. The tests are those named by --test and "
        "those that history's filters select (as varne history lists them), or with --all "
        "every test; without any of them nothing is done. Verdicts are otherwise stored only "
        "when tests are assigned to an asset.\n"
        "Exit status: 0 done, 1 bad usage or an unknown or ambiguous test ID (nothing is "
        "changed), 5 the library cannot be opened or written.");
    parser.addHelpOption();
    TestSelectionOptions selection;
    selection.addTo(parser);
    parser.addOption(libraryOption());
    parser.addOption(CommandUsage::versionOption());
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Refused)) {
        return *done;
    }
    QString problem;
    // The names passed here are the options this command adds besides the selection's own.
    if (!selection.read(parser, {"library"}, problem)) {
        return usage.error(problem);
    }
    int exitCode = ExitOk;
    // Edit access is asked for because stored verdicts are replaced; when opening fails,
    // openLibrary sets the exit status that is returned.
    const auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Edit, exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary("varne assess", [&]() -> int {
        // An empty result means select has reported the problem and set exitCode, which is
        // returned unchanged.
        const auto tests = selection.select(*library, "varne assess", exitCode);
        if (!tests) {
            return exitCode;
        }
        std::fputs(library::AssessmentText(library::AssessTests(*library, *tests)).c_str(), stdout);
        return ExitOk;
    });
}

} // namespace varne::cli
