#pragma once

#include "library/LibraryLocation.h"
#include "records/IdleLibraryConnection.h"
#include "records/LibraryWatcher.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// The library the window has open, and the one place that holds the window's connection to
// it: opens it for reading (never creating or changing it), closes an idle SQLite connection,
// watches for other programs' downloads, and tells the window's parts when to read it again.
// A change or an import opens a connection of its own at location().
class LibrarySession : public QObject {
    Q_OBJECT
public:
    explicit LibrarySession(QObject* parent = nullptr);
    ~LibrarySession() override;

    // Opens the library at `location` after letting go of the one open (closing() first).
    // False when it cannot be opened: openFailed() has said why, and none is open.
    bool open(const library::LibraryLocation& location);
    // The library open; null for none.
    library::RecordLibrary* library() const { return library_.get(); }
    // The location asked for last, also when it could not be opened; none before the first.
    const std::optional<library::LibraryLocation>& location() const { return location_; }
    // The library the window may change: none when none is open or it is read-only.
    std::optional<library::LibraryLocation> changeableLocation() const;
    bool readOnly() const;

    // Everything read again: the assets, then the tests.
    void reloadAll();
    void reloadAssets() { emit assetsToReload(); }
    void reloadTests() { emit testsToReload(); }
    // The library as it is now is seen: only later downloads count as another program's (after
    // the window's own download).
    void markSeen();

signals:
    // The library open is about to go: whoever reads it lets go of it.
    void closing();
    void opened();
    void openFailed(const QString& reason);
    // The library changed (another program's download, an import, a change): read it again.
    void assetsToReload();
    void testsToReload();

private:
    void close();

    std::unique_ptr<library::RecordLibrary> library_;
    std::optional<library::LibraryLocation> location_;
    LibraryWatcher watcher_{this};
    IdleLibraryConnection idleConnection_{this};
};

} // namespace varne::records
