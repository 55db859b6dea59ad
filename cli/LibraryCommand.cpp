/*
 * Carries out the three `varne library` actions on the record library: backup, check and upgrade.
 * runLibrary checks the arguments before anything is opened. It then opens the library for editing
 * only to upgrade and for reading otherwise, and hands the chosen action to runOnLibrary, which
 * turns the library's exceptions into exit statuses. backUp and check end with a one-line summary
 * built with plural, and check first lists each problem it found.
 */
#include "cli/LibraryCommand.h"

#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "library/AssetSummaries.h"
#include "library/DownloadCounts.h"
#include "library/EditRefused.h"
#include "library/LibraryBackup.h"
#include "library/LibraryCheck.h"
#include "library/LibraryError.h"
#include "library/LibraryStatement.h"
#include "library/Schema.h"
#include "report/files/FileNameText.h"
#include "report/files/OutputFile.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace varne::cli {

// Exceptions other than these two pass out uncaught. EditRefused is tested first, so it always
// maps to ExitUsage.
int runOnLibrary(const char* command, const std::function<int()>& body) {
    try {
        return body();
    } catch (const library::EditRefused& e) {
        std::fprintf(stderr, "%s: %s\n", command, e.what());
        return ExitUsage;
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "%s: %s\n", command, e.what());
        return ExitLibraryFailed;
    }
}

namespace {

constexpr const char* kSynopsis =
    "backup --output FILE | varne library check | varne library upgrade";

// The singular is used for exactly 1 only: plural(1, "test", "tests") gives "1 test", while 0 and
// 2 give "0 tests" and "2 tests".
std::string plural(long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// When result.taken is set, the command ends through usage.error, the way bad usage does, and
// nothing goes to standard output. Otherwise the copy's counts of tests and assets are printed
// beside the library's description and the output's display name.
int backUp(library::RecordLibrary& library, const std::filesystem::path& output,
           const CommandUsage& usage) {
    const library::BackupResult result = library::BackUpLibrary(library, output);
    if (result.taken) {
        return usage.error(QString::fromStdString(OutputDisplayName(output)) +
                           QStringLiteral(" is there already: the copy goes to a new file"));
    }
    std::printf("Wrote a copy of the record library %s to %s: %s, %s.\n",
                library.location().describe().c_str(), OutputDisplayName(output).c_str(),
                plural(result.tests, "test", "tests").c_str(),
                plural(result.assets, "asset", "assets").c_str());
    return ExitOk;
}

// Each problem's text is printed on its own line first. Any problem at all ends in
// ExitLibraryFailed after a count line: three problems print "has 3 problems". Only an empty list
// prints the sound line with the test and asset counts.
int check(library::RecordLibrary& library) {
    const library::LibraryCheckResult result = library::CheckLibrary(library);
    for (const library::LibraryProblem& problem : result.problems) {
        std::printf("%s\n", problem.text.c_str());
    }
    if (!result.problems.empty()) {
        std::printf(
            "The record library %s has %s.\n", library.location().describe().c_str(),
            plural(static_cast<long long>(result.problems.size()), "problem", "problems").c_str());
        return ExitLibraryFailed;
    }
    std::printf("The record library %s is sound: %s, %s.\n", library.location().describe().c_str(),
                plural(result.tests, "test", "tests").c_str(),
                plural(result.assets, "asset", "assets").c_str());
    return ExitOk;
}

} // namespace

// The checks run in a fixed order, each ending with usage.error. An action must be given, be one
// of the three and stand alone. --output is refused with check or upgrade, and backup needs a
// non-empty one. All of this happens before the library is opened, so bad usage never touches it.
int runLibrary(const QStringList& arguments) {
    CommandUsage usage("varne library", kSynopsis);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Keeps the record library sound.\n"
        "backup --output FILE: writes a copy of the library, as it stood at one moment while "
        "other programs go on adding to it, into the new SQLite file FILE (never replacing a "
        "file there); the copy of a PostgreSQL library holds all of it too, so that it opens "
        "with every command and the records window anywhere. check: runs the engine's check of "
        "the library's storage and the program's own checks that its rows hold together (every "
        "assignment's test and asset, every verdict's test and asset, every check's rule are "
        "there...), one line for each kind of problem with its count. upgrade: brings a library "
        "of an earlier program to this program's schema (reading commands leave it as it is), and "
        "makes the summary of each asset's tests and the count of each test's downloads that the "
        "library keeps again.\n"
        "Exit status: 0 done (check: no problem found), 1 bad usage or FILE already there, 5 the "
        "library cannot be opened, read or written, or check found problems.");
    parser.addHelpOption();
    const QCommandLineOption outputOption("output", "backup: the new SQLite file.", "FILE");
    usage.addOption(parser, outputOption);
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    parser.addPositionalArgument("ACTION", "backup, check or upgrade.");
    // A value from usage.parse ends the command with that exit status.
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Taken)) {
        return *done;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        return usage.error("an action is needed: backup, check or upgrade");
    }
    const QString action = positional.front();
    if (action != QLatin1String("backup") && action != QLatin1String("check") &&
        action != QLatin1String("upgrade")) {
        return usage.error("unknown action '" + action + "' (backup, check or upgrade)");
    }
    if (positional.size() > 1) {
        return usage.error("unexpected argument '" + positional[1] + "'");
    }
    const bool backup = action == QLatin1String("backup");
    if (parser.isSet(outputOption) && !backup) {
        return usage.error("--output goes with library backup only");
    }
    std::filesystem::path output;
    if (backup) {
        if (!parser.isSet(outputOption) || parser.value(outputOption).isEmpty()) {
            return usage.error("library backup needs --output FILE");
        }
        // FileNameOf turns the option's text into a path. The copy is an SQLite file, so the name
        // that means standard output is refused.
        output = FileNameOf(parser.value(outputOption));
        if (IsStandardOutputName(output)) {
            return usage.error("--output wants a file: the copy is an SQLite file");
        }
    }

    const bool upgrade = action == QLatin1String("upgrade");
    int exitCode = ExitOk;
    // Only upgrade opens for editing; backup and check only read. When opening gives no library,
    // the status left in exitCode is returned.
    const auto library = openLibrary(parser, usage,
                                     upgrade ? library::RecordLibrary::Access::Edit
                                             : library::RecordLibrary::Access::Read,
                                     exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary("varne library", [&]() -> int {
        if (backup) {
            return backUp(*library, output, usage);
        }
        if (upgrade) {
            // Made again whole: a program that did not know them may have changed the tests.
            library::EditTransaction edit(*library);
            // Both rebuilds run in the edit transaction opened above and are committed together.
            // They run on every upgrade, even when the schema version is already current.
            library::RebuildAssetSummaries(*library);
            library::RecountDownloads(*library);
            edit.commit();
            // The first message names both versions when the library was found below
            // kSchemaVersion. An equal or higher found version prints the up-to-date line with
            // this program's version only.
            if (library->foundSchemaVersion() < library::kSchemaVersion) {
                std::printf("Upgraded the record library %s from schema version %d to %d.\n",
                            library->location().describe().c_str(), library->foundSchemaVersion(),
                            library::kSchemaVersion);
            } else {
                std::printf("The record library %s is up to date (schema version %d).\n",
                            library->location().describe().c_str(), library::kSchemaVersion);
            }
            return ExitOk;
        }
        // The action was checked to be one of three, so this is check.
        return check(*library);
    });
}

} // namespace varne::cli
