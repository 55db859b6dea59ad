/*
 * Runs the export command, which writes the selected tests of the record library as CSV, JSON or a
 * PDF report. runExport checks every option before any library work. CSV and JSON then read the
 * whole selection through selectRecords, turn it into one byte string with ExportText and hand
 * that to writeOutputFile. PDF goes to exportPdf, which feeds the selection in batches into
 * WritePdfExport. Exit statuses follow ExitCode, and a PDF stopped by Ctrl-C returns the
 * interrupt's own status.
 */
#include "cli/AssetFilterOptions.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ConsoleMessageSink.h"
#include "cli/ExitCode.h"
#include "cli/InterruptWatch.h"
#include "cli/LibraryAccess.h"
#include "cli/StandardOutput.h"
#include "export/ExportFormat.h"
#include "library/AssetFacts.h"
#include "library/FilterText.h"
#include "library/LibraryError.h"
#include "library/RecordBatches.h"
#include "library/TextBounds.h"
#include "pdf/PdfExport.h"
#include "report/files/FileNameText.h"
#include "report/files/OutputFile.h"

#include <algorithm>
#include <cstdio>

namespace varne::cli {

namespace {

// The PDF report of the selected tests, read and written a page at a time: a report of any
// size takes little memory. Ctrl-C stops it and leaves no file.
int exportPdf(const QCommandLineParser& parser, const CommandUsage& usage,
              const library::RecordFilter& filter, const std::filesystem::path& output,
              const std::string& testedBy) {
    int exitCode = ExitOk;
    // When opening the selection's library fails, exitCode already holds the status to return.
    const auto library = openSelectionLibrary(parser, usage, filter, exitCode);
    if (!library) {
        return exitCode;
    }
    // A report on standard output keeps it to itself: the messages go to standard error.
    ConsoleMessageSink messages(IsStandardOutput(output)
                                    ? ConsoleMessageSink::Information::ToStandardError
                                    : ConsoleMessageSink::Information::ToStandardOutput);
    try {
        // batches.size() gives the count of tests up front; the records themselves are read only
        // when WritePdfExport calls visit, each at the Report detail.
        library::RecordBatches batches(*library, filter);
        // The header's facts of an export of one asset's tests: the asset's fields.
        PdfExportOptions options{
            filter.asset.empty() ? ReportFacts{} : library::SelectionReportFacts(*library, filter),
            !filter.asset.empty(), testedBy, library::SelectionAssetLevels(filter)};
        // The watch is set up just before writing; the progress callback asks WritePdfExport to
        // stop by returning false once Ctrl-C has been raised.
        const InterruptWatch interrupt;
        const bool written =
            WritePdfExport(PdfReportTests{batches.size(),
                                          [&batches](const auto& each) {
                                              batches.visit(each, library::RecordDetail::Report);
                                          }},
                           library::FilterWords(filter), output, messages, options,
                           [&interrupt](std::size_t, std::size_t) { return !interrupt.raised(); });
        // This is checked before the written flag, so an interrupted export returns the
        // interrupt's status, which the help text gives as 130, whatever writing reported.
        if (interrupt.raised()) {
            return interrupt.exitStatus();
        }
        return written ? ExitOk : ExitWriteFailed;
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "varne export: %s\n", TerminalText(e.what()).c_str());
        return ExitLibraryFailed;
    }
}

} // namespace

