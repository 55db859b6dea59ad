/*
 * Turns --asset and --unassigned into the asset part of a RecordFilter and checks that a named
 * asset exists. filterAssetExists works on a library that is already open, and requireAsset on one
 * it opens itself from a location. read must come first, since filterAssetExists parses again the
 * path text that read stores.
 */
#include "cli/AssetFilterOptions.h"

#include "cli/CommandUsage.h"
#include "cli/ExitCode.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "report/files/FileNameText.h"

#include <cstdio>

namespace varne::cli {

AssetFilterOptions::AssetFilterOptions()
    : asset_("asset",
             "Only tests of the asset PATH and of the assets below it (levels separated by "
             "\"/\", case ignored).",
             "PATH"),
      unassigned_("unassigned", "Only tests that belong to no asset.") {}

void AssetFilterOptions::addTo(CommandUsage& usage, QCommandLineParser& parser) const {
    usage.addOptions(parser, {asset_, unassigned_});
}

bool AssetFilterOptions::read(const QCommandLineParser& parser, library::RecordFilter& filter,
                              QString& problem) const {
    // A test cannot belong to an asset and to none at once, so the pair is refused rather than
    // selecting nothing.
    if (parser.isSet(asset_) && parser.isSet(unassigned_)) {
        problem = QStringLiteral("--asset and --unassigned select no test together");
        return false;
    }
    if (parser.isSet(asset_)) {
        std::string error;
        const auto path = library::AssetPath::parse(NameBytes(parser.value(asset_)), error);
        if (!path) {
            problem = QString::fromStdString(error);
            return false;
        }
        // The parsed path's text is stored, not the argument as typed.
        filter.asset = path->text();
    }
    // This is always written, so a false here replaces a value already in the filter.
    filter.unassigned = parser.isSet(unassigned_);
    return true;
}

bool filterAssetExists(library::RecordLibrary& library, const library::RecordFilter& filter,
                       const char* command) {
    // An empty asset means --asset was not given, so there is nothing to check.
    if (filter.asset.empty()) {
        return true;
    }
    std::string ignored;
    const auto path = library::AssetPath::parse(filter.asset, ignored);
    // A stored path that does not parse is reported the same way as a missing asset.
    if (path && library::FindAsset(library, *path)) {
        return true;
    }
    std::fprintf(stderr, "%s: there is no asset %s (varne asset list shows them)\n", command,
                 filter.asset.c_str());
    return false;
}

int requireAsset(const library::LibraryLocation& location, const library::AssetPath& path,
                 const char* command) {
    try {
        // The function uses a read-only library of its own, destroyed when the function returns.
        library::RecordLibrary library(location, library::RecordLibrary::Access::Read);
        if (library::FindAsset(library, path)) {
            return ExitOk;
        }
        std::fprintf(stderr, "%s: there is no asset %s (varne asset add adds it)\n", command,
                     path.text().c_str());
        return ExitUsage;
    } catch (const library::LibraryMissing& e) {
        std::fprintf(stderr, "%s: there is no asset %s: %s\n", command, path.text().c_str(),
                     e.what());
        return ExitUsage;
    } catch (const library::LibraryError& e) {
        std::fprintf(stderr, "%s: --asset %s: %s\n", command, path.text().c_str(), e.what());
        return ExitLibraryFailed;
    }
}

} // namespace varne::cli
