/*
 * Runs one job at a time on a thread of its own while the window's thread polls it every 50 ms.
 * The two threads share a State through a shared_ptr. The job writes its progress there, and,
 * before setting `finished`, its result, error or cancellation. The window reads these only after
 * seeing `finished` or after joining the thread. finish joins the thread, hides the bar, the
 * button and the busy cursor, then either applies the outcome or drops it, and emits `ended` in
 * both cases.
 */
#include "records/BackgroundJob.h"

#include "records/MessageBar.h"

#include <QApplication>
#include <QEventLoop>
#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

namespace varne::records {

void JobProgress::report(std::size_t done, std::size_t total) {
    total_.store(total);
    done_.store(done);
    // Reporting is also a point of cancellation, so a job that only reports still stops when
    // asked.
    check();
}

void JobProgress::check() const {
    if (cancel_.load()) {
        throw JobCancelled{};
    }
}

struct BackgroundJob::State {
    JobProgress progress;
    std::atomic<bool> finished{false};
    // Set on the job's thread before `finished`.
    std::function<void()> apply;
    QString error;
    bool cancelled = false;
};

BackgroundJob::BackgroundJob(QWidget& window, MessageBar& messages)
    : QObject(&window), messages_(messages) {
    bar_.setObjectName(QStringLiteral("jobProgress"));
    bar_.setAccessibleName(tr("Work under way"));
    bar_.setMaximumWidth(220);
    bar_.hide();
    cancelButton_.setObjectName(QStringLiteral("jobCancel"));
    cancelButton_.setText(tr("Cancel"));
    cancelButton_.setToolTip(tr("Stop the work under way; nothing of it is kept"));
    cancelButton_.hide();
    connect(&cancelButton_, &QPushButton::clicked, this, &BackgroundJob::cancel);
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, &BackgroundJob::poll);
}

BackgroundJob::~BackgroundJob() {
    // Destroying a joinable std::thread calls std::terminate; this joins any job still running and
    // applies nothing of it.
    cancelAndWait();
}

bool BackgroundJob::start(Job job) {
    if (running()) {
        messages_.showMessage(MessageBar::Kind::Error,
                              tr("Other work is under way: wait for it to end, or cancel it."));
        return false;
    }
    // A fresh State for each job, so the queued start below can tell by pointer whether its own
    // job is still the current one.
    state_ = std::make_shared<State>();
    cancelledText_ = job.cancelledText;
    bar_.setFormat(job.label + QStringLiteral(" %p%"));
    bar_.setRange(0, 0); // busy until the first step is told
    bar_.show();
    cancelButton_.setEnabled(true);
    cancelButton_.show();
    // Pushed once per start and restored once in finish, so the cursor stack stays balanced.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The thread starts once the window's events run again: a job cancelled at once (or the
    // window closed) never begins its work.
    QMetaObject::invokeMethod(
        this,
        [this, state = state_, work = std::move(job.work)]() mutable {
            // If cancelAndWait ran before this queued call, state_ is now null or belongs to a
            // newer job, and no thread is started; the captured pointer keeps the old State alive
            // until here.
            if (state_ != state) {
                return; // ended before it began
            }
            thread_ = std::thread([state, work = std::move(work)] {
                try {
                    // A cancel asked for before the thread began is caught here, before any work
                    // is done.
                    state->progress.check();
                    state->apply = work(state->progress);
                } catch (const JobCancelled&) {
                    state->cancelled = true;
                } catch (const std::exception& e) {
                    state->error = QString::fromStdString(e.what());
                } catch (...) {
                    state->error = QStringLiteral("an unknown failure");
                }
                // Stored last: once poll sees it set, apply, error and cancelled are fully
                // written, and the atomic store makes them visible to the window's thread.
                state->finished.store(true);
            });
        },
        Qt::QueuedConnection);
    poll_.start();
    emit runningChanged(true);
    return true;
}

void BackgroundJob::cancel() {
    if (state_) {
        // Only raises the flag and disables the button; poll still calls finish once the job's
        // thread ends, which then shows cancelledText_.
        state_->progress.cancel_.store(true);
        cancelButton_.setEnabled(false);
    }
}

void BackgroundJob::cancelAndWait() {
    if (!state_) {
        return;
    }
    state_->progress.cancel_.store(true);
    // Blocks the window's thread until the work reaches a check and throws, or returns; with
    // `false`, no message is shown and no result is applied.
    finish(false);
}

void BackgroundJob::waitUntilEnded() {
    if (!running()) {
        return;
    }
    QEventLoop loop;
    connect(this, &BackgroundJob::ended, &loop, &QEventLoop::quit);
    // What one job applies may start the next (a PDF agreed to after its pages were counted).
    while (running()) {
        loop.exec();
    }
}

void BackgroundJob::poll() {
    if (!state_) {
        return;
    }
    const std::size_t total = state_->progress.total_.load();
    if (total > 0) {
        constexpr std::size_t kSteps = 1000;
        bar_.setRange(0, static_cast<int>(kSteps));
        // A fixed 1000-step range; for example, 3 of 7 done gives 3*1000/7 = 428, shown as 42%.
        // Capping done at total keeps the bar from going past its maximum.
        bar_.setValue(
            static_cast<int>(std::min(state_->progress.done_.load(), total) * kSteps / total));
    }
    if (state_->finished.load()) {
        finish(true);
    }
}

void BackgroundJob::finish(bool apply) {
    if (thread_.joinable()) {
        thread_.join();
    }
    poll_.stop();
    // Cleared before applying, so running() is already false inside apply and apply may start the
    // next job.
    const std::shared_ptr<State> state = std::exchange(state_, nullptr);
    bar_.hide();
    cancelButton_.hide();
    QApplication::restoreOverrideCursor();
    emit runningChanged(false);
    if (apply) {
        if (state->cancelled) {
            messages_.showMessage(MessageBar::Kind::Information, cancelledText_);
        } else if (!state->error.isEmpty()) {
            messages_.showMessage(MessageBar::Kind::Error, state->error);
        } else if (state->apply) {
            state->apply();
        }
    }
    emit ended();
}

} // namespace varne::records
