// The dialog program a technician starts.

#include "app/ReportApp.h"
#include "app/SystemProcessList.h"
#include "base/CNumberConventions.h"
#include "base/ProgramVersion.h"
#include "base/ShippedDefaults.h"
#include "base/WorkDirectory.h"
#include "report/files/FileNameText.h"
#include "ui/MessageBoxSink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // QApplication must exist before the parser and the dialog, and it takes Qt's own options out
    // of argc and argv.
    QApplication application(argc, argv);
    varne::KeepCNumberConventions();
    QCoreApplication::setApplicationName(QStringLiteral("orvex_report"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(varne::kProgramVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Downloads the report memory of a Varne relay tester and writes its report. Reads "
        "Configure/ and writes Varne_Report/ below the working directory.");
    parser.addHelpOption();
    parser.addVersionOption();
    // The option takes a value named DIR in the help text.
    const QCommandLineOption workDirOption(
        "workdir",
        "Run in DIR instead of the working directory: DIR and DIR/Configure are made when "
        "missing and given the shipped configuration files (files already there are kept).",
        "DIR");
    parser.addOption(workDirOption);
    // Qt has taken its own options out of argv; the rest is read byte for byte, so that a
    // folder name that is not UTF-8 reaches the file system unchanged.
    parser.process(varne::ArgumentsOfCommandLine(argc, argv));
    // Any positional argument is refused, with the help text on stderr and exit code 1.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "orvex_report: unexpected argument '%s'\n\n%s",
                     varne::TerminalTextOf(parser.positionalArguments().front()).c_str(),
                     qPrintable(parser.helpText()));
        return 1;
    }

    std::optional<fs::path> workDirectory;
    if (parser.isSet(workDirOption)) {
        const QString value = parser.value(workDirOption);
        // An empty value, as from --workdir=, is refused with exit code 1.
        if (value.isEmpty()) {
            std::fprintf(stderr, "orvex_report: --workdir wants a folder\n");
            return 1;
        }
        std::error_code error;
        // fs::absolute resolves a relative DIR against the current directory at this point, so it
        // keeps naming the folder the program was started in.
        workDirectory = fs::absolute(varne::ShortcutFileNameOf(value), error);
        if (error) {
            std::fprintf(stderr, "orvex_report: can not use the folder %s: %s\n",
                         varne::TerminalTextOf(value).c_str(), error.message().c_str());
            return 1;
        }
    }

    // The process list type is chosen at compile time by SystemProcessList, by platform.
    varne::SystemProcessList processes;
    varne::MessageBoxSink messages;
    // The shipped configuration folder is looked up only when a work directory is given; otherwise
    // an empty path goes with it.
    varne::CReportApp reportApp({processes, messages, workDirectory,
                                 workDirectory ? varne::ShippedConfigureDirectory() : fs::path()});
    // InitInstance's result becomes the exit code: 0 after the dialog closes, 1 when it stops
    // before it.
    return reportApp.InitInstance();
}
