/*
 * Drives a TesterDownload from one single-shot QTimer. While idle it ticks every kDialogTickMs;
 * during a report download a schedule built from the serial timing picks each next tick, and a
 * reply arriving pulls the next tick forward. When the download stops being busy, the schedule is
 * dropped, the port is closed, finished is emitted and idle ticking resumes.
 */
#include "download/DownloadTicker.h"

#include "download/TesterDownload.h"
#include "link/TimerTick.h"

#include <algorithm>

namespace varne {

DownloadTicker::DownloadTicker(TesterDownload& download, QObject* parent)
    : QObject(parent), download_(download) {
    // Single-shot, so each tick re-arms the timer itself with the delay it chooses.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &DownloadTicker::tick);
    // After the download's own handler has read the block.
    connect(&download_.driver().comm(), &CMSComm::OnComm, this, &DownloadTicker::replyArrived);
}

void DownloadTicker::start() {
    timer_.start(kDialogTickMs);
}

bool DownloadTicker::getReport() {
    // Refused while a schedule is running or when the download will not start; no schedule is made
    // in either case.
    if (running() || !download_.OnGetReport()) {
        return false;
    }
    const SerialTiming& timing = download_.timing();
    schedule_.emplace(timing.tickMs, timing.eagerTicks);
    clock_.start();
    scheduleNext();
    return true;
}

void DownloadTicker::tick() {
    if (!schedule_) {
        download_.tick(kDialogTickMs);
        emit ticked();
        timer_.start(kDialogTickMs);
        return;
    }
    const qint64 now = clock_.elapsed();
    const SessionState before = download_.shared().sessionState;
    // The elapsed time passed to the download comes from the schedule, the clock and any receive
    // wait the driver reports.
    download_.tick(schedule_->elapsedAt(now, download_.driver().takeReceiveWaitMs()));
    // Tells the schedule whether this tick changed the session state.
    schedule_->ticked(now, download_.shared().sessionState != before);
    emit ticked();
    if (!download_.busy()) {
        schedule_.reset();
        if (download_.driver().IsOpen()) {
            download_.driver().Close();
        }
        timer_.start(kDialogTickMs);
        emit finished();
        return;
    }
    scheduleNext();
}

void DownloadTicker::replyArrived() {
    // Only a reply that leaves a block waiting reschedules; idle ticking ignores replies.
    if (schedule_ && download_.replyWaiting()) {
        schedule_->replyArrived(clock_.elapsed());
        scheduleNext();
    }
}

void DownloadTicker::scheduleNext() {
    const qint64 wait = schedule_->nextTickMs() - clock_.elapsed();
    // A deadline already passed gives a negative wait, which is clamped to 0 so the tick fires at
    // once.
    timer_.start(static_cast<int>(std::max<qint64>(wait, 0)));
}

} // namespace varne
