#pragma once

#include "LibraryEngines.h"
#include "records/RecordsWindow.h"
#include "support/ProcessRunner.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace varne::test {

// A download of tests first .. first + count - 1 of a made-up tester: test n is a Pick Up test
// (n % 3 == 0), a CT ratio test (1) or an excitation curve (2), done n hours after
// 1 November 2026, 00:20, with values of its own.
std::vector<std::uint8_t> madeDownload(int first, int count);

QStringList lines(const QByteArray& text);

// Waits, the window's events running, until `done` or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms);

// The rows shown, each as `varne history` prints a test, through the window's Copy.
QStringList copiedRowsOf(records::RecordsWindow& window);

// The window on a new library of each engine.
class RecordsWindowFixture : public EngineTest {
protected:
    // Opens the library in the window, shown and active as on a desktop, its kinds read.
    void openWindow();
    // Saves a download as varne get keeps it: the payload and a sidecar with its time.
    QString saveDownload(const QString& name, int first, int count, int hour);
    // `varne COMMAND --library LIBRARY ARGUMENTS...` in the test's folder.
    ProcessResult varne(const QString& command, const QStringList& arguments);
    // The same on another library.
    ProcessResult varneOn(const QString& library, const QString& command,
                          const QStringList& arguments);
    // The window on this test's library, filled by `varne import` of two downloads first, the
    // CT tests of the second day belonging to an asset.
    void openFilled();

    QStringList copiedRows() { return copiedRowsOf(window_); }

    records::RecordsWindow window_;
};

} // namespace varne::test
