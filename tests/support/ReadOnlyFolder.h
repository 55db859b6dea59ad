#pragma once

#include "support/ProcessRunner.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace varne::test {

// Runs a program where a folder cannot be written, as a user meets a library on a read-only
// share or disk. The superuser, whom permissions do not stop, gets a read-only bind mount of
// the folder in a mount namespace of its own (unshare), which ends with the program; anyone
// else gets the folder without its write permissions while the program runs.
class ReadOnlyFolder {
public:
    // Empty when programs can be run so here; else why not, for a test to skip with.
    static QString unavailableReason();

    static ProcessResult
    run(const QString& folder, const QString& program, const QStringList& arguments,
        const QString& workingDirectory,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
};

} // namespace varne::test
