/*
 * Runs the expect command, which has three exclusive forms on one asset PATH: adding a rule,
 * listing the asset's rules, or removing some by their listed numbers. Everything that can be
 * checked without the library is checked first and reported as bad usage: the path, the form, the
 * remove numbers, the rule's text and whether the rule builds. Only then is the library opened,
 * read-only for --list and for editing otherwise. The chosen form runs inside runOnLibrary,
 * printing results on standard output and warnings about an added rule on standard error.
 */
#include "base/LoginName.h"
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommand.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/ExpectationFit.h"
#include "library/Expectations.h"
#include "report/files/FileNameText.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace varne::cli {

namespace {

// Every option this synopsis names is left out of the generated option list, so only --library
// follows it in the usage line.
constexpr const char* kSynopsis =
    "PATH --test-kind TEXT --quantity NAME [--nominal VALUE --tolerance SPEC] [--min VALUE] "
    "[--max VALUE] | varne expect PATH --list | varne expect PATH --remove N...";

// An unset option gives no value, which is kept distinct from an empty one, so absent limits stay
// absent in the ExpectationText; a set value is converted with NameBytes.
std::optional<std::string> valueOf(const QCommandLineParser& parser,
                                   const QCommandLineOption& option) {
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    return NameBytes(parser.value(option));
}

} // namespace

