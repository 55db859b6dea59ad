/*
 * Implements varne assign and varne unassign through one function, runChange. Its flag picks the
 * command name, usage line and help text, and for assign alone adds the --move option and the PATH
 * argument. Both commands parse the same test selection, open the library for editing and, inside
 * runOnLibrary, select the tests and pass them with the user's login name to AssignTests or
 * UnassignTests. They then print the text made of the result. For assign the asset is looked up
 * before any test is selected, so a missing asset stops the command before anything changes.
 */
#include "base/LoginName.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommand.h"
#include "cli/TestSelection.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/AssignmentText.h"
#include "library/Assignments.h"
#include "library/EditRefused.h"

#include <cstdio>

namespace varne::cli {

namespace {

constexpr const char* kAssignUsage =
    "varne assign PATH [--move] [--test ID]... [--since DATE] [--until DATE] [--kind TEXT] "
    "[--new] [--limit N] [--value QUANTITY=LOW..HIGH] [--asset PATH] [--unassigned] [--all] "
    "[--library LOCATION]";
constexpr const char* kUnassignUsage =
    "varne unassign [--test ID]... [--since DATE] [--until DATE] [--kind TEXT] [--new] "
    "[--limit N] [--value QUANTITY=LOW..HIGH] [--asset PATH] [--unassigned] [--all] "
    "[--library LOCATION]";

// This text is shared by both commands' help, appended after the part that differs.
const char* kSelectionHelp =
    "The tests are those named by --test and those that history's filters select (as varne "
    "history lists them), or with --all every test; without any of them nothing is done.";

int runChange(const QStringList& arguments, bool assign) {
    const char* command = assign ? "varne assign" : "varne unassign";
    const CommandUsage usage(command, assign ? kAssignUsage : kUnassignUsage);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString::fromLatin1(
            assign ? "Assigns tests to the asset PATH (which varne asset add made). A test that "
                     "belongs to another asset is moved only with --move; otherwise it is left "
                     "there and counted. "
                   : "Takes tests off their assets. ") +
        QString::fromLatin1(kSelectionHelp) +
        QStringLiteral(" Every change is kept with its time (UTC), the user's login name, the "
                       "test and its asset before and after (varne show lists them).\n"
                       "Exit status: 0 done, 1 bad usage, a missing asset or an unknown or "
                       "ambiguous test ID (nothing is changed), 5 the library cannot be opened "
                       "or written."));
    parser.addHelpOption();
    // The option is built for both commands but added to the parser only for assign, and it is
    // read only in the assign branch.
    const QCommandLineOption moveOption("move", "Move tests that belong to another asset.");
    if (assign) {
        parser.addOption(moveOption);
        parser.addPositionalArgument("PATH", "The asset, levels separated by \"/\".");
    }
    TestSelectionOptions selection;
    selection.addTo(parser);
    parser.addOption(libraryOption());
    parser.addOption(CommandUsage::versionOption());
    // Assign accepts positional arguments and checks them below; unassign refuses any.
    if (const auto done = usage.parse(parser, arguments,
                                      assign ? CommandUsage::Positional::Taken
                                             : CommandUsage::Positional::Refused)) {
        return *done;
    }
    std::optional<library::AssetPath> path;
    if (assign) {
        const QStringList positional = parser.positionalArguments();
        // Exactly one positional argument, the path, is accepted: none asks for it, and more
        // reports the first extra one, positional[1].
        if (positional.size() != 1) {
            return usage.error(positional.isEmpty()
                                   ? QStringLiteral("the asset PATH is needed")
                                   : "unexpected argument '" + positional[1] + "'");
        }
        std::string error;
        path = library::AssetPath::parse(positional.front().toStdString(), error);
        if (!path) {
            return usage.error(QString::fromStdString(error));
        }
    }
    QString problem;
    // The names passed are this command's options besides the selection's own.
    if (!selection.read(parser, {"move", "library"}, problem)) {
        return usage.error(problem);
    }

    int exitCode = ExitOk;
    const auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Edit, exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary(command, [&]() -> int {
        // The refusal is thrown as EditRefused inside the runOnLibrary callback, with the hint
        // that varne asset add makes the asset.
        if (path && !library::FindAsset(*library, *path)) {
            throw library::EditRefused("there is no asset " + path->text() +
                                       " (varne asset add adds it)");
        }
        const auto tests = selection.select(*library, command, exitCode);
        if (!tests) {
            return exitCode;
        }
        // Without --move, tests of another asset stay where they are and are counted in the
        // result. Both calls record LoginName() with each change.
        const std::string text =
            assign
                ? library::AssignmentText(library::AssignTests(*library, *path, *tests,
                                                               parser.isSet(moveOption),
                                                               LoginName()),
                                          true)
                : library::UnassignmentText(library::UnassignTests(*library, *tests, LoginName()));
        std::fputs(text.c_str(), stdout);
        return ExitOk;
    });
}

} // namespace

// Both commands go through runChange; the flag alone decides between assigning and unassigning.
int runAssign(const QStringList& arguments) {
    return runChange(arguments, true);
}

int runUnassign(const QStringList& arguments) {
    return runChange(arguments, false);
}

} // namespace varne::cli
