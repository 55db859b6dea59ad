/*
 * Runs queued library reads one at a time on a single long-lived thread; their results come back
 * to the window's thread as queued calls. Shared holds the queue, the location and a generation
 * counter, all under one mutex. Each read carries the generation current when it was taken off the
 * queue, and apply runs its result only if that generation is still current. pending_ is touched
 * only on the window's thread: it rises when a read is queued in a new slot and falls when one is
 * applied, stale or not, or dropped from the queue; idle is emitted when it reaches zero.
 */
#include "records/BackgroundRead.h"

#include "library/RecordLibrary.h"

#include <QEventLoop>
#include <deque>
#include <exception>
#include <utility>

namespace varne::records {

struct BackgroundRead::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::optional<library::LibraryLocation> location;
    std::uint64_t generation = 0; // one more each time the library read changes
    std::deque<std::pair<int, Read>> queue;
};

BackgroundRead::BackgroundRead(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
    thread_ = std::thread([this] { run(); });
}

BackgroundRead::~BackgroundRead() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
        // Emptied under the lock, so the woken thread returns without starting another read before
        // the join.
        shared_->queue.clear();
    }
    shared_->wake.notify_all();
    thread_.join();
}

void BackgroundRead::setLocation(std::optional<library::LibraryLocation> location) {
    {
        const std::lock_guard lock(shared_->mutex);
        // Reads that never ran are dropped here and leave pending_ now. A read already running or
        // posted keeps its count until apply, which skips its result because the generation has
        // changed.
        pending_ -= static_cast<int>(shared_->queue.size());
        shared_->queue.clear();
        shared_->location = std::move(location);
        ++shared_->generation;
    }
    if (pending_ == 0) {
        emit idle();
    }
}

void BackgroundRead::start(int slot, Read read) {
    {
        const std::lock_guard lock(shared_->mutex);
        bool replaced = false;
        for (auto& [queuedSlot, queued] : shared_->queue) {
            // A replaced read keeps the slot's place in the queue, and pending_ stays the same
            // since one read of that slot is still owed.
            if (queuedSlot == slot) {
                queued = std::move(read);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            shared_->queue.emplace_back(slot, std::move(read));
            ++pending_;
        }
    }
    shared_->wake.notify_all();
}

bool BackgroundRead::busy() const {
    return pending_ > 0;
}

void BackgroundRead::waitUntilIdle() {
    QEventLoop loop;
    connect(this, &BackgroundRead::idle, &loop, &QEventLoop::quit);
    while (busy()) {
        loop.exec();
    }
}

void BackgroundRead::run() {
    // A PostgreSQL connection is kept from one read to the next of the same library: opening one
    // takes longer than most reads. An SQLite connection is closed after each read: an open one
    // would keep locks on the library between reads.
    std::optional<library::RecordLibrary> kept;
    std::uint64_t keptFor = 0; // the generation `kept` was opened for
    for (;;) {
        Read read;
        std::uint64_t generation = 0;
        std::optional<library::LibraryLocation> location;
        {
            std::unique_lock lock(shared_->mutex);
            shared_->wake.wait(lock, [&] { return shared_->stop || !shared_->queue.empty(); });
            if (shared_->stop) {
                return;
            }
            read = std::move(shared_->queue.front().second);
            shared_->queue.pop_front();
            // Taken under the same lock as the read, so a setLocation made after this point marks
            // the result stale.
            generation = shared_->generation;
            location = shared_->location;
        }
        // The reads tell their own failures: a connection the server has ended meanwhile is
        // replaced before it is read on.
        if (kept && (keptFor != generation || !kept->answers())) {
            kept.reset();
        }
        std::function<void()> result;
        if (location) {
            try {
                if (!kept) {
                    kept.emplace(*location, library::RecordLibrary::Access::Read);
                    keptFor = generation;
                }
                result = read(*kept);
            } catch (const std::exception& e) {
                kept.reset();
                // A failure becomes a result of its own, so readFailed is also emitted only when
                // the read is not stale.
                result = [this, reason = QString::fromStdString(e.what())] {
                    emit readFailed(reason);
                };
            }
            // Non-PostgreSQL connections are closed after every read, even a failed one.
            if (location->engine != library::LibraryLocation::Engine::PostgreSQL) {
                kept.reset();
            }
        }
        // Posted even with no location and an empty result, so that apply still lowers pending_
        // for this read.
        QMetaObject::invokeMethod(
            this,
            [this, generation, result = std::move(result)]() mutable {
                apply(generation, std::move(result));
            },
            Qt::QueuedConnection);
    }
}

void BackgroundRead::apply(std::uint64_t generation, std::function<void()> result) {
    bool current = false;
    {
        const std::lock_guard lock(shared_->mutex);
        current = generation == shared_->generation;
    }
    if (current && result) {
        result();
    }
    // Counted down for every read that reaches here, applied or stale.
    if (--pending_ == 0) {
        emit idle();
    }
}

} // namespace varne::records
