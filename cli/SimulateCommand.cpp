/*
 * Parses the options of varne simulate into SimulatorSettings, runs a TesterSimulator on a
 * pseudo-terminal, and turns how the run ended into an exit status. The handshake, fault, pace and
 * image options each fill one part of the settings; without --image the built-in demo image goes
 * through the same reply conversion as a file does. The pseudo-terminal's device path is printed
 * and flushed as the first line of standard output before the run starts, and everything after it
 * is logged on standard error. A file-scope atomic pointer lets the SIGTERM and SIGINT handler ask
 * the running simulator to stop; it is set before the handlers are installed and cleared on each
 * way out once a simulator exists.
 */
#include "base/BoundedFile.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/StandardOutput.h"
#include "link/DownloadReplies.h"
#include "report/files/FileNameText.h"
#include "sim/DemoImage.h"
#include "sim/ReportReply.h"
#include "sim/SimulatorFault.h"
#include "sim/TesterSimulator.h"

#include <QCommandLineParser>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace varne::cli {

namespace {

// The simulator that SIGTERM and SIGINT stop. A signal handler can reach it only this way.
std::atomic<TesterSimulator*> runningSimulator{nullptr};

// Runs in signal context, so it only loads the atomic pointer and calls requestStop; once the
// handler is installed, a signal that finds the pointer null does nothing at all instead of ending
// the process.
extern "C" void stopRunningSimulator(int) {
    if (TesterSimulator* simulator = runningSimulator.load()) {
        simulator->requestStop();
    }
}

// The value-initialised action has an empty mask and no flags (no SA_RESTART), so a blocking call
// that the signal interrupts may return with EINTR rather than resume.
void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = stopRunningSimulator;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Serves both as the command's own log and as the simulator's log callback, so every line carries
// the same prefix.
void logLine(const std::string& line) {
    std::fprintf(stderr, "varne simulate: %s\n", line.c_str());
    std::fflush(stderr);
}

// Builds the list used in the --fault help and in its error message: each fault's name, with
// "=SECONDS" appended for faults that take a delay, joined by commas. The name is a string view,
// so its length is passed explicitly.
QString faultNames() {
    QStringList names;
    for (const SimulatorFault fault : kAllSimulatorFaults) {
        names << QString::fromLatin1(faultName(fault).data(),
                                     static_cast<qsizetype>(faultName(fault).size())) +
                     (faultTakesSeconds(fault) ? "=SECONDS" : "");
    }
    return names.join(", ");
}

} // namespace

