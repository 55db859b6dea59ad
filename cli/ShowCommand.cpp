/*
 * Prints one test of the record library as plain text on standard output. runShow finds the test
 * by its ID prefix and reads its detail inside runOnLibrary. showText builds the whole text in one
 * string, section by section: section writes the headings, line the indented entries, and
 * reportLines breaks the stored report texts into lines. The result is written with a single
 * fputs.
 */
#include "assessment/CheckLine.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommand.h"
#include "export/ExportText.h"
#include "library/TestDetail.h"
#include "library/TestKey.h"
#include "report/model/KneePoint.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestTimeText.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace varne::cli {

namespace {

std::string number(double value) {
    // NaN and both infinities print as "not a number"; finite values go through ShortestNumber.
    return std::isfinite(value) ? ShortestNumber(value) : std::string("not a number");
}

void section(std::string& out, const char* title) {
    // Each section opens with a blank line, then "Title:" on its own line.
    out += '\n';
    out += title;
    out += ":\n";
}

void line(std::string& out, const std::string& text) {
    // Indents by two blanks and ends the line, so entries stand under their section heading.
    out += "  " + text + "\n";
}

// The report's own lines, as they stand in the text report (leading blanks kept).
void reportLines(std::string& out, const std::string& text) {
    // Splits on newlines, one indented line each: "a\n\nb" gives "a", an empty line and "b". A
    // trailing newline adds no empty line, because the last piece is empty with no newline after
    // it, and empty text adds nothing. The test start <= size lets the piece after a final newline
    // be looked at.
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find('\n', start);
        const std::string piece = text.substr(start, end - start);
        if (end == std::string::npos && piece.empty()) {
            break;
        }
        line(out, piece);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

std::string showText(const library::TestDetail& detail) {
    const ExportedRecord& test = detail.test;
    const TestRecord& r = test.record;
    std::string out = "Test " + ShortTestId(test.fingerprint) + "\n";
    out += "Fingerprint: " + test.fingerprint + "\n";
    out += "Kind: " + r.kind + ", " + r.subkind + " (type " + std::to_string(r.type) +
           ", subtype " + std::to_string(r.subtype) + ", option " + std::to_string(r.option) +
           ")\n";
    // Without a real test time, the stored date text is shown in brackets.
    out +=
        "Tested at: " + (r.testedAt ? IsoTestTime(*r.testedAt) : "no real date (" + r.date + ")") +
        "\n";
    out += "Asset: " + test.asset.value_or("none") + "\n";

    section(out, "Report");
    reportLines(out, r.heading);
    reportLines(out, r.date);
    reportLines(out, r.result);

    section(out, "Quantities");
    // "none" stands under the heading when there are no quantities, and a unit is appended only
    // when non-empty.
    if (r.quantities.empty()) {
        line(out, "none");
    }
    for (const Quantity& q : r.quantities) {
        line(out, q.name + ": " + number(q.value) + (q.unit.empty() ? "" : " " + q.unit));
    }
    // The curve section appears only when points exist. Points are numbered from 1, and the knee
    // point line follows unindented.
    if (!r.curve.empty()) {
        section(out, "Curve points (exciting current, voltage)");
        for (std::size_t i = 0; i < r.curve.size(); ++i) {
            line(out, std::to_string(i + 1) + ". " +
                          number(static_cast<double>(r.curve[i].current)) + " A, " +
                          number(static_cast<double>(r.curve[i].voltage)) + " V");
        }
        out += KneePointLine(FindKneePoint(r.curve)) + "\n";
    }

    section(out, "Assessment");
    const ExportedAssessment& assessed = test.assessment;
    // There are three cases. An assessed test gives ", assessed TIME on ASSET", without " on
    // ASSET" when it has no asset. Unassessed with an asset gives ", never assessed". With no
    // asset either, it gives ", the test belongs to no asset".
    line(out, "Verdict: " + std::string(assessment::VerdictText(assessed.verdict)) +
                  (assessed.assessedAt ? ", assessed " + *assessed.assessedAt +
                                             (test.asset ? " on " + *test.asset : std::string())
                                       : std::string(test.asset ? ", never assessed"
                                                                : ", the test belongs to no "
                                                                  "asset")));
    for (const assessment::Check& check : assessed.checks) {
        line(out, assessment::CheckLine(check));
    }

    section(out, "Downloads that held it");
    // No "none" line here, so a test held by no download leaves the section empty. An empty port
    // prints "unknown" and an empty raw path "not kept".
    for (const library::HoldingDownload& d : detail.downloads) {
        line(out, d.time + ", port " + (d.port.empty() ? "unknown" : d.port) + ", slot " +
                      std::to_string(d.slot) + ", raw file " +
                      (d.rawPath.empty() ? "not kept" : d.rawPath));
    }
    section(out, "Notes");
    if (test.notes.empty()) {
        line(out, "none");
    }
    for (const ExportedNote& note : test.notes) {
        line(out, NoteLine(note));
    }
    section(out, "Assignment history");
    if (detail.assignments.empty()) {
        line(out, "none");
    }
    for (const library::AssignmentChange& c : detail.assignments) {
        // A missing side of the change prints "no asset": a first assignment reads "TIME USER: no
        // asset -> ASSET".
        line(out, c.time + " " + c.user + ": " + c.from.value_or("no asset") + " -> " +
                      c.to.value_or("no asset"));
    }
    return out;
}

} // namespace

int runShow(const QStringList& arguments) {
    CommandUsage usage("varne show", "ID");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Prints one test of the record library in full: its ID, fingerprint, kind, test time "
        "and asset; the report's lines; its quantities with their units; the curve points and "
        "knee point of an excitation curve; its stored verdict, when it was assessed and each "
        "check with the rule it used; the downloads that held it (time, port, slot, raw "
        "file); its notes; and every change of its asset. ID is a unique prefix of 6 or more "
        "hex digits of the fingerprint, as varne history shows it first.\n"
        "Exit status: 0 shown, 1 bad usage or an unknown or ambiguous ID, 5 the library cannot "
        "be opened or read.");
    parser.addHelpOption();
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    parser.addPositionalArgument("ID", "The test.");
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Taken)) {
        return *done;
    }
    const QStringList positional = parser.positionalArguments();
    // Exactly one ID is needed: with none it asks for the ID, and with more it names the second
    // argument as unexpected.
    if (positional.size() != 1) {
        return usage.error(positional.isEmpty() ? QStringLiteral("the test ID is needed")
                                                : "unexpected argument '" + positional[1] + "'");
    }
    int exitCode = ExitOk;
    // Read access is enough. A failed open returns the status left in exitCode.
    const auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Read, exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary("varne show", [&]() -> int {
        // The lookup and the read both run inside runOnLibrary, so their library exceptions become
        // its exit status.
        const library::TestKey key =
            library::FindTestById(*library, positional.front().toStdString());
        std::fputs(showText(library::ReadTestDetail(*library, key)).c_str(), stdout);
        return ExitOk;
    });
}

} // namespace varne::cli
