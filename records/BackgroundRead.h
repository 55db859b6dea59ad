#pragma once

#include "library/LibraryLocation.h"

#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// Reads of the library that the window shows when they are done, without waiting for them: the
// asset tree's counts and states, the due list, the drift series, the table's sorted rows and
// its count. They run one after another on a thread of their
// own, on a connection of its own opened there; a read asked for while an earlier one of the same
// slot still waits replaces it, and a read whose library has been let go of meanwhile is never
// applied. What a read returns is applied on the window's thread.
class BackgroundRead : public QObject {
    Q_OBJECT
public:
    // Runs on the reading thread; returns what to do on the window's thread with what it read.
    using Read = std::function<std::function<void()>(library::RecordLibrary&)>;

    explicit BackgroundRead(QObject* parent = nullptr);
    ~BackgroundRead() override;

    // The library read from now on (none: reads are dropped); reads not yet applied are dropped.
    void setLocation(std::optional<library::LibraryLocation> location);
    // Queues `read` in `slot`, replacing a read of that slot that has not begun.
    void start(int slot, Read read);
    // True while a read is queued, running or not yet applied.
    bool busy() const;
    // Lets the window's events run until every read asked for has been applied (for tests and
    // benchmarks).
    void waitUntilIdle();

signals:
    void idle();
    // The library could not be opened or read for a read: `reason` says why.
    void readFailed(const QString& reason);

private:
    struct Shared;
    void run();
    void apply(std::uint64_t generation, std::function<void()> result);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    int pending_ = 0; // reads asked for and not yet applied or dropped, on the window's thread
};

} // namespace varne::records
