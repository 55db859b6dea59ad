#pragma once

#include "LibraryEngines.h"
#include "support/ProcessRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace varne::test {

// The lines of a program's output that are not empty.
QStringList nonEmptyLines(const QByteArray& text);

// Runs varne's library commands against the test's library, in its directory.
class LibraryCommandTest : public EngineTest {
protected:
    // Saves a download as varne get keeps it: the payload and a sidecar with its time (hour
    // o'clock on 1 December 2026, +01:00). It holds tests first .. first + count - 1 of a
    // made-up tester: even tests are Pick Up tests, odd ones CT tests; test n was done n hours
    // after 1 November 2026, 00:10.
    QString saveDownload(const QString& name, int first, int count, int hour);

    // varne COMMAND --library (the test's library) ARGUMENTS...
    ProcessResult varne(const QString& command, const QStringList& arguments);
};

} // namespace varne::test
