/*
 * Adds one note to a test of the record library from the command line. The test is found by its ID
 * prefix, and the note text is made from the words after it. The text is checked against the note
 * length bound before the library is opened for editing. The lookup and the adding run inside
 * runOnLibrary, which turns the library's exceptions into the exit status.
 */
#include "base/LoginName.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommand.h"
#include "library/Notes.h"
#include "library/TestKey.h"
#include "library/TextBounds.h"
#include "report/files/FileNameText.h"
#include "report/model/RecordFingerprint.h"

#include <cstdio>

namespace varne::cli {

int runNote(const QStringList& arguments) {
    CommandUsage usage("varne note", "ID TEXT...");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Adds a note to the test of this ID (a unique prefix of 6 or more hex digits of its "
        "fingerprint, as varne history shows it first): one line of TEXT (the words given, "
        "joined by a blank), kept with the time (UTC) and the user's login name. Notes are only "
        "ever added; the measured data of a test never change. varne show lists them.\n"
        "Exit status: 0 added, 1 bad usage or an unknown or ambiguous ID, 5 the library cannot "
        "be opened or written.");
    parser.addHelpOption();
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    parser.addPositionalArgument("ID", "The test.");
    parser.addPositionalArgument("TEXT", "The note.", "TEXT...");
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Taken)) {
        return *done;
    }
    const QStringList positional = parser.positionalArguments();
    // With fewer than two positionals, none asks for both the ID and the text, and one asks only
    // for the text.
    if (positional.size() < 2) {
        return usage.error(positional.isEmpty()
                               ? QStringLiteral("the test ID and a TEXT are needed")
                               : QStringLiteral("the note's TEXT is needed"));
    }
    // Every word after the ID is joined with one blank: `varne note abc123 seal replaced` gives
    // "seal replaced". TextProblem gives an empty string when the text is acceptable.
    const std::string text = NameBytes(positional.mid(1).join(' '));
    if (const std::string problem = library::TextProblem("the note", text, library::kLongestNote);
        !problem.empty()) {
        return usage.error(QString::fromStdString(problem));
    }

    int exitCode = ExitOk;
    // The library is opened for editing because adding a note writes. A failed open returns the
    // status left in exitCode.
    const auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Edit, exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary("varne note", [&]() -> int {
        const library::TestKey test =
            library::FindTestById(*library, positional.front().toStdString());
        library::AddNote(*library, test, LoginName(), text);
        // The confirmation shows the short ID from the found test's fingerprint, not the prefix as
        // typed.
        std::printf("Added a note to test %s.\n", ShortTestId(test.fingerprint).c_str());
        return ExitOk;
    });
}

} // namespace varne::cli
