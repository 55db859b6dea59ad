/*
 * Implements varne get, which turns the command line into one tester download. parseOptions turns
 * the arguments into GetOptions or an exit status. runGet packs those options into a
 * TesterDownloadOptions of settings and callbacks and hands it to a TesterDownload. The callbacks
 * print library counts and asset assignments on standard output, while ProgressLine and, with
 * --trace, TickTrace write to standard error. runGet checks any asset before the download, then
 * calls readConfiguration, start, OnGetReport and runToEnd in that order, and takes the exit
 * status from the last result of the tester's outputs.
 */
#include "cli/AssetFilterOptions.h"
#include "cli/Command.h"
#include "cli/CommandConfiguration.h"
#include "cli/CommandUsage.h"
#include "cli/ConsoleButton.h"
#include "cli/ConsoleMessageSink.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/StandardOutput.h"
#include "download/DownloadObserver.h"
#include "download/TesterDownload.h"
#include "library/AssetPath.h"
#include "library/AssignmentText.h"
#include "link/DownloadReplies.h"
#include "link/SystemSerialDeviceMap.h"
#include "report/desktop/SystemDocumentOpener.h"
#include "report/files/FileNameText.h"

#include <QCommandLineParser>
#include <cstdio>
#include <memory>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace varne::cli {

namespace {

// However a download goes, it ends well before this (the reply timers are 1.5 and 2.5 s).
constexpr qint64 kLongestDownloadMs = 60'000;

// What the command line yields. The defaults are a text report, the fast serial timing and opening
// the saved document. An empty port means --port was not given, because parseOptions refuses an
// empty --port. Unset library and asset mean the options were absent.
struct GetOptions {
    std::string port;
    ReportOutput output = ReportOutput::Text;
    SerialTiming timing = SerialTiming::fast();
    bool open = true;
    bool trace = false;
    std::optional<std::string> library;
    std::optional<library::AssetPath> asset;
};

// Notes on standard error which tick did what, so the schedule can be followed.
class TickTrace : public DownloadObserver {
public:
    // Ticks are numbered from 1, since tick_ starts at 0 and is raised before any note of that
    // tick; a note made before the first tick shows tick 0.
    void tickStarted() override { ++tick_; }
    // Only a frame longer than four bytes whose byte at index 4 equals 0x0B is noted as the
    // handshake request; any other frame, short ones included, is noted as a report request.
    void requestWritten(std::span<const std::uint8_t> frame) override {
        note(frame.size() > 4 && frame[4] == 0x0B ? "handshake request written"
                                                  : "report request written");
    }
    void replyBlockReceived() override { note("reply block received"); }
    void reportAccepted() override { note("report accepted, writing it"); }

private:
    // One line per event, carrying the number of the tick in which it happened.
    void note(const char* what) const { std::fprintf(stderr, "tick %d: %s\n", tick_, what); }