int runExport(const QStringList& arguments) {
    // "--format csv|json|pdf" is the synopsis, so --format gets no separate usage entry.
    CommandUsage usage("varne export", "--format csv|json|pdf");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Writes the tests of the record library, newest first, to standard output or FILE. "
        "json: an array of objects with id (the short test ID), fingerprint, type, subtype, "
        "option (codes), kind, "
        "subkind (names), tested_at (ISO 8601, the tester's local time, or null), heading, date "
        "and result (the report's lines joined by \"\\n\"), quantities ({name, value, unit}), "
        "curve ({current_a, voltage_v}), knee_point ({voltage_v, current_a} or null) and "
        "downloads (the times of the downloads that held the test, in UTC: "
        "2026-12-01T07:30:00Z), asset (its path or null), notes ({time, user, text}) and "
        "assessment ({verdict, assessed_at (UTC or null), checks: [{quantity, unit, measured, "
        "nominal, tolerance, low, high, min, max, verdict, reason}]}). pdf (--output needed; - "
        "for standard output): the report of the selected tests with their excitation curves "
        "plotted and their notes; with --asset, the asset's fields in its header; with --asset "
        "or any assessed test, the verdicts' summary, each test's verdict and checks, drift "
        "plots of the asset's quantities, a sign-off block and the report's number in the "
        "footer (the first 12 hex digits of a SHA-256 over the tests, their verdicts and "
        "rules). csv (RFC 4180, UTF-8, a header row): fingerprint, tested_at, kind, subkind, "
        "heading, result (lines joined by \" / \"), first_download, last_download (UTC), id, "
        "asset, notes (each \"TIME USER: TEXT\", joined by \" / \"), verdict.\n"
        "Exit status: 0 written, 1 bad usage or FILE cannot be written, 5 the library cannot be "
        "opened or read (a missing library is not created) or the PDF cannot be saved, 130 a PDF "
        "stopped by Ctrl-C (nothing written).");
    parser.addHelpOption();
    const QCommandLineOption formatOption("format", "Export format: csv, json or pdf.", "FORMAT");
    const QCommandLineOption outputOption(
        "output",
        "Write to FILE instead of standard output (- is standard output): the whole export or "
        "nothing (an earlier FILE stays as it was when the export fails). A regular FILE keeps "
        "its permissions, a link is followed, a device or FIFO is written as it is.",
        "FILE");
    usage.addOption(parser, formatOption);
    const RecordFilterOptions filterOptions;
    filterOptions.addTo(usage, parser);
    const AssetFilterOptions assetOptions;
    assetOptions.addTo(usage, parser);
    const QCommandLineOption testedByOption(
        "tested-by",
        "The name the PDF's sign-off block gives under \"Tested by\" (default: the user's full "
        "name from the password database).",
        "NAME");
    usage.addOptions(parser, {outputOption, testedByOption});
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Refused)) {
        return *done;
    }
    // --format has no default and must be given.
    if (!parser.isSet(formatOption)) {
        return usage.error("--format is needed (csv, json or pdf)");
    }
    // An unknown name gives an empty optional; pdf is then false, and the check below refuses the
    // format.
    const auto format = ExportFormatNamed(parser.value(formatOption).toStdString());
    const bool pdf = format == ExportFormat::Pdf;
    if (!format) {
        return usage.error("unknown --format '" + parser.value(formatOption) +
                           "' (csv, json or pdf)");
    }
    QString problem;
    // The record filter and the asset filter fill one RecordFilter; if either fails, its reason is
    // left in problem.
    auto filter = filterOptions.read(parser, problem);
    if (!filter || !assetOptions.read(parser, *filter, problem)) {
        return usage.error(problem);
    }
    // An --output with an empty value is refused; "-" stays the way to ask for standard output.
    if (parser.isSet(outputOption) && parser.value(outputOption).isEmpty()) {
        return usage.error("--output wants a file name, or - for standard output");
    }
    // A PDF must name its output, though "--output -" still sends it to standard output.
    if (pdf && !parser.isSet(outputOption)) {
        return usage.error("--format pdf needs --output FILE");
    }
    if (parser.isSet(testedByOption) && !pdf) {
        return usage.error("--tested-by is for --format pdf: the sign-off block of its report");
    }
    if (parser.isSet(testedByOption)) {
        const QString name = parser.value(testedByOption).trimmed();
        // The name is trimmed and must be non-empty with no control characters, so a newline or a
        // tab in it is refused; TextProblem then checks it against the limit kLongestName.
        if (name.isEmpty() || std::any_of(name.begin(), name.end(), [](QChar c) {
                return c.category() == QChar::Other_Control;
            })) {
            return usage.error("--tested-by wants a name on one line, not '" +
                               parser.value(testedByOption) + "'");
        }
        if (const std::string bad = library::TextProblem("the --tested-by name",
                                                         NameBytes(parser.value(testedByOption)),
                                                         library::kLongestName);
            !bad.empty()) {
            return usage.error(QString::fromStdString(bad));
        }
    }

    if (pdf) {
        return exportPdf(parser, usage, *filter, FileNameOf(parser.value(outputOption)),
                         NameBytes(parser.value(testedByOption)));
    }
    int exitCode = ExitOk;
    // A CSV row shows no quantities, curve or checks: they are not read for it.
    const auto records = selectRecords(parser, usage, *filter,
                                       format == ExportFormat::Csv ? library::RecordDetail::Listing
                                                                   : library::RecordDetail::Full,
                                       exitCode);
    // When the selection fails, exitCode holds the status to return.
    if (!records) {
        return exitCode;
    }
    // The whole export is built in memory before anything is written, so writeOutputFile is handed
    // all of it at once.
    const std::string bytes = ExportText(*format, *records);
    // Without --output, the kStandardOutputName path stands for standard output.
    const std::filesystem::path output = parser.isSet(outputOption)
                                             ? FileNameOf(parser.value(outputOption))
                                             : std::filesystem::path(kStandardOutputName);
    std::string error;
    // A write failure exits with ExitUsage, the status the help text gives for a FILE that cannot
    // be written.
    if (!writeOutputFile(output, std::span<const char>(bytes.data(), bytes.size()), error)) {
        std::fprintf(stderr, "varne export: %s\n", TerminalText(error).c_str());
        return ExitUsage;
    }
    return ExitOk;
}

} // namespace varne::cli