int runSimulate(const QStringList& arguments) {
    CommandUsage usage("varne simulate");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Acts as a Varne tester on a pseudo-terminal. The first line of standard output is the "
        "device to use as the tester's serial port; each request and reply is logged on standard "
        "error. Runs until stopped with Ctrl+C or SIGTERM (exit status 0).");
    const QCommandLineOption helpOption({"h", "help"}, "Show this help.");
    const QCommandLineOption imageOption(
        "image",
        QString("Serve the report image in FILE (%1 bytes, or %2 bytes with its check byte) "
                "instead of the built-in demo image.")
            .arg(kReportMemoryLength)
            .arg(kReportReplyLength),
        "FILE");
    const QCommandLineOption handshakeOption(
        "handshake", "Handshake value N (0..255) in the handshake reply; default 7.", "N");
    const QCommandLineOption faultOption(
        "fault",
        "Misbehave: one of " + faultNames() +
            ". late and pause hold the report reply back for SECONDS (e.g. 0.6) before it "
            "begins or in its middle.",
        "KIND");
    const QCommandLineOption noPaceOption(
        "no-pace", "Send replies at once instead of at the pace of a 38400-baud line.");
    parser.addOption(helpOption);
    usage.addOptions(parser, {imageOption, handshakeOption, faultOption, noPaceOption});
    parser.addOption(CommandUsage::versionOption());

    // Order of checks: a parse error first, then --help (which wins over --version when both are
    // given), then --version, and finally any stray positional argument.
    if (!parser.parse(arguments)) {
        return usage.error(parser.errorText());
    }
    if (parser.isSet(helpOption)) {
        std::fputs(qPrintable(usage.help(parser)), stdout);
        return ExitOk;
    }
    if (parser.isSet("version")) {
        return usage.version();
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usage.error("unexpected argument '" + parser.positionalArguments().first() + "'");
    }

    SimulatorSettings settings;
    settings.paced = !parser.isSet(noPaceOption);
    if (parser.isSet(handshakeOption)) {
        bool ok = false;
        // Base 0 follows C conventions, so "0x1F" gives 31 and "010" gives 8. A negative or
        // non-numeric value fails the conversion, and 256 or more is refused by the range check.
        const uint value = parser.value(handshakeOption).toUInt(&ok, 0);
        if (!ok || value > 255) {
            return usage.error("the handshake value must be a number from 0 to 255, not '" +
                               parser.value(handshakeOption) + "'");
        }
        settings.handshakeValue = static_cast<std::uint8_t>(value);
    }
    if (parser.isSet(faultOption)) {
        // Nothing comes back for an unknown name or for seconds that do not fit; the message names
        // the accepted range of 0 to 60.
        const std::optional<FaultChoice> choice =
            parseFaultChoice(parser.value(faultOption).toStdString());
        if (!choice) {
            return usage.error("unknown fault '" + parser.value(faultOption) +
                               "'; known: " + faultNames() + " (SECONDS from 0 to 60)");
        }
        settings.fault = choice->fault;
        settings.faultDelay = choice->delay;
    }
    std::string imageName = "the demo image";
    if (parser.isSet(imageOption)) {
        const std::filesystem::path imagePath = FileNameOf(parser.value(imageOption));
        const FileReading file =
            ReadBoundedFile(imagePath, kImageFileBound, FileDemand::AnyReadable);
        if (!file.read()) {
            return usage.error(QString::fromStdString(
                "cannot read " + TerminalText(imagePath.string()) + ": " + file.reason));
        }
        // A file of either accepted length is turned into a reply payload. A non-empty note is
        // only logged: the payload is served all the same.
        const ReportReply reply = reportReplyFromFile(
            std::span(reinterpret_cast<const std::uint8_t*>(file.bytes.data()), file.bytes.size()));
        if (!reply.note.empty()) {
            logLine(reply.note);
        }
        settings.reportReply = reply.payload;
        // The name is passed through TerminalText so that it prints safely in the startup log
        // line.
        imageName = TerminalText(imagePath.string());
    } else {
        const std::vector<std::uint8_t> image = demoReportImage();
        // The demo image's note is dropped, because only its payload is needed.
        settings.reportReply = reportReplyFromFile(image).payload;
    }

    try {
        // Any std::exception, whether from the constructor or from the run, ends in the catch
        // below with ExitCommFailed.
        TesterSimulator simulator(settings, logLine);
        // The pointer is set before the handlers go in, so from the moment they are installed a
        // signal always finds this simulator.
        runningSimulator = &simulator;
        installStopHandlers();
        std::printf("%s\n", simulator.devicePath().c_str());
        // The device path has to reach the reader before the run blocks. finishStandardOutput
        // flushes it and reports any failure on standard error.
        if (!finishStandardOutput("varne simulate")) {
            runningSimulator = nullptr;
            return ExitUsage; // nobody can learn which device to open
        }
        // When --fault was given, the log shows the text as the user typed it (for example
        // "late=0.6"); otherwise it shows the name of the default fault.
        logLine("tester on " + simulator.devicePath() + ", serving " + imageName +
                ", handshake value " + std::to_string(settings.handshakeValue) + ", fault " +
                (parser.isSet(faultOption) ? parser.value(faultOption).toStdString()
                                           : std::string(faultName(settings.fault))) +
                (settings.paced ? ", paced at 38400 baud" : ", not paced"));
        // Blocks until the simulator stops. The pointer is cleared right away, so a late signal
        // cannot reach a simulator that is about to be destroyed. Both a stop request and a closed
        // line count as success.
        const TesterSimulator::Outcome outcome = simulator.run();
        runningSimulator = nullptr;
        switch (outcome) {
        case TesterSimulator::Outcome::Stopped:
            logLine("stopped");
            return ExitOk;
        case TesterSimulator::Outcome::LinkClosed:
            logLine("line closed, ending");
            return ExitOk;
        case TesterSimulator::Outcome::Failed:
            return ExitCommFailed;
        }
    } catch (const std::exception& e) {
        runningSimulator = nullptr;
        logLine(std::string("cannot open a pseudo-terminal: ") + e.what());
        return ExitCommFailed;
    }
    // Reached only if the outcome matches none of the cases above.
    return ExitOk;
}

} // namespace varne::cli