    int tick_ = 0;
};

// Keeps a single line on standard error with the bytes received out of kReportReplyLength. The
// leading carriage return makes each show rewrite the same line, and finish ends it with one
// newline so later messages start on a fresh line. When constructed off it writes nothing.
class ProgressLine {
public:
    explicit ProgressLine(bool on) : on_(on) {}
    // Running finish here ends the line on every early return from runGet, not only on the normal
    // path.
    ~ProgressLine() { finish(); }
    void show(std::size_t received) {
        // A count equal to the last one shown is skipped. Because last_ starts at 0, a first call
        // reporting 0 bytes prints nothing.
        if (on_ && received != last_) {
            std::fprintf(stderr, "\rReceiving report: %zu of %zu bytes", received,
                         kReportReplyLength);
            // The line ends without a newline, so it is flushed by hand to appear at once.
            std::fflush(stderr);
            last_ = received;
            shown_ = true;
        }
    }
    void finish() {
        // shown_ makes the newline appear only after something was shown, and only once, though
        // finish runs both explicitly and from the destructor.
        if (shown_) {
            std::fputc('\n', stderr);
            shown_ = false;
        }
    }

private:
    bool on_;
    bool shown_ = false;
    std::size_t last_ = 0;
};

// Returns the options, or nothing with exitCode set: the usage error status for malformed input,
// ExitOk after --help, and whatever usage.version() returns after --version. Checks run in the
// order parse, help, version, positional arguments, format, port, library, asset, and the first
// failure decides the status.
std::optional<GetOptions> parseOptions(const QStringList& arguments, int& exitCode) {
    CommandUsage usage("varne get");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Downloads the report memory of a tester and writes the report, below the working "
        "directory like the dialog: reads Configure/, finds the tester's port, keeps the raw "
        "download in Varne_Report/raw/ and writes Varne_Report/Varne_Report.txt (or a Word or PDF "
        "report Varne_Report/Varne_Report_YYYYMMDD_HHMMSS.docx or .pdf), then adds the download to "
        "the "
        "record library and says how many of its tests were new (when the library cannot be "
        "written, the report stands: a warning on standard error, and the exit status is that "
        "of the report).\n"
        "Exit status: 0 written, 1 bad usage, 2 tester not found or port not opened, "
        "3 communication failed, 4 no report in the tester, 5 report cannot be written (or the "
        "Word report was saved without results: no bookmark of the template matched the label "
        "file).\n"
        "Without a Configure/ folder in the working directory, the shipped default Configure/ "
        "files are used (and named on standard error).");
    parser.addHelpOption();
    const QCommandLineOption portOption(
        "port",
        "Serial port of the tester, e.g. /dev/ttyUSB0 (default: port discovery, then "
        "the port file Configure/Varne_Com.txt).",
        "P");
    const QCommandLineOption formatOption(
        "format", "Report format: txt (default), docx or pdf (with the excitation curves plotted).",
        "FORMAT", "txt");
    const QCommandLineOption faithfulOption(
        "faithful", "Run the dialog's timing exactly: a 1000 ms tick, the port reopened before "
                    "each request, 100/1500 ms receive waits. Default: a 20 ms tick, the port "
                    "kept open, a reply read as soon as it is complete.");
    const QCommandLineOption noOpenOption("no-open",
                                          "Do not open the Word or PDF report after saving it.");
    const QCommandLineOption traceOption("trace", "Note on standard error which tick did what.");
    usage.addOptions(parser, {portOption, formatOption, faithfulOption, noOpenOption, traceOption});
    parser.addOption(CommandUsage::versionOption());
    usage.addOption(parser, libraryOption());
    const QCommandLineOption assetOption(
        "asset",
        "Assign the download's tests that belong to no asset yet to the asset PATH (which "
        "must be in the library: it is checked before the download starts).",
        "PATH");
    usage.addOption(parser, assetOption);

