#include "base/CNumberConventions.h"
#include "base/ProgramVersion.h"
#include "cli/ApplicationChoice.h"
#include "cli/Command.h"
#include "cli/ExitCode.h"
#include "cli/StandardOutput.h"
#include "library/ChangeWait.h"
#include "report/files/FileNameText.h"

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using varne::cli::Command;

constexpr std::array commands{
    Command{"get", "download the tester's report and write it", varne::cli::runGet},
    Command{"import", "add saved raw report images to the record library", varne::cli::runImport},
    Command{"history", "list the tests in the record library", varne::cli::runHistory},
    Command{"export", "write the tests of the record library as CSV, JSON or PDF",
            varne::cli::runExport},
    Command{"show", "print one test of the record library in full", varne::cli::runShow},
    Command{"note", "add a note to a test of the record library", varne::cli::runNote},
    Command{"asset", "add, change, remove and list the assets tests belong to",
            varne::cli::runAsset},
    Command{"assign", "assign tests to an asset", varne::cli::runAssign},
    Command{"unassign", "take tests off their assets", varne::cli::runUnassign},
    Command{"expect", "add, list and remove what an asset's tests should measure",
            varne::cli::runExpect},
    Command{"assess", "assess tests on their assets' expectations and keep the verdicts",
            varne::cli::runAssess},
    Command{"due", "list the assets due for testing", varne::cli::runDue},
    Command{"library", "back up, check and upgrade the record library", varne::cli::runLibrary},
    Command{"ports", "list serial ports and the one discovery picks", varne::cli::runPorts},
    Command{"render", "write a report from a saved report image", varne::cli::runRender},
#ifndef _WIN32
    Command{"simulate", "act as a tester on a pseudo-terminal", varne::cli::runSimulate},
#endif
};

// What a command that printed its result returns: a result that did not reach standard
// output is a failure, told with its reason.
int finished(const char* command, int exitCode) {
    if (!varne::cli::finishStandardOutput(command) && exitCode == varne::cli::ExitOk) {
        return varne::cli::ExitUsage;
    }
    return exitCode;
}

void printUsage(std::FILE* out) {
    std::fprintf(out, "Usage: varne COMMAND [OPTIONS]\n\nCommands:\n");
    for (const Command& c : commands) {
        std::fprintf(out, "  %-10s %s\n", c.name, c.summary);
    }
    std::fprintf(out, "\nRun 'varne COMMAND --help' for the options of a command, 'varne "
                      "--version' for the\nversion.\n");
}

} // namespace

int main(int argc, char** argv) {
    varne::cli::ApplicationChoice choice(argc, argv);
    const std::unique_ptr<QCoreApplication> app = choice.make();
    varne::KeepCNumberConventions();
    QCoreApplication::setApplicationName("varne");
    QCoreApplication::setApplicationVersion(QString::fromLatin1(varne::kProgramVersion));

    // A change that waits for another program's change says so, once; Ctrl-C ends the wait
    // (and the program) with nothing of the change made.
    varne::library::SetChangeWaitNotice([] {
        static std::atomic<bool> told = false;
        if (!told.exchange(true)) {
            std::fputs("Waiting for another program's change to the library…\n", stderr);
            std::fflush(stderr);
        }
    });

    // From the command line as typed: Qt's own reading of it would lose the bytes of a file name
    // that is not UTF-8.
    const QStringList arguments = varne::ArgumentsOfCommandLine(argc, argv);
    if (arguments.size() < 2) {
        printUsage(stderr);
        return varne::cli::ExitUsage;
    }
    const QString name = arguments.at(1);
    if (name == "--version" || name == "-v") {
        std::printf("varne %s\n", varne::kProgramVersion);
        return finished("varne", varne::cli::ExitOk);
    }
    if (name == "--help" || name == "-h" || name == "help") {
        printUsage(stdout);
        return finished("varne", varne::cli::ExitOk);
    }
    for (const Command& c : commands) {
        if (name == QLatin1String(c.name)) {
            // The command sees "varne COMMAND" as its program name, then its own options.
            QStringList rest = arguments.mid(2);
            rest.prepend(QStringLiteral("varne ") + name);
            const int exitCode = c.run(rest);
            return finished(qPrintable(rest.front()), exitCode);
        }
    }
    std::fprintf(stderr, "varne: unknown command '%s'\n\n", varne::TerminalTextOf(name).c_str());
    printUsage(stderr);
    return varne::cli::ExitUsage;
}
