/*
 * Turns a saved report image into a text, Word or PDF report. runRender settles the handshake: the
 * --handshake option, else the JSON sidecar beside the image, else the default. It also settles
 * the format and the output path, reads the image within its size bound, and fills one ReportJob
 * that WriteReport turns into the file. Text needs nothing more; PDF adds the header facts and a
 * PdfReportFile writer; Word alone reads the configuration files for its template and labels and
 * adds a CWordReport. Each writer is a local whose address the job holds, so it lives exactly
 * through its WriteReport call.
 */
#include "base/BoundedFile.h"
#include "base/ConfigFiles.h"
#include "cli/Command.h"
#include "cli/CommandConfiguration.h"
#include "cli/CommandUsage.h"
#include "cli/ConsoleMessageSink.h"
#include "cli/ExitCode.h"
#include "cli/HandshakeOption.h"
#include "link/DownloadReplies.h"
#include "pdf/PdfReportFile.h"
#include "report/files/FileNameText.h"
#include "report/files/OutputFile.h"
#include "report/files/RawImageArchive.h"
#include "report/text/ReportDriver.h"
#include "report/word/WordReport.h"

#include <QCommandLineParser>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

namespace varne::cli {

namespace {

// Also serves as the text default of --handshake, so an unset option still parses to 7.
constexpr int kDefaultHandshake = 7;

// The report formats --format accepts, each with the file it is written to by default (below
// Varne_Report/ in the working directory; none: a new timestamped name each time).
struct OutputFormat {
    // The value --format must match exactly, case included.
    const char* name;
    ReportOutput output;
    // Null for formats without a fixed default name. The output path then stays empty when
    // --output is not given.
    const char* defaultFileName;
};
constexpr std::array kFormats{
    OutputFormat{"txt", ReportOutput::Text, "Varne_Report.txt"},
    OutputFormat{"docx", ReportOutput::Word, nullptr},
    OutputFormat{"pdf", ReportOutput::Pdf, nullptr},
};

// An unknown name gives nullptr, which runRender reports as bad usage.
const OutputFormat* findFormat(const QString& name) {
    for (const OutputFormat& format : kFormats) {
        if (name == QLatin1String(format.name)) {
            return &format;
        }
    }
    return nullptr;
}

// The image file as cat reads it (a FIFO too), up to the bound of an image file.
std::optional<std::vector<std::uint8_t>> readImage(const std::filesystem::path& path,
                                                   std::string& error) {
    // AnyReadable lets a FIFO or device through. TooLarge is told apart to say the file is not a
    // report image, and any other failure says it cannot be read.
    const FileReading file = ReadBoundedFile(path, kImageFileBound, FileDemand::AnyReadable);
    if (file.status == FileReadStatus::TooLarge) {
        error = path.string() + ": not a report image: " + file.reason;
        return std::nullopt;
    }
    if (!file.read()) {
        error = "cannot read " + path.string() + ": " + file.reason;
        return std::nullopt;
    }
    // Copies the read bytes into a new vector of uint8_t.
    return std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end());
}

} // namespace

