/*
 * Handles how a command chooses tests: addTo registers --test, --all and the filter and asset
 * options; read, called after parsing, stores the IDs, the --all flag and an optional combined
 * RecordFilter; select then resolves them against an open library. read decides whether a filter
 * exists at all, so select only does the work the options asked for.
 */
#include "cli/TestSelection.h"

#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "library/EditRefused.h"
#include "library/LibraryError.h"

#include <cstdio>

namespace varne::cli {

TestSelectionOptions::TestSelectionOptions()
    : test_("test",
            "The test of this ID (a unique prefix of 6 or more hex digits of its fingerprint, "
            "as varne history shows it first); repeatable.",
            "ID"),
      all_("all", "Every test of the library.") {}

void TestSelectionOptions::addTo(CommandUsage& usage, QCommandLineParser& parser) const {
    usage.addOption(parser, test_, CommandUsage::Occurs::Repeatable);
    filterOptions_.addTo(usage, parser);
    assetOptions_.addTo(usage, parser);
    usage.addOption(parser, all_);
}

bool TestSelectionOptions::read(const QCommandLineParser& parser, const QStringList& ownOptions,
                                QString& problem) {
    ids_ = parser.values(test_);
    allTests_ = parser.isSet(all_);
    // Every option given that is neither --test, --all nor one of the command's own is one of
    // the filters.
    bool filtered = false;
    // Every set option counts as a filter unless it is one of --test's or --all's names or listed
    // in ownOptions. For example, with ownOptions {"text"}, "--test ab12cd --text x" is not
    // filtered, while adding "--since" makes it filtered.
    for (const QString& name : parser.optionNames()) {
        if (!test_.names().contains(name) && !all_.names().contains(name) &&
            !ownOptions.contains(name)) {
            filtered = true;
        }
    }
    // --all is accepted only on its own; "--all --since x" or "--all --test ab12cd" is refused.
    if (allTests_ && (filtered || !ids_.isEmpty())) {
        problem = QStringLiteral("--all takes every test; it goes with no other selection");
        return false;
    }
    // Refuses a command that selects nothing, so no command ever takes every test without being
    // asked.
    if (!allTests_ && !filtered && ids_.isEmpty()) {
        problem = QStringLiteral("say which tests: --test ID, history's filters (--since, "
                                 "--until, --kind, --new, --limit, --value, --asset, --unassigned "
                                 "...) "
                                 "or --all");
        return false;
    }
    // Reset so that a second read does not keep the filter from an earlier one.
    filter_.reset();
    // --all goes through the same filter reading as the filters do, just with no filter options
    // set.
    if (allTests_ || filtered) {
        const auto filter = filterOptions_.read(parser, problem);
        if (!filter) {
            return false;
        }
        library::RecordFilter combined = *filter;
        // The asset options narrow the copied filter in place; it is stored only when both reads
        // succeed.
        if (!assetOptions_.read(parser, combined, problem)) {
            return false;
        }
        filter_ = combined;
    }
    return true;
}

std::optional<std::vector<library::TestKey>>
TestSelectionOptions::select(library::RecordLibrary& library, const char* command,
                             int& exitCode) const {
    // Keys for the IDs come first, in the order given, and the keys the filter selects follow.
    // exitCode is left unchanged when the selection succeeds.
    try {
        std::vector<library::TestKey> keys;
        for (const QString& id : ids_) {
            keys.push_back(library::FindTestById(library, id.toStdString()));
        }
        if (filter_) {
            // A filter naming an asset that does not exist ends as a usage error, with the reason
            // reported by filterAssetExists under `command`.
            if (!filterAssetExists(library, *filter_, command)) {
                exitCode = ExitUsage;
                return std::nullopt;
            }
            for (library::TestKey& key : library::SelectTestKeys(library, *filter_)) {
                keys.push_back(std::move(key));
            }
        }
        return keys;
    } catch (const library::EditRefused& e) {
        std::fprintf(stderr, "%s: %s\n", command, e.what());
        exitCode = ExitUsage;
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "%s: %s\n", command, e.what());
        exitCode = ExitLibraryFailed;
    }
    return std::nullopt;
}

} // namespace varne::cli
