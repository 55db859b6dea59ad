/*
 * Implements varne history. It builds one RecordFilter from the shared record and asset filter
 * options and opens the library read-only. It then checks that any filtered asset exists and
 * writes one HistoryLine per selected record to standard output. Usage problems, a library that
 * cannot be opened and a library read failure each return their own exit status.
 */
#include "cli/AssetFilterOptions.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/StandardOutput.h"
#include "export/HistoryLine.h"
#include "library/LibraryError.h"
#include "library/RecordSelection.h"

#include <cstdio>
#include <string>

namespace varne::cli {

int runHistory(const QStringList& arguments) {
    CommandUsage usage("varne history");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Lists the tests in the record library, one line each, the newest test first (tests "
        "without a real date last): the test's ID (the first 10 hex digits of its "
        "fingerprint), the test's date as the report prints it, the heading's lines joined by a "
        "space, the result's lines joined by \" / \" and the path of the test's asset when it "
        "belongs to one, separated by \" | \".\n"
        "Exit status: 0 listed, 1 bad usage, 5 the library cannot be opened or read (a missing "
        "library is not created).");
    parser.addHelpOption();
    const RecordFilterOptions filterOptions;
    filterOptions.addTo(usage, parser);
    const AssetFilterOptions assetOptions;
    assetOptions.addTo(usage, parser);
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    // A status comes back when parsing already ended the command (an error, help or version);
    // positional arguments count as an error.
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Refused)) {
        return *done;
    }
    QString problem;
    auto filter = filterOptions.read(parser, problem);
    // The asset options are read into the same filter only after the record options succeeded.
    // Either one's problem text becomes the usage error.
    if (!filter || !assetOptions.read(parser, *filter, problem)) {
        return usage.error(problem);
    }
    int exitCode = ExitOk;
    const auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Read, exitCode);
    if (!library) {
        return exitCode;
    }
    try {
        // This check runs inside the try, so a LibraryError it raises becomes ExitLibraryFailed;
        // an asset not in the library gives ExitUsage.
        if (!filterAssetExists(*library, *filter, "varne history")) {
            return ExitUsage;
        }
        // Lines are written as the records are iterated. A LibraryError raised part way leaves the
        // lines already written on standard output and still returns ExitLibraryFailed.
        for (const auto& item :
             library::SelectRecords(*library, *filter, library::RecordDetail::Line)) {
            writeStandardOutput(HistoryLine(item) + '\n');
        }
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "varne history: %s\n", e.what());
        return ExitLibraryFailed;
    }
    return ExitOk;
}

} // namespace varne::cli
