/*
 * Holds the window's one connection for reading, and points a LibraryWatcher and an
 * IdleLibraryConnection at it. open() always goes through close() first. Readers therefore hear
 * closing() while the old library still exists, and both helpers let go of it before the
 * unique_ptr frees it. A download the watcher reports becomes assetsToReload, then testsToReload.
 */
#include "records/LibrarySession.h"

#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "records/RecordsSettings.h"

#include <QFile>
#include <filesystem>

namespace varne::records {

LibrarySession::LibrarySession(QObject* parent) : QObject(parent) {
    connect(&watcher_, &LibraryWatcher::downloadsAdded, this, &LibrarySession::reloadAll);
}

LibrarySession::~LibrarySession() {
    idleConnection_.track(nullptr);
    watcher_.watch(nullptr);
}

void LibrarySession::close() {
    // Emitted while library_ still points at the old library, so readers can drop what they hold
    // of it.
    emit closing();
    idleConnection_.track(nullptr);
    watcher_.watch(nullptr);
    library_.reset();
}

bool LibrarySession::open(const library::LibraryLocation& location) {
    close();
    // Kept before trying, so location() names it even when opening fails.
    location_ = location;
    try {
        library_ = std::make_unique<library::RecordLibrary>(location,
                                                            library::RecordLibrary::Access::Read);
    } catch (const library::LibraryError& e) {
        emit openFailed(QString::fromStdString(e.what()));
        return false;
    }
    // Only a successful open is remembered. An SQLite file is stored as an absolute path, so a run
    // from another working directory finds it. Any other engine is stored as its describe() text.
    RecordsSettings().setLastLibrary(
        location.engine == library::LibraryLocation::Engine::SQLite
            ? QFile::decodeName(std::filesystem::absolute(location.file).string().c_str())
            : QString::fromStdString(location.describe()));
    watcher_.watch(library_.get());
    idleConnection_.track(library_.get());
    emit opened();
    return true;
}

std::optional<library::LibraryLocation> LibrarySession::changeableLocation() const {
    if (!library_ || library_->readOnly()) {
        return std::nullopt;
    }
    return library_->location();
}

bool LibrarySession::readOnly() const {
    return library_ && library_->readOnly();
}

void LibrarySession::reloadAll() {
    emit assetsToReload();
    emit testsToReload();
}

void LibrarySession::markSeen() {
    watcher_.watch(library_.get());
}

} // namespace varne::records
