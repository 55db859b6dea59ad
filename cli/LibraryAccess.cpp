/*
 * Gives the commands that use the record library one way to choose, open and filter it.
 * libraryOption and defaultLibraryFile feed libraryLocation, and openLibrary builds a
 * RecordLibrary from that location. selectRecords and openSelectionLibrary also check that the
 * filter's asset exists. Failures come back as a null or empty result, with the status in the
 * exitCode out parameter. RecordFilterOptions declares the shared selection options and reads them
 * into a RecordFilter, stopping at the first malformed one with a problem text.
 */
#include "cli/LibraryAccess.h"

#include "assessment/ValueRange.h"
#include "cli/AssetFilterOptions.h"
#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "library/LibraryError.h"
#include "report/files/FileNameText.h"

#include <QRegularExpression>
#include <cstdio>

namespace varne::cli {

QCommandLineOption libraryOption() {
    return QCommandLineOption(
        "library",
        "The record library: an SQLite file, or a PostgreSQL database "
        "postgresql://[user[:password]@]host[:port]/dbname (?host=/socket/dir for a Unix "
        "socket; percent-encode special characters). Default: $VARNE_LIBRARY, else "
        "Varne_Report/records.sqlite below the working directory.",
        "LOCATION");
}

// The default is derived from the text report's path below the current working directory, so it
// follows the directory the command is started in.
std::filesystem::path defaultLibraryFile() {
    return library::DefaultLibraryFile(std::filesystem::current_path() / "Varne_Report" /
                                       "Varne_Report.txt");
}

std::optional<library::LibraryLocation> libraryLocation(const QCommandLineParser& parser,
                                                        const CommandUsage& usage, int& exitCode) {
    // Without --library the option stays empty, and the choice is left to ResolveLibraryLocation,
    // which also gets the default file.
    std::optional<std::string> option;
    if (parser.isSet("library")) {
        option = NameBytes(parser.value("library"));
    }
    std::string error;
    auto location = library::ResolveLibraryLocation(option, defaultLibraryFile(), error);
    if (!location) {
        // A malformed location becomes a usage error, whose status is stored in exitCode.
        exitCode = usage.error(QString::fromStdString(error));
    }
    return location;
}

std::unique_ptr<library::RecordLibrary> openLibrary(const QCommandLineParser& parser,
                                                    const CommandUsage& usage,
                                                    library::RecordLibrary::Access access,
                                                    int& exitCode) {
    // When the location cannot be resolved, libraryLocation has already set exitCode, so it is
    // left as it is.
    const auto location = libraryLocation(parser, usage, exitCode);
    if (!location) {
        return nullptr;
    }
    try {
        auto library = std::make_unique<library::RecordLibrary>(*location, access);
        // The library's notices go to standard error, one per line, before the library is handed
        // back.
        for (const std::string& notice : library->notices()) {
            std::fprintf(stderr, "%s\n", notice.c_str());
        }
        return library;
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        exitCode = ExitLibraryFailed;
        return nullptr;
    }
}

std::optional<std::vector<library::LibraryRecord>>
selectRecords(const QCommandLineParser& parser, const CommandUsage& usage,
              const library::RecordFilter& filter, library::RecordDetail detail, int& exitCode) {
    // The library is opened read-only and lives only inside this function; the selected records
    // are returned by value.
    const auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Read, exitCode);
    if (!library) {
        return std::nullopt;
    }
    try {
        // A filter asset that is not in the library gives ExitUsage, not a library failure.
        if (!filterAssetExists(*library, filter, usage.command())) {
            exitCode = ExitUsage;
            return std::nullopt;
        }
        return library::SelectRecords(*library, filter, detail);
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        exitCode = ExitLibraryFailed;
        return std::nullopt;
    }
}

// Does the same checks as selectRecords but hands back the open library, for callers that read the
// selected tests themselves.
std::unique_ptr<library::RecordLibrary> openSelectionLibrary(const QCommandLineParser& parser,
                                                             const CommandUsage& usage,
                                                             const library::RecordFilter& filter,
                                                             int& exitCode) {
    auto library = openLibrary(parser, usage, library::RecordLibrary::Access::Read, exitCode);
    if (!library) {
        return nullptr;
    }
    try {
        if (!filterAssetExists(*library, filter, usage.command())) {
            exitCode = ExitUsage;
            return nullptr;
        }
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        exitCode = ExitLibraryFailed;
        return nullptr;
    }
    return library;
}

