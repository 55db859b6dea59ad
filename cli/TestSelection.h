#pragma once

#include "cli/AssetFilterOptions.h"
#include "cli/LibraryAccess.h"
#include "library/TestKey.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <optional>
#include <vector>

namespace varne::cli {

class CommandUsage;

// Which tests a command that changes them takes: --test ID (repeatable), history's filters, or
// --all. Without any of them the command is refused: it never takes every test unasked.
class TestSelectionOptions {
public:
    TestSelectionOptions();
    void addTo(CommandUsage& usage, QCommandLineParser& parser) const;

    // Reads the options after parsing; false with `problem` set when they select nothing or
    // contradict each other. `ownOptions` are the command's options that select nothing.
    bool read(const QCommandLineParser& parser, const QStringList& ownOptions, QString& problem);

    // The tests selected: those named by --test and those the filters select, each once.
    // Nothing, with the reason on standard error as `command` and `exitCode` set, when an ID
    // names no test or several, or the library cannot be read.
    std::optional<std::vector<library::TestKey>> select(library::RecordLibrary& library,
                                                        const char* command, int& exitCode) const;

private:
    QCommandLineOption test_;
    QCommandLineOption all_;
    RecordFilterOptions filterOptions_;
    AssetFilterOptions assetOptions_;

    QStringList ids_;
    bool allTests_ = false;
    std::optional<library::RecordFilter> filter_; // none: --test only
};

} // namespace varne::cli
