/*
 * Implements varne import, which adds saved downloads to the record library. Each FILE is imported
 * through ImportSavedDownload, with the same optional handshake override, and its test counts are
 * printed. With --asset, the tests that file brought are then assigned to that asset. The asset is
 * checked before the library is opened for writing, so a missing asset imports nothing. A refused
 * file sets the bad-usage status while later files are still tried, but a library error or a
 * refused assignment ends the run at that file.
 */
#include "base/LoginName.h"
#include "cli/AssetFilterOptions.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/HandshakeOption.h"
#include "cli/LibraryAccess.h"
#include "cli/StandardOutput.h"
#include "library/AssetPath.h"
#include "library/AssignmentText.h"
#include "library/Assignments.h"
#include "library/EditRefused.h"
#include "library/LibraryError.h"
#include "library/SavedDownload.h"
#include "report/files/FileNameText.h"

#include <cstdio>

namespace varne::cli {

int runImport(const QStringList& arguments) {
    CommandUsage usage("varne import", "FILE...");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Adds saved raw report images (as varne get and the dialog keep them in "
        "Varne_Report/raw/) to the record library, and prints for each FILE how many tests it "
        "held and how many of them were new. A download is known by its payload and its time "
        "(the time in the .json sidecar beside FILE, else the file's modification time): "
        "importing a download twice adds nothing.\n"
        "A sidecar that cannot be used is named on standard error with the reason, and FILE "
        "is read as without it.\n"
        "Exit status: 0 added, 1 bad usage, or a FILE that cannot be read or holds no report "
        "image (shorter than its layout, or longer than the 5121 bytes of a report reply; the "
        "others are still added), 5 the library cannot be opened or written (nothing of it is "
        "changed).");
    parser.addHelpOption();
    const QCommandLineOption handshakeOption(
        "handshake",
        "Handshake value the tester sent, 0..255 (or -128..127); 7 or more selects the "
        "ten-point excitation curve layout. Default: the value in the .json sidecar beside "
        "FILE, else 7.",
        "N");
    usage.addOption(parser, handshakeOption);
    const QCommandLineOption assetOption(
        "asset",
        "Assign the tests of each FILE that belong to no asset yet to the asset PATH (which "
        "must be in the library: nothing is imported without it).",
        "PATH");
    usage.addOption(parser, assetOption);
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    parser.addPositionalArgument("FILE", "Saved report image (the tester's report payload).",
                                 "FILE...");
    // Positional arguments are accepted here; each one is a FILE.
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Taken)) {
        return *done;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        return usage.error("expected at least one FILE");
    }
    // Without the option the handshake stays empty, and each import receives that empty value.
    std::optional<std::uint8_t> handshake;
    if (parser.isSet(handshakeOption)) {
        handshake = ParseHandshake(parser.value(handshakeOption));
        if (!handshake) {
            return usage.error("--handshake wants a number from 0 to 255, not '" +
                               parser.value(handshakeOption) + "'");
        }
    }

    std::optional<library::AssetPath> asset;
    if (parser.isSet(assetOption)) {
        std::string error;
        asset = library::AssetPath::parse(NameBytes(parser.value(assetOption)), error);
        if (!asset) {
            return usage.error("--asset: " + QString::fromStdString(error));
        }
    }

    int exitCode = ExitOk;
    if (asset) { // before anything is imported (and before a missing library is made)
        // Only the location is resolved here; the library is not opened.
        const auto location = libraryLocation(parser, usage, exitCode);
        if (!location) {
            return exitCode;
        }
        if (const int status = requireAsset(*location, *asset, "varne import"); status != ExitOk) {
            return status;
        }
    }
    // It is opened for writing, because each import adds records and --asset adds assignments.
    const auto library =
        openLibrary(parser, usage, library::RecordLibrary::Access::Write, exitCode);
    if (!library) {
        return exitCode;
    }
    for (const QString& file : files) {
        // The name is made fit for the terminal once and used in every message about this file.
        const std::string shown = TerminalTextOf(file);
        try {
            const library::ImportOutcome outcome =
                library::ImportSavedDownload(*library, FileNameOf(file), handshake);
            // A sidecar problem is only reported; the file is still imported.
            if (!outcome.sidecarProblem.empty()) {
                std::fprintf(stderr, "varne import: %s\n",
                             TerminalText(outcome.sidecarProblem).c_str());
            }
            // A refused file sets the exit status to ExitUsage and the loop moves on. A later
            // successful file does not reset that status.
            if (!outcome.added) {
                std::fprintf(stderr, "varne import: %s\n", TerminalText(outcome.refusal).c_str());
                exitCode = ExitUsage;
                continue;
            }
            const library::AddResult& added = *outcome.added;
            // Prints the file's name, a colon and the counts text of its AddResult.
            std::printf("%s: %s\n", shown.c_str(), library::ImportCountsText(added).c_str());
            if (asset) {
                // Only this file's tests are assigned: their fingerprints are turned into library
                // test keys first, and the current login name goes with the assignment.
                std::fputs(
                    library::AssignmentText(
                        library::AssignTests(*library, *asset,
                                             library::TestKeysOf(*library, outcome.fingerprints),
                                             false, LoginName()),
                        false)
                        .c_str(),
                    stdout);
            }
            flushStandardOutput();
        } catch (const library::EditRefused& e) { // the asset was removed meanwhile
            std::fprintf(stderr, "varne import: %s: %s\n", shown.c_str(),
                         TerminalText(e.what()).c_str());
            // Returning here skips the files after this one.
            return ExitUsage;
        } catch (const library::LibraryError& e) {
            std::fprintf(stderr, "varne import: %s: %s\n", shown.c_str(),
                         TerminalText(e.what()).c_str());
            // A library failure also ends the run; the files after this one are not tried.
            return ExitLibraryFailed;
        }
    }
    // This is ExitOk, or ExitUsage when at least one file was refused.
    return exitCode;
}

} // namespace varne::cli
