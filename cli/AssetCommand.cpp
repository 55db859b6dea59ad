/*
 * Implements varne asset with its four actions (add, edit, remove and list) on one command line
 * parser. The first positional argument picks the action from kActions, and the second is the
 * asset path, which every action but list needs. The field options fill one AssetChanges shared by
 * add and edit. Every argument check, including the library's own check of the changes, runs
 * before the library is opened, and the access asked for depends on the action. The action then
 * runs inside runOnLibrary and prints one line per result.
 */
#include "cli/Command.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "cli/LibraryAccess.h"
#include "cli/LibraryCommand.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "report/files/FileNameText.h"

#include <QDate>
#include <array>
#include <cstdio>
#include <string>

namespace varne::cli {

namespace {

constexpr const char* kSynopsis =
    "add PATH [--kind K] [--maker TEXT] [--model TEXT] [--serial TEXT] [--interval MONTHS] "
    "[--notes TEXT] | varne asset edit PATH [the same options] [--rename NEWPATH] | varne asset "
    "remove PATH | varne asset list [PATH]";

enum class Action { Add, Edit, Remove, List };

struct ActionName {
    const char* name;
    Action action;
};
// Maps each action word to its Action; the words are matched exactly, case included.
constexpr std::array kActions{ActionName{"add", Action::Add}, ActionName{"edit", Action::Edit},
                              ActionName{"remove", Action::Remove},
                              ActionName{"list", Action::List}};

// An empty field shows as "-", so every column of a list line has a value.
std::string orDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

std::string dateText(const std::optional<QDate>& date) {
    return date ? library::IsoDateText(*date) : "-";
}

// One asset of the tree: path, kind, serial number, number of tests, latest test with its
// verdict, the date its due date counts from, due date ("never tested" for an asset with an
// interval and no dated test that did not fail, "-" without an interval).
std::string listLine(const library::AssetOverview& o) {
    // The due date is overridden when an interval is set but nothing counts toward it: with a
    // 12-month interval and no countsFrom, the column reads "never tested". Without an interval,
    // the counts-from column is "-".
    std::string due = dateText(o.due);
    if (o.asset.intervalMonths && !o.countsFrom) {
        due = "never tested";
    }
    const std::string countsFrom = o.asset.intervalMonths ? dateText(o.countsFrom) : "-";
    return o.asset.path + " | " + orDash(o.asset.kind) + " | " + orDash(o.asset.serial) + " | " +
           std::to_string(o.tests) + " | " + library::LatestTestText(o.latestTest) + " | " +
           countsFrom + " | " + due;
}

// Chooses the plural by count: 1 gives "1 asset", and 3 gives "3 assets".
std::string assets(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " asset" : " assets");
}

} // namespace

