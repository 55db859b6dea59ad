#pragma once

#include "library/RecordSelection.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

namespace varne::library {
class AssetPath;
struct LibraryLocation;
class RecordLibrary;
} // namespace varne::library

namespace varne::cli {

class CommandUsage;

// The selection by asset of history, the exports and assignment: --asset PATH (the tests of the
// asset and of everything below it) and --unassigned.
class AssetFilterOptions {
public:
    AssetFilterOptions();
    void addTo(CommandUsage& usage, QCommandLineParser& parser) const;
    // Adds what the options select to `filter`; false with `problem` set when --asset is
    // malformed or both are given.
    bool read(const QCommandLineParser& parser, library::RecordFilter& filter,
              QString& problem) const;

private:
    QCommandLineOption asset_;
    QCommandLineOption unassigned_;
};

// Whether the filter's asset names an asset of the library: false, with the reason told on
// standard error as `command`, when it does not.
bool filterAssetExists(library::RecordLibrary& library, const library::RecordFilter& filter,
                       const char* command);

// Whether the asset is in the library at `location`, checked before a download or an import
// whose tests go to it: ExitOk; else the exit status, with the reason on standard error as
// `command` (bad usage for a missing asset, ExitLibraryFailed for a library that cannot be
// read).
int requireAsset(const library::LibraryLocation& location, const library::AssetPath& path,
                 const char* command);

} // namespace varne::cli
