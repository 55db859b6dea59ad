/*
 * watch() first tries DownloadNotices on the library. While that listens, each notification emits
 * downloadsAdded and no timer runs. Otherwise the notices are dropped, the latest download id is
 * taken as the start, and the timer calls check() every kCheckIntervalMs, emitting on any change
 * of that id.
 */
#include "records/LibraryWatcher.h"

#include "library/LibraryContents.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

namespace varne::records {

LibraryWatcher::LibraryWatcher(QObject* parent) : QObject(parent) {
    timer_.setInterval(kCheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &LibraryWatcher::check);
}

LibraryWatcher::~LibraryWatcher() = default;

void LibraryWatcher::watch(library::RecordLibrary* library) {
    // The old notices and timer stop before the pointer changes, so nothing goes on reading the
    // old library.
    notices_.reset();
    timer_.stop();
    library_ = library;
    if (library_ == nullptr) {
        return;
    }
    notices_ =
        std::make_unique<library::DownloadNotices>(*library_, [this] { emit downloadsAdded(); });
    if (notices_->listening()) {
        return;
    }
    notices_.reset();
    latest_ = latestDownload();
    timer_.start();
}

qlonglong LibraryWatcher::latestDownload() const {
    try {
        return library::LatestDownloadId(*library_);
    } catch (const library::LibraryError&) {
        // A failed read gives -1, the same as the start value, so a later successful read differs
        // and is told as an addition.
        return -1;
    }
}

void LibraryWatcher::check() {
    if (library_ == nullptr) {
        return;
    }
    const qlonglong latest = latestDownload();
    if (latest != latest_) {
        latest_ = latest;
        emit downloadsAdded();
    }
}

} // namespace varne::records
