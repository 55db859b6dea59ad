#include "base/LoginName.h"
#include "cli/AssetFilterOptions.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/HandshakeOption.h"
#include "cli/LibraryAccess.h"
#include "library/AssetPath.h"
#include "library/AssignmentText.h"
#include "library/Assignments.h"
#include "library/EditRefused.h"
#include "library/LibraryError.h"
#include "library/SavedDownload.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestRecordDecoder.h"

#include <QFile>
#include <cstdio>

namespace varne::cli {

namespace {

constexpr const char* kUsageLine =
    "varne import [--library LOCATION] [--handshake N] [--asset PATH] FILE...";

} // namespace

int runImport(const QStringList& arguments) {
    const CommandUsage usage("varne import", kUsageLine);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Adds saved raw report images (as varne get and the dialog keep them in "
        "Varne_Report/raw/) to the record library, and prints for each FILE how many tests it "
        "held and how many of them were new. A download is known by its payload and its time "
        "(the time in the .json sidecar beside FILE, else the file's modification time): "
        "importing a download twice adds nothing.\n"
        "Exit status: 0 added, 1 bad usage or an unreadable FILE (the others are still added), "
        "5 the library cannot be opened or written (nothing of it is changed).");
    parser.addHelpOption();
    const QCommandLineOption handshakeOption(
        "handshake",
        "Handshake value the tester sent, 0..255 (or -128..127); 7 or more selects the "
        "ten-point excitation curve layout. Default: the value in the .json sidecar beside "
        "FILE, else 7.",
        "N");
    parser.addOption(handshakeOption);
    const QCommandLineOption assetOption(
        "asset",
        "Assign the tests of each FILE that belong to no asset yet to the asset PATH (which "
        "must be in the library: nothing is imported without it).",
        "PATH");
    parser.addOption(assetOption);
    parser.addOption(libraryOption());
    parser.addOption(CommandUsage::versionOption());
    parser.addPositionalArgument("FILE", "Saved report image (the tester's report payload).",
                                 "FILE...");
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Taken)) {
        return *done;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        return usage.error("expected at least one FILE");
    }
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
        asset = library::AssetPath::parse(parser.value(assetOption).toStdString(), error);
        if (!asset) {
            return usage.error("--asset: " + QString::fromStdString(error));
        }
    }

    int exitCode = ExitOk;
    if (asset) { // before anything is imported (and before a missing library is made)
        const auto location = libraryLocation(parser, usage, exitCode);
        if (!location) {
            return exitCode;
        }
        if (const int status = requireAsset(*location, *asset, "varne import"); status != ExitOk) {
            return status;
        }
    }
    const auto library =
        openLibrary(parser, usage, library::RecordLibrary::Access::Write, exitCode);
    if (!library) {
        return exitCode;
    }
    for (const QString& file : files) {
        std::string error;
        const auto saved =
            library::ReadSavedDownload(QFile::encodeName(file).toStdString(), handshake, error);
        const auto decoded =
            saved ? DecodeReportImage(saved->payload, saved->info.handshake) : std::nullopt;
        if (!saved || !decoded) {
            std::fprintf(stderr, "varne import: %s\n",
                         saved ? qPrintable(file + ": not a complete report image")
                               : error.c_str());
            exitCode = ExitUsage;
            continue;
        }
        try {
            const library::AddResult added = library->addDownload(saved->info, decoded->records);
            std::printf("%s: %zu tests, %zu new%s\n", qPrintable(file), added.tests, added.newTests,
                        added.alreadyAdded ? " (this download is already in the library)" : "");
            if (asset) {
                std::vector<std::string> fingerprints;
                for (const TestRecord& record : decoded->records) {
                    fingerprints.push_back(RecordFingerprint(record.identityBytes));
                }
                std::fputs(library::AssignmentText(
                               library::AssignTests(*library, *asset,
                                                    library::TestKeysOf(*library, fingerprints),
                                                    false, LoginName()),
                               false)
                               .c_str(),
                           stdout);
            }
            std::fflush(stdout);
        } catch (const library::EditRefused& e) { // the asset was removed meanwhile
            std::fprintf(stderr, "varne import: %s: %s\n", qPrintable(file), e.what());
            return ExitUsage;
        } catch (const library::LibraryError& e) {
            std::fprintf(stderr, "varne import: %s: %s\n", qPrintable(file), e.what());
            return ExitLibraryFailed;
        }
    }
    return exitCode;
}

} // namespace varne::cli