int runExpect(const QStringList& arguments) {
    CommandUsage usage("varne expect", kSynopsis);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Adds, lists and removes what the tests of the asset PATH should measure: for the tests "
        "whose heading contains the test kind (its lines read as one, case ignored), the "
        "quantity NAME (as the records name it: \"Pick up\", \"Drop off\", \"Ratio\", \"Trip "
        "Time\", ...; for excitation curves also \"Knee voltage\" and \"Knee current\"; case "
        "ignored, whole) within a nominal and its tolerance, at least a minimum, at most a "
        "maximum, or several of them, all of which must hold. A VALUE is a number with an "
        "optional unit (1.0A, 40ms, 0.95); a value without a unit takes the quantity's; the "
        "prefixes m and k are converted (40ms is 0.04s). A tolerance SPEC is a percentage of "
        "|nominal| (5%), an absolute amount (0.04s, 30ms) or both (5%,30ms), the larger of them "
        "counting. --list prints the asset's expectations numbered, one a line: number, test "
        "kind, quantity and the rule as given, separated by \" | \". A stored verdict changes "
        "only when its tests are assessed again (varne assess).\n"
        "A rule in a unit that the asset's tests of the kind never report the quantity in (a "
        "rule in V on a quantity they report in A) is refused; a test kind that no test of "
        "the asset has yet (of the library, for an asset without tests), a quantity those "
        "tests do not report and a band of width zero are kept with a warning on standard "
        "error.\n"
        "Exit status: 0 done, 1 bad usage, a malformed rule, a unit that does not fit, a "
        "missing asset or no such expectation (nothing is changed), 5 the library cannot be "
        "opened or written.");
    parser.addHelpOption();
    const QCommandLineOption kindOption(
        "test-kind", "The tests the expectation applies to: a part of their heading.", "TEXT");
    const QCommandLineOption quantityOption("quantity", "The quantity checked.", "NAME");
    const QCommandLineOption nominalOption("nominal", "The nominal value (with --tolerance).",
                                           "VALUE");
    const QCommandLineOption toleranceOption(
        "tolerance", "How far from the nominal a value may lie: 5%, 0.04s or 5%,30ms.", "SPEC");
    const QCommandLineOption minOption("min", "The least value that passes.", "VALUE");
    const QCommandLineOption maxOption("max", "The greatest value that passes.", "VALUE");
    const QCommandLineOption listOption("list", "List the asset's expectations, numbered.");
    const QCommandLineOption removeOption(
        "remove",
        "Remove the expectation of number N (as --list numbers them); repeatable: every number "
        "given as --list numbered them before, all or none.",
        "N");
    usage.addOptions(parser, {kindOption, quantityOption, nominalOption, toleranceOption, minOption,
                              maxOption, listOption, removeOption});
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    parser.addPositionalArgument("PATH", "The asset, levels separated by \"/\".");
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Taken)) {
        return *done;
    }
    const QStringList positional = parser.positionalArguments();
    // Exactly one PATH is taken: none is refused as missing, and with more than one the second is
    // named as unexpected.
    if (positional.size() != 1) {
        return usage.error(positional.isEmpty() ? QStringLiteral("the asset PATH is needed")
                                                : "unexpected argument '" + positional[1] + "'");
    }
    std::string error;
    const auto path = library::AssetPath::parse(NameBytes(positional.front()), error);
    if (!path) {
        return usage.error(QString::fromStdString(error));
    }
    const bool list = parser.isSet(listOption);
    const bool remove = parser.isSet(removeOption);
    bool ruleGiven = false;
    // Any rule option, even --min alone, counts as choosing the add form; whether the rule is
    // complete is checked further down.
    for (const QCommandLineOption* option :
         {&kindOption, &quantityOption, &nominalOption, &toleranceOption, &minOption, &maxOption}) {
        ruleGiven = ruleGiven || parser.isSet(*option);
    }
    // Each form counts as 0 or 1 and exactly one must be chosen: "--list --remove 2" counts 2 and
    // no form counts 0, and both are refused.
    if (static_cast<int>(list) + static_cast<int>(remove) + static_cast<int>(ruleGiven) != 1) {
        return usage.error(QStringLiteral("say what to do: a rule (--test-kind, --quantity and "
                                          "its limits), --list or --remove N, one of them"));
    }
    std::vector<std::size_t> numbers;
    // Each --remove value must be a whole number from 1, since --list numbers from 1, so "0" and
    // "two" are refused before the library opens. The values are only collected here; whether such
    // expectations exist is decided by RemoveExpectations.
    for (const QString& value : parser.values(removeOption)) {
        bool ok = false;
        const std::size_t number = value.toULongLong(&ok, 10);
        if (!ok || number == 0) {
            return usage.error("--remove wants the number of an expectation as --list shows it, "
                               "not '" +
                               value + "'");
        }
        numbers.push_back(number);
    }
    assessment::ExpectationText text;
    if (ruleGiven) {
        // A rule needs both the test kind and the quantity; limits given without them are refused
        // here.
        if (!parser.isSet(kindOption) || !parser.isSet(quantityOption)) {
            return usage.error(QStringLiteral("a rule needs --test-kind and --quantity"));
        }
        // Limits left unset stay empty optionals, so the text keeps only what was given.
        text = {NameBytes(parser.value(kindOption)), NameBytes(parser.value(quantityOption)),
                valueOf(parser, nominalOption),      valueOf(parser, toleranceOption),
                valueOf(parser, minOption),          valueOf(parser, maxOption)};
        // Refused before the library is opened: a malformed rule is a usage error.
        if (const std::string problem = library::ExpectationTextProblem(text); !problem.empty()) {
            return usage.error(QString::fromStdString(problem));
        }
        // The text is also built into an expectation now, so a rule that passes the text checks
        // but cannot be made is still a usage error, with its error() as the reason, and nothing
        // is written.
        if (const auto rule = assessment::MakeExpectation(text); !rule) {
            return usage.error(QString::fromStdString(rule.error()));
        }
    }

    int exitCode = ExitOk;
    // Listing only reads; adding and removing change the library and need edit access.
    const auto library = openLibrary(parser, usage,
                                     list ? library::RecordLibrary::Access::Read
                                          : library::RecordLibrary::Access::Edit,
                                     exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary("varne expect", [&]() -> int {
        // The asset's path as the library writes it.
        const auto written = [&] {
            const auto asset = library::FindAsset(*library, *path);
            return asset ? asset->path : path->text();
        };
        if (list) {
            std::size_t n = 0;
            // Numbered from 1 in the order AssetExpectations gives, which is the numbering
            // --remove takes.
            for (const auto& e : library::AssetExpectations(*library, *path)) {
                std::printf("%zu | %s\n", ++n, library::ExpectationLine(e.text).c_str());
            }
        } else if (remove) {
            const auto removed = library::RemoveExpectations(*library, *path, numbers);
            // The numbers as listed before: those given, each once, in their order.
            std::sort(numbers.begin(), numbers.end());
            numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
            for (std::size_t i = 0; i < removed.size(); ++i) {
                std::printf("Removed expectation %zu of %s: %s\n", numbers[i], written().c_str(),
                            library::ExpectationLine(removed[i].text).c_str());
            }
        } else {
            const auto added = library::AddExpectation(*library, *path, text, LoginName());
            // Warnings are looked for only when the asset is found after the add: the rule is
            // rebuilt from the stored text and checked against the asset's tests through
            // FitOfExpectation.
            if (const auto asset = library::FindAsset(*library, *path)) {
                const auto rule = assessment::MakeExpectation(added.text);
                for (const std::string& warning : library::ExpectationWarnings(
                         library::FitOfExpectation(*library, asset->id, *rule), *rule)) {
                    std::fprintf(stderr, "varne expect: warning: %s\n", warning.c_str());
                }
            }
            // The number printed is the count of the asset's expectations after the addition.
            std::printf("Added expectation %zu to %s: %s\n",
                        library::AssetExpectations(*library, *path).size(), written().c_str(),
                        library::ExpectationLine(added.text).c_str());
        }
        return ExitOk;
    });
}

} // namespace varne::cli