    // Unlike process, parse does not end the program on an error or on --help, so each case can
    // choose its own exit status here.
    if (!parser.parse(arguments)) {
        exitCode = usage.error(parser.errorText());
        return std::nullopt;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(usage.help(parser)), stdout);
        exitCode = ExitOk;
        return std::nullopt;
    }
    if (parser.isSet("version")) {
        exitCode = usage.version();
        return std::nullopt;
    }
    // get takes no positional arguments; only the first extra one is named in the error.
    if (!parser.positionalArguments().isEmpty()) {
        exitCode =
            usage.error("unexpected argument '" + parser.positionalArguments().front() + "'");
        return std::nullopt;
    }
    GetOptions options;
    // The option defaults to "txt", so an unset --format gives a text report. The comparisons are
    // exact, so "PDF" is refused.
    const QString format = parser.value(formatOption);
    if (format == "txt") {
        options.output = ReportOutput::Text;
    } else if (format == "docx") {
        options.output = ReportOutput::Word;
    } else if (format == "pdf") {
        options.output = ReportOutput::Pdf;
    } else {
        exitCode = usage.error("unknown --format '" + format + "' (txt, docx or pdf)");
        return std::nullopt;
    }
    if (parser.isSet(portOption)) {
        options.port = NameBytes(parser.value(portOption));
        // An empty name would read as no --port at all, since GetOptions uses an empty port for
        // that, so it is refused instead.
        if (options.port.empty()) {
            exitCode = usage.error("--port wants a port name");
            return std::nullopt;
        }
    }
    options.timing = parser.isSet(faithfulOption) ? SerialTiming::faithful() : SerialTiming::fast();
    options.open = !parser.isSet(noOpenOption);
    options.trace = parser.isSet(traceOption);
    if (parser.isSet("library")) {
        options.library = NameBytes(parser.value("library"));
        std::string error;
        // The location is only checked for form here, so a malformed --library fails before
        // anything touches the tester.
        if (!library::ParseLibraryLocation(*options.library, error)) {
            exitCode = usage.error(QString::fromStdString(error));
            return std::nullopt;
        }
    }
    if (parser.isSet(assetOption)) {
        std::string error;
        // Only the path's syntax is checked here; whether the asset is in the library is checked
        // in runGet.
        options.asset = library::AssetPath::parse(NameBytes(parser.value(assetOption)), error);
        if (!options.asset) {
            exitCode = usage.error("--asset: " + QString::fromStdString(error));
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

// Returns the exit status of one download: ExitNoTester when OnGetReport refuses, ExitCommFailed
// when the download outlasts kLongestDownloadMs or leaves no result, and otherwise exitCodeOf the
// last result. Option and asset problems return before the tester is contacted.
int runGet(const QStringList& arguments) {
    int exitCode = ExitOk;
    const auto options = parseOptions(arguments, exitCode);
    if (!options) {
        return exitCode;
    }

#ifdef _WIN32
    // With standard error redirected to a file or pipe, there is no carriage-return progress line
    // and the console button is told it has no terminal.
    const bool terminal = ::_isatty(::_fileno(stderr)) != 0;
#else
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
#endif
    // progress, trace and opener are declared before tester, so they are destroyed after it and
    // outlive every callback and pointer the download holds to them.
    ProgressLine progress(terminal);
    TickTrace trace;
    std::unique_ptr<SystemDocumentOpener> opener;
    // With --no-open the opener stays null, and that null pointer is what the download receives. A
    // PDF gets an opener for application/pdf, Word the default-constructed one.
    if (options->open) {
        opener = options->output == ReportOutput::Pdf
                     ? std::make_unique<SystemDocumentOpener>("application/pdf")
                     : std::make_unique<SystemDocumentOpener>();
    }

    TesterDownloadOptions download;
    download.timing = options->timing;
    download.paths = findCommandConfiguration("varne get");
    // The format is copied into the lambda, so the callable does not refer back to options.
    download.output = [output = options->output] { return output; };
    download.explicitPort = options->port;
    download.opener = opener.get();
    download.library = options->library;
    download.libraryAdded = [](const library::AddResult& added) {
        // Prints, for example, "Library: 12 tests in this download, 3 new." and then calls
        // flushStandardOutput.
        std::printf("Library: %zu tests in this download, %zu new.\n", added.tests, added.newTests);
        flushStandardOutput();
    };
    if (options->asset) {
        // The asset is passed on as its text. The callback prints the assignment outcome through
        // AssignmentText.
        download.asset = options->asset->text();
        download.assetAssigned = [](const library::AssignmentOutcome& outcome) {
            std::fputs(library::AssignmentText(outcome, false).c_str(), stdout);
            flushStandardOutput();
        };
    }
    download.progress = [&progress](std::size_t received) { progress.show(received); };
    // Without --trace the observer is null, so the trace object goes unused.
    download.observer = options->trace ? &trace : nullptr;

    ConsoleMessageSink messages;
    SystemSerialDeviceMap deviceMap;
    ConsoleButton button(terminal);
    // download is moved in and is not used afterwards. deviceMap, button and messages are declared
    // before tester and so are destroyed after it.
    TesterDownload tester(std::move(download), deviceMap, button, messages);
    if (options->asset) { // a mistyped asset costs no download
        std::string error;
        // The location is asked of the tester, which was built from options->library. A location
        // that cannot be resolved ends the command with the bad-usage status.
        const auto location = tester.libraryLocation(error);
        if (!location) {
            std::fprintf(stderr, "varne get: %s\n", error.c_str());
            return ExitUsage;
        }
        if (const int status = requireAsset(*location, *options->asset, "varne get");
            status != ExitOk) {
            return status;
        }
    }
    // Configuration is read, the tester started and only then the report requested.
    tester.readConfiguration();
    tester.start();
    if (!tester.OnGetReport()) {
        return ExitNoTester; // the message names the reason
    }
    // runToEnd returns false when the download has not ended within 60 s.
    if (!tester.runToEnd(kLongestDownloadMs)) {
        std::fprintf(stderr, "varne get: the download did not end; giving up\n");
        return ExitCommFailed;
    }
    // On the normal path the progress line is ended here, before the result is read.
    progress.finish();
    // No report written: the download failed, and the user has been told.
    const auto result = tester.outputs().lastResult();
    // exitCodeOf maps the written report's result to the command's status.
    return result ? exitCodeOf(*result) : ExitCommFailed;
}

} // namespace varne::cli