int runAsset(const QStringList& arguments) {
    CommandUsage usage("varne asset", kSynopsis);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Keeps the assets that tests belong to: relays, CTs, breakers, meters, the functions or "
        "stages of a relay (kind function), each named by a "
        "path of 1 to 5 levels separated by \"/\" (\"North Substation/Bay 3/Feeder relay\"); "
        "every level is an asset. Paths are matched ignoring case and kept as first written.\n"
        "add PATH: adds the asset with the fields given, and the levels above it that are "
        "missing. edit PATH: changes the fields given (an empty TEXT clears one, --interval 0 "
        "the interval) and with --rename moves the asset and everything below it to NEWPATH. "
        "remove PATH: removes the asset and everything below it, refused while tests belong to "
        "any of them. list [PATH]: the tree (below PATH), one asset a line: path, kind, serial "
        "number, number of tests assigned to it, its latest dated test with that test's verdict "
        "(\"2026-06-12 (fail)\"), the date of its latest test that did not fail (what the due "
        "date counts from; \"-\" without an interval), due date.\n"
        "Exit status: 0 done, 1 bad usage, a missing asset, an asset already there or one that "
        "still has tests (nothing is changed), 5 the library cannot be opened or written.");
    parser.addHelpOption();
    const QCommandLineOption kindOption(
        "kind",
        "The kind: relay, ct, breaker, meter, other or function (a protection function or "
        "stage of the asset above it, e.g. PATH .../Feeder relay/I>>).",
        "K");
    const QCommandLineOption makerOption("maker", "The maker.", "TEXT");
    const QCommandLineOption modelOption("model", "The model.", "TEXT");
    const QCommandLineOption serialOption("serial", "The serial number.", "TEXT");
    const QCommandLineOption intervalOption(
        "interval", "The test interval in months (1 to 1200; 0 clears it).", "MONTHS");
    const QCommandLineOption notesOption("notes", "Notes on the asset.", "TEXT");
    const QCommandLineOption renameOption(
        "rename", "edit: the new path of the asset (everything below it moves along).", "NEWPATH");
    usage.addOptions(parser, {kindOption, makerOption, modelOption, serialOption, intervalOption,
                              notesOption, renameOption});
    usage.addOption(parser, libraryOption());
    parser.addOption(CommandUsage::versionOption());
    parser.addPositionalArgument("ACTION", "add, edit, remove or list.");
    parser.addPositionalArgument("PATH", "The asset, levels separated by \"/\".");
    if (const auto done = usage.parse(parser, arguments, CommandUsage::Positional::Taken)) {
        return *done;
    }
    // The parser takes positional arguments freely, and they are checked here: the action, then at
    // most one path.
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        return usage.error("an action is needed: add, edit, remove or list");
    }
    const ActionName* action = nullptr;
    // The loop has no break, but the names in kActions all differ, so at most one matches.
    for (const ActionName& a : kActions) {
        if (positional.front() == QLatin1String(a.name)) {
            action = &a;
        }
    }
    if (action == nullptr) {
        return usage.error("unknown action '" + positional.front() +
                           "' (add, edit, remove or list)");
    }
    const QString actionName = QString::fromLatin1(action->name);
    if (positional.size() > 2) {
        return usage.error("unexpected argument '" + positional[2] + "'");
    }
    // List works without a path and then shows the whole tree; the other actions need one.
    std::optional<library::AssetPath> path;
    if (positional.size() == 2) {
        std::string error;
        path = library::AssetPath::parse(NameBytes(positional[1]), error);
        if (!path) {
            return usage.error(QString::fromStdString(error));
        }
    } else if (action->action != Action::List) {
        return usage.error("varne asset " + actionName + " needs the asset's PATH");
    }

    const bool fieldsTaken = action->action == Action::Add || action->action == Action::Edit;
    library::AssetChanges changes;
    // Each text option that is set is copied into its AssetChanges field through NameBytes. Any of
    // them given with remove or list is a usage error, so no option is passed over unnoticed.
    for (const auto& [option, field] :
         {std::pair{&makerOption, &changes.maker}, std::pair{&modelOption, &changes.model},
          std::pair{&serialOption, &changes.serial}, std::pair{&notesOption, &changes.notes},
          std::pair{&kindOption, &changes.kind}}) {
        if (parser.isSet(*option)) {
            if (!fieldsTaken) {
                return usage.error("--" + option->names().front() + " does not go with asset " +
                                   actionName);
            }
            *field = NameBytes(parser.value(*option));
        }
    }
    if (parser.isSet(intervalOption)) {
        if (!fieldsTaken) {
            return usage.error("--interval does not go with asset " + actionName);
        }
        bool ok = false;
        // The conversion is base 10, so text such as "12m" or an empty value fails and is a usage
        // error; no range is checked here.
        const int months = parser.value(intervalOption).toInt(&ok, 10);
        if (!ok) {
            return usage.error("--interval wants a number of months, not '" +
                               parser.value(intervalOption) + "'");
        }
        changes.intervalMonths = months;
    }
    // The changes are checked before the library is opened, so a rejected value ends with bad
    // usage and nothing changed.
    if (const std::string problem = library::AssetChangesProblem(changes); !problem.empty()) {
        return usage.error(QString::fromStdString(problem));
    }
    std::optional<library::AssetPath> rename;
    if (parser.isSet(renameOption)) {
        if (action->action != Action::Edit) {
            return usage.error("--rename goes with asset edit only");
        }
        std::string error;
        rename = library::AssetPath::parse(NameBytes(parser.value(renameOption)), error);
        if (!rename) {
            return usage.error("--rename: " + QString::fromStdString(error));
        }
    }
    // Edit needs at least one field or a rename; add may have none and then makes an asset with
    // only its path.
    const bool anyChange = changes.kind || changes.maker || changes.model || changes.serial ||
                           changes.intervalMonths || changes.notes || rename;
    if (action->action == Action::Edit && !anyChange) {
        return usage.error("nothing to change: give a field or --rename");
    }

    // Add takes Write, list takes Read, and edit and remove take Edit.
    const auto access = action->action == Action::Add    ? library::RecordLibrary::Access::Write
                        : action->action == Action::List ? library::RecordLibrary::Access::Read
                                                         : library::RecordLibrary::Access::Edit;
    int exitCode = ExitOk;
    const auto library = openLibrary(parser, usage, access, exitCode);
    if (!library) {
        return exitCode;
    }
    return runOnLibrary("varne asset", [&]() -> int {
        switch (action->action) {
        case Action::Add:
            std::printf("Added the asset %s.\n",
                        library::AddAsset(*library, *path, changes).path.c_str());
            break;
        case Action::Edit: {
            // The stored path is read before editing, so the message shows the old path as first
            // written rather than as typed. When nothing is found, the typed text is used instead.
            const auto found = library::FindAsset(*library, *path);
            const std::string before = found ? found->path : path->text();
            const library::Asset after = library::EditAsset(*library, *path, changes, rename);
            // The paths are compared exactly, so a rename that changes only the case is reported
            // as a rename.
            if (after.path != before) {
                std::printf("Renamed the asset %s to %s.\n", before.c_str(), after.path.c_str());
            } else {
                std::printf("Changed the asset %s.\n", after.path.c_str());
            }
            break;
        }
        case Action::Remove: {
            // The asset is looked up before removal, since it is gone afterwards. The removed
            // count includes the asset itself, so 4 prints " and 3 assets below it" and 1 prints
            // nothing extra.
            const auto found = library::FindAsset(*library, *path);
            const std::size_t removed = library::RemoveAsset(*library, *path);
            const std::string below =
                removed > 1 ? " and " + assets(removed - 1) + " below it" : std::string();
            std::printf("Removed the asset %s%s.\n", found ? found->path.c_str() : "",
                        below.c_str());
            break;
        }
        case Action::List:
            // ListAssets gets the optional path, which is empty for the whole tree, and each
            // overview becomes one line.
            for (const auto& overview : library::ListAssets(*library, path)) {
                std::printf("%s\n", listLine(overview).c_str());
            }
            break;
        }
        return ExitOk;
    });
}

} // namespace varne::cli
