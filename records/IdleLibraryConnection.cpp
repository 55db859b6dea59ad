/*
 * Closes the tracked library's connection from a single-shot timer with an interval of zero, which
 * fires once the pending events are handled; each reopening the library reports starts the timer
 * again.
 */
#include "records/IdleLibraryConnection.h"

#include "library/RecordLibrary.h"

namespace varne::records {

IdleLibraryConnection::IdleLibraryConnection(QObject* parent) : QObject(parent) {
    close_.setSingleShot(true);
    close_.setInterval(0);
    connect(&close_, &QTimer::timeout, this, [this] {
        if (library_ != nullptr) {
            library_->closeUntilUsed();
        }
    });
}

void IdleLibraryConnection::track(library::RecordLibrary* library) {
    if (library_ != nullptr) {
        // Clears the previous library's callback so it no longer starts this timer.
        library_->setReopened({});
    }
    library_ = library;
    if (library_ == nullptr) {
        close_.stop();
        return;
    }
    library_->setReopened([this] { close_.start(); });
    close_.start();
}

} // namespace varne::records