int runRender(const QStringList& arguments) {
    CommandUsage usage("varne render", "[--format txt|docx|pdf] IMAGE");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QString("Writes a report from a saved report image: the payload of the tester's report "
                "reply (normally %1 bytes, the %2-byte image and its check byte, which is not "
                "verified).\n")
            .arg(kReportReplyLength)
            .arg(kReportMemoryLength) +
        "Exit status: 0 written, 1 bad usage, or IMAGE cannot be read or is larger than 65536 "
        "bytes, 4 no test in the image, "
        "5 the report cannot be written (or the image is incomplete, or the Word report was "
        "saved without results: no bookmark of the template matched the label file).\n"
        "Without a Configure/ folder in the working directory, the shipped default Configure/ "
        "files are used (and named on standard error).");
    parser.addHelpOption();
    const QCommandLineOption handshakeOption(
        "handshake",
        "Handshake value the tester sent, 0..255 (or -128..127); 7 or more selects the "
        "ten-point excitation curve layout. Default: the value in the .json sidecar beside "
        "IMAGE (as varne get saves it), else 7.",
        "N", QString::number(kDefaultHandshake));
    const QCommandLineOption formatOption(
        "format",
        "Report format: txt (the default); docx, a Word report filled from the template "
        "Configure/Varne_Report.docx with the bookmark names of Configure/Varne_wordlabel.abl "
        "(below the working directory); or pdf, with the excitation curves plotted and their "
        "knee points. The Word or PDF report is never opened.",
        "FORMAT", "txt");
    const QCommandLineOption outputOption(
        "output",
        "Write the report to FILE instead of Varne_Report/Varne_Report.txt (txt) or "
        "Varne_Report/Varne_Report_YYYYMMDD_HHMMSS.docx or .pdf (docx, pdf) below the working "
        "directory; - writes it to standard output. A regular FILE is replaced whole (keeping "
        "its permissions) or not at all, a link is followed, a device or FIFO is written as it "
        "is; FILE's directory must be there (only Varne_Report/ is made when missing).",
        "FILE");
    usage.addOptions(parser, {handshakeOption, formatOption, outputOption});
    parser.addOption(CommandUsage::versionOption());
    parser.addPositionalArgument("IMAGE", "File holding the saved report image.");

    // Help and version are handled here in place, so each ends the command before any other option
    // is checked.
    if (!parser.parse(arguments)) {
        return usage.error(parser.errorText());
    }
    if (parser.isSet("help") || parser.isSet("help-all")) {
        std::fputs(qPrintable(usage.help(parser)), stdout);
        return ExitOk;
    }
    if (parser.isSet("version")) {
        return usage.version();
    }
    const QStringList positional = parser.positionalArguments();
    // Exactly one IMAGE is needed: none and two or more both fail.
    if (positional.size() != 1) {
        return usage.error("expected exactly one IMAGE file");
    }

    // parser.value gives "7" when the option is absent. A value ParseHandshake rejects gives no
    // value and ends as bad usage.
    std::optional<std::uint8_t> handshake = ParseHandshake(parser.value(handshakeOption));
    if (!handshake) {
        return usage.error("--handshake wants a number from 0 to 255, not '" +
                           parser.value(handshakeOption) + "'");
    }
    const std::filesystem::path imagePath = FileNameOf(positional.front());
    // A sidecar that is there but ignored is told on standard error, and the render goes on
    // without it.
    const SidecarReading sidecar = ReadSidecar(imagePath);
    if (sidecar.status == SidecarReading::Status::Ignored) {
        std::fprintf(stderr, "varne render: %s\n", TerminalText(sidecar.ignoredMessage()).c_str());
    }
    const std::optional<RawImageRecord> download =
        sidecar.read() ? std::optional(sidecar.record) : std::nullopt;
    // An explicit --handshake wins, else the sidecar's handshakeValue, else the default. With no
    // option, a sidecar holding 3 gives 3, and no readable sidecar gives 7.
    if (!parser.isSet(handshakeOption) && download) {
        handshake = download->handshakeValue;
    }
    const OutputFormat* format = findFormat(parser.value(formatOption));
    if (format == nullptr) {
        return usage.error("unknown --format '" + parser.value(formatOption) + "'");
    }
    std::filesystem::path outputPath;
    // An empty name is refused, while "-" is kept and means standard output.
    if (parser.isSet(outputOption)) {
        outputPath = FileNameOf(parser.value(outputOption));
        if (outputPath.empty()) {
            return usage.error("--output wants a file name, or - for standard output");
        }
    } else if (format->defaultFileName != nullptr) {
        // Only txt has a default name, put in the folder of BuildPaths' text report path.
        outputPath = BuildPaths().textReportPath.parent_path() / format->defaultFileName;
    }

    std::string readError;
    const auto image = readImage(imagePath, readError);
    // A failure to read the image exits with ExitUsage directly, not through usage.error, so only
    // the reason is printed.
    if (!image) {
        std::fprintf(stderr, "varne render: %s\n", TerminalText(readError).c_str());
        return ExitUsage;
    }

    // A report on standard output keeps it to itself: the messages go to standard error.
    ConsoleMessageSink messages(IsStandardOutput(outputPath)
                                    ? ConsoleMessageSink::Information::ToStandardError
                                    : ConsoleMessageSink::Information::ToStandardOutput);
    ReportJob job;
    job.image = *image;
    job.handshakeValue = *handshake;
    job.output = format->output;
    job.textReportPath = outputPath;
    // True only without --output, that is, when the default location is used.
    job.textReportInOwnFolder = !parser.isSet(outputOption);
    RecordTexts texts;
    // Text needs no writer and no configuration.
    if (format->output == ReportOutput::Text) {
        return exitCodeOf(WriteReport(job, texts, messages));
    }
    if (format->output == ReportOutput::Pdf) {
        // The header tells where the records come from: the download the sidecar recorded,
        // else the image file.
        job.facts = download ? DownloadFacts(downloadTimeText(download->localTime), download->port,
                                             *handshake)
                             : SavedImageFacts(imagePath.filename().string(), *handshake);
        PdfReportOptions pdfOptions;
        // The PDF goes to the text report's folder. outputFile is empty when neither --output nor
        // a default name applies.
        pdfOptions.outputDirectory = BuildPaths().textReportPath.parent_path();
        pdfOptions.outputFile = outputPath;
        // pdf is a local, so job.pdfWriter points at it only for the WriteReport call below.
        PdfReportFile pdf(messages, pdfOptions);
        job.pdfWriter = &pdf;
        return exitCodeOf(WriteReport(job, texts, messages));
    }

    // Word is the only format left after Text and Pdf. It alone needs the configuration files: the
    // template path and the label file whose names match the template's bookmarks.
    const ConfigPaths paths = findCommandConfiguration("varne render");
    Configuration config;
    ReadConfigFiles(paths, config, messages);
    WordReportOptions wordOptions;
    wordOptions.outputDirectory = paths.textReportPath.parent_path();
    wordOptions.outputFile = outputPath;
    CWordReport word(messages, wordOptions);
    job.templatePath = paths.templatePath;
    // job.labels points into config, which stays alive until WriteReport returns.
    job.labels = &config.m_strLabel;
    job.wordWriter = &word;
    return exitCodeOf(WriteReport(job, texts, messages));
}

} // namespace varne::cli