// --new is a plain flag with no value; each of the others takes a value.
RecordFilterOptions::RecordFilterOptions()
    : since_("since", "Only tests done on DATE or later (YYYY-MM-DD, the tester's local time).",
             "DATE"),
      until_("until", "Only tests done on DATE or earlier (YYYY-MM-DD).", "DATE"),
      kind_("kind",
            "Only tests whose heading, as history prints it (its lines joined by a blank), "
            "contains TEXT; case ignored and runs of blanks read as one (e.g. \"CT\", "
            "\"pick up ac-i1\").",
            "TEXT"),
      search_("search",
              "Only tests where each blank-separated word of TEXT occurs, case ignored, in the "
              "heading (its lines read as one, as history prints it), the date or the result "
              "(e.g. \"ct 2026-05\").",
              "TEXT"),
      new_("new", "Only the tests that the download added last added to the library."),
      limit_("limit", "At most N tests (the newest).", "N"),
      verdict_("verdict",
               "Only tests of this verdict: pass, fail or not-assessed (as stored for the asset "
               "each test belongs to; a test never assessed, or of no asset, is not assessed).",
               "VERDICT"),
      value_("value",
             "Only tests with a value of QUANTITY from LOW to HIGH, both included; either end may "
             "be left out (\"Pick up=4A..6A\", \"Pick up=..6A\", \"Time=40ms..\"). The quantity "
             "is matched whole, case ignored, as expect matches it; the ends are values as expect "
             "takes them, with the m and k prefixes. Repeatable: each must hold.",
             "QUANTITY=LOW..HIGH") {}

void RecordFilterOptions::addTo(CommandUsage& usage, QCommandLineParser& parser) const {
    usage.addOptions(parser, {since_, until_, kind_, search_, new_, limit_, verdict_, value_});
}

namespace {

// The pattern demands exactly four, two and two digits, so "2024-5-1" is refused before QDate sees
// it. QDate then refuses days that do not exist, such as month 02 day 30.
std::optional<QDate> parseDay(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!shape.match(text).hasMatch()) {
        return std::nullopt;
    }
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

std::optional<library::RecordFilter> RecordFilterOptions::read(const QCommandLineParser& parser,
                                                               QString& problem) const {
    library::RecordFilter filter;
    // Both date options share one loop through pointers into the filter. The error names the
    // option by its first name, for example "--until wants a date YYYY-MM-DD, not 'x'".
    for (const auto& [option, day] :
         {std::pair{&since_, &filter.since}, std::pair{&until_, &filter.until}}) {
        if (parser.isSet(*option)) {
            *day = parseDay(parser.value(*option));
            if (!*day) {
                problem = QStringLiteral("--%1 wants a date YYYY-MM-DD, not '%2'")
                              .arg(option->names().front(), parser.value(*option));
                return std::nullopt;
            }
        }
    }
    // Equal days are allowed; only a --since later than --until is refused.
    if (filter.since && filter.until && *filter.since > *filter.until) {
        problem = QStringLiteral("--since is after --until");
        return std::nullopt;
    }
    if (parser.isSet(kind_)) {
        filter.kind = parser.value(kind_).toStdString();
    }
    if (parser.isSet(search_)) {
        filter.search = parser.value(search_).toStdString();
    }
    filter.onlyNew = parser.isSet(new_);
    if (parser.isSet(limit_)) {
        bool ok = false;
        // The number is read in base 10 only. Zero, or text that is not a whole non-negative
        // number, is refused.
        const qulonglong limit = parser.value(limit_).toULongLong(&ok, 10);
        if (!ok || limit == 0) {
            problem = QStringLiteral("--limit wants a positive number, not '%1'")
                          .arg(parser.value(limit_));
            return std::nullopt;
        }
        filter.limit = static_cast<std::size_t>(limit);
    }
    if (parser.isSet(verdict_)) {
        // ParseVerdict gives an empty value for any text it does not know, which is what is tested
        // here.
        filter.verdict = assessment::ParseVerdict(parser.value(verdict_).toStdString());
        if (!filter.verdict) {
            problem = QStringLiteral("--verdict wants pass, fail or not-assessed, not '%1'")
                          .arg(parser.value(verdict_));
            return std::nullopt;
        }
    }
    // Every occurrence of --value is parsed and kept in order. The first malformed one stops the
    // read with the parser's own error text.
    for (const QString& text : parser.values(value_)) {
        const auto range = assessment::ParseValueRange(text.toStdString());
        if (!range) {
            problem = QStringLiteral("--value: ") + QString::fromStdString(range.error());
            return std::nullopt;
        }
        filter.values.push_back(*range);
    }
    return filter;
}

} // namespace varne::cli
