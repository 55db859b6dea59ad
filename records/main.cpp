// The records window: every test of the record library, found, looked at, exported and printed.

#include "base/CNumberConventions.h"
#include "base/ProgramVersion.h"
#include "base/ShippedDefaults.h"
#include "base/WorkDirectory.h"
#include "records/LibraryChoice.h"
#include "records/RecordsSettings.h"
#include "records/RecordsWindow.h"
#include "report/files/FileNameText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    varne::KeepCNumberConventions();
    // The name and version set here are what --version prints, since addVersionOption reads them.
    QCoreApplication::setApplicationName(QStringLiteral("varne-records"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(varne::kProgramVersion));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Varne Records"));
    QGuiApplication::setDesktopFileName(QStringLiteral("varne-records"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Shows the tests of the record library in a window: filtered, in full, plotted, "
        "exported and printed. Reading never creates or changes a library.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption libraryOption(
        "library",
        "The record library: an SQLite file, or a PostgreSQL database "
        "postgresql://[user[:password]@]host[:port]/dbname. Default: $VARNE_LIBRARY, else the "
        "library opened last, else Varne_Report/records.sqlite below the working directory.",
        "LOCATION");
    const QCommandLineOption workDirOption(
        "workdir",
        "Run in DIR instead of the working directory: DIR and DIR/Configure are made when "
        "missing and given the shipped configuration files (files already there are kept). "
        "Downloads from the tester read DIR/Configure and write DIR/Varne_Report; the default "
        "library is DIR/Varne_Report/records.sqlite.",
        "DIR");
    parser.addOption(libraryOption);
    parser.addOption(workDirOption);
    // Qt has taken its own options out of argv; the rest is read byte for byte, so that a name
    // that is not UTF-8 reaches the file system as it was typed.
    parser.process(varne::ArgumentsOfCommandLine(argc, argv));
    // Positional arguments are refused outright: the message names the first one, the help text
    // follows, and the exit status is 1.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "varne-records: unexpected argument '%s'\n\n%s",
                     varne::TerminalTextOf(parser.positionalArguments().front()).c_str(),
                     qPrintable(parser.helpText()));
        return 1;
    }
    if (parser.isSet(workDirOption)) {
        const QString value = parser.value(workDirOption);
        // An empty value, as in "--workdir=", is refused before any path is built from it.
        if (value.isEmpty()) {
            std::fprintf(stderr, "varne-records: --workdir wants a folder\n");
            return 1;
        }
        std::error_code error;
        const fs::path folder = fs::absolute(varne::ShortcutFileNameOf(value), error);
        // A path that cannot be made absolute becomes a problem text, just like a failure of
        // EnterWorkDirectory; no problem at all means the work directory is ready. This runs
        // before the library is chosen because the default library below is built from the current
        // path, which the option's help says is DIR from then on.
        const auto problem =
            error
                ? std::optional<std::string>("can not use the folder " +
                                             varne::TerminalTextOf(value) + ": " + error.message())
                : varne::EnterWorkDirectory(folder, varne::ShippedConfigureDirectory());
        if (problem) {
            std::fprintf(stderr, "varne-records: %s\n", varne::TerminalText(*problem).c_str());
            return 1;
        }
    }

    // Left empty when --library is absent, so an unset option differs from one given an empty
    // value; a given value keeps the bytes of the typed name.
    std::optional<std::string> option;
    if (parser.isSet(libraryOption)) {
        option = varne::NameBytes(parser.value(libraryOption));
    }
    std::string error;
    // Gets the given option, the library opened last (as local file-name bytes) and the default
    // below the current directory; on failure `error` says why. The help text of --library states
    // the order of preference.
    const auto location = varne::records::ChooseStartLibrary(
        option, QFile::encodeName(varne::records::RecordsSettings().lastLibrary()).toStdString(),
        fs::current_path() / "Varne_Report" / "records.sqlite", error);
    // No window is shown when no library can be chosen.
    if (!location) {
        std::fprintf(stderr, "varne-records: %s\n", error.c_str());
        return 1;
    }

    varne::records::RecordsWindow window;
    window.show();
    // The window is shown first and then given the library; exec runs the event loop until the
    // application quits.
    window.openLibrary(*location);
    return QApplication::exec();
}
